/*
 * Shows a PDF as a scrolling column of page pictures and hands the whole document to printing or
 * sharing. The bytes come from a producer run by refresh(), or page by page from a PagedDocument
 * given to showPaged(); both work in the background and end in layoutPages(), which computes the
 * page rectangles, and renderVisible(), which renders the pages near the view. PdfPagesView paints
 * straight from the panel's rectangles and pictures. m_generation marks the current document and
 * m_renderPass the current render job, so late results of replaced work can be told apart. Widgets
 * are touched in the completion handlers, while the jobs work on copies.
 */
#include "pdf_preview_panel.h"

#include "core/platform/async.h"
#include "core/theme/kervo_theme.h"

#include <QBuffer>
#include <QTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPaintEvent>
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
#include <vector>

namespace tavrin {

namespace {
const QString kPrint = QStringLiteral("Print");
const QString kShare = QStringLiteral("Share");
const QString kGenerating = QStringLiteral("Generating document...");
const QString kUnreadable = QStringLiteral("The document could not be shown");
const QString kCancel = QStringLiteral("Cancel");
// Serves both as the gap between pages and as the margin around the column, which viewportWidth()
// subtracts on both sides.
constexpr int kPageSpacing = 12;
} // namespace

// Paints the pages in view: each page's picture for this width, an older one stretched, or
// blank paper until it arrives. One widget for any number of pages.
class PdfPagesView : public QWidget {
public:
    PdfPagesView(PdfPreviewPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel)
    {
        setObjectName(QStringLiteral("pdfPages"));
        // The view does not fill the gaps between pages or the sides of narrow ones, so what lies
        // behind must be painted first.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        const QRect dirty = event->rect();
        const QList<QRect>& rects = m_panel->m_pageRects;
        // The pages are stacked from top to bottom, so their bottoms are sorted and a binary
        // search finds the first one reaching into the dirty area, however long the document is.
        const auto first = std::lower_bound(rects.cbegin(), rects.cend(), dirty.top(),
                                            [](const QRect& r, int y) { return r.bottom() < y; });
        for (auto it = first; it != rects.cend() && it->top() <= dirty.bottom(); ++it) {
            const int i = int(it - rects.cbegin());
            const auto picture = m_panel->m_pictures.constFind(i);
            if (picture == m_panel->m_pictures.constEnd()) {
                p.fillRect(*it, kervoColor(KervoColors::paper));
                continue;
            }
            // A picture made for the current width needs no smoothing; one left from another width
            // is stretched into the new rectangle until renderVisible() replaces it.
            p.setRenderHint(QPainter::SmoothPixmapTransform, picture->width != m_panel->m_layoutWidth);
            p.drawImage(*it, picture->image);
        }
    }

private:
    // Not owned. The view sits in the panel's own widget tree and reads the panel's state at each
    // paint, so the panel must call update() after changing it.
    PdfPreviewPanel* m_panel;
};

namespace {
// Adapts a producer that reports no progress. An empty one must stay empty: wrapped in a lambda it
// would count as set, and refresh() would run it instead of returning early.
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

// Only stores the producer. Nothing is rebuilt until refresh(), and a build already running keeps
// the copy it started with.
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
    // The build only writes numbers into a shared counter; this timer reads them ten times a
    // second, so a producer that reports very often does not flood the interface.
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &PdfPreviewPanel::showProgress);
    setObjectName(QStringLiteral("pdfPreviewPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    // The build of a paged document's whole, for printing or sharing.
    m_wholeStatus = new QLabel(this);
    m_wholeStatus->setObjectName(QStringLiteral("pdfWholeStatus"));
    m_wholeStatus->hide();
    m_cancelWhole = new QPushButton(kCancel, this);
    m_cancelWhole->setObjectName(QStringLiteral("pdfCancelBuildButton"));
    m_cancelWhole->hide();
    connect(m_cancelWhole, &QPushButton::clicked, this, &PdfPreviewPanel::cancelWholeBuild);
    actions->addWidget(m_wholeStatus);
    actions->addWidget(m_cancelWhole);
    m_printButton = new QPushButton(kPrint, this);
    m_printButton->setObjectName(QStringLiteral("pdfPrintButton"));
    m_shareButton = new QPushButton(kShare, this);
    m_shareButton->setObjectName(QStringLiteral("pdfShareButton"));
    actions->addWidget(m_printButton);
    actions->addWidget(m_shareButton);
    layout->addLayout(actions);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pdfPagesScroll"));
    // The host widget fills the viewport, while the pages view keeps the fixed size set by
    // layoutPages() and is centred in it.
    m_scroll->setWidgetResizable(true);
    KervoTheme::setRole(m_scroll, QStringLiteral("pdfPreviewScroll"));
    m_pagesHost = new QWidget;
    KervoTheme::setRole(m_pagesHost, QStringLiteral("pdfPreviewPages"));
    m_pagesLayout = new QVBoxLayout(m_pagesHost);
    m_pagesLayout->setSpacing(0);
    m_pagesLayout->setContentsMargins(kPageSpacing, kPageSpacing, kPageSpacing, kPageSpacing);
    m_status = new QLabel(m_pagesHost);
    m_status->setObjectName(QStringLiteral("pdfStatusLabel"));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignCenter);
    m_pagesLayout->addWidget(m_status);
    m_pagesView = new PdfPagesView(this, m_pagesHost);
    m_pagesLayout->addWidget(m_pagesView, 0, Qt::AlignHCenter);
    m_pagesLayout->addStretch();
    m_scroll->setWidget(m_pagesHost);
    layout->addWidget(m_scroll, 1);

    connect(m_printButton, &QPushButton::clicked, this, &PdfPreviewPanel::print);
    connect(m_shareButton, &QPushButton::clicked, this, &PdfPreviewPanel::share);
    // Resizing sends many events. Each one restarts this timer, and the pages are laid out once it
    // runs out, unless the width has come back to the one already laid out.
    m_resizeTimer = new QTimer(this);
    m_resizeTimer->setSingleShot(true);
    m_resizeTimer->setInterval(kResizeSettleMs);
    connect(m_resizeTimer, &QTimer::timeout, this, [this] {
        if (!m_pageSizes.isEmpty() && viewportWidth() != m_layoutWidth)
            layoutPages();
    });
    // Every scroll step restarts this timer, so pages that only fly past are not rendered. Until
    // it fires, the view paints the pictures it has, or blank paper.
    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setSingleShot(true);
    m_scrollTimer->setInterval(kScrollSettleMs);
    connect(m_scrollTimer, &QTimer::timeout, this, &PdfPreviewPanel::renderVisible);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_scrollTimer,
            qOverload<>(&QTimer::start));
    // Has to come last, because it uses the labels, buttons and timers created above. Without a
    // producer it returns early and the panel waits for showPaged() or a later refresh().
    refresh();
}

