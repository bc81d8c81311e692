#include "qt_print_plugin.h"

#include "core/errors.h"
#include "core/widgets/pdf_page_printer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>


namespace tavrin {

void QtPrintPlugin::printPdf(QPrinter& printer, const QByteArray& bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        throw AppError(QStringLiteral("The document could not be read for printing"));
    QPainter painter;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF pt = document.pagePointSize(i);
        // Each page on paper of its own size (a roll page is as long as its content).
        printer.setPageLayout(QPageLayout(QPageSize(pt, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        if (i == 0) {
            if (!painter.begin(&printer))
                throw AppError(QStringLiteral("The printer could not be started"));
        } else {
            printer.newPage();
        }
        try {
            PdfPagePrinter::paintPage(document, i, painter, printer.resolution());
        } catch (...) {
            // Nothing half-printed is reported as printed: the job is dropped.
            printer.abort();
            painter.end();
            throw;
        }
    }
    painter.end();
}

void QtPrintPlugin::printDocument(QWidget* parent, const PageFormat& format, const QString& jobName,
                                  std::function<QByteArray()> producer,
                                  std::function<void(bool printed, QString error)> done)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    if (!format.sizePt.isEmpty() && !format.roll)
        printer.setPageSize(QPageSize(format.sizePt, QPageSize::Point, QString(), QPageSize::FuzzyMatch));
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted) {
        if (done)
            done(false, QString());
        return;
    }
    try {
        printPdf(printer, producer());
        if (done)
            done(true, QString());
    } catch (const std::exception& e) {
        if (done)
            done(false, errorText(e));
    }
}

} // namespace tavrin
