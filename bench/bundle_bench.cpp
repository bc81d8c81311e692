// Transfer bundles on a busy shop's year (bench/support/shop_data.*) plus 2,000 product pictures
// of 50-200 KB, each measured against a floor run in the same iterations:
//   export            vs a bare scan of the same tables plus deflating the same bytes with libzip
//   merge into empty  vs bare prepared inserts of the same rows in one transaction
//   merge again       (everything matched) vs the same floor
// and the peak memory of export and merge against the bundle's size.
// Run: build/bench/bundle_bench   (several minutes: the year is generated first)
#include "core/database/database_helper.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "support/bench_env.h"
#include "support/paired_timer.h"
#include "support/shop_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tavrin;
using namespace tavrin::bench;

namespace {

constexpr int kPictures = 2000;

// main fills these before the first benchmark, in the order home, pictures, bundle, JSON text,
// rows. The floors read them and do not check that they are filled.
QString g_home;
QString g_bundle;       // the year's bundle, written once
std::string g_dataJson; // its data.json text
std::vector<QString> g_picturePaths;

SqliteDatabase& sourceDb()
{
    return DatabaseHelper::instance().database();
}

// Rows that are pointed to come before those that point to them, sales before sale_items.
// bareInserts keeps this order, so a foreign key finds its row already there.
const char* const kTables[] = {"products", "partners", "partner_products", "profit_sharing_rules", "shifts",
                               "sales", "sale_items", "profit_sharing_logs"};

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// ---- memory: peak resident size since the last reset (Linux) ----

qint64 statusKb(const char* key)
{
    // A line such as VmRSS: 51200 kB matches by its start; stoll skips the blanks after the key
    // and stops at the unit, giving 51200. Without the file or the key the result is -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::strlen(key)));
    return -1;
}

void resetPeak()
{
    // Writing 5 makes Linux lower the peak, VmHWM, to the current resident size. The temporary
    // stream is closed at the end of the statement, so the write has been made when the function
    // returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// ---- data ----

void addPictures()
{
    std::mt19937 rng(11);
    const QString dir = g_home + QStringLiteral("/pictures");
    QDir().mkpath(dir);
    SqliteDatabase& db = sourceDb();
    db.transaction([&] {
        for (int i = 0; i < kPictures; ++i) {
            // Random bytes: as incompressible as a JPEG.
            const int size = std::uniform_int_distribution<int>(50 << 10, 200 << 10)(rng);
            QByteArray bytes(size, Qt::Uninitialized);
            // Fills four bytes at a time. The last copy is cut to what is left: at 51,201 bytes
            // the step at 51,200 copies one byte, so nothing is written past the end and no byte
            // stays uninitialized.
            for (int k = 0; k < size; k += 4) {
                const quint32 r = rng();
                std::memcpy(bytes.data() + k, &r, size_t(std::min(4, size - k)));
            }
            const QString path = dir + QStringLiteral("/pic_%1.jpg").arg(i);
            QFile f(path);
            check(f.open(QIODevice::WriteOnly) && f.write(bytes) == size, "picture");
            g_picturePaths.push_back(path);
            db.execute(QStringLiteral("UPDATE products SET image_path = ? WHERE id = ?"), {path, qint64(1 + i * 50)});
        }
    });
}

// ---- floors ----

// Every column of every row of the eight tables, read as the export reads them.
void bareScan()
{
    sqlite3* h = sourceDb().handle();
    std::size_t touched = 0;
    for (const char* t : kTables) {
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = std::string("SELECT * FROM ") + t + " ORDER BY id ASC";
        check(sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK, "scan");
        const int n = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                // Each value is fetched in its stored type, so no conversion is timed. The sum
                // means nothing; it keeps the reads from being optimised away.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: touched += std::size_t(sqlite3_column_int64(stmt, c)); break;
                case SQLITE_FLOAT: touched += std::size_t(sqlite3_column_double(stmt, c)); break;
                case SQLITE_TEXT: touched += std::size_t(sqlite3_column_bytes(stmt, c)); break;
                default: break;
                }
            }
        }
        sqlite3_finalize(stmt);
    }
    benchmark::DoNotOptimize(touched);
}

