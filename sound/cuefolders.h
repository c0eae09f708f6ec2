#pragma once

#include <QStringList>

namespace quorvex {

// The folders where the cues are looked for by bare name, in order: the
// working folder, then the program's own data folder, which is "sounds"
// beside the program in the build tree and the installed data folder
// (share/quorvex/sounds beside the installed bin folder) after
// installation, wherever the prefix is.
QStringList cueSearchFolders(const QString &workingFolder, const QString &programFolder);

// The absolute path of the first regular, readable file called fileName in
// folders, searched in order; empty if there is none. fileName must be a bare
// name: anything that could lead out of a folder gives an empty result.
QString findCueFile(const QString &fileName, const QStringList &folders);

} // namespace quorvex
