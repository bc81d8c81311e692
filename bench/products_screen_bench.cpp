// The products screen with 100,000 active products: typing a six-character search (six reloads,
// each applied in request order) must cost at most 1.5x the store calls of those six reloads made
// directly, and painting one screen of rows (wide table or narrow cards) under 16 ms.
#include "support/bench_env.h"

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

// ---- floor: the store calls of six reloads, made directly ---------------------------------

void BM_SixReloadQueries(benchmark::State& s)
{
    for (auto _ : s) {
        for (int n = 1; n <= kTyped.size(); ++n) {
            ProductRepository products;
            benchmark::DoNotOptimize(products.getProducts(QStringLiteral("All"), kTyped.left(n)));
            benchmark::DoNotOptimize(products.getCategories());
            benchmark::DoNotOptimize(ProfitSharingRepository().getPartners());
        }
    }
}

// ---- the screen, typed into ----------------------------------------------------------------

void BM_TypeSixCharacters(benchmark::State& s)
{
    ProductListScreen screen;
    screen.resize(1280 - 220, 800 - 56);
    screen.show();
    waitApplied(screen);
    auto* search = screen.findChild<QLineEdit*>(QStringLiteral("productSearch"));
    for (auto _ : s) {
        for (int n = 1; n <= kTyped.size(); ++n)
            search->setText(kTyped.left(n)); // one reload per keystroke
        waitApplied(screen);
        s.PauseTiming();
        if (screen.model()->rowCount() == 0 || screen.model()->rowCount() == kProducts)
            s.SkipWithError("search did not narrow the list");
        search->clear();
        waitApplied(screen);
        s.ResumeTiming();
    }
    s.counters["rows"] = screen.model()->rowCount();
}

// Typed slower than the store answers: each keystroke's reload is applied before the next key,
// so all six reloads run and are applied (a burst above coalesces into fewer).
void BM_TypeSixCharactersOneAtATime(benchmark::State& s)
{
    ProductListScreen screen;
    screen.resize(1280 - 220, 800 - 56);
    screen.show();
    waitApplied(screen);
    auto* search = screen.findChild<QLineEdit*>(QStringLiteral("productSearch"));
    for (auto _ : s) {
        const int before = screen.appliedLoads();
        for (int n = 1; n <= kTyped.size(); ++n) {
            search->setText(kTyped.left(n));
            waitApplied(screen);
        }
        s.PauseTiming();
        if (screen.appliedLoads() - before != kTyped.size())
            s.SkipWithError("a keystroke's reload was not applied");
        search->clear();
        waitApplied(screen);
        s.ResumeTiming();
    }
    s.counters["rows"] = screen.model()->rowCount();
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

BENCHMARK(BM_SixReloadQueries)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_TypeSixCharacters)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_TypeSixCharactersOneAtATime)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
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
    benchmark::Initialize(&argc, argv);
    fillCatalogue();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double floor = find(reporter.ms, "BM_SixReloadQueries");
    const double typed = find(reporter.ms, "BM_TypeSixCharacters/");
    const double oneByOne = find(reporter.ms, "BM_TypeSixCharactersOneAtATime");
    const double wide = find(reporter.ms, "BM_PaintScreenOfRowsWide");
    const double narrow = find(reporter.ms, "BM_PaintScreenOfCardsNarrow");
    std::printf("\n(floor = the store calls of the six reloads made directly, without screen, model or view)\n");
    if (floor > 0 && typed > 0)
        std::printf("type 6 characters in a burst / the six reloads' queries alone = %.2f (goal <= 1.5)\n",
                    typed / floor);
    if (floor > 0 && oneByOne > 0)
        std::printf("type 6 characters one at a time / the same queries alone    = %.2f (goal <= 1.5)\n",
                    oneByOne / floor);
    if (wide > 0)
        std::printf("paint one screen of table rows          = %.2f ms (goal < 16 ms)\n", wide);
    if (narrow > 0)
        std::printf("paint one screen of narrow cards        = %.2f ms (goal < 16 ms)\n", narrow);
    async::waitForIdle();
    return 0;
}
