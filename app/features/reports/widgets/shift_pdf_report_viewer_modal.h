#pragma once

#include "features/reports/widgets/pdf_report_viewer_modal.h"

namespace tavrin {

// "Shift #id Report Preview (cashier)" of one shift ("Shift_" + id + "_Report.pdf").
class ShiftPdfReportViewerModal : public ReportPreviewDialog {
    Q_OBJECT
public:
    explicit ShiftPdfReportViewerModal(const ShiftReportData& report, QWidget* parent = nullptr);
};

} // namespace tavrin