// The same pictures stored (they are compressed already) and data.json deflated at the export's
// level, into a zip file.
void bareDeflate(const QString& path)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    check(za, "zip open");
    for (std::size_t i = 0; i < g_picturePaths.size(); ++i) {
        // Read from its file while the archive is written, as the export does.
        zip_source_t* src = zip_source_file(za, QFile::encodeName(g_picturePaths[i]).constData(), 0, -1);
        check(src, "picture read");
        const zip_int64_t idx = zip_file_add(za, ("media/p" + std::to_string(i) + ".jpg").c_str(), src, 0);
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_STORE, 0);
    }
    // The buffer is not copied (last argument 0), so g_dataJson must stay unchanged until
    // zip_close.
    zip_source_t* src = zip_source_buffer(za, g_dataJson.data(), g_dataJson.size(), 0);
    const zip_int64_t idx = zip_file_add(za, "data.json", src, 0);
    zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    // libzip reads, compresses and writes the entries in zip_close, so nearly all of this
    // function's time falls here, and so does an error in reading a picture.
    check(zip_close(za) == 0, "zip close");
}

// The rows of the year held in memory, for the insert floor.
struct Cell {
    // The type tells which of the fields holds the value; the others keep their defaults. A null
    // uses none of them.
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string s;
};
// Row r, column c is at r * columns + c: with 3 columns, row 2, column 1 is cells[7]. The id is
// not counted.
struct TableRows {
    std::string insertSql;
    int columns = 0;
    std::vector<Cell> cells; // row-major
};
std::vector<TableRows> g_rows;

void loadRows()
{
    sqlite3* h = sourceDb().handle();
    for (const char* t : kTables) {
        TableRows rows;
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = std::string("SELECT * FROM ") + t + " ORDER BY id ASC";
        check(sqlite3_prepare_v2(h, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK, "load");
        const int n = sqlite3_column_count(stmt);
        std::string cols, params;
        for (int c = 1; c < n; ++c) { // without the id: the target numbers the rows
            cols += std::string(c > 1 ? ", " : "") + sqlite3_column_name(stmt, c);
            params += c > 1 ? ", ?" : "?";
        }
        // A table t with the columns id, a, b gives INSERT INTO t (a, b) VALUES (?, ?). Skipping
        // column 0 relies on each table declaring its id first. References are copied as they are,
        // so they fit the new ids only where the source ids run from 1 without gaps.
        rows.insertSql = std::string("INSERT INTO ") + t + " (" + cols + ") VALUES (" + params + ")";
        rows.columns = n - 1;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 1; c < n; ++c) {
                Cell cell;
                cell.type = sqlite3_column_type(stmt, c);
                if (cell.type == SQLITE_INTEGER)
                    cell.i = sqlite3_column_int64(stmt, c);
                else if (cell.type == SQLITE_FLOAT)
                    cell.d = sqlite3_column_double(stmt, c);
                else if (cell.type == SQLITE_TEXT)
                    cell.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                  size_t(sqlite3_column_bytes(stmt, c)));
                rows.cells.push_back(std::move(cell));
            }
        }
        sqlite3_finalize(stmt);
        g_rows.push_back(std::move(rows));
    }
}

QString freshDbPath(const char* name)
{
    // A missing file is fine, as the results of remove are ignored. The journal has to go too:
    // SQLite could take a leftover one for an interrupted transaction and roll it back into the
    // new file.
    const QString path = g_home + QStringLiteral("/%1.db").arg(QLatin1String(name));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    return path;
}

