#pragma once

#include <QString>

namespace tavrin::private_files {

// Temporary copies of the shop (bundles being written, shared or received) live in a folder of
// the program's own, readable by this user alone, and are named "<purpose>-<pid>-<random>" so
// a later start can tell the leftovers of a killed process from the files of a running one.

// A folder of the program's own in the application-support directory ("media", "tmp"),
// created if missing. Raises AppError when it cannot be made.
QString programFolder(const QString& name);

// "tmp" beside the media folder in the application-support directory, created owner-only
// (0700). Raises AppError when it cannot be made.
QString folder();
// A fresh path inside folder(); nothing is created.
QString newPath(const QString& purpose, const QString& suffix = QStringLiteral(".tvrn"));
// A fresh owner-only folder inside folder(), for a file that must keep a given name (a bundle
// handed to the Bluetooth wizard). Swept like the files.
QString newFolder(const QString& purpose);
// Makes `path` readable and writable by its owner alone (0600).
void restrictToOwner(const QString& path);

// Removes the leftovers of processes that no longer run: files and folders in folder() and the copies that
// earlier versions left in the system's temporary folder. Returns how many went.
int sweepStale();
// Removes every file in `dir` whose name starts with `prefix` (a merge's staged pictures),
// except those named "<prefix><pid>-..." for another process that still runs. Nothing else in
// the folder is touched. Returns how many went.
int sweepStaging(const QString& dir, const QString& prefix);
// The current process's "<pid>-" tag for names that sweepStaging() understands.
QString processTag();
bool processAlive(qint64 pid);

// Puts the finished file `from` at `to`, replacing what is there: a rename, or when the two are
// on different disks a copy under a temporary name beside `to`, renamed once complete. `from`
// is gone afterwards either way. Raises AppError with both names on failure.
void moveReplacing(const QString& from, const QString& to);

} // namespace tavrin::private_files
