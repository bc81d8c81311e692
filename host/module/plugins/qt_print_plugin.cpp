/*
 * Runs one print job in a single blocking call: the printer is set up, the dialog lets the user
 * adjust or cancel it, and only after acceptance is the PDF produced and drawn. The result goes to
 * done: a cancel is false with an empty error, a failure is false with a text.
 */
#include "qt_print_plugin.h"

#include "core/errors.h"
#include "core/widgets/pdf_page_printer.h"

#include <QPrintDialog>
#include <QPrinter>


namespace tavrin {

void QtPrintPlugin::printPdf(QPrinter& printer, const QByteArray& bytes)
{
    PdfPagePrinter::printPdf(printer, bytes);
}

void QtPrintPlugin::printDocument(QWidget* parent, const PageFormat& format, const QString& jobName,
                                  std::function<QByteArray()> producer,
                                  std::function<void(bool printed, QString error)> done)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    // Rolls and empty sizes keep the printer's own default page.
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
        // The producer runs inside the try, so its exceptions are reported like printing errors.
        printPdf(printer, producer());
        if (done)
            done(true, QString());
    } catch (const std::exception& e) {
        if (done)
            done(false, errorText(e));
    }
}

} // namespace tavrin
