/*
 * Sets up two separate stores for export and import tests and builds or opens bundles without the
 * service's own zip code. A test usually fills source(), exports with exporter(), imports the
 * bytes with importer() into the target file, and compares the two sides through counts or table
 * digests. makeZip() and bundleOf() supply hand-made bundles instead, while unzip() and
 * entryJson() look inside finished ones. The source is the process-wide database, so SetUp has to
 * wipe it; the target and the media folders live in a temporary folder that belongs to the single
 * test.
 */
#pragma once

#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/platform/clock.h"
#include "core/platform/async.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "features/data_transfer/services/bundle_limits.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::test {

using nlohmann::ordered_json;

// A zip made entry by entry, independent of the code under test (hostile bundles).
inline QByteArray makeZip(const std::vector<std::pair<std::string, QByteArray>>& entries,
                          zip_int32_t method = ZIP_CM_DEFLATE)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // zip_close() gives up the archive's reference to the buffer. This extra reference keeps the
    // written bytes readable afterwards, and zip_source_free() below returns it.
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : entries) {
        // At least one byte is requested because malloc(0) may return null. The final argument 1
        // of zip_source_buffer() hands the copy to libzip, which releases it with free(), so it
        // has to come from malloc. The copy is also needed because libzip reads the data only at
        // zip_close().
        char* copy = static_cast<char*>(malloc(size_t(std::max<qsizetype>(bytes.size(), 1))));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* src = zip_source_buffer(za, copy, zip_uint64_t(bytes.size()), 1);
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry, so the last one in the
        // list wins.
        const zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (i < 0) { // a name libzip refuses: the source is still ours to free
            zip_source_free(src);
            continue;
        }
        zip_set_file_compression(za, zip_uint64_t(i), method, 0);
    }
    // The archive is compressed and written into the buffer here, so its size can be measured only
    // after this call.
    zip_close(za);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray out(size, Qt::Uninitialized);
    zip_source_read(buffer, out.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// Entry name -> bytes of a zip (reads with libzip directly).
inline std::vector<std::pair<std::string, QByteArray>> unzip(const QByteArray& bytes)
{
    std::vector<std::pair<std::string, QByteArray>> out;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    // Bytes that libzip cannot open as an archive give an empty list, the same result as an
    // archive without entries.
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.emplace_back(st.name, data);
    }
    // Nothing was changed, so the archive is dropped without a write.
    zip_discard(za);
    zip_error_fini(&error);
    return out;
}

// Unpacks the whole bundle on each call. A missing entry gives JSON null, while an entry that is
// not valid JSON makes parse() throw.
inline ordered_json entryJson(const QByteArray& bundle, const std::string& name)
{
    for (const auto& [n, data] : unzip(bundle))
        if (n == name)
            return ordered_json::parse(data.toStdString());
    return nullptr;
}

// A digest of every row of every table (and the id counters): equal digests, equal data.
inline QByteArray tableDigest(SqliteDatabase& db)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const char* table : {"products", "partners", "partner_products", "profit_sharing_rules", "shifts",
                              "sales", "sale_items", "profit_sharing_logs", "sqlite_sequence"}) {
        // sqlite_sequence has no id column, so it is sorted by table name. A fixed order matters
        // because the digest depends on the sequence of rows, which SQL leaves open without ORDER
        // BY.
        const QString order = QString::fromLatin1(table) == QLatin1String("sqlite_sequence")
                                  ? QStringLiteral("name")
                                  : QStringLiteral("id");
        for (const Row& row : db.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(QLatin1String(table), order))) {
            // The type number goes in beside the text, so a stock_quantity of 40 stored as an
            // integer and one stored as the text "40" give different digests.
            for (auto it = row.begin(); it != row.end(); ++it)
                hash.addData((it.key() + QLatin1Char('=') + it.value().toString() + QLatin1Char('|')
                              + QString::number(it.value().typeId()) + QLatin1Char(';')).toUtf8());
            hash.addData(QByteArrayView("\n"));
        }
    }
    return hash.result();
}

