// The register with 100,000 active products against bare SQL: loading it (query, categories,
// model) and switching a category, and the catalogue search as typed, each against the same
// statements stepped with the SQLite C API and every column read into plain values (numbers,
// std::string texts). Also the memory the loaded register holds per product against the bytes
// the products take in the database file, and the tile painting (first view with pictures not
// yet scaled, a scroll to the next screen, and a screen already seen), every tile picture a file
// of its own. Run: QT_QPA_PLATFORM=offscreen build/bench/register_bench
#include "support/bench_env.h"
#include "support/paired_timer.h"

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
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace tavrin;
using namespace tavrin::bench;

namespace {

constexpr int kProducts = 100000;
// Products in name order that get a picture file written (the screens the paint rounds show).
constexpr int kPicturedOnScreens = 720;
const QStringList kCategories = {"Beverages", "Snacks", "Canned Goods", "Noodles", "Condiments",
                                 "Household", "Personal Care", "Rice & Grains", "Bakery", "Frozen"};
QString g_pictureDir;

SqliteDatabase& db()
{
    return DatabaseHelper::instance().database();
}

QString picturePath(int i)
{
    return QDir(g_pictureDir).filePath(QStringLiteral("p%1.jpg").arg(i));
}

void writePicture(const QString& path, int seed)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 120, 230));
    QPainter p(&image);
    p.setBrush(QColor::fromHsv((seed * 37 + 180) % 360, 160, 200));
    p.drawEllipse(QRect(80 + seed % 160, 80, 320, 320));
    p.end();
    image.save(path, "JPG", 85);
}

