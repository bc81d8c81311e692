// The products screen with 100,000 active products: typing a six-character search (a reload per
// keystroke; a burst coalesces to the newest text) must cost at most 1.5x the store calls of the
// six reloads made directly, and painting one screen of rows (wide table or narrow cards) under
// 16 ms.
#include "shell/feature_hooks.h"
#include "support/bench_env.h"
#include "support/paired_timer.h"

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/widgets/product_image_cache.h"
#include "features/products/models/product.h"
#include "features/products/repositories/product_repository.h"
#include "features/products/screens/product_list_screen.h"
#include "features/products/widgets/product_list_model.h"
#include "features/products/widgets/product_list_view.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace tavrin;

namespace {

constexpr int kProducts = 100000;
const QStringList kCategories = {"Beverages", "Snacks", "Canned Goods", "Noodles", "Condiments",
                                 "Household", "Personal Care", "Rice & Grains", "Bakery", "Frozen"};
// What a cashier types, one character per reload: "c", "co", "coc", ...
const QString kTyped = QStringLiteral("cocoa ");
QString g_pictureDir;

void fillCatalogue()
{
    SqliteDatabase& db = DatabaseHelper::instance().database();
    for (int i = 0; i < 24; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 15) % 360, 120, 230));
        image.save(QDir(g_pictureDir).filePath(QStringLiteral("p%1.jpg").arg(i)), "JPG", 85);
    }
    const QStringList words = {"Cocoa", "Coconut", "Coffee", "Corned Beef", "Cola", "Milk", "Rice", "Soap",
                               "Noodles", "Bread", "Sardines", "Vinegar"};
    db.transaction([&] {
        Product p;
        for (int i = 0; i < kProducts; ++i) {
            p.code = QStringLiteral("LRG-%1").arg(i, 6, 10, QLatin1Char('0'));
            p.name = QStringLiteral("%1 %2 %3").arg(words[i % words.size()], kCategories[i % kCategories.size()]).arg(i);
            p.capitalPrice = 5 + (i % 400) * 0.5;
            p.sellingPrice = p.capitalPrice * 1.25;
            p.stockQuantity = i % 240;
            p.category = kCategories[i % kCategories.size()];
            p.imagePath = i % 3 == 0 ? std::optional<QString>()
                                     : QDir(g_pictureDir).filePath(QStringLiteral("p%1.jpg").arg(i % 24));
            db.insert(QStringLiteral("products"), p.toMap());
        }
        for (int i = 0; i < 12; ++i) {
            Partner partner;
            partner.name = QStringLiteral("Partner %1").arg(i);
            db.insert(QStringLiteral("partners"), partner.toMap());
        }
    });
}

// Sleeps in the event loop until every load asked for has been applied.
void waitApplied(ProductListScreen& screen)
{
    while (screen.pendingLoads() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// ---- typing, each round paired with its floor --------------------------------------------
// Floor: the store calls of the six reloads, made directly, without screen, model or view.
void sixReloadQueries()
{
    for (int n = 1; n <= kTyped.size(); ++n) {
        ProductRepository products;
        benchmark::DoNotOptimize(products.getProducts(QStringLiteral("All"), kTyped.left(n)));
        benchmark::DoNotOptimize(products.getCategories());
        benchmark::DoNotOptimize(ProfitSharingRepository().getPartners());
    }
}

// A round starts from the last round's "cocoa ", so "c" is a change again and no clearing
// reload sits between the rounds.
void typeRounds(benchmark::State& s, const std::string& name, bool waitEachKey)
{
    ProductListScreen screen;
    screen.resize(1280 - 220, 800 - 56);
    screen.show();
    waitApplied(screen);
    auto* search = screen.findChild<QLineEdit*>(QStringLiteral("productSearch"));
    int applied = 0;
    int rounds = 0;
    bench::pairedRun(s, name, 1.5, sixReloadQueries, [&] {
        const int before = screen.appliedLoads();
        for (int n = 1; n <= kTyped.size(); ++n) {
            search->setText(kTyped.left(n)); // one reload per keystroke
            if (waitEachKey)
                waitApplied(screen);
        }
        waitApplied(screen);
        applied += screen.appliedLoads() - before;
        ++rounds;
    });
    if (screen.model()->rowCount() == 0 || screen.model()->rowCount() == kProducts)
        s.SkipWithError("search did not narrow the list");
    if (waitEachKey && applied != rounds * kTyped.size())
        s.SkipWithError("a keystroke's reload was not applied");
    s.counters["rows"] = screen.model()->rowCount();
    s.counters["applied_per_round"] = rounds ? double(applied) / rounds : 0;
}

// Six keys at once, as a fast typist or a barcode wedge sends them: a burst coalesces.
void BM_TypeSixCharactersBurst(benchmark::State& s) { typeRounds(s, "type 6 characters, a burst", false); }
// Typed slower than the store answers: all six reloads run and are applied.
void BM_TypeSixCharactersOneAtATime(benchmark::State& s)
{
    typeRounds(s, "type 6 characters, one at a time", true);
}

void paintScreen(benchmark::State& s, int width)
{
    ProductListScreen screen;
    screen.resize(width, 800 - 56);
    screen.show();
    waitApplied(screen);
    ProductListView* view = screen.listView();
    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        view->paintRows(painter);
    };
    // Pictures are decoded off the user-interface thread; a screen already seen paints from the
    // cache.
    paint();
    ProductImageCache::instance().waitForIdle();
    paint();
    for (auto _ : s)
        paint();
    s.counters["rows_on_screen"] = view->viewport()->height() / view->sizeHintForRow(0) + 1;
}

void BM_PaintScreenOfRowsWide(benchmark::State& s) { paintScreen(s, 1280 - 220); }
void BM_PaintScreenOfCardsNarrow(benchmark::State& s) { paintScreen(s, 420); }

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

BENCHMARK(BM_TypeSixCharactersBurst)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_TypeSixCharactersOneAtATime)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_PaintScreenOfRowsWide)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PaintScreenOfCardsNarrow)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char** argv)
{
    const QString home = tavrin::bench::useTemporaryHome();
    g_pictureDir = QDir(home).filePath(QStringLiteral("pictures"));
    QDir().mkpath(g_pictureDir);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The screen as the program builds it, with what other features add to it.
    tavrin::FeatureHooks::install();
    benchmark::Initialize(&argc, argv);
    fillCatalogue();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double wide = find(reporter.ms, "BM_PaintScreenOfRowsWide");
    const double narrow = find(reporter.ms, "BM_PaintScreenOfCardsNarrow");
    std::printf("\n(floor = the store calls of the six reloads made directly, without screen, model or view)\n");
    bench::printRatioSummary();
    if (wide > 0)
        std::printf("paint one screen of table rows          = %.2f ms (goal < 16 ms)\n", wide);
    if (narrow > 0)
        std::printf("paint one screen of narrow cards        = %.2f ms (goal < 16 ms)\n", narrow);
    async::waitForIdle();
    return 0;
}
