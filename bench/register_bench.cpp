// The register with 100,000 active products: loading it (query + model) and switching a category
// must cost at most 1.5x the catalogue query alone, and painting one screen of tiles under 16 ms.
// Ratios are printed at the end against floors measured in the same run.
#include "support/bench_env.h"

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/widgets/product_image_cache.h"
#include "features/products/models/product.h"
#include "features/products/repositories/product_repository.h"
#include "features/sales/models/register_state.h"
#include "features/sales/widgets/product_grid_model.h"
#include "features/sales/widgets/product_grid_view.h"
#include "features/sales/widgets/register_view.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace tavrin;

namespace {

constexpr int kProducts = 100000;
const QStringList kCategories = {"Beverages", "Snacks", "Canned Goods", "Noodles", "Condiments",
                                 "Household", "Personal Care", "Rice & Grains", "Bakery", "Frozen"};
QString g_pictureDir;

void fillCatalogue()
{
    SqliteDatabase& db = DatabaseHelper::instance().database();
    // A handful of real pictures shared by the products, as a shop's photos would be.
    for (int i = 0; i < 24; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 15) % 360, 120, 230));
        QPainter p(&image);
        p.setBrush(QColor::fromHsv((i * 15 + 180) % 360, 160, 200));
        p.drawEllipse(QRect(160, 80, 320, 320));
        p.end();
        image.save(QDir(g_pictureDir).filePath(QStringLiteral("p%1.jpg").arg(i)), "JPG", 85);
    }
    db.transaction([&] {
        Product p;
        for (int i = 0; i < kProducts; ++i) {
            p.code = QStringLiteral("LRG-%1").arg(i, 6, 10, QLatin1Char('0'));
            p.name = QStringLiteral("Product %1 %2").arg(kCategories[i % kCategories.size()]).arg(i);
            p.capitalPrice = 5 + (i % 400) * 0.5;
            p.sellingPrice = p.capitalPrice * 1.25;
            p.stockQuantity = i % 240;
            p.category = kCategories[i % kCategories.size()];
            p.imagePath = i % 3 == 0 ? std::optional<QString>()
                                     : QDir(g_pictureDir).filePath(QStringLiteral("p%1.jpg").arg(i % 24));
            db.insert(QStringLiteral("products"), p.toMap());
        }
    });
}

// Sleeps in an event loop until the answer is in (no polling, which would steal the CPU from
// the worker on a small machine).
void waitLoaded(RegisterState& state)
{
    if (!state.isLoading())
        return;
    QEventLoop loop;
    QObject::connect(&state, &RegisterState::productsChanged, &loop, [&] {
        if (!state.isLoading())
            loop.quit();
    });
    loop.exec();
}

// ---- floors: the repository query alone --------------------------------------------------

void BM_QueryAll(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(ProductRepository().getProducts(QStringLiteral("All"), QString()));
}

void BM_QueryCategory(benchmark::State& s)
{
    int i = 0;
    for (auto _ : s)
        benchmark::DoNotOptimize(
            ProductRepository().getProducts(kCategories[i++ % 2], QString()));
}

void BM_Categories(benchmark::State& s)
{
    for (auto _ : s)
        benchmark::DoNotOptimize(ProductRepository().getCategories());
}

// What one load of the register asks the store: the products, then the category list.
void BM_RegisterQueriesAll(benchmark::State& s)
{
    for (auto _ : s) {
        ProductRepository repo;
        benchmark::DoNotOptimize(repo.getProducts(QStringLiteral("All"), QString()));
        benchmark::DoNotOptimize(repo.getCategories());
    }
}

void BM_RegisterQueriesCategory(benchmark::State& s)
{
    int i = 0;
    for (auto _ : s) {
        ProductRepository repo;
        benchmark::DoNotOptimize(repo.getProducts(kCategories[i++ % 2], QString()));
        benchmark::DoNotOptimize(repo.getCategories());
    }
}

// ---- the register: state + view, as the frame runs it ----------------------------------

struct Register {
    Register() : state(Shift()), view(&state)
    {
        view.resize(1280 - 220, 800 - 56);
        view.setLayoutMode(true, 1280);
        view.show();
    }
    RegisterState state;
    RegisterView view;
};

void BM_LoadRegister(benchmark::State& s)
{
    Register reg;
    for (auto _ : s) {
        reg.state.loadProducts();
        waitLoaded(reg.state);
        if (reg.view.gridModel()->rowCount() != kProducts)
            s.SkipWithError("grid not filled");
    }
}

void BM_SwitchCategory(benchmark::State& s)
{
    Register reg;
    reg.state.loadProducts();
    waitLoaded(reg.state);
    int i = 0;
    for (auto _ : s) {
        reg.state.selectCategory(kCategories[i++ % 2]);
        waitLoaded(reg.state);
    }
}

void BM_PaintScreenOfTiles(benchmark::State& s)
{
    Register reg;
    reg.state.loadProducts();
    waitLoaded(reg.state);
    ProductGridView* grid = reg.view.grid();
    QImage image(grid->viewport()->size() * 1.0, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        grid->paintTiles(painter, QRect(QPoint(0, 0), grid->viewport()->size()));
    };
    // Pictures are decoded off the user-interface thread; a screen already seen is painted from
    // the cache.
    paint();
    ProductImageCache::instance().waitForIdle();
    paint();
    int painted = 0;
    for (auto _ : s) {
        paint();
        ++painted;
    }
    s.counters["tiles"] = double(grid->columns()
                                 * (grid->viewport()->height() / grid->tileSize().height() + 1));
}

// Collects mean real times so the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            ms[r.benchmark_name()] =
                r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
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

BENCHMARK(BM_QueryAll)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_RegisterQueriesAll)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_LoadRegister)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_QueryCategory)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_Categories)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_RegisterQueriesCategory)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_SwitchCategory)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_PaintScreenOfTiles)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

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

    const double queryAll = find(reporter.ms, "BM_QueryAll");
    const double load = find(reporter.ms, "BM_LoadRegister");
    const double queryCat = find(reporter.ms, "BM_QueryCategory");
    const double switchCat = find(reporter.ms, "BM_SwitchCategory");
    const double paint = find(reporter.ms, "BM_PaintScreenOfTiles");
    const double queriesAll = find(reporter.ms, "BM_RegisterQueriesAll");
    const double queriesCat = find(reporter.ms, "BM_RegisterQueriesCategory");
    std::printf("\n(floor = the same store calls made directly, without state, model or view)\n");
    if (queriesAll > 0 && load > 0)
        std::printf("load register / its queries alone      = %.2f (goal <= 1.5)\n", load / queriesAll);
    if (queriesCat > 0 && switchCat > 0)
        std::printf("switch category / its queries alone    = %.2f (goal <= 1.5)\n", switchCat / queriesCat);
    if (queryAll > 0 && load > 0)
        std::printf("load register / getProducts only       = %.2f\n", load / queryAll);
    if (queryCat > 0 && switchCat > 0)
        std::printf("switch category / getProducts only     = %.2f\n", switchCat / queryCat);
    if (paint > 0)
        std::printf("paint one screen of tiles              = %.2f ms (goal < 16 ms, ratio %.2f)\n", paint,
                    paint / 16.0);
    async::waitForIdle();
    return 0;
}
