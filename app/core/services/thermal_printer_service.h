#pragma once

#include "core/platform/plugins.h"
#include "features/reports/models/report_data.h"
#include "features/sales/models/sale.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

namespace tavrin {

// Receipts, shift slips and report PDFs. Stateless: branding is read afresh for every document.
class ThermalPrinterService {
public:
    // Completion of a print: printed is false when the dialog was cancelled or failed; error
    // is the failure text (empty on success and on cancel).
    using PrintDone = std::function<void(bool printed, const QString& error)>;

    // The shared "yyyy-MM-dd hh:mm a" pattern (12-hour clock with AM/PM).
    static const QString& dateFormat();
    static QString formatDate(const QDateTime& dt);

    // Builds the receipt, then prints it through the print plug-in under "Receipt_" + invoice.
    // Throws when the document cannot be built or no printer plug-in exists.
    static void printReceipt(const QString& cashierName, const Sale& sale, PrintDone done = {},
                             QWidget* parent = nullptr);
    static QByteArray buildReceiptDocument(const QString& cashierName, const Sale& sale);

    // Prints the end-of-shift slip under "Shift_Report_" + id; the slip is built once a printer
    // was chosen. Throws when no printer plug-in exists.
    static void printShiftReport(const ShiftReportData& report, PrintDone done = {},
                                 QWidget* parent = nullptr);
    static QByteArray buildShiftReportDocument(const ShiftReportData& report);

    static QString receiptJobName(const Sale& sale);
    static QString shiftReportJobName(const ShiftReportData& report);
};

} // namespace tavrin
