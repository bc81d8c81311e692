#include "pdf_preview_panel.h"

#include "core/platform/async.h"
#include "core/theme/kervo_theme.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QLabel>
#include <QPdfDocument>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {
const QString kPrint = QStringLiteral("Print");
const QString kShare = QStringLiteral("Share");
const QString kGenerating = QStringLiteral("Generating document...");
constexpr int kPageSpacing = 12;
} // namespace

namespace {
PdfPreviewPanel::ProgressProducer withoutProgress(PdfPreviewPanel::Producer producer)
{
    if (!producer)
        return {};
    return [producer = std::move(producer)](const PageFormat& format, const PdfPreviewPanel::Progress&) {
        return producer(format);
    };
}
} // namespace

PdfPreviewPanel::PdfPreviewPanel(Producer producer, const PageFormat& initialFormat,
                                 const QString& fileName, std::optional<int> maxPageWidth, QWidget* parent)
    : PdfPreviewPanel(withoutProgress(std::move(producer)), initialFormat, fileName, maxPageWidth, parent)
{
}

void PdfPreviewPanel::setProducer(Producer producer)
{
    m_producer = withoutProgress(std::move(producer));
}

PdfPreviewPanel::PdfPreviewPanel(ProgressProducer producer, const PageFormat& initialFormat,
                                 const QString& fileName, std::optional<int> maxPageWidth, QWidget* parent)
    : QWidget(parent), m_producer(std::move(producer)), m_format(initialFormat), m_fileName(fileName),
      m_maxPageWidth(maxPageWidth)
{
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &PdfPreviewPanel::showProgress);
    setObjectName(QStringLiteral("pdfPreviewPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    m_printButton = new QPushButton(kPrint, this);
    m_printButton->setObjectName(QStringLiteral("pdfPrintButton"));
    m_shareButton = new QPushButton(kShare, this);
    m_shareButton->setObjectName(QStringLiteral("pdfShareButton"));
    actions->addWidget(m_printButton);
    actions->addWidget(m_shareButton);
    layout->addLayout(actions);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pdfPagesScroll"));
    m_scroll->setWidgetResizable(true);
    KervoTheme::setRole(m_scroll, QStringLiteral("pdfPreviewScroll"));
    m_pagesHost = new QWidget;
    KervoTheme::setRole(m_pagesHost, QStringLiteral("pdfPreviewPages"));
    m_pagesLayout = new QVBoxLayout(m_pagesHost);
    m_pagesLayout->setSpacing(kPageSpacing);
    m_pagesLayout->setContentsMargins(kPageSpacing, kPageSpacing, kPageSpacing, kPageSpacing);
    m_status = new QLabel(m_pagesHost);
    m_status->setObjectName(QStringLiteral("pdfStatusLabel"));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignCenter);
    m_pagesLayout->addWidget(m_status);
    m_pagesLayout->addStretch();
    m_scroll->setWidget(m_pagesHost);
    layout->addWidget(m_scroll, 1);

    connect(m_printButton, &QPushButton::clicked, this, &PdfPreviewPanel::print);
    connect(m_shareButton, &QPushButton::clicked, this, &PdfPreviewPanel::share);
    refresh();
}

PdfPreviewPanel::~PdfPreviewPanel() = default;

void PdfPreviewPanel::setPageFormat(const PageFormat& format)
{
    m_format = format;
}

void PdfPreviewPanel::setBusy(bool busy)
{
    m_busy = busy;
    if (!busy && m_progressTimer)
        m_progressTimer->stop();
    m_printButton->setEnabled(!busy && m_error.isEmpty() && !m_bytes.isEmpty());
    m_shareButton->setEnabled(!busy && m_error.isEmpty() && !m_bytes.isEmpty());
}

void PdfPreviewPanel::refresh()
{
    const int generation = ++m_generation;
    if (!m_producer)
        return;
    m_bytes.clear();
    m_error.clear();
    m_status->setText(kGenerating);
    m_status->setStyleSheet(QString());
    m_status->show();
    setBusy(true);
    auto producer = m_producer;
    const PageFormat format = m_format;
    // A fresh counter per build, so a late report of an older build changes nothing shown.
    m_progress = std::make_shared<BuildProgress>();
    m_progressTimer->start();
    auto progress = m_progress;
    runAsync(
        this,
        [producer, format, progress] {
            return producer(format, [progress](qint64 done, qint64 total) {
                progress->total.store(total, std::memory_order_relaxed);
                progress->done.store(done, std::memory_order_relaxed);
            });
        },
        [this, generation](QByteArray bytes) {
            if (generation == m_generation)
                showBytes(bytes);
        },
        [this, generation](const QString& error) {
            if (generation == m_generation)
                showError(error);
        });
}

