// golden/golden.tvrn was written by hand from the format (golden/src, zipped with the zip
// tool), not by this program: it pins what another device's bundle must do here.
#include "bundle_fixture.h"

#include <QCoreApplication>

namespace tavrin::test {
namespace {

// Returns an empty array if no candidate opens, which callers have to check before using the
// bundle.
QByteArray goldenBundle()
{
    // The places are tried in order: beside this source file as the compiler saw its path,
    // relative to the test program, and relative to the working directory. The later ones help
    // when the source path does not resolve at run time.
    const QStringList candidates = {
        QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/golden/golden.tvrn"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/transfer/golden/golden.tvrn"),
        QStringLiteral("../tests/transfer/golden/golden.tvrn"),
    };
    for (const QString& path : candidates) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll();
    }
    return {};
}

class GoldenTest : public BundleTest {};

TEST_F(GoldenTest, InspectsToTheWrittenManifest)
{
    const QByteArray bundle = goldenBundle();
    // Stops here if the file was not found, so that this does not show up as a confusing import
    // error.
    ASSERT_FALSE(bundle.isEmpty());
    const TransferManifest m = importer().inspectBundle(bundle);
    EXPECT_EQ(m.formatVersion, 1);
    EXPECT_EQ(m.appVersion, QStringLiteral("1.0.0+2"));
    EXPECT_EQ(m.exportedAt, QDateTime(QDate(2026, 4, 1), QTime(18, 30, 15, 250)));
    EXPECT_EQ(m.sourceDevice, QStringLiteral("FRONT-TILL (windows)"));
    EXPECT_EQ(m.scope, TransferScope::full);
    EXPECT_TRUE(m.includesSettings);
    // Compared as one vector, so a failure prints all six counts together.
    EXPECT_EQ((std::vector<qint64>{m.products, m.partners, m.rules, m.shifts, m.sales, m.media}),
              (std::vector<qint64>{3, 2, 2, 1, 2, 2}));
}

TEST_F(GoldenTest, MergesToKnownCountsAndRows)
{
    const QByteArray bundle = goldenBundle();
    ASSERT_FALSE(bundle.isEmpty());
    const MergeImportResult r = importer().mergeImportBundle(bundle, true);
    // The values follow the field order of MergeImportResult, so adding or moving a field there
    // means changing this list.
    EXPECT_EQ(r, (MergeImportResult{2, 0, 1, 0, 2, 0, 1, 0, 1, 0, 2, true}));

    EXPECT_EQ(count(*target, QStringLiteral("partner_products")), 1);
    EXPECT_EQ(count(*target, QStringLiteral("sale_items")), 1);
    EXPECT_EQ(count(*target, QStringLiteral("profit_sharing_logs")), 1);
    // The id is looked up by code because the target database has its own ids. The rule's
    // target_id and the sale item's product_id both have to point to this row after the merge.
    const qint64 cola = target->scalar(QStringLiteral("SELECT id FROM products WHERE code = 'G-1'")).toLongLong();
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT target_id FROM profit_sharing_rules WHERE rule_scope = 'PRODUCT'"))
                  .toLongLong(),
              cola);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT product_id FROM sale_items")).toLongLong(), cola);
    // After the merge image_path has to name a real file, with the bytes that the bundle carried.
    QFile picture(target->scalar(QStringLiteral("SELECT image_path FROM products WHERE id = ?"), {cola}).toString());
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.readAll(), QByteArray("GOLDEN-PICTURE"));

    const OrderedMap store = StoreSettingsService::load().toMap();
    EXPECT_EQ(store.value(QStringLiteral("storeName")).toString(), QStringLiteral("Golden Store"));
    // The logo path has to lead into the target's own media folder.
    EXPECT_EQ(store.value(QStringLiteral("logoPath")).toString(),
              QDir(targetMedia).filePath(QStringLiteral("store_logo.png")));
    EXPECT_EQ(store.value(QStringLiteral("priorityResetLimit")).toInt(), 50);
    EXPECT_EQ(store.value(QStringLiteral("currentPriorityNumber")).toInt(), 0);
    const OrderedMap pay = PaymentSettingsService::load().toMap();
    EXPECT_EQ(pay.value(QStringLiteral("gcashName")).toString(), QStringLiteral("Golden G"));
    // QString() equals any empty string, so null and "" both pass.
    EXPECT_EQ(pay.value(QStringLiteral("mayaQrData")).toString(), QString());
}

} // namespace
} // namespace tavrin::test
