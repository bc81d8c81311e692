#pragma once

#include "core/platform/plugins.h"
#include "features/reports/models/report_data.h"
#include "features/sales/models/sale.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class QObject;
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

    // Builds the receipt on the files lane, then prints it through the print plug-in under
    // "Receipt_" + invoice. A build or plug-in failure reaches `done` as (false, message).
    // `receiver` bounds the wait (usually the print dialog's `parent` itself, which must not
    // outlive it): when it is gone first nothing is printed. Null: the application.
    static void printReceipt(const QString& cashierName, const Sale& sale, PrintDone done = {},
                             QWidget* parent = nullptr, QObject* receiver = nullptr);
    static QByteArray buildReceiptDocument(const QString& cashierName, const Sale& sale);

    // Builds the end-of-shift slip on the files lane, then prints it under "Shift_Report_" + id.
    // Failures reach `done` as for printReceipt.
    static void printShiftReport(const ShiftReportData& report, PrintDone done = {},
                                 QWidget* parent = nullptr, QObject* receiver = nullptr);
    static QByteArray buildShiftReportDocument(const ShiftReportData& report);

    static QString receiptJobName(const Sale& sale);
    static QString shiftReportJobName(const ShiftReportData& report);
};

} // namespace tavrin