void bareInserts()
{
    // Creating the database counts in the floor. The merge into an empty database pays for that as
    // well; the repeated merge does not.
    auto db = DatabaseHelper::openAt(freshDbPath("floor"));
    sqlite3* h = db->handle();
    db->transaction([&] {
        for (const TableRows& rows : g_rows) {
            // One statement per table is prepared and reset for each row. A reset keeps the old
            // bindings, so each column is bound again, nulls included, or a value from the row
            // before would remain.
            sqlite3_stmt* stmt = nullptr;
            check(sqlite3_prepare_v2(h, rows.insertSql.c_str(), -1, &stmt, nullptr) == SQLITE_OK, "insert");
            for (std::size_t r = 0; r < rows.cells.size(); r += std::size_t(rows.columns)) {
                for (int c = 0; c < rows.columns; ++c) {
                    const Cell& cell = rows.cells[r + std::size_t(c)];
                    switch (cell.type) {
                    case SQLITE_INTEGER: sqlite3_bind_int64(stmt, c + 1, cell.i); break;
                    case SQLITE_FLOAT: sqlite3_bind_double(stmt, c + 1, cell.d); break;
                    case SQLITE_TEXT:
                        sqlite3_bind_text(stmt, c + 1, cell.s.data(), int(cell.s.size()), SQLITE_STATIC);
                        break;
                    default: sqlite3_bind_null(stmt, c + 1);
                    }
                }
                check(sqlite3_step(stmt) == SQLITE_DONE, "insert step");
                sqlite3_reset(stmt);
            }
            sqlite3_finalize(stmt);
        }
    });
}

std::unique_ptr<SqliteDatabase> g_again; // the database the "again" merge keeps merging into