PdfPreviewPanel::~PdfPreviewPanel()
{
    // Lets a running render job stop at its next page instead of working through the rest for a
    // panel that is gone.
    m_renderToken.cancel();
}

// Stored for the next refresh(), whole build or print; the pages on view stay as they are.
void PdfPreviewPanel::setPageFormat(const PageFormat& format)
{
    m_format = format;
}

// Also the one place that decides whether Print and Share are enabled. Callers change m_bytes,
// m_error, m_paged or m_wholeToken first and then call this, even when the busy state itself stays
// the same.
void PdfPreviewPanel::setBusy(bool busy)
{
    m_busy = busy;
    if (!busy && m_progressTimer)
        m_progressTimer->stop();
    const bool ready = !busy && m_error.isEmpty() && (!m_bytes.isEmpty() || isPaged()) && !isBuildingWhole();
    m_printButton->setEnabled(ready);
    m_shareButton->setEnabled(ready);
}

namespace {

// The result of a build. Page sizes are read in the background along with the bytes, so the pages
// can be laid out without opening the document again.
struct Produced {
    QByteArray bytes;
    QList<QSizeF> pageSizes;
};

// Opens PDF bytes on the calling thread; throws when they are not a readable document.
void loadDocument(QPdfDocument& document, QBuffer& buffer)
{
    // The document keeps reading from the buffer, so the buffer has to outlive it. Callers declare
    // the bytes first, then the buffer, then the document, which are destroyed in reverse order.
    buffer.open(QIODevice::ReadOnly);
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        throw AppError(kUnreadable);
}

} // namespace

