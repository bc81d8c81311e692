/*
 * Shows a report PDF in a dialog around a PdfPreviewPanel, which is given a function that builds
 * the bytes rather than finished bytes. The base class sets up the dialog and adapts the caller's
 * producer to the panel's signature; the derived class supplies the title, the file name and a
 * producer that calls buildReportPdfDocument().
 */
#include "pdf_report_viewer_modal.h"

#include "core/theme/kervo_theme.h"

#include "core/pdf/page_formats.h"
#include "core/widgets/pdf_preview_panel.h"
#include "features/reports/services/report_pdf_builder.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

// The page format the panel passes in is dropped, as the producer takes only the progress
// callback.
ReportPreviewDialog::ReportPreviewDialog(const QString& title, const QString& fileName,
                                         Producer producer, QWidget* parent)
    : KervoDialog({.title = title, .icon = KervoIcon::Notes},
                  {.header = {12, 12, 12, 0}, .body = {12, 8, 12, 12}}, parent)
{
    resize(900, 750);
    titleLabel()->setObjectName(QStringLiteral("reportPreviewTitle"));
    KervoTheme::setRole(titleLabel(), QStringLiteral("previewTitle"));
    closeButton()->setObjectName(QStringLiteral("reportPreviewCloseButton"));
    // The preview scrolls its pages itself.
    setBodyScrolls(false);
    // The documents are A4 whatever format the panel starts with.
    m_preview = new PdfPreviewPanel(
        PdfPreviewPanel::ProgressProducer(
            [producer](const PageFormat&, const PdfPreviewPanel::Progress& progress) { return producer(progress); }),
        page_formats::previewA4(), fileName, std::nullopt, this);
    body()->addWidget(m_preview, 1);
}

QString ReportPreviewDialog::titleText() const { return titleLabel()->text(); }

// The lambda holds its own copy of the report, because it runs on the worker and the caller's
// reference may be gone by then.
PdfReportViewerModal::PdfReportViewerModal(const OverallReportData& report, QWidget* parent)
    : ReportPreviewDialog(QStringLiteral("PDF Report Preview"), salesReportFileName(),
                          [report](const ReportProgress& progress) { return buildReportPdfDocument(report, progress); },
                          parent)
{
    setObjectName(QStringLiteral("pdfReportViewerModal"));
}

} // namespace tavrin
