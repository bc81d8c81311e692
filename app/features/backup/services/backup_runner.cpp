/*
 * Decides when a backup runs and carries its outcome back to the screens. Work goes to the file or
 * database lane through async::run, and the answers update m_status and the flags before the
 * signals are sent. At start the order is fixed: open the database, check it, then ask for the
 * day's backup. Each backup request passes through request and ends in finish, which also starts
 * the one that had to wait.
 */
#include "backup_runner.h"

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "features/backup/services/backup_settings.h"
#include "features/data_transfer/services/data_bundle_service.h"

#include <QCoreApplication>
#include <QPointer>

namespace tavrin {

BackupRunner& BackupRunner::instance()
{
    static BackupRunner* runner = [] {
        auto* r = new BackupRunner();
        // With the application as parent, the runner is deleted along with it; without an
        // application it has no parent.
        if (QCoreApplication::instance())
            r->setParent(QCoreApplication::instance());
        return r;
    }();
    return *runner;
}

QString BackupRunner::warning() const
{
    // With automatic backups off the gate stays as it always was, but for a damaged database.
    if (!BackupSettings::automatic() && m_status.integrityProblem.isEmpty())
        return {};
    return BackupService::warning(m_status, tavrin::now());
}

void BackupRunner::reload()
{
    async::run(
        Lane::Files, this, [] { return BackupSettings::status(); },
        [this](const BackupStatus& status) {
            m_status = status;
            m_loaded = true;
            Q_EMIT statusChanged();
        },
        async::ignoreErrors(QStringLiteral("backup status could not be read")));
}

void BackupRunner::startAutomatic()
{
    // A second call would repeat the check and ask for another backup.
    if (m_automatic)
        return;
    m_automatic = true;
    // The database is opened (on a first start: made) before it is checked, so a device's
    // first start is not taken for a lost data file.
    QPointer<BackupRunner> self(this);
    async::run(
        Lane::Database, this, [] { DatabaseHelper::instance().database(); },
        [self] {
            if (self)
                self->checkDatabase();
        },
        async::ignoreErrors(QStringLiteral("opening the database for its start-up check")));
}

void BackupRunner::checkDatabase()
{
    async::run(
        Lane::Files, this,
        [] {
            // The stored status is read first and only the integrity field changed, so the record
            // of earlier backups survives the check. A sound database stores an empty text, which
            // clears an old problem.
            BackupStatus status = BackupSettings::status();
            status.integrityProblem = BackupService::quickCheck(DatabaseHelper::databasePath());
            BackupSettings::saveStatus(status);
            return status;
        },
        [this](const BackupStatus& status) {
            m_status = status;
            m_loaded = true;
            Q_EMIT statusChanged();
            // A damaged file is not copied over the good backups.
            if (status.integrityProblem.isEmpty())
                request(BackupService::Trigger::Start);
        },
        async::ignoreErrors(QStringLiteral("start-up check of the database")));
}

void BackupRunner::request(BackupService::Trigger trigger)
{
    // A manual request passes even when automatic backups are off or were not started.
    if (trigger != BackupService::Trigger::Manual && (!m_automatic || !BackupSettings::automatic()))
        return;
    // Only one request waits: a later one replaces its trigger, so three requests during a run
    // lead to at most one more run.
    if (m_running) {
        m_pending = true;
        m_pendingTrigger = trigger;
        return;
    }
    // A quick answer from memory that spares a job. Before the status is loaded it proves nothing,
    // so the job decides by the stored one.
    if (m_loaded && !BackupService::isDue(trigger, m_status, tavrin::now()))
        return;
    m_running = true;
    Q_EMIT runningChanged(true);
    async::run(
        Lane::Files, this,
        [trigger] {
            BackupStatus status = BackupSettings::status();
            // Checked again on the lane, because the stored status may be newer than the copy in
            // memory.
            if (!BackupService::isDue(trigger, status, tavrin::now()))
                return status;
            const QString folder = BackupSettings::folder();
            BackupService service(DatabaseHelper::instance().database(), DataBundleService::getMediaDir(),
                                  Clock::current());
            // Only the default folder may be created; a chosen one that is missing is reported as
            // a failure.
            status = service.backUpAndRecord(folder, BackupSettings::isDefaultFolder(folder), status);
            BackupSettings::saveStatus(status);
            return status;
        },
        [this](const BackupStatus& status) { finish(status); },
        [this](const QString& message) {
            BackupStatus status = m_status;
            status.lastError = message;
            ++status.failuresInRow;
            finish(status);
        });
}

void BackupRunner::finish(const BackupStatus& status)
{
    m_status = status;
    m_loaded = true;
    // Cleared before the waiting request is made, which would otherwise see a run in progress and
    // queue itself again.
    m_running = false;
    Q_EMIT runningChanged(false);
    Q_EMIT statusChanged();
    if (m_pending) {
        m_pending = false;
        request(m_pendingTrigger);
    }
}

} // namespace tavrin