// Replaces what is shown with a document whose pages are made one at a time. Only the page count
// is fetched now; m_bytes stays empty until withWholeDocument() builds the whole.
void PdfPreviewPanel::showPaged(PagedDocument document)
{
    const int generation = ++m_generation;
    cancelWholeBuild();
    clearPages();
    m_paged = {};
    showGenerating();
    async::run(Lane::Files, this, [count = document.pageCount] { return count(); },
        [this, generation, document](int count) {
            if (generation != m_generation)
                return;
            // Assigned only once the count is known, and before setBusy(false), which needs it to
            // enable the buttons.
            m_paged = document;
            // All pages get the same size, so none has to be built for the layout. A count of 3
            // gives three equal entries, and a count of 0 still gives one page.
            m_pageSizes = QList<QSizeF>(std::max(1, count), document.pageSize);
            m_status->hide();
            setBusy(false);
            layoutPages();
        },
        [this, generation](const QString& error) {
            if (generation == m_generation)
                showError(error);
        });
}

// The handlers of a cancelled build return without touching anything, so the label, the Cancel
// button and the token are reset here.
void PdfPreviewPanel::cancelWholeBuild()
{
    if (!m_wholeToken)
        return;
    m_wholeToken->cancel();
    m_wholeToken.reset();
    m_wholeStatus->hide();
    m_cancelWhole->hide();
    // Passes the current state back in to work out the buttons again, now that the token is gone.
    setBusy(m_busy);
}

// Builds the document anew with the current producer and format. The old pages are not cleared
// here: they stay on view below the status text until showBytes() or showError() replaces them.
void PdfPreviewPanel::refresh()
{
    const int generation = ++m_generation;
    if (!m_producer)
        return;
    cancelWholeBuild();
    m_paged = {};
    m_renderToken.cancel();
    showGenerating();
    // The job gets its own copies, so setProducer() or setPageFormat() can be called while it
    // runs.
    auto producer = m_producer;
    const PageFormat format = m_format;
    // A fresh counter per build, so a late report of an older build changes nothing shown.
    m_progress = std::make_shared<BuildProgress>();
    m_progressTimer->start();
    auto progress = m_progress;
    async::run(
        Lane::Files, this,
        [producer, format, progress] {
            Produced out;
            out.bytes = producer(format, [progress](qint64 done, qint64 total) {
                // Relaxed order is enough: the two numbers only feed a percentage, and
                // showProgress() clamps it should they be read from different reports.
                progress->total.store(total, std::memory_order_relaxed);
                progress->done.store(done, std::memory_order_relaxed);
            });
            QBuffer buffer(&out.bytes);
            QPdfDocument document;
            // Opening the document here means that unreadable bytes end in the error handler below
            // and never reach showBytes().
            loadDocument(document, buffer);
            for (int i = 0; i < document.pageCount(); ++i)
                out.pageSizes.append(document.pagePointSize(i));
            return out;
        },
        [this, generation](Produced produced) {
            if (generation == m_generation)
                showBytes(produced.bytes, produced.pageSizes);
        },
        [this, generation](const QString& error) {
            if (generation == m_generation)
                showError(error);
        });
}

void PdfPreviewPanel::showGenerating()
{
    // Dropped here rather than by clear(), whose release of the shared bytes runs inside Qt,
    // where ThreadSanitizer cannot see it; a render job may hold the other reference.
    m_bytes = QByteArray();
    m_error.clear();
    m_status->setText(kGenerating);
    // Takes off the error look that an earlier showError() may have left on the label.
    KervoTheme::setRole(m_status, QString());
    m_status->show();
    setBusy(true);
}

void PdfPreviewPanel::showProgress()
{
    // Stops its own timer when there is nothing left to report.
    if (!m_busy || !m_progress) {
        m_progressTimer->stop();
        return;
    }
    const qint64 total = m_progress->total.load(std::memory_order_relaxed);
    const qint64 done = m_progress->done.load(std::memory_order_relaxed);
    // The total is 0 until the first report, which leaves the plain text and avoids a division by
    // zero. For example, 45 of 180 gives 25%, and a count past the total is held at 100%.
    if (total > 0)
        m_status->setText(kGenerating + QStringLiteral(" %1%").arg(std::clamp<qint64>(done * 100 / total, 0, 100)));
}

void PdfPreviewPanel::showBytes(const QByteArray& bytes, const QList<QSizeF>& pageSizes)
{
    // Comes first because it empties m_pageSizes and cancels rendering of the previous document.
    clearPages();
    m_bytes = bytes;
    m_error.clear();
    m_pageSizes = pageSizes;
    m_status->hide();
    setBusy(false);
    layoutPages();
}

