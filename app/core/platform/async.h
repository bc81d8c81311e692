#pragma once

// Background work for screens, on two QThreadPools and QFutureWatcher.
//
// Lanes
//   Lane::Database  one thread, first in first out: jobs run and answer in request order.
//   Lane::Files     files, zip, image and QR decoding, PDF layout and rendering, network.
//                   A few threads; no order between jobs.
//
// Every call names
//   receiver  a QObject living on the calling thread (usually the screen itself);
//   work      runs on the lane. It never captures `this` or a widget: copy in what it needs
//             (tests/checks/no_this_in_background.py checks this for every call in app/);
//   done      runs on the receiver's thread with work's result, only while the receiver lives;
//   onError   runs on the receiver's thread with the message of what work threw. Required:
//             where a failure may pass unnoticed say so with async::ignoreErrors(u"why"), which
//             logs it. done and onError are owned by a watcher that is the receiver's child, so
//             they are destroyed on the receiver's thread, never on a worker.
//
//   async::run(Lane::Database, this, [id] { return Repo().get(id); },
//              [this](Item item) { show(item); },
//              [this](const QString& message) { m_error->setText(message); });
//
// Forms
//   run(lane, receiver, work, done, onError)
//   latest(lane, receiver, key, work, done, onError)
//       For search boxes: a newer call with the same receiver and key cancels an older one
//       that has not started yet (its work never runs) and drops the older one's answer.
//   task(lane, receiver, token, work(TaskControl&), onProgress(done, total), done, onError)
//       For long work (merge, download): work polls control.isCancelled() or calls
//       control.throwIfCancelled() (throwing rolls back a transaction) and reports
//       control.setProgress(done, total); onProgress runs on the receiver's thread, at most
//       about 25 times a second. Work that ends by CancelledError reaches onError with its
//       text; the screen tells it apart with token.isCancelled().
//
// Quit: shutdown() stops taking jobs, drops queued ones and waits for the running ones (a sale
// being recorded commits or rolls back whole) before the caller closes the database.

#include "core/errors.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QRunnable>
#include <QString>
#include <QThread>

#include <atomic>
#include <limits>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

class QThreadPool;

