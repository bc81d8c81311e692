// Reads arbitrary bytes as JSON with both the data.json reader and nlohmann (they must agree),
// then feeds them to inspectBundle and then mergeImportBundle (into a small shop in a
// temporary database and media folder). A failing merge must leave every table as it was,
// and nothing may appear outside the media folder. Every merge is undone afterwards, so each
// input meets the same shop.
//
// TAVRIN_FUZZ_WRITE_SEEDS=DIR fuzz_bundle   writes the seed corpus (real and hostile bundles).
#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/services/json_sax_reader.h"
#include "support/json_event_recorder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tavrin;
using tavrin::test::JsonEventRecorder;

namespace {

// Root of this process's temporary tree. The database, the home folder, the source pictures and
// g_media all lie under it, so removing this one folder cleans up after the run, and listing it
// shows a stray entry beside them.
QString g_sandbox;
QString g_media;
// One connection serves all inputs. digest keeps statements prepared on its handle, so the
// database must not be reopened or replaced once inputs are running.
std::unique_ptr<SqliteDatabase> g_db;

// Thrown out of the transaction callback to have the merge rolled back, even one that succeeded.
// It is unrelated to AppError, so the handlers for refused bundles cannot mistake it for one.
struct Undo {};

// Every row of every table, hashed column by column. Statements are prepared once: this runs
// once or twice for every input, so it must cost little beside the merge itself.
QByteArray digest(SqliteDatabase& db)
{
    static std::vector<sqlite3_stmt*> statements;
    if (statements.empty()) {
        // sqlite_sequence holds SQLite's AUTOINCREMENT counters. With it in the list, a failed
        // merge that inserted rows and deleted them again still shows, because the counter has
        // moved on.
        for (const char* table : {"products", "partners", "partner_products", "profit_sharing_rules", "shifts",
                                  "sales", "sale_items", "profit_sharing_logs", "sqlite_sequence"}) {
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = std::string("SELECT * FROM ") + table;
            if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
                std::abort();
            statements.push_back(stmt);
        }
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (sqlite3_stmt* stmt : statements) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // The type has to be read before the blob call below, which may convert the value
                // in place. Hashing it as a digit keeps the integer 1, hashed as "11;", apart from
                // the text '1', hashed as "31;".
                const char type = char('0' + sqlite3_column_type(stmt, c));
                // SQLite hands out numbers as their text here, and NULL as a null pointer with
                // length 0. The byte count is asked for after the blob call, so it fits the
                // converted form.
                const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                hash.addData(QByteArrayView(&type, 1));
                hash.addData(QByteArrayView(text, sqlite3_column_bytes(stmt, c)));
                hash.addData(QByteArrayView(";", 1));
            }
        }
        // Rewinds the statement for the next input and ends its read; left open, it could get in
        // the way of the transaction that follows.
        sqlite3_reset(stmt);
    }
    return hash.result();
}