void PdfPreviewPanel::showError(const QString& error)
{
    clearPages();
    m_bytes.clear();
    m_error = error;
    m_status->setText(error);
    KervoTheme::setRole(m_status, QStringLiteral("pdfPreviewError"));
    m_status->show();
    setBusy(false);
    // Sent on failure too, so that whoever waits for rendered() is not left waiting.
    Q_EMIT rendered();
}

void PdfPreviewPanel::clearPages()
{
    m_renderToken.cancel();
    m_rendering = false;
    // Makes the result of a job still under way count as replaced, so it neither ends a later pass
    // nor emits rendered() for it.
    ++m_renderPass;
    m_pageSizes.clear();
    m_pageRects.clear();
    m_pictures.clear();
    // No layout: a value no real width can have, so resizeEvent() does not start a new one.
    m_layoutWidth = -1;
    m_pagesView->setFixedSize(0, 0);
}

int PdfPreviewPanel::viewportWidth() const
{
    // A viewport of 624 leaves 600 for the pages. The floor of 120 keeps the width positive in a
    // tiny or not yet laid out panel.
    return std::max(120, m_scroll->viewport()->width() - 2 * kPageSpacing);
}

// Gives a picture only when it was made for the current width. A stretched one counts as missing
// here, which is how renderVisible() knows to render it again, while the view goes on painting it.
QImage PdfPreviewPanel::pageImage(int index) const
{
    const auto it = m_pictures.constFind(index);
    if (it == m_pictures.constEnd() || it->width != m_layoutWidth)
        return {};
    return it->image;
}

// Works out each page's rectangle for the present width. Existing pictures are kept, so after a
// resize the view can stretch them until new ones arrive.
void PdfPreviewPanel::layoutPages()
{
    if (m_pageSizes.isEmpty())
        return;
    const int viewport = viewportWidth();
    m_layoutWidth = viewport;
    m_pageRects.clear();
    int y = 0;
    int widest = 0;
    for (const QSizeF& pt : std::as_const(m_pageSizes)) {
        // Points shown at screen size (96 per inch), never wider than the limit or the view.
        qreal width = pt.width() * 96.0 / 72.0;
        if (m_maxPageWidth)
            width = std::min<qreal>(width, *m_maxPageWidth);
        width = std::min<qreal>(width, viewport);
        // An A4 page of 595 by 842 points would be about 793 wide; in a view of 600 it becomes 600
        // by 849, and the next page starts at 861.
        const QSize size(qRound(width), qRound(width * pt.height() / pt.width()));
        m_pageRects.append(QRect(QPoint(0, y), size));
        widest = std::max(widest, size.width());
        y += size.height() + kPageSpacing;
    }
    // Pages narrower than the widest are centred.
    for (QRect& r : m_pageRects)
        r.moveLeft((widest - r.width()) / 2);
    // Each page added a gap below itself; the one after the last page is taken off again.
    m_pagesView->setFixedSize(widest, std::max(0, y - kPageSpacing));
    m_pagesView->update();
    renderVisible();
}

// Lists the pages to render, most urgent first: those in view, then neighbours by distance, below
// before above. With pages 4 and 5 in view and two around, the order is 4, 5, 6, 3, 7, 2.
QList<int> PdfPreviewPanel::wantedPages() const
{
    // The view's top in page coordinates: the pages start below the margin.
    const int top = m_scroll->verticalScrollBar()->value() - m_pagesView->y();
    const int bottom = top + m_scroll->viewport()->height();
    // Pages are in order: find the first and last in view by their rectangles.
    const auto first = std::lower_bound(m_pageRects.cbegin(), m_pageRects.cend(), top,
                                        [](const QRect& r, int y) { return r.bottom() < y; });
    int from = int(first - m_pageRects.cbegin());
    int to = from;
    while (to + 1 < m_pageRects.size() && m_pageRects.at(to + 1).top() <= bottom)
        ++to;
    from = std::min(from, int(m_pageRects.size()) - 1);
    QList<int> pages;
    for (int i = from; i <= to; ++i)
        pages.append(i);
    for (int d = 1; d <= kPagesAround; ++d) {
        if (to + d < m_pageRects.size())
            pages.append(to + d);
        if (from - d >= 0)
            pages.append(from - d);
    }
    return pages;
}