namespace tavrin {

enum class Lane { Database, Files };

// Work that stopped because its cancel token was set.
class CancelledError : public AppError {
public:
    CancelledError();
    static const QString kMessage;
};

// Shared between the screen (cancel) and the running work (isCancelled). Copies share one flag.
class CancelToken {
public:
    CancelToken() : m_flag(std::make_shared<std::atomic_bool>(false)) {}
    void cancel() const { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

// Handed to long work: the cancel flag and a progress reporter.
class TaskControl {
public:
    bool isCancelled() const { return m_token.isCancelled(); }
    void throwIfCancelled() const;
    // Any unit (rows, bytes, files); reaches onProgress on the receiver's thread.
    void setProgress(qint64 done, qint64 total);

    // Made by async::task; public for tests of code that takes a TaskControl.
    TaskControl(CancelToken token, std::function<void(qint64, qint64)> report)
        : m_token(std::move(token)), m_report(std::move(report)) {}

private:
    CancelToken m_token;
    std::function<void(qint64, qint64)> m_report;
};

namespace async {

using ErrorHandler = std::function<void(const QString& message)>;

// The named "failure passes unnoticed" policy: logs `why` and the message, shows nothing.
ErrorHandler ignoreErrors(const QString& why);

// Stops taking jobs, drops queued ones and waits for the running ones (on quit).
void shutdown();
bool isShutDown();
// Tests only: takes jobs again after shutdown().
void restartAfterShutdown();

// Blocks until both lanes are idle (tests, benchmarks). Answers still need the event loop.
void waitForIdle();
// Blocks until one lane is idle.
void waitForIdle(Lane lane);

namespace detail {

QThreadPool* pool(Lane lane);
// Message of the exception being handled; logs the detail (a statement) when there is one.
QString currentExceptionText();
// Warns when a receiver lives on another thread than the caller (its watcher could not be its
// child); returns false when the call must be dropped.
bool checkReceiver(QObject* receiver);
// Cancels the older job with the same receiver and key, remembers the new one.
void replaceLatest(QObject* receiver, const QString& key, const QFuture<void>& future);

template <class R>
using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

template <class R>
struct Outcome {
    std::optional<Value<R>> value;
    QString error;
};

// Where the lane leaves work's outcome for the receiver's thread. The pool and the future
// already order the two sides through Qt's own locks; the atomics state that order in C++ as
// well, so ThreadSanitizer (which cannot see inside Qt) checks everything else.
template <class R>
struct Delivery {
    Outcome<R> outcome;
    std::atomic_bool written{false};
};

// One job on a lane: its future starts at once, is cancelled when the job is dropped unrun
// (a newer latest() call, or shutdown clearing the queue), and finishes when it has run.
class LaneJobBase : public QRunnable {
public:
    QFuture<void> future() { return m_promise.future(); }
    // Queues the job; the pool owns and deletes it from here on.
    void post(Lane lane);

protected:
    LaneJobBase();

private:
    void run() final;
    virtual void runBody(QPromise<void>& promise) = 0;

    QPromise<void> m_promise;
};

template <class Body>
class LaneJob final : public LaneJobBase {
public:
    explicit LaneJob(Body body) : m_body(std::move(body)) {}

private:
    void runBody(QPromise<void>& promise) override { m_body(promise); }
    Body m_body;
};

// Queues body(QPromise<void>&) on the lane and returns the job's future.
template <class Body>
QFuture<void> post(Lane lane, Body body)
{
    auto* job = new LaneJob<Body>(std::move(body));
    QFuture<void> future = job->future();
    job->post(lane);
    return future;
}

template <class Work, class... Args>
auto capture(Work& work, Args&&... args) -> Outcome<std::invoke_result_t<Work&, Args...>>
{
    using R = std::invoke_result_t<Work&, Args...>;
    Outcome<R> outcome;
    if (isShutDown())
        return outcome; // neither value nor error: nothing is delivered
    try {
        if constexpr (std::is_void_v<R>) {
            std::invoke(work, std::forward<Args>(args)...);
            outcome.value.emplace();
        } else {
            outcome.value.emplace(std::invoke(work, std::forward<Args>(args)...));
        }
    } catch (...) {
        outcome.error = currentExceptionText();
    }
    return outcome;
}

template <class R>
void deliver(Delivery<R>& delivery, Outcome<R>&& outcome)
{
    delivery.outcome = std::move(outcome);
    delivery.written.store(true, std::memory_order_release);
}

template <class Done, class Fail>
void checkHandlers()
{
    static_assert(std::is_invocable_v<Fail&, const QString&>,
                  "onError must take the message (const QString&); use async::ignoreErrors(why) "
                  "where a failure may pass unnoticed");
    static_assert(!std::is_same_v<std::decay_t<Fail>, std::nullptr_t>,
                  "onError is required; use async::ignoreErrors(why)");
}

// Connects a watcher (the receiver's child) that hands the outcome to done or onError.
template <class R, class Done, class Fail>
QFutureWatcher<void>* watch(QObject* receiver, QFuture<void> future,
                            std::shared_ptr<Delivery<R>> delivery, Done done, Fail onError)
{
    struct Handlers {
        Done done;
        Fail onError;
    };
    auto handlers = std::make_shared<Handlers>(Handlers{std::move(done), std::move(onError)});
    auto* watcher = new QFutureWatcher<void>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, handlers, delivery = std::move(delivery)] {
        // Keeps the handlers alive even if done deletes the receiver (and with it the watcher).
        const std::shared_ptr<Handlers> keep = handlers;
        watcher->deleteLater();
        if (watcher->future().isCanceled() || !delivery->written.load(std::memory_order_acquire))
            return;
        Outcome<R> outcome = std::move(delivery->outcome);
        if (outcome.value) {
            if constexpr (std::is_void_v<R>)
                keep->done();
            else
                keep->done(std::move(*outcome.value));
        } else if (!outcome.error.isNull()) {
            keep->onError(outcome.error);
        }
    });
    watcher->setFuture(future);
    return watcher;
}

// Queues body(QPromise<void>&), which returns an Outcome<R>, on the lane, and a watcher that
// hands that outcome to done or onError; returns the watcher (its future is the job's).
template <class R, class Body, class Done, class Fail>
QFutureWatcher<void>* launch(Lane lane, QObject* receiver, Body body, Done done, Fail onError)
{
    auto delivery = std::make_shared<Delivery<R>>();
    QFuture<void> future =
        post(lane, [body = std::move(body), delivery](QPromise<void>& promise) mutable {
            deliver(*delivery, body(promise));
        });
    return watch<R>(receiver, std::move(future), std::move(delivery), std::move(done),
                    std::move(onError));
}

// launch() for work that takes nothing.
template <class Work, class Done, class Fail>
QFuture<void> start(Lane lane, QObject* receiver, Work work, Done done, Fail onError)
{
    auto body = [work = std::move(work)](QPromise<void>&) mutable { return capture(work); };
    return launch<std::invoke_result_t<Work&>>(lane, receiver, std::move(body), std::move(done),
                                               std::move(onError))
        ->future();
}

} // namespace detail

// Runs work on the lane; done(result) or onError(message) on the receiver's thread while it lives.
template <class Work, class Done, class Fail>
void run(Lane lane, QObject* receiver, Work work, Done done, Fail onError)
{
    detail::checkHandlers<Done, Fail>();
    if (isShutDown() || !detail::checkReceiver(receiver))
        return;
    detail::start(lane, receiver, std::move(work), std::move(done), std::move(onError));
}

// As run(), but a newer call with the same receiver and key replaces this one: queued and not
// started, it never runs; started, its answer is dropped.
template <class Work, class Done, class Fail>
void latest(Lane lane, QObject* receiver, const QString& key, Work work, Done done, Fail onError)
{
    detail::checkHandlers<Done, Fail>();
    if (isShutDown() || !detail::checkReceiver(receiver))
        return;
    detail::replaceLatest(receiver, key,
                          detail::start(lane, receiver, std::move(work), std::move(done),
                                        std::move(onError)));
}

// Long work with a cancel token and progress. work takes TaskControl&; onProgress(done, total)
// runs on the receiver's thread. A token cancelled before the work starts skips it
// (onError gets CancelledError's text).
template <class Work, class Progress, class Done, class Fail>
void task(Lane lane, QObject* receiver, CancelToken token, Work work, Progress onProgress,
          Done done, Fail onError)
{
    detail::checkHandlers<Done, Fail>();
    static_assert(std::is_invocable_v<Progress&, qint64, qint64>,
                  "onProgress takes (qint64 done, qint64 total)");
    using R = std::invoke_result_t<Work&, TaskControl&>;
    if (isShutDown() || !detail::checkReceiver(receiver))
        return;
    // Exact figures travel in here; the promise's progress value only wakes the watcher (Qt
    // limits how often it does).
    struct Figures {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
        std::atomic<int> ping{0};
    };
    auto figures = std::make_shared<Figures>();
    auto* watcher = detail::launch<R>(
        lane, receiver,
        [work = std::move(work), token, figures](QPromise<void>& promise) mutable {
            promise.setProgressRange(0, std::numeric_limits<int>::max());
            TaskControl control(token, [&promise, figures](qint64 done, qint64 total) {
                figures->done.store(done);
                figures->total.store(total);
                promise.setProgressValue(figures->ping.fetch_add(1) + 1);
            });
            auto guarded = [&]() -> R {
                control.throwIfCancelled();
                return std::invoke(work, control);
            };
            return detail::capture(guarded);
        },
        std::move(done), std::move(onError));
    QObject::connect(watcher, &QFutureWatcherBase::progressValueChanged, watcher,
                     [figures, onProgress = std::move(onProgress)](int) mutable {
                         onProgress(figures->done.load(), figures->total.load());
                     });
}

} // namespace async

} // namespace tavrin
