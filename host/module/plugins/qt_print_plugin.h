#pragma once

#include "core/platform/plugins.h"

class QPrinter;

namespace tavrin {

// Printing through the system print dialog: the PDF is produced once a printer was chosen and
// every page goes to the printer as a picture (see PdfPagePrinter: any roll length prints, a
// blank page is an error).
class QtPrintPlugin : public PrintPlugin {
public:
    void printDocument(QWidget* parent, const PageFormat& format, const QString& jobName,
                       std::function<QByteArray()> producer,
                       std::function<void(bool printed, QString error)> done) override;

    // Prints every page of the PDF on the chosen printer, each on paper of its own size.
    static void printPdf(QPrinter& printer, const QByteArray& pdf);
};

} // namespace tavrin
