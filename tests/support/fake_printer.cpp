/*
 * Answers a print request through done before returning, checking failWith first, then cancel, and
 * running the producer only when neither applies.
 */
#include "fake_printer.h"

namespace tavrin::test {

void FakePrinter::printDocument(QWidget*, const PageFormat& format, const QString& jobName,
                                std::function<QByteArray()> producer,
                                std::function<void(bool, QString)> done)
{
    if (!failWith.isEmpty()) {
        done(false, failWith);
        return;
    }
    if (cancel) {
        ++cancelled;
        done(false, QString());
        return;
    }
    try {
        // A producer that throws does so before the append, so no job is recorded.
        jobs.append(Job{jobName, format, producer()});
        done(true, QString());
    } catch (const std::exception& e) {
        done(false, QString::fromUtf8(e.what()));
    }
}

} // namespace tavrin::test
