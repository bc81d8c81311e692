/*
 * Keeps temporary files in a per-user folder and clears out what dead processes left there. There
 * is no state in memory: newPath() writes the current pid into the name, and the two sweeps read
 * it back through pidIn() and skip an entry whose pid belongs to another live process. The current
 * process's own pid protects nothing, so a sweep has to run before this process creates files it
 * wants to keep. moveReplacing() stands apart and brings a finished file to its final place.
 */
#include "private_files.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <filesystem>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace tavrin::private_files {

namespace {

// Names earlier versions gave their temporary bundles in the system's temporary folder.
const QStringList kLegacyPatterns = {QStringLiteral("tavrin_share_*.tvrn"), QStringLiteral("tavrin_export_*.tvrn"),
                                     QStringLiteral("tavrin_receive_*.tvrn"), QStringLiteral("tavrin_cli_*.tvrn")};

// The pid in "<purpose>-<pid>-<random>..." (or "<pid>-..." after a staging prefix); 0 when the
// name carries none.
qint64 pidIn(const QString& rest, bool afterPurpose)
{
    // With afterPurpose, "share-4120-k3x.tvrn" loses "share-" and gives 4120; without it,
    // "4120-a.png" gives 4120 directly. The cut is at the first dash, so a purpose must not
    // contain one.
    QString s = rest;
    if (afterPurpose) {
        const qsizetype dash = s.indexOf(QLatin1Char('-'));
        if (dash < 0)
            return 0;
        s = s.mid(dash + 1);
    }
    const qsizetype end = s.indexOf(QLatin1Char('-'));
    // No dash (-1) and a leading dash (0) both mean no pid. The sweeps treat 0 as having no owner
    // and remove the entry.
    if (end <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = s.left(end).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool ownedByRunningOther(qint64 pid)
{
    return pid > 0 && pid != QCoreApplication::applicationPid() && processAlive(pid);
}

} // namespace

QString programFolder(const QString& name)
{
    // The application-support directory: per user, beside the preference store's names.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        throw AppError(QStringLiteral("Application data folder not found"));
    const QString dir = QDir(base).filePath(QStringLiteral("Kervo Tech/Tavrin/Tavrin/") + name);
    if (!QDir().mkpath(dir))
        throw AppError(QStringLiteral("Cannot create folder %1").arg(dir));
    return QDir(dir).absolutePath();
}

QString folder()
{
    const QString dir = programFolder(QStringLiteral("tmp"));
    // Applied on each call, so a folder that already existed with wider permissions is narrowed
    // too.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

QString newPath(const QString& purpose, const QString& suffix)
{
    // 64 random bits in base 36 take at most 13 characters and keep the names of one process
    // apart; no check is made for an existing file. The tag ends in its own dash, which is why the
    // pattern has none between %2 and %3.
    const quint64 random = QRandomGenerator::system()->generate64();
    return QDir(folder()).filePath(QStringLiteral("%1-%2%3%4")
                                       .arg(purpose, processTag(), QString::number(random, 36), suffix));
}

QString newFolder(const QString& purpose)
{
    const QString path = newPath(purpose, QString());
    if (!QDir().mkpath(path))
        throw AppError(QStringLiteral("Cannot create folder %1").arg(path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void restrictToOwner(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString processTag()
{
    return QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
}

bool processAlive(qint64 pid)
{
    // On POSIX, kill() with 0 or a negative number addresses whole process groups, so such values
    // must not reach it.
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Access denied means that the process exists but may not be queried, so it counts as running.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it; the exit
    // code tells the two apart.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Signal 0 delivers nothing and only tests for the pid. EPERM means it exists under another
    // user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

int sweepStale()
{
    int removed = 0;
    QDir own(folder());
    for (const QFileInfo& info :
         own.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        // A name without a pid passes this test as abandoned and is removed.
        if (ownedByRunningOther(pidIn(info.fileName(), true)))
            continue;
        // Our own pid at start can only be a recycled number: nothing of ours is open yet.
        const bool gone = info.isDir() ? QDir(info.absoluteFilePath()).removeRecursively()
                                       : QFile::remove(info.absoluteFilePath());
        // A failed removal is neither counted nor fatal: the entry stays for a later sweep.
        if (gone)
            ++removed;
    }
    QDir temp = QDir::temp();
    // Another user's files there cannot be removed (the folder is sticky) and are left alone.
    for (const QFileInfo& info : temp.entryInfoList(kLegacyPatterns, QDir::Files | QDir::Hidden))
        if (QFile::remove(info.absoluteFilePath()))
            ++removed;
    return removed;
}

int sweepStaging(const QString& dir, const QString& prefix)
{
    int removed = 0;
    const QDir folderDir(dir);
    // The prefix becomes part of a wildcard filter, so it must hold no *, ? or [ of its own.
    for (const QFileInfo& info : folderDir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        // With the prefix "stage_", "stage_4120-a.png" is cut to "4120-a.png" before the pid is
        // read.
        if (ownedByRunningOther(pidIn(info.fileName().mid(prefix.size()), false)))
            continue;
        if (QFile::remove(info.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

void moveReplacing(const QString& from, const QString& to)
{
    // The copy path below ends by deleting `from`, which here would be the finished file itself.
    if (QFileInfo(from).absoluteFilePath() == QFileInfo(to).absoluteFilePath())
        return;
    // On one disk a rename replaces the target in one step (QFile::rename would refuse it).
    std::error_code ec;
    // The error_code overload reports failure without throwing, so whatever stopped the rename,
    // the copy below gets its turn.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            ec);
    if (!ec)
        return;
    // Another disk (a USB stick): copy whole under a temporary name, then replace.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        const QString text = source.errorString();
        QFile::remove(from);
        throw AppError(QStringLiteral("Cannot read %1: %2").arg(from, text));
    }
    // QSaveFile writes to a temporary file and replaces the target in commit(), so an interrupted
    // copy leaves the old target whole.
    QSaveFile target(to);
    bool ok = target.open(QIODevice::WriteOnly);
    QByteArray chunk;
    while (ok && !source.atEnd()) {
        chunk = source.read(1 << 20);
        // An empty chunk before the end means a read error and fails the copy. An empty source
        // skips the loop and is committed as an empty file.
        ok = !chunk.isEmpty() && target.write(chunk) == chunk.size();
    }
    ok = ok && target.commit();
    const QString text = target.errorString();
    // Closed first because Windows does not delete a file that is still open.
    source.close();
    QFile::remove(from);
    if (!ok) {
        target.cancelWriting();
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(to, text));
    }
}

} // namespace tavrin::private_files
