/*
 * Exercises the background lanes: jobs run on a lane's thread and their results or errors come
 * back on the thread of a receiver object. The tests force the order of events with semaphores
 * instead of relying on timing: a Gate occupies a lane so that later jobs stay queued, and
 * started/proceed pairs stop a job midway. Results are then awaited with waitUntil. Where a test
 * must show that something did not happen, it first waits for idle lanes and processes pending
 * events, so that a wrong late call would be seen.
 */
#include "core/platform/async.h"

#include "support/test_env.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace tavrin;
using tavrin::test::waitUntil;

namespace {

// Holds a lane's thread until released (so later jobs stay queued).
struct Gate {
    // Both flags are shared with the queued job, which holds its own copies and can therefore
    // outlive the Gate.
    std::shared_ptr<QSemaphore> semaphore = std::make_shared<QSemaphore>();
    std::shared_ptr<std::atomic_bool> entered = std::make_shared<std::atomic_bool>(false);

    // Returns once the blocking job is running, not merely queued. Without that wait, a test could
    // not tell whether its next job is really waiting behind the gate.
    void block(Lane lane, QObject* receiver)
    {
        async::run(lane, receiver,
                   [s = semaphore, e = entered] {
                       e->store(true);
                       s->acquire();
                   },
                   [] {}, async::ignoreErrors(QStringLiteral("gate")));
        // A failed ASSERT here leaves only block(), not the test that called it.
        ASSERT_TRUE(waitUntil([this] { return entered->load(); }));
    }
    void release() { semaphore->release(); }
    ~Gate()
    {
        // Frees the lane when a test leaves early on a failed ASSERT; otherwise waitForIdle in
        // TearDown would wait on a job that cannot end. After a normal release() the job may
        // already have taken its permit, and then the extra one is simply not used.
        if (semaphore->available() == 0)
            semaphore->release();
    }
};

// Counts destructions and the thread they happen on.
struct Tracer {
    std::shared_ptr<std::atomic<QThread*>> destroyedOn;
    ~Tracer()
    {
        if (destroyedOn)
            destroyedOn->store(QThread::currentThread());
    }
    Tracer(std::shared_ptr<std::atomic<QThread*>> d) : destroyedOn(std::move(d)) {}
    Tracer(const Tracer&) = default;
    // Moving empties the source, so the destruction of a moved-from Tracer records nothing.
    // Without this, the temporary used to build a lambda would already have set the thread.
    Tracer(Tracer&& other) noexcept : destroyedOn(std::exchange(other.destroyedOn, nullptr)) {}
};

class AsyncTest : public ::testing::Test {
protected:
    // Runs after the test body's local objects, receivers included, are gone. Idle lanes come
    // first, because a job still running could post another event after processEvents had
    // returned.
    void TearDown() override
    {
        async::waitForIdle();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(AsyncTest, ResultArrivesOnTheReceiversThread)
{
    QObject receiver;
    QThread* workerThread = nullptr;
    QThread* doneThread = nullptr;
    int value = 0;
    async::run(Lane::Files, &receiver,
               [&workerThread] {
                   // Written on the worker without a lock; the test reads it only after the result
                   // has arrived, which is later than this write.
                   workerThread = QThread::currentThread();
                   return 42;
               },
               [&](int v) {
                   doneThread = QThread::currentThread();
                   value = v;
               },
               [](const QString&) { FAIL(); });
    ASSERT_TRUE(waitUntil([&] { return value == 42; }));
    EXPECT_EQ(doneThread, QThread::currentThread());
    EXPECT_NE(workerThread, QThread::currentThread());
}

TEST_F(AsyncTest, ErrorReachesTheHandlerWithItsMessageOnly)
{
    QObject receiver;
    QString error;
    bool doneCalled = false;
    async::run(Lane::Database, &receiver,
               []() -> int {
                   // The error carries two texts, the message and the SQL statement. Only the
                   // first may reach the handler. The lambda needs its explicit int return type,
                   // since it only throws and would otherwise be deduced as void, which does not
                   // fit a done callback taking an int.
                   throw AppError(QStringLiteral("UNIQUE constraint failed: products.code"),
                                  QStringLiteral("INSERT INTO products (code) VALUES (?)"));
               },
               [&](int) { doneCalled = true; }, [&](const QString& m) { error = m; });
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_EQ(error, "UNIQUE constraint failed: products.code");
    EXPECT_FALSE(doneCalled);

    error.clear();
    // An ordinary standard exception takes the same path, with its what() text as the message.
    async::run(Lane::Files, &receiver, [] { throw std::runtime_error("disk full"); }, [] {},
               [&](const QString& m) { error = m; });
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_EQ(error, "disk full");
}

TEST_F(AsyncTest, ReceiverDeletedBeforeTheResultGetsNothingAndCapturesDieOnItsThread)
{
    Gate gate;
    // Held by pointer so that the test can choose the moment of deletion.
    auto receiver = std::make_unique<QObject>();
    gate.block(Lane::Database, receiver.get());
    bool called = false;
    auto destroyedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    async::run(Lane::Database, receiver.get(), [] { return 1; },
               [&called, tracer = Tracer(destroyedOn)](int) { called = true; },
               [&called](const QString&) { called = true; });
    receiver.reset(); // the job is still queued behind the gate
    // The continuation (and what it holds) went with the receiver, on this thread.
    EXPECT_EQ(destroyedOn->load(), QThread::currentThread());
    // Checked above before this release, so the captures were destroyed while the job was still
    // blocked, not as a side effect of running it.
    gate.release();
    // Gives the orphaned job every chance to call back before the flag is checked.
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(AsyncTest, DatabaseLaneAnswersInRequestOrder)
{
    QObject receiver;
    QList<int> order;
    for (int i = 0; i < 20; ++i) {
        async::run(Lane::Database, &receiver,
                   [i] {
                       // Earlier jobs take longer: only a true queue keeps the order.
                       QThread::usleep(unsigned((20 - i) * 200));
                       // Job 0 sleeps 4000 microseconds and job 19 only 200, so lanes with several
                       // workers would answer roughly in reverse.
                       return i;
                   },
                   [&order](int v) { order.append(v); },
                   [](const QString&) { FAIL(); });
    }
    ASSERT_TRUE(waitUntil([&] { return order.size() == 20; }));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(order.at(i), i);
}

TEST_F(AsyncTest, LatestWinsDropsQueuedAndStaleSearches)
{
    QObject receiver;
    QObject other;
    Gate gate;
    // Keeps all three searches queued together. With a free lane, "a" might run before "ap" was
    // even requested, and the run count would vary.
    gate.block(Lane::Database, &receiver);
    std::atomic<int> ran{0};
    QStringList answers;
    const QString key = QStringLiteral("search");
    for (const char* text : {"a", "ap", "app"}) {
        const QString query = QString::fromLatin1(text);
        async::latest(Lane::Database, &receiver, key,
                      [query, &ran] {
                          // Counts searches that really ran, which the answers alone would not
                          // show.
                          ++ran;
                          return query;
                      },
                      [&answers](QString q) { answers.append(q); },
                      [](const QString&) { FAIL(); });
    }
    // Same key on another receiver is its own search.
    QString otherAnswer;
    async::latest(Lane::Database, &other, key, [] { return QStringLiteral("other"); },
                  [&otherAnswer](QString q) { otherAnswer = q; }, [](const QString&) { FAIL(); });
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty() && !otherAnswer.isEmpty(); }));
    // The expected answers are there already; this waits for any surplus one that should have been
    // dropped.
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, QStringList{QStringLiteral("app")});
    // One run, not three: "a" and "ap" left the queue unstarted, rather than running and having
    // their answers discarded.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(otherAnswer, "other");

