#include "async.h"

#include <QHash>
#include <QLoggingCategory>
#include <QThreadPool>

namespace tavrin {

namespace {

Q_LOGGING_CATEGORY(lcAsync, "tavrin.async")

std::atomic_bool g_shutDown{false};

// Counts posted jobs. Posting releases it and a job acquires it before it runs: the pool's own
// lock already orders the two, but ThreadSanitizer cannot see inside Qt. A flag in the job
// itself would not do: the job's memory reaches the worker only through the pool.
std::atomic<quint64> g_posted{0};
// Counts finished jobs, for the same reason: a job releases it as it ends, and waiting for a lane
// to be idle acquires it, so what the jobs did happens before what the waiter does next.
std::atomic<quint64> g_finished{0};

QThreadPool* makePool(int threads)
{
    auto* pool = new QThreadPool();
    pool->setMaxThreadCount(threads);
    return pool;
}

QThreadPool* databasePool()
{
    // One thread: jobs run one at a time in the order they were queued. Kept for the
    // process's life (its thread is idle between jobs).
    static QThreadPool* pool = [] {
        QThreadPool* p = makePool(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

QThreadPool* filesPool()
{
    static QThreadPool* pool = makePool(qBound(2, QThread::idealThreadCount(), 4));
    return pool;
}

// The receiver's "latest" jobs by key; a child of the receiver, so it goes with it.
class LatestJobs : public QObject {
public:
    using QObject::QObject;
    QHash<QString, QFuture<void>> jobs;
};

const char* const kLatestJobsName = "tavrin_async_latest";

} // namespace

const QString CancelledError::kMessage = QStringLiteral("Cancelled");

CancelledError::CancelledError() : AppError(kMessage) {}

void TaskControl::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

void TaskControl::setProgress(qint64 done, qint64 total)
{
    if (m_report)
        m_report(done, total);
}

namespace async {

ErrorHandler ignoreErrors(const QString& why)
{
    return [why](const QString& message) {
        qCWarning(lcAsync).noquote() << why << "failed (ignored):" << message;
    };
}

void shutdown()
{
    g_shutDown.store(true);
    for (QThreadPool* pool : {databasePool(), filesPool()})
        pool->clear();
    for (QThreadPool* pool : {databasePool(), filesPool()})
        pool->waitForDone(-1);
    g_finished.load(std::memory_order_acquire);
}

bool isShutDown()
{
    return g_shutDown.load();
}

void restartAfterShutdown()
{
    g_shutDown.store(false);
}

void waitForIdle(Lane lane)
{
    detail::pool(lane)->waitForDone(-1);
    g_finished.load(std::memory_order_acquire);
}

void waitForIdle()
{
    // A job on one lane may queue one on the other: wait until both are quiet together.
    do {
        waitForIdle(Lane::Files);
        waitForIdle(Lane::Database);
    } while (filesPool()->activeThreadCount() > 0 || databasePool()->activeThreadCount() > 0);
}

namespace detail {

LaneJobBase::LaneJobBase()
{
    m_promise.start();
}

void LaneJobBase::post(Lane lane)
{
    g_posted.fetch_add(1, std::memory_order_release);
    pool(lane)->start(this); // may already have run and deleted this job on return
}

void LaneJobBase::run()
{
    // Pairs with post(): everything the caller wrote into the job happens before it runs.
    g_posted.load(std::memory_order_acquire);
    if (!m_promise.isCanceled())
        runBody(m_promise);
    g_finished.fetch_add(1, std::memory_order_release);
    m_promise.finish();
}

QThreadPool* pool(Lane lane)
{
    return lane == Lane::Database ? databasePool() : filesPool();
}

QString currentExceptionText()
{
    try {
        throw;
    } catch (const AppError& e) {
        if (!e.detail().isEmpty())
            qCWarning(lcAsync).noquote() << e.message() << "|" << e.detail();
        return e.message();
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool checkReceiver(QObject* receiver)
{
    if (!receiver) {
        qCCritical(lcAsync) << "background job without a receiver dropped";
        return false;
    }
    if (receiver->thread() != QThread::currentThread()) {
        qCCritical(lcAsync) << "background job dropped: its receiver lives on another thread";
        return false;
    }
    return true;
}

void replaceLatest(QObject* receiver, const QString& key, const QFuture<void>& future)
{
    auto* table = receiver->findChild<LatestJobs*>(QLatin1String(kLatestJobsName),
                                                   Qt::FindDirectChildrenOnly);
    if (!table) {
        table = new LatestJobs(receiver);
        table->setObjectName(QLatin1String(kLatestJobsName));
    }
    auto it = table->jobs.find(key);
    if (it != table->jobs.end())
        it->cancel();
    table->jobs.insert(key, future);
}

} // namespace detail

} // namespace async

} // namespace tavrin