// Brings the pictures in line with the scroll position. It is run after each layout and whenever
// scrolling pauses, and a new pass replaces the one before it.
void PdfPreviewPanel::renderVisible()
{
    if (m_pageRects.isEmpty() || (m_bytes.isEmpty() && !isPaged()))
        return;
    const QList<int> wanted = wantedPages();
    // Pictures far from view are let go: a long document never sits in memory whole.
    const int keepFrom = wanted.isEmpty() ? 0 : *std::min_element(wanted.cbegin(), wanted.cend()) - 8;
    const int keepTo = wanted.isEmpty() ? 0 : *std::max_element(wanted.cbegin(), wanted.cend()) + 8;
    // The kept range is wider than the wanted one: with pages 10 to 14 wanted, pictures 2 to 22
    // stay, so scrolling back a little needs no new rendering.
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (it.key() < keepFrom || it.key() > keepTo)
            it = m_pictures.erase(it);
        else
            ++it;
    }
    // Pages are rendered in device pixels to stay sharp: 600 by 849 at a ratio of 2 becomes 1200
    // by 1698.
    const qreal dpr = devicePixelRatioF();
    QList<std::pair<int, QSize>> jobs; // page and its size in device pixels
    for (int i : wanted) {
        if (pageImage(i).isNull())
            jobs.append({i, m_pageRects.at(i).size() * dpr});
    }
    if (jobs.isEmpty()) {
        // A pass still running was started for pages that are no longer needed, so it is cancelled
        // and its number outdated.
        if (m_rendering) {
            m_renderToken.cancel();
            ++m_renderPass;
        }
        m_rendering = false;
        // Emitted directly from this call, so it can arrive before layoutPages() has returned to
        // its caller.
        Q_EMIT rendered();
        return;
    }
    m_renderToken.cancel();
    // A cancelled token stays cancelled, so every pass needs a fresh one.
    m_renderToken = CancelToken();
    const int pass = ++m_renderPass;
    const int width = m_layoutWidth;
    m_rendering = true;

    async::task(
        Lane::Files, this, m_renderToken,
        [bytes = m_bytes, pager = isPaged() ? m_paged.page : std::function<QByteArray(int)>(), jobs](
            TaskControl& control) {
            // A paged document lays out and renders each page alone; a whole one is opened once.
            QByteArray data = bytes;
            QBuffer buffer(&data);
            QPdfDocument document;
            if (!pager)
                loadDocument(document, buffer);
            std::vector<std::pair<int, QImage>> out;
            qint64 done = 0;
            for (const auto& [page, size] : jobs) {
                // Checked between pages, so a replaced pass finishes the page it is on and then
                // stops.
                control.throwIfCancelled();
                QImage image;
                if (pager) {
                    QByteArray one = pager(page);
                    QBuffer oneBuffer(&one);
                    QPdfDocument onePage;
                    loadDocument(onePage, oneBuffer);
                    // The pager returns each page as a document of its own, so the page is number
                    // 0 there whatever its place in the whole.
                    image = onePage.render(0, size);
                } else {
                    image = document.render(page, size);
                }
                // Pages render transparent where nothing was drawn: put them on white paper.
                QImage paper(image.size(), QImage::Format_RGB32);
                paper.fill(kervoColor(KervoColors::paper));
                {
                    QPainter p(&paper);
                    p.drawImage(QPoint(0, 0), image);
                }
                out.emplace_back(page, std::move(paper));
                control.setProgress(++done, jobs.size());
            }
            return out;
        },
        [](qint64, qint64) {},
        [this, pass, width, dpr](std::vector<std::pair<int, QImage>> pages) {
            // Pages of a replaced pass are still right for their width: keep them.
            if (width == m_layoutWidth) {
                for (auto& [i, image] : pages) {
                    image.setDevicePixelRatio(dpr);
                    m_pictures.insert(i, Picture{std::move(image), width});
                    // Repaints just this page's area rather than the whole column.
                    m_pagesView->update(m_pageRects.value(i));
                }
            }
            // Only the latest pass may end the rendering state and announce it; an older one has
            // done its part by storing its pictures.
            if (pass != m_renderPass)
                return;
            m_rendering = false;
            Q_EMIT rendered();
        },
        [this, pass, token = m_renderToken](const QString& error) {
            // A pass replaced by a newer one ends quietly.
            if (token.isCancelled() || pass != m_renderPass)
                return;
            m_rendering = false;
            // One page that fails replaces the whole view with the error, since showError() clears
            // all pages.
            showError(error);
        });
}

void PdfPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_pageSizes.isEmpty() && m_layoutWidth >= 0 && viewportWidth() != m_layoutWidth)
        m_resizeTimer->start(); // restarts: lays out once the resizing pauses
}

// Calls `use` with the complete bytes: at once when they are already here, otherwise after a
// background build that can be cancelled. Requests made while something is being built are
// ignored, and a failed or cancelled build never calls `use`.
void PdfPreviewPanel::withWholeDocument(std::function<void(const QByteArray&)> use)
{
    if (m_busy || isBuildingWhole())
        return;
    if (!m_bytes.isEmpty()) {
        use(m_bytes);
        return;
    }
    if (!isPaged())
        return;
    const int generation = m_generation;
    CancelToken token;
    m_wholeToken = token;
    m_wholeStatus->setText(kGenerating);
    m_wholeStatus->show();
    m_cancelWhole->show();
    // The panel is not busy in the sense of m_busy, as the pages can still be scrolled. The call
    // disables Print and Share now that m_wholeToken is set.
    setBusy(false);
    const ProgressProducer whole = m_paged.whole;
    const PageFormat format = m_format;
    async::task(
        Lane::Files, this, token,
        [whole, format](TaskControl& control) {
            return whole(format, [&control](qint64 done, qint64 total) {
                // Cancelling takes effect through the progress reports: the exception unwinds the
                // builder from inside its own callback.
                control.throwIfCancelled();
                control.setProgress(done, total);
            });
        },
        [this, generation](qint64 done, qint64 total) {
            if (generation == m_generation && total > 0 && isBuildingWhole())
                m_wholeStatus->setText(kGenerating + QStringLiteral(" %1%").arg(std::clamp<qint64>(done * 100 / total, 0, 100)));
        },
        [this, generation, token, use = std::move(use)](QByteArray bytes) {
            if (generation != m_generation || token.isCancelled())
                return;
            // Cleared before setBusy(false), which would otherwise still see a build under way and
            // leave the buttons disabled.
            m_wholeToken.reset();
            m_wholeStatus->hide();
            m_cancelWhole->hide();
            // Kept, so the next print or share needs no build. The view still renders page by
            // page, because m_paged is unchanged.
            m_bytes = std::move(bytes);
            setBusy(false);
            use(m_bytes);
        },
        [this, generation, token](const QString& error) {
            if (generation != m_generation || token.isCancelled())
                return;
            m_wholeToken.reset();
            m_cancelWhole->hide();
            // The label stays visible with the reason. m_error is not set, so the pages remain and
            // the buttons come back for another try.
            m_wholeStatus->setText(error);
            setBusy(false);
        });
}

void PdfPreviewPanel::print()
{
    withWholeDocument([this](const QByteArray& bytes) { printBytes(bytes); });
}

void PdfPreviewPanel::share()
{
    withWholeDocument([this](const QByteArray& bytes) { shareBytes(bytes); });
}

void PdfPreviewPanel::printBytes(const QByteArray& bytes)
{
    // The printer may report back after the panel has been deleted; the guarded pointer is then
    // null and the report is dropped.
    QPointer<PdfPreviewPanel> self(this);
    try {
        plugins().printer().printDocument(
            this, m_format, m_fileName, [bytes] { return bytes; },
            [self](bool printed, QString error) {
                if (self)
                    Q_EMIT self->printFinished(printed, error);
            });
    } catch (const std::exception& e) {
        // A failure to start is reported through the same signal as a finished job, so listeners
        // have one place to look.
        Q_EMIT printFinished(false, tavrin::errorText(e));
    }
}

void PdfPreviewPanel::shareBytes(const QByteArray& bytes)
{
    try {
        const auto path = plugins().share().shareFile(this, bytes, m_fileName);
        // An empty path is sent both when the share returned none and when it failed; a failure
        // also puts its text in the status label.
        Q_EMIT shared(path.value_or(QString()));
    } catch (const std::exception& e) {
        // Shown above the pages without going through showError(), which would throw away a
        // document that is still good to view and print.
        m_status->setText(tavrin::errorText(e));
        m_status->show();
        Q_EMIT shared(QString());
    }
}

} // namespace tavrin