    // A search already running when a newer one comes: its answer is dropped.
    answers.clear();
    auto started = std::make_shared<QSemaphore>();
    auto proceed = std::make_shared<QSemaphore>();
    async::latest(Lane::Database, &receiver, key,
                  [started, proceed] {
                      started->release();
                      proceed->acquire();
                      return QStringLiteral("old");
                  },
                  [&answers](QString q) { answers.append(q); }, [](const QString&) { FAIL(); });
    // Makes sure the old search has begun, so it can no longer be dropped from the queue and must
    // be discarded by its answer.
    started->acquire();
    async::latest(Lane::Database, &receiver, key, [] { return QStringLiteral("new"); },
                  [&answers](QString q) { answers.append(q); }, [](const QString&) { FAIL(); });
    // Only now may the old search finish, with the newer request already made.
    proceed->release();
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }));
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, QStringList{QStringLiteral("new")});
}

TEST_F(AsyncTest, TaskReportsProgressAndStopsWhenCancelled)
{
    QObject receiver;
    CancelToken token;
    auto started = std::make_shared<QSemaphore>();
    QList<qint64> progress;
    QString error;
    bool done = false;
    async::task(
        Lane::Files, &receiver, token,
        [started](TaskControl& control) {
            // The loop has no end of its own; the exception from throwIfCancelled is the way out.
            for (qint64 i = 1;; ++i) {
                control.setProgress(i, 1000000);
                // One permit is enough, as the test acquires it once.
                if (i == 1)
                    started->release();
                control.throwIfCancelled();
                QThread::usleep(200);
            }
        },
        [&progress](qint64 done, qint64 total) {
            EXPECT_EQ(total, 1000000);
            progress.append(done);
        },
        [&done] { done = true; }, [&error](const QString& m) { error = m; });
    started->acquire();
    // Progress must arrive while the work is still running, before the cancel.
    ASSERT_TRUE(waitUntil([&] { return !progress.isEmpty(); }));
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    // Cancelling ends in the error handler with a fixed message, and done is not called.
    EXPECT_EQ(error, CancelledError::kMessage);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_FALSE(done);

    // Finished work reaches done; a token cancelled before the start skips the work.
    qint64 total = 0;
    async::task(
        Lane::Files, &receiver, CancelToken(),
        [](TaskControl& control) {
            control.setProgress(3, 3);
            return 3;
        },
        [](qint64, qint64) {}, [&total](int n) { total = n; }, [](const QString&) { FAIL(); });
    ASSERT_TRUE(waitUntil([&] { return total == 3; }));

    CancelToken early;
    // Cancelled before the task is even submitted: the work is skipped, yet the error handler is
    // still told.
    early.cancel();
    bool ran = false;
    error.clear();
    async::task(
        Lane::Files, &receiver, early, [&ran](TaskControl&) { ran = true; },
        [](qint64, qint64) {}, [] {}, [&error](const QString& m) { error = m; });
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_FALSE(ran);
}

