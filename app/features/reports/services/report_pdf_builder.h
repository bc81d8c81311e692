#pragma once

#include "features/reports/models/report_data.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace tavrin {

// A4 audit report of a period and sales report of one shift, as PDF bytes. Branding is read
// afresh; the layout flows over A4 pages whatever format a preview asks for.
// `progress` hears the work done and the whole work while the pages are written.
using ReportProgress = std::function<void(qint64 done, qint64 total)>;
QByteArray buildReportPdfDocument(const OverallReportData& report, const ReportProgress& progress = {});
QByteArray buildShiftReportPdfDocument(const ShiftReportData& report, const ReportProgress& progress = {});

// "#12 - Ann", "#12", "Ann" or "-".
QString customerQueueText(const TransactionRow& row);

QString salesReportFileName(); // "Sales_Report.pdf"
QString shiftReportFileName(qint64 shiftId); // "Shift_" + id + "_Report.pdf"

} // namespace tavrin
