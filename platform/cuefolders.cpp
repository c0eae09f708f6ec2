/*
 * Builds the cue folder list: the working folder, then two places derived from the program's
 * folder.
 */
#include "cuefolders.h"

#include <QDir>

namespace quorvex {

QStringList cueSearchFolders(const QString &workingFolder, const QString &programFolder)
{
    return {
        workingFolder,
        programFolder + QStringLiteral("/sounds"),
        QDir::cleanPath(programFolder + QStringLiteral("/" QUORVEX_BIN_TO_SOUNDS)),
    };
}

} // namespace quorvex