TEST_F(AsyncTest, ShutdownDropsQueuedJobsAndJoinsTheRunningOne)
{
    QObject receiver;
    auto started = std::make_shared<QSemaphore>();
    auto finished = std::make_shared<std::atomic_bool>(false);
    async::run(Lane::Database, &receiver,
               [started, finished] {
                   started->release();
                   // Long enough for shutdown() to be called while this job is still running.
                   QThread::msleep(200);
                   finished->store(true);
               },
               [] {}, async::ignoreErrors(QStringLiteral("running job")));
    std::atomic<int> queuedRan{0};
    for (int i = 0; i < 5; ++i) {
        async::run(Lane::Database, &receiver, [&queuedRan] { ++queuedRan; }, [] {},
                   async::ignoreErrors(QStringLiteral("queued job")));
    }
    // Without this wait, shutdown could find the first job still queued and drop it, and finished
    // would stay false.
    started->acquire();
    async::shutdown();
    EXPECT_TRUE(finished->load()); // joined, not abandoned
    EXPECT_EQ(queuedRan.load(), 0);

    // Closed: new jobs are not taken.
    async::run(Lane::Files, &receiver, [&queuedRan] { ++queuedRan; }, [] {},
               async::ignoreErrors(QStringLiteral("late job")));
    async::waitForIdle();
    EXPECT_EQ(queuedRan.load(), 0);

    // The closed state is not tied to this test's objects, so the lanes are reopened here; the job
    // below proves that they work again.
    async::restartAfterShutdown();
    bool done = false;
    async::run(Lane::Database, &receiver, [] {}, [&done] { done = true; },
               [](const QString&) { FAIL(); });
    EXPECT_TRUE(waitUntil([&] { return done; }));
}