// Source database = the shared one; target = a second file; each with its own media folder.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDatabase();
        freshSettings();
        clock = std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        Clock::install(clock);
        // Stops here if there is no temporary folder, since the target database and both media
        // paths are built from it.
        ASSERT_TRUE(dir.isValid());
        target = DatabaseHelper::openAt(dir.filePath(QStringLiteral("target/tavrin.db")));
        sourceMedia = dir.filePath(QStringLiteral("source-media"));
        targetMedia = dir.filePath(QStringLiteral("target-media"));
        // The target's media folder is not created, so an import starts without one.
        QDir().mkpath(sourceMedia);
    }
    void TearDown() override { Clock::install(nullptr); }

    static SqliteDatabase& source() { return DatabaseHelper::instance().database(); }
    DataBundleService exporter() { return DataBundleService(source(), sourceMedia); }
    DataBundleService importer() { return DataBundleService(*target, targetMedia); }

    // Writes a file outside both media folders and returns its path, for use as a product's
    // image_path. The file is flushed and closed when f goes out of scope at the return.
    QString picture(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("pics/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Inserts with plain SQL into whichever database is passed, source or target. Without an
    // imagePath the column is NULL, and the fixed timestamps keep rows equal between runs.
    static qint64 addProduct(SqliteDatabase& db, const QString& code, const QVariant& imagePath = {},
                             const QString& name = QStringLiteral("Item"))
    {
        return db.insert(QStringLiteral("products"),
                         {{QStringLiteral("code"), code},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("description"), QVariant()},
                          {QStringLiteral("capital_price"), 8.25},
                          {QStringLiteral("selling_price"), 12.5},
                          {QStringLiteral("stock_quantity"), 40},
                          {QStringLiteral("image_path"), imagePath},
                          {QStringLiteral("category"), QStringLiteral("Snacks")},
                          {QStringLiteral("is_active"), 1},
                          {QStringLiteral("created_at"), QStringLiteral("2026-01-02T08:00:00.000")},
                          {QStringLiteral("updated_at"), QStringLiteral("2026-01-03T08:00:00.000")}});
    }

    // A year of trade on top of what `db` holds: a shift a day and twenty one-line sales in each
    // (7,300 sales), all of the product with id `productId`.
    static void addYear(SqliteDatabase& db, qint64 productId)
    {
        // Days run from n = 0 to 364 and sales from 0 to 7299, with n / 20 as integer division
        // choosing the day. Sale 45, for example, becomes INV-Y-00045 on day 2, 2025-01-03, in the
        // shift whose id is the first 'Year' id plus 2. This relies on the 365 shifts getting
        // consecutive ids, which one INSERT into the table provides.
        db.executeScript(QStringLiteral(
            "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 364) "
            "INSERT INTO shifts (cashier_name, starting_cash, status, opened_at, closed_at) "
            "SELECT 'Year', 500, 'CLOSED', strftime('%Y-%m-%dT08:00:00.000', '2025-01-01', '+' || n || ' days'), "
            "strftime('%Y-%m-%dT17:00:00.000', '2025-01-01', '+' || n || ' days') FROM d;"
            "WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < 7299) "
            "INSERT INTO sales (invoice_number, shift_id, subtotal, total_amount, total_cost, net_profit, "
            "payment_method, amount_tendered, created_at) "
            "SELECT printf('INV-Y-%05d', n), (SELECT MIN(id) FROM shifts WHERE cashier_name = 'Year') + n / 20, "
            "12.5, 12.5, 8.25, 4.25, 'CASH', 20, "
            "strftime('%Y-%m-%dT09:00:00.000', '2025-01-01', '+' || (n / 20) || ' days') FROM s;"));
        // Gives each sale made above one line, found by its invoice prefix. The amounts repeat
        // those of the sale: 12.5 - 8.25 = 4.25 profit for a quantity of 1.
        db.execute(QStringLiteral(
                       "INSERT INTO sale_items (sale_id, product_id, product_code, product_name, unit_capital, "
                       "unit_price, quantity, line_subtotal, line_cost, line_profit) "
                       "SELECT id, ?, 'YEAR', 'Year item', 8.25, 12.5, 1, 12.5, 8.25, 4.25 FROM sales "
                       "WHERE invoice_number LIKE 'INV-Y-%'"),
                   {productId});
    }

    static qint64 count(SqliteDatabase& db, const QString& table)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    // A bundle made from hand-written data.json (and an optional manifest) plus entries.
    static QByteArray bundleOf(const ordered_json& data,
                               std::vector<std::pair<std::string, QByteArray>> extra = {})
    {
        extra.emplace_back("manifest.json", QByteArray(R"({"formatVersion":1})"));
        extra.emplace_back("data.json", QByteArray::fromStdString(data.dump()));
        return makeZip(extra);
    }

    std::shared_ptr<FixedClock> clock;
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first and the database closes before its folder is
    // removed.
    std::unique_ptr<SqliteDatabase> target;
    QString sourceMedia;
    QString targetMedia;
};

} // namespace tavrin::test
