#pragma once

#include "features/reports/models/report_data.h"

#include "core/widgets/kervo_dialog.h"

#include <functional>
#include <QString>

class QLabel;

namespace tavrin {

class PdfPreviewPanel;

// Preview of a report PDF with print and share; the base of both report previews.
class ReportPreviewDialog : public KervoDialog {
    Q_OBJECT
public:
    PdfPreviewPanel* previewPanel() const { return m_preview; }
    QString titleText() const;

protected:
    // `producer` builds the document on the worker, reporting its progress to the preview.
    using Producer = std::function<QByteArray(const std::function<void(qint64 done, qint64 total)>& progress)>;
    ReportPreviewDialog(const QString& title, const QString& fileName, Producer producer, QWidget* parent);

private:
    PdfPreviewPanel* m_preview = nullptr;
};

// "PDF Report Preview" of a period report ("Sales_Report.pdf").
class PdfReportViewerModal : public ReportPreviewDialog {
    Q_OBJECT
public:
    explicit PdfReportViewerModal(const OverallReportData& report, QWidget* parent = nullptr);
};

} // namespace tavrin
