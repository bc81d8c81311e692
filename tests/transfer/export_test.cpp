/*
 * Fills a source store with products, pictures, settings and sales, exports it as a bundle and
 * checks the bundle by unzipping it and parsing its JSON entries. Key order and entry order are
 * compared as well as content, so a reordering fails here even if no value changes. Other tests
 * feed hand-made manifests and zips to the parser and to inspectBundle to pin the fallback values
 * and the error messages. The last one stops an export to a file through its progress callback and
 * checks that nothing is left on disk.
 */
#include "bundle_fixture.h"

#include "core/platform/private_files.h"
#include "features/data_transfer/models/transfer_manifest.h"

namespace tavrin::test {
namespace {

using nlohmann::json;

// Works on ordered_json because that type keeps keys as they were inserted; plain json sorts them
// by name and would hide the written order.
std::vector<std::string> keysOf(const ordered_json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Names come back in the order unzip yields them, so comparing the vector checks sequence as well
// as presence.
std::vector<std::string> entryNames(const QByteArray& bundle)
{
    std::vector<std::string> names;
    for (const auto& [name, data] : unzip(bundle))
        names.push_back(name);
    return names;
}

// The sequence matters: tests compare it whole with the keys of data.json, and a full export with
// settings appends its two extra keys after these.
const std::vector<std::string> kTableKeys = {"products", "partners", "partner_products", "profit_sharing_rules",
                                             "shifts", "sales", "sale_items", "profit_sharing_logs"};

class ExportTest : public BundleTest {};

TEST_F(ExportTest, CatalogOnlyHasEveryTableKeyWithEmptyHistory)
{
    addProduct(source(), QStringLiteral("P1"));
    // With a shift in the store, the empty "shifts" array below shows that the catalog scope
    // leaves history out, not that there was none to export.
    source().execute(QStringLiteral("INSERT INTO shifts (cashier_name, starting_cash, status, opened_at) "
                                    "VALUES ('Ana', 100, 'OPEN', '2026-03-15T08:00:00.000')"));
    const ExportBundleResult r = exporter().exportBundle(TransferScope::catalogOnly, false);

    const ordered_json data = entryJson(r.bytes, "data.json");
    EXPECT_EQ(keysOf(data), kTableKeys);
    for (const char* history : {"shifts", "sales", "sale_items", "profit_sharing_logs"})
        EXPECT_EQ(data[history], ordered_json::array()) << history;
    EXPECT_EQ(data["products"].size(), 1u);
    EXPECT_EQ(r.manifest.shifts, 0);
    EXPECT_EQ(r.manifest.sales, 0);
    EXPECT_EQ(r.manifest.products, 1);
    EXPECT_EQ(r.manifest.scope, TransferScope::catalogOnly);
    // The name carries the scope's wire word and the export moment, so 10:00:00 on 15 March 2026
    // becomes 20260315_100000.
    EXPECT_EQ(r.fileName, QStringLiteral("tavrin_catalog_20260315_100000.tvrn"));
}

TEST_F(ExportTest, ManifestAndEntriesInWireOrder)
{
    const QString pic = picture(QStringLiteral("a.png"), QByteArray("PNGDATA"));
    addProduct(source(), QStringLiteral("P1"), pic);
    StoreSettingsService::save({.storeName = QStringLiteral("Shop"), .tagline = QStringLiteral("Tag"), .logoPath = picture(QStringLiteral("logo.jpg"), "LOGO"), .phone = {}, .address = {}, .priorityResetLimit = 5, .currentPriorityNumber = 0});
    const ExportBundleResult r = exporter().exportBundle(TransferScope::full, true);

    // Media entries come first, then the manifest that counts them, then data.json. A product
    // picture is named after the product code and keeps only the extension of its source file:
    // a.png of product P1 becomes prod_P1.png.
    EXPECT_EQ(entryNames(r.bytes),
              (std::vector<std::string>{"media/prod_P1.png", "media/store_logo.jpg", "manifest.json", "data.json"}));
    const ordered_json manifest = entryJson(r.bytes, "manifest.json");
    EXPECT_EQ(keysOf(manifest), (std::vector<std::string>{"formatVersion", "appVersion", "exportedAt", "sourceDevice",
                                                           "scope", "includesSettings", "counts"}));
    EXPECT_EQ(keysOf(manifest["counts"]),
              (std::vector<std::string>{"products", "partners", "rules", "shifts", "sales", "media"}));
    EXPECT_EQ(manifest["formatVersion"], 1);
    EXPECT_EQ(manifest["appVersion"], "1.0.0+2");
    EXPECT_EQ(manifest["exportedAt"], "2026-03-15T10:00:00.000");
    EXPECT_EQ(manifest["sourceDevice"], DataBundleService::deviceLabel().toStdString());
    EXPECT_EQ(manifest["scope"], "full");
    EXPECT_EQ(manifest["includesSettings"], true);
    // One product picture plus the store logo.
    EXPECT_EQ(manifest["counts"]["media"], 2);

    const ordered_json data = entryJson(r.bytes, "data.json");
    std::vector<std::string> keys = kTableKeys;
    // The settings objects follow the tables, so they go at the end of the expected list.
    keys.push_back("storeSettings");
    keys.push_back("paymentSettings");
    EXPECT_EQ(keysOf(data), keys);
    EXPECT_EQ(keysOf(data["products"][0]),
              (std::vector<std::string>{"id", "code", "name", "description", "capital_price", "selling_price",
                                        "stock_quantity", "image_path", "category", "is_active", "created_at",
                                        "updated_at"}));
    // The local path is replaced by the name of the zip entry, which still has a meaning on
    // another device.
    EXPECT_EQ(data["products"][0]["image_path"], "media/prod_P1.png");
    EXPECT_EQ(data["products"][0]["capital_price"], 8.25);
    // A quantity written as 5.0 would parse as a float and fail here, although its value is the
    // same.
    EXPECT_TRUE(data["products"][0]["stock_quantity"].is_number_integer());
    EXPECT_TRUE(data["products"][0]["description"].is_null());
    // The phone and address saved as {} have to appear as empty strings, not as null. Comparing
    // ordered_json objects also compares the order of their keys.
    EXPECT_EQ(data["storeSettings"],
              ordered_json::parse(R"({"storeName":"Shop","tagline":"Tag","logoPath":"media/store_logo.jpg",)"
                                  R"("phone":"","address":"","priorityResetLimit":5,"currentPriorityNumber":0})"));
    EXPECT_EQ(keysOf(data["paymentSettings"]), (std::vector<std::string>{"gcashName", "gcashNumber", "gcashQrData",
                                                                         "mayaName", "mayaNumber", "mayaQrData"}));
}

TEST_F(ExportTest, SettingsAbsentOrWithoutLogoFile)
{
    const ExportBundleResult without = exporter().exportBundle(TransferScope::full, false);
    const ordered_json data = entryJson(without.bytes, "data.json");
    // Without settings the keys are left out altogether; a null or empty object would fail.
    EXPECT_FALSE(data.contains("storeSettings"));
    EXPECT_FALSE(data.contains("paymentSettings"));
    EXPECT_EQ(entryJson(without.bytes, "manifest.json")["includesSettings"], false);

    // The logo path names a file that was never created. The export has to go through with an
    // empty logoPath, and the reset limit is loaded again so that this save keeps its current
    // value.
    StoreSettingsService::save({.storeName = QStringLiteral("Shop"), .tagline = {}, .logoPath = dir.filePath(QStringLiteral("gone.png")), .phone = {}, .address = {}, .priorityResetLimit = StoreSettingsService::load().priorityResetLimit, .currentPriorityNumber = 0});
    const ordered_json with = entryJson(exporter().exportBundle(TransferScope::full, true).bytes, "data.json");
    EXPECT_EQ(with["storeSettings"]["logoPath"], "");
}

TEST_F(ExportTest, MediaEntryNames)
{
    // A Windows path is a plain (odd) file name here; its extension is still ".JPG".
    const QString windowsStyle = picture(QStringLiteral("C:\\pics\\x.JPG"), "JPEG1");
    const QString noExtension = picture(QStringLiteral("noext"), "RAW");
    const QString first = picture(QStringLiteral("first.png"), "FIRST");
    const QString second = picture(QStringLiteral("second.png"), "SECOND");
    addProduct(source(), QStringLiteral("A/B 1"), windowsStyle);
    addProduct(source(), QStringLiteral("N"), noExtension);
    // The codes "A/B" and "A B" both turn into A_B, so these two products end up with the same
    // entry name.
    addProduct(source(), QStringLiteral("A/B"), first);
    addProduct(source(), QStringLiteral("A B"), second);
    addProduct(source(), QStringLiteral("MISSING"), dir.filePath(QStringLiteral("nothing.png")));
    addProduct(source(), QStringLiteral("BLANK"), QStringLiteral("   "));

    const ExportBundleResult r = exporter().exportBundle(TransferScope::full, false);
    const ordered_json products = entryJson(r.bytes, "data.json")["products"];
    EXPECT_EQ(products[0]["image_path"], "media/prod_A_B_1.JPG");
    // A picture without an extension gets ".png".
    EXPECT_EQ(products[1]["image_path"], "media/prod_N.png");
    EXPECT_EQ(products[2]["image_path"], "media/prod_A_B.png");
    EXPECT_EQ(products[3]["image_path"], "media/prod_A_B.png");
    // A path to a missing file and a path of blanks both end as null, and neither adds an entry.
    EXPECT_TRUE(products[4]["image_path"].is_null());
    EXPECT_TRUE(products[5]["image_path"].is_null());
    // Four pictures exist but two share a name, which leaves three media entries; with
    // manifest.json and data.json the zip holds five. The shared entry keeps the bytes of the
    // product exported first.
    EXPECT_EQ(r.manifest.media, 3);
    const auto entries = unzip(r.bytes);
    // Has to stop the test on failure, because entries[2] is read next.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[2].first, "media/prod_A_B.png");
    EXPECT_EQ(entries[2].second, QByteArray("FIRST"));
}

TEST_F(ExportTest, SanitizeAndDeviceLabel)
{
    EXPECT_EQ(DataBundleService::sanitizeFilename(QStringLiteral("prod_A/B 1")), QStringLiteral("prod_A_B_1"));
    // Dots, hyphens and underscores stay. The "ñ" gives one underscore, not one for each of its
    // two UTF-8 bytes.
    EXPECT_EQ(DataBundleService::sanitizeFilename(QStringLiteral("ñ.x-y_z")), QStringLiteral("_.x-y_z"));
    EXPECT_TRUE(DataBundleService::deviceLabel().endsWith(QStringLiteral(" (windows)")));
}

TEST(ManifestTest, DefaultsForAbsentNullAndOddValues)
{
    const QDateTime at(QDate(2026, 5, 1), QTime(9, 30));
    // A missing or unreadable exportedAt falls back to the current time, so the clock is fixed to
    // make that value predictable. No fixture does it for this plain TEST.
    Clock::install(std::make_shared<FixedClock>(at));
    const TransferManifest empty = TransferManifest::fromJson(json::object());
    EXPECT_EQ(empty.formatVersion, 1);
    EXPECT_EQ(empty.appVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(empty.exportedAt, at);
    EXPECT_EQ(empty.sourceDevice, QStringLiteral("Tavrin Device"));
    EXPECT_EQ(empty.scope, TransferScope::full);
    EXPECT_TRUE(empty.includesSettings);
    EXPECT_EQ(empty.products + empty.partners + empty.rules + empty.shifts + empty.sales + empty.media, 0);

    // Fractions are cut toward zero: 2.9 gives 2, 3.7 gives 3 and -2.5 gives -2. A number beyond
    // the range, 1e300, stops at the largest qint64. Scope words are case-sensitive, so "CATALOG"
    // counts as unknown and reads as full.
    const TransferManifest odd = TransferManifest::fromJson(json::parse(
        R"({"formatVersion":2.9,"appVersion":null,"exportedAt":"yesterday","scope":"CATALOG",)"
        R"("includesSettings":false,"counts":{"products":3.7,"sales":-2.5,"media":1e300}})"));
    EXPECT_EQ(odd.formatVersion, 2);
    EXPECT_EQ(odd.appVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(odd.exportedAt, at);
    EXPECT_EQ(odd.scope, TransferScope::full);
    EXPECT_FALSE(odd.includesSettings);
    EXPECT_EQ(odd.products, 3);
    EXPECT_EQ(odd.sales, -2);
    EXPECT_EQ(odd.media, std::numeric_limits<qint64>::max());
    EXPECT_EQ(TransferManifest::fromJson(json::parse(R"({"scope":"partial"})")).scope, TransferScope::full);
    EXPECT_EQ(TransferManifest::fromJson(json::parse(R"({"scope":"catalog"})")).scope, TransferScope::catalogOnly);
    EXPECT_EQ(TransferManifest::fromJson(json::parse(R"({"exportedAt":"2026-02-03T04:05:06.007"})")).exportedAt,
              QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6, 7)));
    // The installed clock is shared state, so it is removed before other tests run.
    Clock::install(nullptr);
}

TEST(ManifestTest, RoundTripAndScopeWire)
{
    TransferManifest m;
    // The 6 milliseconds are deliberate input: a format that dropped them would break the equality
    // below.
    m.exportedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    m.sourceDevice = QStringLiteral("till (windows)");
    m.scope = TransferScope::catalogOnly;
    m.includesSettings = true;
    m.products = 7;
    m.media = 2;
    EXPECT_EQ(TransferManifest::fromJsonBytes(m.toJsonBytes()), m);
    EXPECT_EQ(TransferScope::fromWire(QString()), TransferScope::full);
    EXPECT_EQ(TransferScope(TransferScope::catalogOnly).wire(), QStringLiteral("catalog"));
}

TEST_F(ExportTest, InspectErrors)
{
    const QByteArray manifest(R"({"formatVersion":1,"counts":{"products":4}})");
    // The row with neither entry expects the manifest message, so a missing manifest is reported
    // ahead of missing data. The deeply nested row is never closed, yet it has to be refused as
    // "not an object" rather than as unreadable.
    const struct {
        const char* what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"no data.json", makeZip({{"manifest.json", manifest}}), BundleLimits::kMissingDataMessage},
        {"no manifest", makeZip({{"data.json", "{}"}}), BundleLimits::kMissingManifestMessage},
        {"neither", makeZip({{"media/x.png", "x"}}), BundleLimits::kMissingManifestMessage},
        {"not a zip", QByteArray("hello, this is not a zip"), BundleLimits::kNotZipMessage},
        {"empty", QByteArray(), BundleLimits::kNotZipMessage},
        {"manifest is a list", makeZip({{"manifest.json", "[1,2]"}, {"data.json", "{}"}}),
         BundleLimits::kManifestNotObjectMessage},
        {"manifest is not JSON", makeZip({{"manifest.json", "{oops"}, {"data.json", "{}"}}),
         BundleLimits::kManifestUnreadableMessage},
        {"manifest nested deeply", makeZip({{"manifest.json", QByteArray(5000, '[')}, {"data.json", "{}"}}),
         BundleLimits::kManifestNotObjectMessage},
    };
    for (const auto& c : cases) {
        try {
            exporter().inspectBundle(c.bytes);
            // Reached only if no error was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
    // The "x" is not JSON, yet inspection succeeds: data.json has to be present but is not parsed
    // at this stage.
    const TransferManifest m = exporter().inspectBundle(makeZip({{"manifest.json", manifest}, {"data.json", "x"}}));
    EXPECT_EQ(m.products, 4);
}

TEST_F(ExportTest, CancelledExportLeavesNoFileAndAFinishedOneEndsAtTheWhole)
{
    addProduct(source(), QStringLiteral("PIC"), picture(QStringLiteral("pic.png"), QByteArray(300000, 'p')));
    addYear(source(), 1);
    const QString file = dir.filePath(QStringLiteral("out/shop.tvrn"));
    // Created beforehand so that a missing folder cannot be the reason why no file appears.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Cancelled while the tables are read, and while the archive is written.
    for (const qint64 at : {qint64(1), qint64(700)}) {
        // A cancelled token cannot serve the next round, so each round has its own.
        CancelToken token;
        qint64 seen = -1;
        TaskControl control(token, [&](qint64 done, qint64) {
            seen = std::max(seen, done);
            // Progress may jump past the threshold, so an exact match could miss it and the export
            // would run to its end.
            if (done >= at)
                token.cancel();
        });
        EXPECT_THROW(exporter().exportBundleToFile(file, TransferScope::full, true, control), CancelledError)
            << "cancelled at " << at;
        EXPECT_GE(seen, at);
        EXPECT_FALSE(QFile::exists(file)) << "cancelled at " << at;
        // Looks for leftover working files too, hidden ones included.
        EXPECT_EQ(QDir(private_files::folder()).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "cancelled at " << at;
    }

    // Starts at -1 so that an export which never reports progress fails the checks below.
    std::pair<qint64, qint64> last{-1, -1};
    TaskControl watching({}, [&](qint64 done, qint64 total) { last = {done, total}; });
    const TransferManifest m = exporter().exportBundleToFile(file, TransferScope::full, true, watching);
    EXPECT_EQ(m.sales, 7300);
    EXPECT_GT(last.second, 0);
    // Each report overwrites the one before, so this is about the final report: done has to equal
    // total.
    EXPECT_EQ(last.first, last.second);
    EXPECT_TRUE(QFile::exists(file));
}

} // namespace
} // namespace tavrin::test
