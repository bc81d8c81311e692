/*
 * Opens a preview of one shift's PDF report by handing the base dialog a title, a file name and a
 * builder callback. The callback captures its own copy of the report, so it doesn't depend on the
 * caller's object staying alive.
 */
#include "shift_pdf_report_viewer_modal.h"

#include "features/reports/services/report_pdf_builder.h"

namespace tavrin {

ShiftPdfReportViewerModal::ShiftPdfReportViewerModal(const ShiftReportData& report, QWidget* parent)
    : ReportPreviewDialog(QStringLiteral("Shift #") + QString::number(report.id) + QStringLiteral(" Report Preview (")
                              + report.cashierName + QStringLiteral(")"),
                          shiftReportFileName(report.id),
                          [report](const ReportProgress& progress) { return buildShiftReportPdfDocument(report, progress); }, parent)
{
    setObjectName(QStringLiteral("shiftPdfReportViewerModal"));
}

} // namespace tavrin