void BM_Export(benchmark::State& state)
{
    const QString out = g_home + QStringLiteral("/export-op.tvrn");
    const QString floorOut = g_home + QStringLiteral("/export-floor.zip");
    DataBundleService svc(sourceDb(), g_home + QStringLiteral("/media-source"));
    pairedRun(state, "export full year", 3.0,
              [&] {
                  // The floor gets the JSON text ready made, so turning rows into JSON counts
                  // against the export alone.
                  bareScan();
                  bareDeflate(floorOut);
              },
              [&] { svc.exportBundleToFile(out, TransferScope::full, false); });
}
BENCHMARK(BM_Export)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_MergeIntoEmpty(benchmark::State& state)
{
    pairedRun(state, "merge into empty database", 3.0, bareInserts, [&] {
        auto db = DatabaseHelper::openAt(freshDbPath("merge-empty"));
        DataBundleService(*db, g_home + QStringLiteral("/media-empty")).mergeImportBundleFile(g_bundle, false);
    });
}
BENCHMARK(BM_MergeIntoEmpty)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_MergeAgain(benchmark::State& state)
{
    g_again = DatabaseHelper::openAt(freshDbPath("merge-again"));
    DataBundleService svc(*g_again, g_home + QStringLiteral("/media-again"));
    // This first merge is not timed. It fills the database, so the timed ones bring rows that are
    // already present.
    svc.mergeImportBundleFile(g_bundle, false);
    pairedRun(state, "merge again (all matched)", 3.0, bareInserts,
              [&] { svc.mergeImportBundleFile(g_bundle, false); });
}
BENCHMARK(BM_MergeAgain)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void reportMemory()
{
    const qint64 bundleBytes = QFileInfo(g_bundle).size();
    const double mb = 1024.0 * 1024.0;
    // A bundle of 300 MB with 50 MB of text gives a goal of 2 x 300 + 50 = 650 MB.
    const double goalMb = (2.0 * double(bundleBytes) + double(g_dataJson.size())) / mb;
    std::printf("\nbundle %.1f MB (data.json %.1f MB of text); memory goal: 2 x bundle + data.json = %.1f MB\n",
                double(bundleBytes) / mb, double(g_dataJson.size()) / mb, goalMb);
    {
        // Each measurement has its own block, so its service, database and buffers are released
        // before the next one takes its base.
        DataBundleService svc(sourceDb(), g_home + QStringLiteral("/media-source"));
        // The peak is reset first and the base read straight after, so peak minus base is the
        // growth during the call. Both are in kB: 665,600 kB over the start is 650 MB, or 1.00 of
        // a 650 MB goal. Memory the allocator still holds from before is in the base and does not
        // show as growth.
        resetPeak();
        const qint64 base = statusKb("VmRSS:");
        ExportBundleResult r = svc.exportBundle(TransferScope::full, false);
        const qint64 peak = statusKb("VmHWM:");
        std::printf("%-44s peak %8.1f MB over the start (%.2f of the goal)\n", "exportBundle (bytes in memory)",
                    double(peak - base) / 1024.0, double(peak - base) * 1024.0 / mb / goalMb);
    }
    {
        DataBundleService svc(sourceDb(), g_home + QStringLiteral("/media-source"));
        resetPeak();
        const qint64 base = statusKb("VmRSS:");
        svc.exportBundleToFile(g_home + QStringLiteral("/export-mem.tvrn"), TransferScope::full, false);
        const qint64 peak = statusKb("VmHWM:");
        std::printf("%-44s peak %8.1f MB over the start (%.2f of the goal)\n", "exportBundleToFile",
                    double(peak - base) / 1024.0, double(peak - base) * 1024.0 / mb / goalMb);
    }
    {
        auto db = DatabaseHelper::openAt(freshDbPath("merge-mem"));
        DataBundleService svc(*db, g_home + QStringLiteral("/media-mem"));
        resetPeak();
        const qint64 base = statusKb("VmRSS:");
        QFile f(g_bundle);
        check(f.open(QIODevice::ReadOnly), "bundle");
        // Read after the base is taken, so the bundle's own bytes count towards the peak.
        const QByteArray bytes = f.readAll();
        svc.mergeImportBundle(bytes, false);
        const qint64 peak = statusKb("VmHWM:");
        std::printf("%-44s peak %8.1f MB over the start (%.2f of the goal)\n",
                    "mergeImportBundle (bytes, bundle included)", double(peak - base) / 1024.0,
                    double(peak - base) * 1024.0 / mb / goalMb);
    }
    {
        auto db = DatabaseHelper::openAt(freshDbPath("merge-mem2"));
        DataBundleService svc(*db, g_home + QStringLiteral("/media-mem2"));
        resetPeak();
        const qint64 base = statusKb("VmRSS:");
        // Pages of a mapped file count as resident once touched, so the mapping shows in this peak
        // too.
        svc.mergeImportBundleFile(g_bundle, false);
        const qint64 peak = statusKb("VmHWM:");
        std::printf("%-44s peak %8.1f MB over the start (%.2f of the goal)\n", "mergeImportBundleFile (mapped file)",
                    double(peak - base) / 1024.0, double(peak - base) * 1024.0 / mb / goalMb);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    g_home = useTemporaryHome();
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv and lowers argc; --keep_bundle is left for the
    // loop below.
    benchmark::Initialize(&argc, argv);

    const ShopStats& s = busyShopDatabase();
    std::printf("shop: %lld products, %lld shifts, %lld sales, %lld lines; generated in %.1f s\n", s.products,
                s.shifts, s.sales, s.saleLines, s.generateSeconds);
    // Before the export and loadRows, so that both see the image paths.
    addPictures();
    g_bundle = g_home + QStringLiteral("/year.tvrn");
    DataBundleService(sourceDb(), g_home + QStringLiteral("/media-source"))
        .exportBundleToFile(g_bundle, TransferScope::full, false);
    // --keep_bundle=PATH: a copy of the year's bundle, to profile a merge on its own
    // (tavrin-admin merge PATH --db NEW.db).
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--keep_bundle=", 14) == 0) {
            // QFile::copy does not overwrite, so an older copy is removed first. 14 is the length
            // of --keep_bundle= with its equals sign.
            QFile::remove(QString::fromLocal8Bit(argv[i] + 14));
            check(QFile::copy(g_bundle, QString::fromLocal8Bit(argv[i] + 14)), "keep bundle");
        }
    {
        // The text comes out of the finished bundle, so the floor deflates the very bytes the
        // export wrote. st.size is the uncompressed length, and a shorter read stops the run.
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(g_bundle).constData(), ZIP_RDONLY, &err);
        check(za, "bundle open");
        zip_stat_t st;
        check(zip_stat(za, "data.json", 0, &st) == 0, "data.json");
        g_dataJson.resize(st.size);
        zip_file_t* f = zip_fopen(za, "data.json", 0);
        check(zip_fread(f, g_dataJson.data(), st.size) == zip_int64_t(st.size), "data.json read");
        zip_fclose(f);
        zip_discard(za);
    }
    loadRows();
    // Before the benchmarks, whose allocations could otherwise raise the base of these
    // measurements.
    reportMemory();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The exit code is 1 when printRatioSummary reports a miss, so a script can act on it.
    return printRatioSummary() ? 0 : 1;
}
