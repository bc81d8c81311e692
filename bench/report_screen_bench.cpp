// The reports screen on a busy shop's year (109,500 sales): opening it on the year's range
// (queries, chart buckets, model and first paint) must cost at most 1.5x the store queries it
// makes, and painting one screen of transaction rows under 16 ms. Ratios are printed at the end
// against floors measured in the same run.
#include "shell/feature_hooks.h"
#include "support/bench_env.h"
#include "support/paired_timer.h"
#include "support/shop_data.h"

#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "features/reports/repositories/report_repository.h"
#include "features/reports/screens/sales_report_screen.h"
#include "features/reports/widgets/sales_transaction_row.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace tavrin;

namespace {

QDate yearFirst() { return bench::firstDay(); }
QDate yearLast() { return bench::firstDay().addDays(364); }
// "Today" for the screen's default range: a week without sales after the year.
QDateTime today() { return QDateTime(bench::firstDay().addYears(1).addDays(40), QTime(10, 0)); }

void waitLoaded(SalesReportScreen& screen)
{
    if (!screen.isLoading())
        return;
    QEventLoop loop;
    QObject::connect(&screen, &SalesReportScreen::reportLoaded, &loop, &QEventLoop::quit);
    loop.exec();
}

// Floor: what the screen asks the store when it opens and the year is picked.
void reportQueries()
{
    ReportRepository reports;
    benchmark::DoNotOptimize(reports.getOverallSalesReport(today().addDays(-7), today()));
    benchmark::DoNotOptimize(reports.getOverallSalesReport(QDateTime(yearFirst(), QTime()), QDateTime(yearLast(), QTime())));
}

// Each round paired with its floor, the order alternating (bench/support/paired_timer.h).
void BM_OpenReportScreenOnYear(benchmark::State& s)
{
    QImage frame(1060, 744, QImage::Format_ARGB32_Premultiplied);
    bool loaded = true;
    bench::pairedRun(s, "open reports on a year", 1.5, reportQueries, [&] {
        SalesReportScreen screen;
        screen.resize(frame.size());
        screen.show();
        waitLoaded(screen);
        screen.setRange(yearFirst(), yearLast());
        waitLoaded(screen);
        loaded = loaded && screen.report() && screen.report()->allTransactions.size() >= 100000;
        screen.render(&frame);
    });
    if (!loaded)
        s.SkipWithError("year not loaded");
}

void BM_PaintScreenOfRows(benchmark::State& s)
{
    SalesReportScreen screen;
    screen.resize(1060, 744);
    screen.show();
    waitLoaded(screen);
    screen.setRange(yearFirst(), yearLast());
    waitLoaded(screen);
    auto* list = screen.findChild<TransactionListView*>(QStringLiteral("transactionList"));
    QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : s) {
        image.fill(Qt::white);
        list->viewport()->render(&image);
    }
    s.counters["rows"] = double(list->viewport()->height()) / SalesTransactionRow::kWideHeight;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            ms[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
    }
};

double find(const std::map<std::string, double>& m, const std::string& prefix)
{
    for (const auto& [name, v] : m)
        if (name.rfind(prefix, 0) == 0)
            return v;
    return 0;
}

} // namespace

BENCHMARK(BM_OpenReportScreenOnYear)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_PaintScreenOfRows)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseRealTime();

int main(int argc, char** argv)
{
    bench::useTemporaryHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The screen as the program builds it, with what other features add to it.
    tavrin::FeatureHooks::install();
    benchmark::Initialize(&argc, argv);
    const bench::ShopStats& shop = bench::busyShopDatabase();
    std::printf("shop: %lld sales, %lld lines (generated in %.1f s)\n", shop.sales, shop.saleLines,
                shop.generateSeconds);
    Clock::install(std::make_shared<FixedClock>(today()));

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double paint = find(reporter.ms, "BM_PaintScreenOfRows");
    std::printf("\n(floor = the two period reports the screen asks for, made directly)\n");
    bench::printRatioSummary();
    if (paint > 0)
        std::printf("paint one screen of transaction rows      = %.2f ms (goal < 16 ms)\n", paint);
    async::waitForIdle();
    return 0;
}
