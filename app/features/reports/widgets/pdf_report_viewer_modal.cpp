#include "pdf_report_viewer_modal.h"

#include "core/pdf/page_formats.h"
#include "core/widgets/pdf_preview_panel.h"
#include "features/reports/services/report_pdf_builder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

ReportPreviewDialog::ReportPreviewDialog(const QString& title, const QString& fileName,
                                         Producer producer, QWidget* parent)
    : QDialog(parent)
{
    resize(900, 750);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("reportPdfIcon"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(24, 24));
    head->addWidget(icon);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(title);
    m_title->setObjectName(QStringLiteral("reportPreviewTitle"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    head->addWidget(m_title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("reportPreviewCloseButton"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    layout->addLayout(head);
    // The documents are A4 whatever format the panel starts with.
    m_preview = new PdfPreviewPanel(
        PdfPreviewPanel::ProgressProducer(
            [producer](const PageFormat&, const PdfPreviewPanel::Progress& progress) { return producer(progress); }),
        page_formats::previewA4(), fileName, std::nullopt, this);
    layout->addWidget(m_preview, 1);
}

QString ReportPreviewDialog::titleText() const { return m_title->text(); }

PdfReportViewerModal::PdfReportViewerModal(const OverallReportData& report, QWidget* parent)
    : ReportPreviewDialog(QStringLiteral("PDF Report Preview"), salesReportFileName(),
                          [report](const ReportProgress& progress) { return buildReportPdfDocument(report, progress); },
                          parent)
{
    setObjectName(QStringLiteral("pdfReportViewerModal"));
}

} // namespace tavrin