// Fills a fresh database with a small, consistent shop. The later inserts name rows by fixed ids
// (partner 1, product 2, shift 1), so this must run once, on empty tables whose ids start at 1,
// with parents inserted before their children.
void fillShop(SqliteDatabase& db, const QString& pictures)
{
    QDir().mkpath(pictures);
    for (int i = 1; i <= 4; ++i) {
        const QString pic = pictures + QStringLiteral("/p%1.png").arg(i);
        QFile f(pic);
        f.open(QIODevice::WriteOnly);
        // Each picture gets its own length and content, so no two are alike: p1.png is 65 bytes of
        // 'b', p4.png is 68 bytes of 'e'. Only products 1 and 3 refer to theirs; 2 and 4 have a
        // NULL image_path, so both cases occur.
        f.write(QByteArray(64 + i, char('a' + i)));
        db.execute(QStringLiteral("INSERT INTO products (code, name, capital_price, selling_price, stock_quantity, "
                                  "image_path, category, is_active, created_at, updated_at) VALUES "
                                  "(?, ?, 1.5, 2.25, 10, ?, 'Snacks', 1, '2026-01-01T08:00:00.000', "
                                  "'2026-01-01T08:00:00.000')"),
                   {QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i), i % 2 ? QVariant(pic) : QVariant()});
    }
    // The amounts fit together. Sale 1 is 2 x 2.25 = 4.5 with cost 2 x 1.5 = 3 and profit 1.5; the
    // shift expects 100 + 4.5 = 104.5, leaving out the voided sale of 2.25; Ana's GLOBAL 10
    // percent of the 1.5 profit gives the logged 0.15. Keep them in step when changing one.
    db.executeScript(QStringLiteral(
        "INSERT INTO partners (name, contact, notes, is_active) VALUES ('Ana', '0917', NULL, 1), ('Ben', NULL, 'x', 1);"
        "INSERT INTO partner_products (partner_id, product_id) VALUES (1, 1), (2, 3);"
        "INSERT INTO profit_sharing_rules (partner_id, rule_scope, target_id, category_name, calculation_type, "
        "share_value, is_active) VALUES (1, 'GLOBAL', NULL, NULL, 'PERCENTAGE', 10, 1),"
        "(1, 'PRODUCT', 2, NULL, 'FIXED', 1, 1), (2, 'CATEGORY', NULL, 'Snacks', 'PERCENTAGE_REVENUE', 5, 1);"
        "INSERT INTO shifts (cashier_name, starting_cash, expected_cash, actual_cash, cash_difference, status, "
        "opened_at, closed_at) VALUES ('Ana', 100, 104.5, 104.5, 0, 'CLOSED', '2026-01-02T08:00:00.000', "
        "'2026-01-02T17:00:00.000');"
        "INSERT INTO sales (invoice_number, shift_id, subtotal, total_amount, total_cost, net_profit, payment_method, "
        "amount_tendered, status, created_at) VALUES ('INV-20260102-0001', 1, 4.5, 4.5, 3, 1.5, 'CASH', 5, "
        "'COMPLETED', '2026-01-02T09:00:00.000'), ('INV-20260102-0002', 1, 2.25, 2.25, 1.5, 0.75, 'MAYA', 2.25, "
        "'VOIDED', '2026-01-02T10:00:00.000');"
        "INSERT INTO sale_items (sale_id, product_id, product_code, product_name, unit_capital, unit_price, quantity, "
        "line_subtotal, line_cost, line_profit) VALUES (1, 2, 'P2', 'Item 2', 1.5, 2.25, 2, 4.5, 3, 1.5),"
        "(2, 1, 'P1', 'Item 1', 1.5, 2.25, 1, 2.25, 1.5, 0.75);"
        "INSERT INTO profit_sharing_logs (sale_item_id, partner_id, share_amount, calculation_details, created_at) "
        "VALUES (1, 1, 0.15, 'GLOBAL', '2026-01-02T09:00:00.000');"));
}

