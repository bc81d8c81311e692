// The longest stall of the interface thread while a year's period report is previewed: opened,
// its width dragged, and scrolled through. Compared with what the old preview did on the
// interface thread: render every page, on opening and again on every width change.
// Figures, not timings in tests: printed at the end with the goal (longest stall under 50 ms).
#include "support/bench_env.h"

#include "core/platform/async.h"
#include "core/widgets/pdf_preview_panel.h"
#include "features/products/widgets/product_catalog_print_modal.h"
#include "features/reports/models/report_data.h"
#include "features/reports/services/report_pdf_builder.h"
#include "features/reports/widgets/pdf_report_viewer_modal.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace tavrin;

namespace {

// Rows per day that yearReport() generates, so the default 40 gives 365 * 40 = 14,600 rows. main()
// may replace it from the command line, which has to happen before the benchmarks run because the
// report is built inside one of them.
int g_salesPerDay = 40;

// A year of a small shop's sales: g_salesPerDay a day, about one in ten voided.
OverallReportData yearReport()
{
    OverallReportData r;
    const QDate first(2026, 1, 1);
    r.startDate = QDateTime(first, QTime(0, 0));
    r.endDate = QDateTime(first.addDays(364), QTime(23, 59, 59, 999));
    const QStringList methods = {"CASH", "GCASH", "MAYA"};
    qint64 id = 0;
    for (int day = 0; day < 365; ++day) {
        const QDate date = first.addDays(day);
        for (int s = 0; s < g_salesPerDay; ++s) {
            // Raised before use, so ids start at 1 and run on across days, while s restarts each
            // day and numbers that day's invoices.
            ++id;
            // Spreads totals over 50 to 949 without a random generator, so every run gets the same
            // report: id 1 gives 50 + 37 = 87, id 25 gives 50 + 925 % 900 = 75.
            const double total = 50 + (id * 37) % 900;
            TransactionRow t;
            t.id = id;
            t.invoiceNumber = QStringLiteral("INV-%1-%2")
                                  .arg(date.toString(QStringLiteral("yyyyMMdd")))
                                  .arg(s + 1, 4, 10, QLatin1Char('0'));
            if (s % 3 == 0)
                t.customerName = QStringLiteral("Juan");
            if (s % 5 == 0)
                t.priorityNumber = s / 5 + 1;
            const bool voided = id % 10 == 0;
            t.status = voided ? QStringLiteral("VOIDED") : QStringLiteral("COMPLETED");
            // Sales start at 8:00 and are ten minutes apart, so with 40 a day the last one (s =
            // 39) falls at 14:30.
            t.createdAt = QDateTime(date, QTime(8, 0).addSecs(s * 600)).toString(Qt::ISODateWithMs);
            t.paymentMethod = methods.at(int(id % 3));
            t.totalAmount = total;
            t.totalCost = total * 0.7;
            t.netProfit = total * 0.3;
            t.cashierName = QStringLiteral("Ana");
            r.allTransactions.append(t);
            // A voided sale stays in the list of transactions but adds nothing to the count or the
            // sums: of 14,600 rows, 13,140 are counted.
            if (!voided) {
                ++r.totalCount;
                r.grossSales += total;
                r.totalCost += total * 0.7;
            }
        }
    }
    r.netSales = r.grossSales;
    r.grossProfit = r.grossSales - r.totalCost;
    return r;
}

// Records the longest gap between turns of the interface thread's event loop.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        // A tick can run only when the event loop gets its turn, so a handler that blocks for 30
        // ms delays the next tick and restart() returns about 30. restart() also begins the next
        // gap, leaving no time uncounted between ticks.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
    }
    void start()
    {
        // Clears the previous phase's result, so one meter can serve several phases in turn. The
        // clock starts along with the timer, which makes the wait for the first tick count as a
        // gap too.
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        // Only gaps closed by a tick are in the result; time since the last tick is not added.
        // Callers therefore run the event loop after the work they measure and before stopping.
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// Runs the event loop on the calling thread until the condition holds, or returns false after the
// timeout, ten minutes by default. The condition is tested first, so one that already holds
// returns true without handling any event.
bool pump(const std::function<bool()>& until, int timeoutMs = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!until()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // The 5 ms limit stops further events from being taken up but does not interrupt a handler
        // already running, so a long handler still shows up in full as a stall.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Waits by turning the event loop; a plain sleep would hold up the meter's timer and be recorded
// as a stall itself.
void pumpFor(int ms)
{
    QElapsedTimer t;
    t.start();
    pump([&] { return t.elapsed() >= ms; });
}

// Scrolls a preview from top to bottom in ten jumps, each rendered; the longest stall.
qint64 scrollThrough(PdfPreviewPanel* panel, StallMeter& meter)
{
    // The name must match the object name of the panel's scroll area, since findChild() returns
    // null when nothing matches.
    auto* bar = panel->findChild<QScrollArea*>(QStringLiteral("pdfPagesScroll"))->verticalScrollBar();
    meter.start();
    for (int i = 1; i <= 10; ++i) {
        // The maximum is read again for each jump, and multiplying before dividing makes the tenth
        // jump land exactly on the end.
        bar->setValue(bar->maximum() * i / 10);
        // Waits past the panel's settle time before isRendering() is asked, so the answer is not
        // one from before the jump.
        pumpFor(PdfPreviewPanel::kScrollSettleMs + 10);
        pump([&] { return !panel->isRendering(); });
    }
    return meter.stop();
}

struct Figures {
    int pages = 0;
    double buildMs = 0;
    qint64 stallOpen = 0, stallResize = 0, stallScroll = 0;
    double oldRenderAllMs = 0;
    qint64 showMs = 0; // the dialog's own first show, part of the opening stall
};
// Written by BM_PreviewYearReport and read by main() after the run. The values stay zero if a
// benchmark filter leaves that benchmark out.
Figures g_figures;

void BM_PreviewYearReport(benchmark::State& state)
{
    const OverallReportData report = yearReport();
    for (auto _ : state) {
        StallMeter meter;
        PdfReportViewerModal dialog(report);
        PdfPreviewPanel* panel = dialog.previewPanel();
        QElapsedTimer build;
        build.start();
        // Started after the dialog is constructed, so the opening stall covers show() and what
        // follows, but not the constructor.
        meter.start();
        QElapsedTimer showing;
        showing.start();
        dialog.show();
        g_figures.showMs = showing.elapsed();
        // Opening: the document is built and the first pages rendered, all off this thread.
        pump([&] { return panel->pageCount() > 0 && !panel->isRendering() && !panel->pageImage(0).isNull(); });
        g_figures.stallOpen = meter.stop();
        // Runs from just before show() until the first page has its image, so it includes showing
        // and rendering as well as building the document.
        g_figures.buildMs = build.elapsed();
        g_figures.pages = panel->pageCount();

        // A width drag: a new width every 16 ms for half a second, then the settle.
        meter.start();
        // Thirty steps of 10 pixels take the width from 900 down to 610, over at least 480 ms.
        for (int i = 0; i < 30; ++i) {
            dialog.resize(900 - i * 10, 750);
            pumpFor(16);
        }
        pumpFor(PdfPreviewPanel::kResizeSettleMs + 20);
        pump([&] { return !panel->isRendering() && !panel->pageImage(0).isNull(); });
        g_figures.stallResize = meter.stop();

        // Scrolling through the year in ten jumps.
        g_figures.stallScroll = scrollThrough(panel, meter);

        // What the old preview did on this thread on opening and on every width change.
        QByteArray bytes = panel->bytes();
        // QBuffer reads the array through a pointer, and the document reads through the buffer.
        // Declaring them in this order destroys the document first and the bytes last.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        QElapsedTimer old;
        old.start();
        // Renders at the page sizes the panel has after the drag, at the narrowest width. Loading
        // the document is left out of the time.
        for (int i = 0; i < document.pageCount(); ++i)
            benchmark::DoNotOptimize(document.render(i, panel->pageRect(i).size()));
        g_figures.oldRenderAllMs = old.elapsed();
    }
    state.counters["pages"] = g_figures.pages;
    state.counters["stall_open_ms"] = double(g_figures.stallOpen);
    state.counters["stall_resize_ms"] = double(g_figures.stallResize);
    state.counters["stall_scroll_ms"] = double(g_figures.stallScroll);
    state.counters["old_render_all_ms"] = g_figures.oldRenderAllMs;
}
BENCHMARK(BM_PreviewYearReport)->Iterations(1)->Unit(benchmark::kMillisecond);

// The catalogue of a large shop's 100,055 products on A4, three a row.
struct CatalogueFigures {
    int pages = 0;
    qint64 firstPageMs = 0;
    qint64 stallOpen = 0, stallScroll = 0;
};
CatalogueFigures g_catalogue;

void BM_PreviewCatalogue(benchmark::State& state)
{
    QList<Product> products;
    products.reserve(100055);
    // Ids run from 1 and codes from PRD-1001, over 40 categories, with prices from 10 to 909 that
    // repeat every 900 products.
    for (int i = 0; i < 100055; ++i) {
        Product p;
        p.id = i + 1;
        p.code = QStringLiteral("PRD-%1").arg(i + 1001);
        p.name = QStringLiteral("Product %1 of the big catalogue").arg(i + 1);
        p.category = QStringLiteral("Category %1").arg(i % 40);
        p.sellingPrice = 10 + i % 900;
        products.append(p);
    }
    for (auto _ : state) {
        StallMeter meter;
        // Started before the dialog is constructed, so unlike in the year report the constructor
        // counts towards the opening stall.
        meter.start();
        QElapsedTimer first;
        first.start();
        ProductCatalogPrintModal dialog(products);
        dialog.show();
        PdfPreviewPanel* panel = dialog.previewPanel();
        // All three tests are needed: isRendering() alone could be false before any rendering has
        // begun, and a page count alone does not mean that page 0 has an image.
        pump([&] { return panel->pageCount() > 0 && !panel->isRendering() && !panel->pageImage(0).isNull(); });
        g_catalogue.firstPageMs = first.elapsed();
        g_catalogue.stallOpen = meter.stop();
        g_catalogue.pages = panel->pageCount();

        g_catalogue.stallScroll = scrollThrough(panel, meter);
    }
    state.counters["pages"] = g_catalogue.pages;
    state.counters["first_page_ms"] = double(g_catalogue.firstPageMs);
    state.counters["stall_open_ms"] = double(g_catalogue.stallOpen);
    state.counters["stall_scroll_ms"] = double(g_catalogue.stallScroll);
}
BENCHMARK(BM_PreviewCatalogue)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    tavrin::bench::useTemporaryHome();
    // QApplication picks its platform plugin when constructed, so the variable must be set before
    // that. A value given by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // The prefix is 16 characters long, so mid(16) is the number. Text that is not a number
        // converts to 0 and is raised to 1.
        if (arg.startsWith("--sales_per_day="))
            g_salesPerDay = std::max(1, arg.mid(16).toInt());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    async::waitForIdle();

    const qint64 longest = std::max({g_figures.stallOpen, g_figures.stallResize, g_figures.stallScroll});
    std::printf("\nyear report, %d sales a day: %d pages, built and first pages shown in %.0f ms\n",
                g_salesPerDay, g_figures.pages, g_figures.buildMs);
    std::printf("longest interface stall: opening %lld ms, width drag %lld ms, scrolling %lld ms\n",
                static_cast<long long>(g_figures.stallOpen), static_cast<long long>(g_figures.stallResize),
                static_cast<long long>(g_figures.stallScroll));
    std::printf("of the opening, the dialog's own first show (window, style, layout): %lld ms\n",
                static_cast<long long>(g_figures.showMs));
    // The comparison is strict, so a stall of exactly 50 ms is reported as missed.
    std::printf("longest stall %lld ms (goal < 50): %s\n", static_cast<long long>(longest),
                longest < 50 ? "met" : "MISSED");
    // The divisor is at least 1, which avoids dividing by zero when no stall was recorded; 6000 ms
    // against a 20 ms stall prints 300x.
    std::printf("the old preview rendered every page on the interface thread: %.0f ms per opening "
                "and per width step (%.0fx the longest stall now)\n",
                g_figures.oldRenderAllMs, g_figures.oldRenderAllMs / std::max<qint64>(1, longest));
    const qint64 catalogueLongest = std::max(g_catalogue.stallOpen, g_catalogue.stallScroll);
    std::printf("\ncatalogue of 100,055 products: %d pages, first page shown in %lld ms\n", g_catalogue.pages,
                static_cast<long long>(g_catalogue.firstPageMs));
    std::printf("longest interface stall: opening %lld ms, scrolling %lld ms (goal < 50): %s\n",
                static_cast<long long>(g_catalogue.stallOpen), static_cast<long long>(g_catalogue.stallScroll),
                catalogueLongest < 50 ? "met" : "MISSED");
    // Missing a goal changes only the printed word, not the exit code.
    return 0;
}
