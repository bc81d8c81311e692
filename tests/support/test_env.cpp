/*
 * Resets the state that tests in one process share, and keeps the event loop turning while they
 * wait for asynchronous results.
 */
#include "test_env.h"

#include "core/errors.h"
#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/services/app_settings.h"

#include <QDir>
#include <QStandardPaths>

namespace tavrin::test {

QString testHome()
{
    return qEnvironmentVariable("HOME");
}

void freshDatabase()
{
    // Queued work may still use the connection, so it has to finish before the reset, and the
    // reset comes before the files are deleted.
    async::waitForIdle();
    DatabaseHelper::instance().resetForTesting();
    QDir(QFileInfo(DatabaseHelper::databasePath()).absolutePath()).removeRecursively();
}

void freshSettings()
{
    auto s = openAppSettings();
    s->clear();
    s->sync();
}

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        // One last check after the deadline, so a result from the final pass still counts.
        if (timer.elapsed() > timeoutMs)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace tavrin::test

QString tavrin::test::messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return tavrin::errorText(e);
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}
