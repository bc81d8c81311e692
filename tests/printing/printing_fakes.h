#pragma once

#include "core/platform/plugins.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

namespace tavrin::test {

// Records every print job: the job name, the format and the bytes the producer gave.
class FakePrintPlugin : public PrintPlugin {
public:
    struct Job {
        QString jobName;
        PageFormat format;
        QByteArray bytes;
    };
    bool cancel = false;
    QList<Job> jobs;
    int cancelled = 0;

    void printDocument(QWidget*, const PageFormat& format, const QString& jobName,
                       std::function<QByteArray()> producer,
                       std::function<void(bool, QString)> done) override;
};

class FakeSharePlugin : public SharePlugin {
public:
    QString fileName;
    QByteArray bytes;
    // Reports success with a made-up path although no file is written; a later call replaces the
    // name and bytes of the earlier one.
    std::optional<QString> shareFile(QWidget*, const QByteArray& b, const QString& name) override
    {
        bytes = b;
        fileName = name;
        return QStringLiteral("/shared/") + name;
    }
};

// PDF helpers.
int pdfPageCount(const QByteArray& pdf);
QString pdfText(const QByteArray& pdf, int page = -1); // -1: all pages joined
QSizeF pdfPageSize(const QByteArray& pdf, int page = 0);
// Pages count from 0, and scale is pixels per point.
QImage pdfPageImage(const QByteArray& pdf, int page, qreal scale);
QStringList decodeQrCodes(const QImage& image);

} // namespace tavrin::test
