#pragma once
// Folders the program makes and clears (its data, log and report folders).
#include <QString>

// Creates every missing folder of `path`. Refuses (false, nothing created) a
// path that is not rooted the way the system requires.
bool ForceFolder(const QString& path);

// Deletes the files of `folder` matching `mask` whose last write is more than
// `days` days ago (every file when days is 0). Returns how many it tried.
int DeleteOldFiles(const QString& folder, int days, const QString& mask);
