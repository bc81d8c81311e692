#include "async.h"

#include <QThreadPool>

namespace tavrin::detail {

namespace {
QThreadPool& worker()
{
    // One thread: jobs run one at a time in the order they were queued.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}
} // namespace

void enqueueBackground(std::function<void()> job)
{
    worker().start(std::move(job));
}

QString currentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace tavrin::detail

namespace tavrin {

void waitForBackgroundIdle()
{
    detail::worker().waitForDone(-1);
}

} // namespace tavrin
