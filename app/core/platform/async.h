#pragma once

#include "core/errors.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace tavrin {

namespace detail {
// Queues a job on the one background worker (FIFO: results arrive in request order).
void enqueueBackground(std::function<void()> job);
QString currentExceptionText();
} // namespace detail

// Runs `work` on the background worker, then `done(result)` on the receiver's thread, but only
// while `receiver` is still alive. A thrown error reaches `onError` with its message text.
template <class Work, class Done>
void runAsync(QObject* receiver, Work work, Done done,
              std::function<void(const QString&)> onError = {})
{
    using Result = std::invoke_result_t<Work>;
    QPointer<QObject> guard(receiver);
    detail::enqueueBackground([guard, work = std::move(work), done = std::move(done),
                               onError = std::move(onError)]() mutable {
        auto deliver = [guard](auto fn) {
            QObject* target = guard.data();
            if (!target)
                return;
            // Events posted to a destroyed object are dropped by Qt, so fn never runs late.
            QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
        };
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                deliver([done = std::move(done)]() mutable { done(); });
            } else {
                auto result = std::make_shared<Result>(work());
                deliver([done = std::move(done), result]() mutable { done(std::move(*result)); });
            }
        } catch (...) {
            const QString text = detail::currentExceptionText();
            if (onError)
                deliver([onError = std::move(onError), text]() { onError(text); });
        }
    });
}

// Blocks until every queued background job has finished (tests and shutdown).
void waitForBackgroundIdle();

} // namespace tavrin