void fillCatalogue()
{
    // Two thirds of the products have a picture of their own (a distinct path each); the files
    // exist for the first screens in name order, which are the ones painted.
    struct Item {
        Product p;
        int index;
    };
    std::vector<Item> items;
    items.reserve(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        Product p;
        p.code = QStringLiteral("LRG-%1").arg(i, 6, 10, QLatin1Char('0'));
        p.name = QStringLiteral("Product %1 %2").arg(kCategories[i % kCategories.size()]).arg(i);
        p.capitalPrice = 5 + (i % 400) * 0.5;
        p.sellingPrice = p.capitalPrice * 1.25;
        p.stockQuantity = i % 240;
        p.category = kCategories[i % kCategories.size()];
        if (i % 3 != 0)
            p.imagePath = picturePath(i);
        // Added over a year, as a shop's catalogue grows.
        p.createdAt = QDateTime(QDate(2025, 1, 1).addDays(i % 365), QTime(8, 0).addSecs(i % 36000));
        p.updatedAt = i % 4 == 0 ? p.createdAt.addDays(30) : p.createdAt;
        items.push_back({p, i});
    }
    std::vector<int> byName(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        byName[i] = int(i);
    std::sort(byName.begin(), byName.end(),
              [&](int a, int b) { return items[size_t(a)].p.name < items[size_t(b)].p.name; }); // ASCII: byte order
    for (int k = 0; k < kPicturedOnScreens; ++k) {
        const Item& it = items[size_t(byName[size_t(k)])];
        if (it.p.imagePath)
            writePicture(*it.p.imagePath, it.index);
    }
    db().transaction([&] {
        for (const Item& it : items)
            db().insert(QStringLiteral("products"), it.p.toMap());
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

// ---- the floor: bare SQL ----------------------------------------------------------------

// The statement stepped once with its arguments bound as texts, each row given to perRow.
template <class Fn>
void bare(const char* sql, const std::vector<std::string>& args, Fn&& perRow)
{
    std::lock_guard lock(db().mutex());
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db().handle(), sql, -1, &s, nullptr);
    for (size_t i = 0; i < args.size(); ++i)
        sqlite3_bind_text(s, int(i) + 1, args[i].data(), int(args[i].size()), SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW)
        perRow(s);
    sqlite3_finalize(s);
}

// Every column of every row touched where SQLite holds it (numbers read, texts' first byte and
// length): what any reader of these rows must do, with no copy into memory of its own.
double bareProducts(const char* sql, const std::vector<std::string>& args)
{
    double sum = 0;
    bare(sql, args, [&](sqlite3_stmt* s) {
        for (int c = 0; c < 12; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: sum += double(sqlite3_column_int64(s, c)); break;
            case SQLITE_FLOAT: sum += sqlite3_column_double(s, c); break;
            case SQLITE_TEXT: sum += double(*sqlite3_column_text(s, c)) + sqlite3_column_bytes(s, c); break;
            default: break;
            }
        }
    });
    return sum;
}

constexpr const char* kColumns = "SELECT id, code, name, description, capital_price, selling_price, stock_quantity, "
                                 "image_path, category, is_active, created_at, updated_at FROM products ";

double bareCategories()
{
    double sum = 0;
    bare("SELECT DISTINCT category FROM products WHERE is_active = 1 AND category IS NOT NULL ORDER BY category ASC",
         {}, [&](sqlite3_stmt* s) { sum += double(*sqlite3_column_text(s, 0)) + sqlite3_column_bytes(s, 0); });
    return sum;
}

void bareLoad(const QString& category)
{
    if (category == RegisterState::kCategoryAll)
        benchmark::DoNotOptimize(bareProducts(
            (std::string(kColumns) + "WHERE is_active = 1 ORDER BY name ASC").c_str(), {}));
    else
        benchmark::DoNotOptimize(bareProducts(
            (std::string(kColumns) + "WHERE is_active = 1 AND category = ? ORDER BY name ASC").c_str(),
            {category.toStdString()}));
    benchmark::DoNotOptimize(bareCategories());
}

void bareSearch(const QString& typed)
{
    const std::string pattern = "%" + typed.toStdString() + "%";
    benchmark::DoNotOptimize(bareProducts(
        (std::string(kColumns) + "WHERE is_active = 1 AND (name LIKE ? OR code LIKE ?) ORDER BY name ASC").c_str(),
        {pattern, pattern}));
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

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

double fileBytesPerProduct()
{
    // Pages of the products table and its indexes when the database can count them, else the
    // whole file (which holds nothing else here).
    qint64 bytes = 0;
    try {
        bytes = db().scalar(QStringLiteral("SELECT SUM(pgsize) FROM dbstat WHERE name = 'products' OR name IN "
                                           "(SELECT name FROM sqlite_master WHERE tbl_name = 'products')"))
                    .toLongLong();
    } catch (...) {
    }
    if (bytes <= 0)
        bytes = QFileInfo(db().path()).size();
    return double(bytes) / kProducts;
}

void paintRounds(const char* name, int rounds, const std::function<void()>& setUp, const std::function<void()>& timed)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        setUp();
        ms.push_back(secondsOf(timed) * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s min %7.2f  median %7.2f  max %7.2f ms (%d rounds)\n", name, ms.front(), ms[ms.size() / 2],
                ms.back(), rounds);
}

} // namespace

int main(int argc, char** argv)
{
    const QString home = useTemporaryHome();
    g_pictureDir = QDir(home).filePath(QStringLiteral("pictures"));
    QDir().mkpath(g_pictureDir);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fillCatalogue();

    {
        Register reg;
        const size_t before = heapInUse();
        reg.state.loadProducts();
        waitLoaded(reg.state);
        const double perProduct = double(heapInUse() - before) / kProducts;
        const double file = fileBytesPerProduct();
        std::printf("memory: %.0f bytes per product held by the loaded register, %.0f in the file: %.2fx "
                    "(goal <= 2) %s\n",
                    perProduct, file, perProduct / file, perProduct / file <= 2 ? "met" : "MISSED");
    }

    {
        Register reg;
        reg.state.loadProducts();
        waitLoaded(reg.state);
        pairedRounds("load register, 100k products", 1.5, 5, [] { bareLoad(RegisterState::kCategoryAll); }, [&] {
            reg.state.loadProducts();
            waitLoaded(reg.state);
        });
        int i = 0, j = 0;
        pairedRounds("switch category", 1.5, 8, [&] { bareLoad(kCategories[j++ % 2]); }, [&] {
            reg.state.selectCategory(kCategories[i++ % 2]);
            waitLoaded(reg.state);
        });
    }

    // "P" is in every name: the search that lists the whole catalogue.
    for (const QString& typed : {QStringLiteral("P"), QStringLiteral("7"), QStringLiteral("nac"), QStringLiteral("Snacks 11")}) {
        const std::string name = "search \"" + typed.toStdString() + "\" (" + std::to_string(typed.size()) +
                                 (typed.size() == 1 ? " letter)" : " letters)");
        pairedRounds(name, 1.5, 5, [&] { bareSearch(typed); },
                     [&] { benchmark::DoNotOptimize(ProductRepository().getProducts(RegisterState::kCategoryAll, typed)); });
    }

    {
        Register reg;
        reg.state.loadProducts();
        waitLoaded(reg.state);
        ProductGridView* grid = reg.view.grid();
        QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        auto paint = [&] {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            grid->paintTiles(painter, QRect(QPoint(0, 0), grid->viewport()->size()));
        };
        // Pictures are decoded off the user-interface thread: a first view paints placeholders,
        // waits for the decoder, and paints the pictures.
        auto firstView = [&] {
            paint();
            ProductImageCache::instance().waitForIdle();
            QCoreApplication::processEvents();
            paint();
        };
        QScrollBar* bar = grid->verticalScrollBar();
        paintRounds("paint first view (pictures not yet scaled)", 5, [&] {
            bar->setValue(0);
            ProductImageCache::instance().clear();
        }, firstView);
        paintRounds("scroll one screen (next pictures new)", 5, [&] {
            ProductImageCache::instance().clear();
            bar->setValue(0);
            firstView();
        }, [&] {
            bar->setValue(grid->viewport()->height());
            firstView();
        });
        bar->setValue(0);
        firstView();
        paintRounds("paint a screen already seen (goal < 16 ms)", 30, [] {}, paint);
    }

    printRatioSummary();
    async::waitForIdle();
    return 0;
}