// Builds a zip archive in memory and returns its bytes. Entry names go in exactly as given, which
// is how the hostile paths get into the seeds.
QByteArray makeZip(const std::vector<std::pair<std::string, QByteArray>>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // zip_close gives up the archive's reference to the buffer. This extra one keeps the buffer
    // alive so the finished archive can be read back from it; zip_source_free drops it at the end.
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : entries) {
        // libzip reads entry data only in zip_close and then frees it itself (the last argument of
        // zip_source_buffer), so each entry needs its own malloc copy. At least one byte is
        // requested because malloc(0) may return null.
        void* copy = std::malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
        std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* src = zip_source_buffer(za, copy, zip_uint64_t(bytes.size()), 1);
        const zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 9);
    }
    zip_close(za);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    // The position at the end of the buffer is the archive's size; the next seek goes back to the
    // start before reading that many bytes.
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray out(size, Qt::Uninitialized);
    zip_source_read(buffer, out.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

void writeSeed(const QString& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Real bundles of the fuzz shop and hostile ones written by hand.
void writeSeeds(const QString& dir)
{
    QDir().mkpath(dir);
    // The settings are filled in and saved before the exports, so that the two seeds exported with
    // settings carry real values. The logo is a picture written by fillShop, which therefore has
    // to run first.
    StoreSettings store = StoreSettingsService::load();
    store.address = QStringLiteral("Rizal Ave");
    store.logoPath = g_sandbox + QStringLiteral("/pics/p1.png");
    store.phone = QStringLiteral("0917");
    store.priorityResetLimit = 30;
    store.storeName = QStringLiteral("Fuzz Shop");
    store.tagline = QStringLiteral("t");
    StoreSettingsService::save(store);
    DataBundleService svc(*g_db, g_media);
    writeSeed(dir, QStringLiteral("full.tvrn"), svc.exportBundle(TransferScope::full, false).bytes);
    writeSeed(dir, QStringLiteral("full-settings.tvrn"), svc.exportBundle(TransferScope::full, true).bytes);
    writeSeed(dir, QStringLiteral("catalog.tvrn"), svc.exportBundle(TransferScope::catalogOnly, false).bytes);
    writeSeed(dir, QStringLiteral("catalog-settings.tvrn"), svc.exportBundle(TransferScope::catalogOnly, true).bytes);

    const QByteArray manifest = R"({"formatVersion":1,"scope":"full","counts":{"products":1}})";
    // Valid data that overlaps the fuzz shop: partner "ana" differs from Ana only in case, and the
    // shift repeats an existing cashier and opening time. Product and logo share the picture
    // media/a.png.
    const QByteArray data = R"({"products":[{"id":1,"code":"H1","image_path":"media/a.png"}],"partners":[{"id":1,"name":"ana"}],)"
                            R"("partner_products":[{"partner_id":1,"product_id":1}],"profit_sharing_rules":[{"partner_id":1,"rule_scope":"PRODUCT","target_id":1}],)"
                            R"("shifts":[{"id":1,"cashier_name":"Ana","opened_at":"2026-01-02T08:00:00.000"}],)"
                            R"("sales":[{"id":1,"invoice_number":"INV-X","shift_id":1}],"sale_items":[{"id":1,"sale_id":1,"product_id":1}],)"
                            R"("profit_sharing_logs":[{"sale_item_id":1,"partner_id":1}],"storeSettings":{"storeName":"S","logoPath":"media/a.png"},)"
                            R"("paymentSettings":{"gcashName":"G"}})";
    // Picture names that try to leave the media folder or that a file system may refuse: parent
    // steps with both kinds of slash, a drive letter, an empty name, a control character, 300
    // letters and a Windows device name. Only media/a.png is ordinary, and the data refers to it.
    writeSeed(dir, QStringLiteral("names.tvrn"),
              makeZip({{"media/..", "A"}, {"media/x\\..\\..\\evil.dll", "B"}, {"media/C:evil", "C"}, {"media/", "D"},
                       {"media/bell\x07.png", "E"}, {"media/" + std::string(300, 'n'), "F"}, {"media/CON", "G"},
                       {"media/../../up.png", "H"}, {"media/a.png", "PIC"}, {"manifest.json", manifest},
                       {"data.json", data}}));
    // 4 << 20 is 4194304 spaces, which deflate shrinks to a few kilobytes: a small bundle that
    // unpacks to a large entry without any JSON value in it.
    writeSeed(dir, QStringLiteral("bomb.tvrn"),
              makeZip({{"manifest.json", manifest}, {"data.json", QByteArray(4 << 20, ' ')}}));
    // Thousands of brackets that are never closed, in the manifest and inside a product's unknown
    // field, to test nesting depth in both places.
    writeSeed(dir, QStringLiteral("deep.tvrn"),
              makeZip({{"manifest.json", QByteArray(2000, '[')},
                       {"data.json", "{\"products\":[{\"code\":\"D\",\"x\":" + QByteArray(3000, '[') + "}]}"}}));
    // Well-formed JSON with the wrong kinds of value: text and true where numbers belong, an
    // object in place of the partners array, and -1e400, which is beyond the range of a double.
    writeSeed(dir, QStringLiteral("types.tvrn"),
              makeZip({{"manifest.json", R"({"formatVersion":"one","counts":{"products":"x","sales":1.5e300}})"},
                       {"data.json", R"({"products":[{"code":"T","stock_quantity":"ten","capital_price":true}],)"
                                     R"("sales":[{"invoice_number":7,"shift_id":-1e400}],"partners":{"a":1}})"}}));
    // Children come before the parents they refer to, and "products" appears twice, the second
    // time as null.
    writeSeed(dir, QStringLiteral("reversed.tvrn"),
              makeZip({{"manifest.json", manifest},
                       {"data.json", R"({"profit_sharing_logs":[],"sale_items":[{"id":1,"sale_id":1}],)"
                                     R"("sales":[{"id":1,"invoice_number":"R","shift_id":1}],"shifts":[{"id":1}],)"
                                     R"("products":[{"id":1,"code":"R1"}],"products":null})"}}));
    writeSeed(dir, QStringLiteral("no-data.tvrn"), makeZip({{"manifest.json", manifest}}));
    // Plain JSON, for the comparison of the two JSON readers.
    writeSeed(dir, QStringLiteral("data.json"), data);
    // Numbers at the edges: one below the smallest signed 64-bit integer, one above the largest
    // unsigned one, and 1e-400, too small for a double. The escapes are a surrogate pair and a
    // single character.
    writeSeed(dir, QStringLiteral("numbers.json"),
              "[0,-0,1.5e300,-9223372036854775809,18446744073709551616,1e-400,\"\\ud83d\\ude00\\u00e9\"]");
    writeSeed(dir, QStringLiteral("not-zip.tvrn"), QByteArray("PK\x03\x04 not really"));
}

// The input read as JSON text by both; they must agree on whether it is JSON and on its events.
void compareJsonReaders(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::stringbuf in(text);
    JsonEventRecorder ours;
    const bool oursOk = bundle::JsonSaxReader(in).read(ours);
    // nlohmann ends its text at a NUL byte; JSON has none outside strings, where it is refused.
    const bool hasNul = text.find('\0') != std::string::npos;
    JsonEventRecorder theirs;
    const bool theirsOk = !hasNul && nlohmann::json::sax_parse(text, &theirs);
    // Events are compared only when both accept the text. On refused text each reader may have
    // reported a different number of events before it stopped, and that is no disagreement.
    if (theirsOk != oursOk || (oursOk && theirs.events != ours.events)) {
        std::fprintf(stderr, "the data.json reader disagrees with nlohmann (%d vs %d)\n", int(oursOk), int(theirsOk));
        std::abort();
    }
}

// Rolling back the database does not remove picture files, so the folder is emptied here after
// each input. Only regular files may be found in it; a subfolder or link aborts the run.
void wipeMedia()
{
    QDir media(g_media);
    for (const QString& name : media.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QFileInfo info(media.filePath(name));
        // isFile follows links, so a link to a file would pass it; that is why links are tested
        // separately.
        if (!info.isFile() || info.isSymLink()) {
            std::fprintf(stderr, "media folder holds a non-file: %s\n", qPrintable(name));
            std::abort();
        }
        QFile::remove(info.filePath());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // /dev/shm is held in memory on Linux, which keeps the file work of each input cheap. The
    // process id in the folder name keeps parallel fuzzers apart.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_sandbox = base + QStringLiteral("/tavrin-fuzz-%1").arg(QCoreApplication::applicationPid());
    QDir(g_sandbox).removeRecursively();
    QDir().mkpath(g_sandbox + QStringLiteral("/home"));
    // Set before any settings or database code runs, so that whatever looks up the home, config or
    // data folder lands in the sandbox and not in the user's own files.
    qputenv("HOME", (g_sandbox + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_sandbox + QStringLiteral("/home/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (g_sandbox + QStringLiteral("/home/.local/share")).toUtf8());
    g_media = g_sandbox + QStringLiteral("/media");
    QDir().mkpath(g_media);
    g_db = DatabaseHelper::openAt(g_sandbox + QStringLiteral("/db/tavrin.db"));
    // This database need not survive a crash, so syncing is turned off. The journal stays, in
    // memory, because undoing each merge depends on rollback.
    g_db->executeScript(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY; PRAGMA locking_mode = EXCLUSIVE;"));
    fillShop(*g_db, g_sandbox + QStringLiteral("/pics"));
    if (const QByteArray seeds = qgetenv("TAVRIN_FUZZ_WRITE_SEEDS"); !seeds.isEmpty()) {
        writeSeeds(QString::fromLocal8Bit(seeds));
        // Closes the database before its folder is deleted. Seed mode ends the process here, so no
        // input is ever run.
        g_db.reset();
        QDir(g_sandbox).removeRecursively();
        std::exit(0);
    }
    // Exit handlers run in reverse order of registration and construction, so g_sandbox still
    // exists when this one uses it.
    std::atexit([] { QDir(g_sandbox).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    compareJsonReaders(data, size);
    // Wraps the fuzzer's buffer without copying it; the view is valid only during this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    DataBundleService svc(*g_db, g_media);
    try {
        // An AppError is the proper answer to a bad bundle. Any other exception leaves this
        // function and stops the fuzzer.
        svc.inspectBundle(bytes);
    } catch (const AppError&) {
    }
    const QByteArray before = digest(*g_db);
    try {
        g_db->transaction([&] {
            try {
                // The parity of the input's length picks the second argument, so one more byte
                // switches it: 100 bytes give false, 101 give true.
                svc.mergeImportBundle(bytes, size % 2 == 1);
            } catch (const AppError&) {
                // Compared inside the outer transaction, before Undo. After the rollback the
                // tables would match in any case, and leftovers of a failed merge would go unseen.
                if (digest(*g_db) != before) {
                    std::fprintf(stderr, "a failed merge changed the database\n");
                    std::abort();
                }
            }
            throw Undo{};
        });
    } catch (const Undo&) {
    }
    wipeMedia();
    const QStringList top = QDir(g_sandbox).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // QDir sorts by name by default, so the expected names must stay in alphabetical order.
    if (top != QStringList({QStringLiteral("db"), QStringLiteral("home"), QStringLiteral("media"), QStringLiteral("pics")})) {
        std::fprintf(stderr, "something was written outside the media folder: %s\n", qPrintable(top.join(u',')));
        std::abort();
    }
    return 0;
}
