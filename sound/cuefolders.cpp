/*
 * Builds the ordered list of cue folders and resolves a bare file name to the first match in such
 * a list.
 */
#include "sound/cuefolders.h"

#include <QDir>
#include <QFileInfo>

namespace quorvex {

QStringList cueSearchFolders(const QString &workingFolder, const QString &programFolder)
{
    // The macro must expand to a string literal, because it is joined to "/" at compile time.
    return {
        workingFolder,
        programFolder + QStringLiteral("/sounds"),
        QDir::cleanPath(programFolder + QStringLiteral("/" QUORVEX_BIN_TO_SOUNDS)),
    };
}

QString findCueFile(const QString &fileName, const QStringList &folders)
{
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName == QLatin1String(".") ||
        fileName == QLatin1String(".."))
        return {};
    for (const QString &folder : folders) {
        // An empty entry would silently mean the working folder.
        if (folder.isEmpty())
            continue;
        // A directory or unreadable file of that name does not end the search; the next folder is
        // tried.
        const QFileInfo info(QDir(folder), fileName);
        if (info.isFile() && info.isReadable())
            return info.absoluteFilePath();
    }
    return {};
}

} // namespace quorvex