void PdfPreviewPanel::showProgress()
{
    if (!m_busy || !m_progress) {
        m_progressTimer->stop();
        return;
    }
    const qint64 total = m_progress->total.load(std::memory_order_relaxed);
    const qint64 done = m_progress->done.load(std::memory_order_relaxed);
    if (total > 0)
        m_status->setText(kGenerating + QStringLiteral(" %1%").arg(std::clamp<qint64>(done * 100 / total, 0, 100)));
}

void PdfPreviewPanel::showBytes(const QByteArray& bytes)
{
    m_bytes = bytes;
    m_error.clear();
    m_renderedWidth = -1;
    rebuildPages();
    setBusy(false);
    Q_EMIT rendered();
}

void PdfPreviewPanel::showError(const QString& error)
{
    m_bytes.clear();
    m_error = error;
    m_pageImages.clear();
    rebuildPages();
    m_status->setText(error);
    KervoTheme::setRole(m_status, QStringLiteral("pdfPreviewError"));
    m_status->show();
    setBusy(false);
    Q_EMIT rendered();
}

void PdfPreviewPanel::rebuildPages()
{
    // Drop the old page labels (everything but the status label and the stretch).
    while (m_pagesLayout->count() > 2) {
        QLayoutItem* item = m_pagesLayout->takeAt(1);
        delete item->widget();
        delete item;
    }
    m_pageImages.clear();
    if (m_bytes.isEmpty())
        return;
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        m_status->setText(QStringLiteral("The document could not be shown"));
        m_status->show();
        return;
    }
    m_status->hide();
    const int viewport = std::max(120, m_scroll->viewport()->width() - 2 * kPageSpacing);
    m_renderedWidth = viewport;
    const qreal dpr = devicePixelRatioF();
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF pt = document.pagePointSize(i);
        // Points shown at screen size (96 per inch), never wider than the limit or the view.
        qreal width = pt.width() * 96.0 / 72.0;
        if (m_maxPageWidth)
            width = std::min<qreal>(width, *m_maxPageWidth);
        width = std::min<qreal>(width, viewport);
        const QSize logical(qRound(width), qRound(width * pt.height() / pt.width()));
        QImage image = document.render(i, logical * dpr);
        image.setDevicePixelRatio(dpr);
        // Pages render transparent where nothing was drawn: put them on white paper.
        QImage paper(image.size(), QImage::Format_RGB32);
        paper.setDevicePixelRatio(dpr);
        paper.fill(kervoColor(KervoColors::paper));
        {
            QPainter p(&paper);
            p.drawImage(QPoint(0, 0), image);
        }
        m_pageImages.append(paper);
        auto* label = new QLabel(m_pagesHost);
        label->setObjectName(QStringLiteral("pdfPage%1").arg(i + 1));
        label->setPixmap(QPixmap::fromImage(paper));
        label->setAlignment(Qt::AlignHCenter);
        m_pagesLayout->insertWidget(m_pagesLayout->count() - 1, label, 0, Qt::AlignHCenter);
    }
}

void PdfPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_bytes.isEmpty() && m_renderedWidth >= 0) {
        const int viewport = std::max(120, m_scroll->viewport()->width() - 2 * kPageSpacing);
        if (viewport != m_renderedWidth)
            rebuildPages();
    }
}

void PdfPreviewPanel::print()
{
    if (m_bytes.isEmpty() || m_busy)
        return;
    const QByteArray bytes = m_bytes;
    QPointer<PdfPreviewPanel> self(this);
    try {
        plugins().printer().printDocument(
            this, m_format, m_fileName, [bytes] { return bytes; },
            [self](bool printed, QString error) {
                if (self)
                    Q_EMIT self->printFinished(printed, error);
            });
    } catch (const std::exception& e) {
        Q_EMIT printFinished(false, tavrin::errorText(e));
    }
}

void PdfPreviewPanel::share()
{
    if (m_bytes.isEmpty() || m_busy)
        return;
    try {
        const auto path = plugins().share().shareFile(this, m_bytes, m_fileName);
        Q_EMIT shared(path.value_or(QString()));
    } catch (const std::exception& e) {
        m_status->setText(tavrin::errorText(e));
        m_status->show();
        Q_EMIT shared(QString());
    }
}

} // namespace tavrin
