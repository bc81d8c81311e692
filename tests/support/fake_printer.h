#pragma once

#include "core/platform/plugins.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrin::test {

// The print plug-in of the tests: records every job (name, format and the bytes the producer
// gave) and answers as a printer would. It can be told to fail with a text, or to be cancelled
// as a person closing the print dialog would; a producer that throws fails the job.
class FakePrinter : public PrintPlugin {
public:
    struct Job {
        QString name;
        PageFormat format;
        QByteArray bytes;
    };
    QList<Job> jobs;
    QString failWith; // non-empty: every job fails with this text
    bool cancel = false;
    int cancelled = 0;

    void printDocument(QWidget*, const PageFormat& format, const QString& jobName,
                       std::function<QByteArray()> producer,
                       std::function<void(bool, QString)> done) override;
};

} // namespace tavrin::test
