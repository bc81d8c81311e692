#pragma once

#include "features/backup/models/backup_status.h"
#include "features/backup/services/backup_service.h"

#include <QObject>

namespace tavrin {

// The program's backups: runs them on the file lane when one is due (after a shift closes, at
// the first start of a day, on demand), one at a time, keeps the status the screens show, and
// checks the database file at start. Lives on the interface thread; answers arrive there.
class BackupRunner : public QObject {
    Q_OBJECT
public:
    static BackupRunner& instance();

    // Starts the automatic work of the program: the start-up check of the database, then the
    // backup of the day when none verified yet. Off until called (tests and tools do not).
    void startAutomatic();
    bool isAutomatic() const { return m_automatic; }

    // A backup if the trigger makes one due (a running one first finishes; one more is queued
    // at most). Triggers other than Manual do nothing until startAutomatic().
    void request(BackupService::Trigger trigger);

    bool isRunning() const { return m_running; }
    bool isLoaded() const { return m_loaded; }
    const BackupStatus& status() const { return m_status; }
    // Reads the stored status again (after a change by another tool, or at first use).
    void reload();
    // The gate's warning for now, or empty.
    QString warning() const;

Q_SIGNALS:
    void statusChanged();
    void runningChanged(bool running);

private:
    BackupRunner() = default;
    void checkDatabase();
    void finish(const BackupStatus& status);

    BackupStatus m_status;
    bool m_loaded = false;
    bool m_automatic = false;
    bool m_running = false;
    bool m_pending = false;
    BackupService::Trigger m_pendingTrigger = BackupService::Trigger::Manual;
};

} // namespace tavrin
