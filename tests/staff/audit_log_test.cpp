/*
 * Drives the real repositories against a test database, then reads the audit log back to check
 * what they wrote and whether its chain of hashes holds. Rows arrive through ordinary changes such
 * as adding a product or voiding a sale; some tests then alter the table with plain SQL and expect
 * AuditLog::verify to name the first broken row and the reason. AuditActor::Scope sets who a
 * change is put down to, so it must be alive while the repositories run. Exact dates and ids rest
 * on the fixture's clock and on a log numbered from 1.
 */
#include "support/store_fixture.h"

#include "core/audit/audit_log.h"
#include "core/audit/settings_audit.h"
#include "core/services/payment_settings_service.h"
#include "features/profit_sharing/repositories/profit_sharing_repository.h"
#include "features/sales/repositories/sale_repository.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Text that is not a JSON object parses to an empty object, so a lookup in it gives 0 or an empty
// string and the expectation fails without a crash.
QJsonObject detailsOf(const AuditEntry& e)
{
    return QJsonDocument::fromJson(e.details.toUtf8()).object();
}

class AuditLogTest : public StoreTest {
protected:
    // With no action given the filter lets rows of any action through. The list is oldest first,
    // which the tests use when they index into it.
    std::vector<AuditEntry> rows(const QString& action = {})
    {
        AuditFilter f;
        f.action = action;
        return AuditLog::list(db(), f);
    }
    // Three rows of any kind, written with the repositories.
    void writeThree()
    {
        // The two products become rows 1 and 2 and the shift becomes row 3. The SQL in the chain
        // tests addresses rows by these ids, so a write added here shifts their expected results.
        addProduct("PRD-1001", "Ice", "Ice", 60, 100, 10);
        addProduct("PRD-1002", "Water", "Water", 30, 50, 10);
        openShift();
    }
};

TEST_F(AuditLogTest, ChainIsWholeAndNamesTheActor)
{
    // Has to be created before the writes: the names are taken while the scope lives, not when the
    // rows are read.
    const AuditActor::Scope as({QStringLiteral("Ana"), QStringLiteral("Ben")});
    writeThree();
    const auto all = rows();
    ASSERT_EQ(all.size(), 3u);
    // The first row has no row before it, so it links to a fixed constant. From there each row's
    // prevHash repeats the hash of the row above.
    EXPECT_EQ(all[0].prevHash, AuditLog::kGenesisHash);
    EXPECT_EQ(all[1].prevHash, all[0].hash);
    EXPECT_EQ(all[2].prevHash, all[1].hash);
    EXPECT_EQ(all[0].person, "Ana");
    EXPECT_EQ(all[0].approvedBy, "Ben");
    EXPECT_EQ(all[0].action, AuditAction::kProductAdded);
    EXPECT_EQ(all[2].action, AuditAction::kShiftOpened);
    EXPECT_EQ(all[0].createdAt, "2026-03-15T10:00:00.000");
    const AuditVerifyResult r = AuditLog::verify(db());
    EXPECT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(r.rows, 3);
}

// Logs already written on shops' devices keep verifying: a row's hash is the SHA-256 of its fields
// joined by the unit separator, whatever computes it.
TEST_F(AuditLogTest, RowHashIsTheSha256OfTheJoinedFields)
{
    AuditEntry e;
    e.id = 42;
    e.createdAt = QStringLiteral("2026-03-15T10:00:00.000");
    e.device = QStringLiteral("till-1");
    // The letters outside ASCII make the encoding count: in UTF-8 each takes two bytes, so hashing
    // the text in another encoding would give a different result.
    e.person = QStringLiteral("Ana \u00d1o\u00f1o");
    e.approvedBy = QStringLiteral("Ben");
    e.action = AuditAction::kSaleCorrected;
    e.target = QStringLiteral("INV-20260315-0001");
    e.details = QStringLiteral("{\"before\":{\"total\":10},\"after\":{\"total\":12.5}}");
    e.prevHash = AuditLog::kGenesisHash;
    // Order matters, the id goes in as decimal text, and details go in exactly as stored.
    // Including prevHash ties a row to the one before it; the row's own hash is left out because
    // it is the result.
    const QStringList fields{QString::number(e.id), e.createdAt, e.device, e.person, e.approvedBy,
                             e.action, e.target, e.details, e.prevHash};
    const QByteArray expected =
        QCryptographicHash::hash(fields.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(AuditLog::contentHash(e), QString::fromLatin1(expected));
}

// Edits an outside tool could make, each caught at the row it touched.
TEST_F(AuditLogTest, ChainCatchesEditedRemovedAndInsertedRows)
{
    // brokenAt is the id verify reports, which for a removed row is a surviving neighbour: with
    // row 2 gone, the gap shows at row 3.
    struct Case {
        const char* name;
        const char* sql;
        qint64 brokenAt;
        QString reason;
    };
    // Several cases break more than one rule, so they also fix which reason wins. Without row 2,
    // row 3 has both a gap before it and a wrong link, and the gap is reported. The copy put in as
    // row 4 carries row 3's link, which points at row 2, so the link is reported. With row 3 gone,
    // rows 1 and 2 still agree with each other, so the loss can't be seen from the remaining rows
    // alone; it is reported at 2, the last one left.
    const Case cases[] = {
        {"edited details", "UPDATE audit_log SET details = '{}' WHERE id = 2", 2, AuditLog::kHashMismatch},
        {"edited person", "UPDATE audit_log SET person = 'Zed' WHERE id = 1", 1, AuditLog::kHashMismatch},
        {"removed middle", "DELETE FROM audit_log WHERE id = 2", 3, AuditLog::kMissingRows},
        {"removed first", "DELETE FROM audit_log WHERE id = 1", 2, AuditLog::kMissingRows},
        {"removed last", "DELETE FROM audit_log WHERE id = 3", 2, AuditLog::kMissingLast},
        {"inserted copy", "INSERT INTO audit_log (id, created_at, device, action, details, prev_hash, hash) "
                          "SELECT 4, created_at, device, action, details, prev_hash, hash FROM audit_log WHERE id = 3",
         4, AuditLog::kLinkMismatch},
        {"rehashed without the chain", "UPDATE audit_log SET prev_hash = hash WHERE id = 3", 3, AuditLog::kLinkMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an untouched log with ids starting at 1; otherwise the damage of the
        // case before would be found first.
        freshDatabase();
        writeThree();
        db().executeScript(QString::fromLatin1(c.sql));
        const AuditVerifyResult r = AuditLog::verify(db());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.firstBrokenId, c.brokenAt);
        EXPECT_EQ(r.reason, c.reason);
    }
}

TEST_F(AuditLogTest, ARowRemovedFromTheEndStaysCaughtAfterNewRows)
{
    writeThree();
    db().executeScript(QStringLiteral("DELETE FROM audit_log WHERE id = 3"));
    // The id of the removed row is not given out again. This row becomes 4, so the step from 2 to
    // 4 still shows the loss although the log has a new last row.
    addProduct("PRD-1003", "Salt");
    const AuditVerifyResult r = AuditLog::verify(db());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.firstBrokenId, 4);
    EXPECT_EQ(r.reason, AuditLog::kMissingRows);
}

TEST_F(AuditLogTest, CorrectionAndVoidKeepBeforeAndAfter)
{
    const qint64 shift = openShift();
    const qint64 ice = addProduct("PRD-1001", "Ice", "Ice", 60, 100, 10);
    SaleRepository sales;
    const qint64 sale = sales.processSale({}, {SaleItem::line(ice, "PRD-1001", "Ice", 60, 100, 2)}, "CASH", {}, shift,
                                          200, 0);
    // One Ice at 100 less a discount of 10 gives the corrected total of 90, against 2 x 100 = 200
    // before.
    sales.updateSale(QString("Maria"), {SaleItem::line(ice, "PRD-1001", "Ice", 60, 100, 1)}, "CASH", {}, sale, 10);
    sales.voidSale(sale);
    sales.voidSale(sale); // already voided: nothing happens, nothing is logged

    const auto corrected = rows(AuditAction::kSaleCorrected);
    ASSERT_EQ(corrected.size(), 1u);
    const QJsonObject c = detailsOf(corrected[0]);
    // The log names a sale by its invoice number, not by its database id.
    EXPECT_EQ(corrected[0].target, sales.getSaleById(sale)->invoiceNumber);
    EXPECT_EQ(c["before"]["total"].toDouble(), 200);
    EXPECT_EQ(c["before"]["lines"][0]["quantity"].toInt(), 2);
    EXPECT_EQ(c["after"]["total"].toDouble(), 90);
    EXPECT_EQ(c["after"]["discount"].toDouble(), 10);
    EXPECT_EQ(c["after"]["customer"].toString(), "Maria");
    EXPECT_EQ(c["after"]["lines"][0]["quantity"].toInt(), 1);

    const auto voided = rows(AuditAction::kSaleVoided);
    ASSERT_EQ(voided.size(), 1u);
    const QJsonObject v = detailsOf(voided[0]);
    EXPECT_EQ(v["before"]["status"].toString(), SaleStatus::kCompleted);
    // The state before the void is the corrected sale, so 90 and not the first total of 200.
    EXPECT_EQ(v["before"]["total"].toDouble(), 90);
    EXPECT_EQ(v["after"]["status"].toString(), SaleStatus::kVoided);
}

TEST_F(AuditLogTest, ARowFailsWithItsChange)
{
    const qint64 shift = openShift();
    const qint64 ice = addProduct("PRD-1001", "Ice", "Ice", 60, 100, 10);
    const qint64 sale = SaleRepository().processSale({}, {SaleItem::line(ice, "PRD-1001", "Ice", 60, 100, 2)}, "CASH",
                                                     {}, shift, 200, 0);
    const qint64 before = count("audit_log");
    // The log row cannot be written: the void must not happen either.
    db().executeScript("CREATE TEMP TRIGGER injected BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'x'); END");
    // The trigger makes the insert into audit_log fail. The error has to reach the caller and undo
    // the whole void, which shows that both are written in one transaction.
    EXPECT_THROW(SaleRepository().voidSale(sale), AppError);
    db().executeScript("DROP TRIGGER injected");
    EXPECT_EQ(SaleRepository().getSaleById(sale)->status, SaleStatus::kCompleted);
    // 10 in stock less 2 sold is 8; a void that had gone through would have put the 2 back.
    EXPECT_EQ(stockOf(ice), 8);
    EXPECT_EQ(count("audit_log"), before);
}

TEST_F(AuditLogTest, ProductsShiftsPartnersAndResetAreLogged)
{
    const qint64 ice = addProduct("PRD-1001", "Ice", "Ice", 60, 100, 10);
    ProductRepository products;
    Product p = *products.getProductByCode("PRD-1001");
    p.sellingPrice = 120;
    p.stockQuantity = 7;
    products.updateProduct(p);
    products.deleteProduct(ice);
    const qint64 shift = openShift(500);
    // Counted cash is 480 against 500 expected, so the logged difference is 480 - 500 = -20: a
    // shortage is negative.
    ShiftRepository().closeShift(QString(), shift, 480, 500);
    ProfitSharingRepository partners;
    Partner partner;
    partner.name = QStringLiteral("Lito");
    const qint64 partnerId = partners.insertPartner(partner);
    partners.setPartnerProducts(partnerId, {ice});
    partners.deletePartner(partnerId);

    // at() throws on an empty list, so a missing log row fails the test instead of reading past
    // the end.
    const QJsonObject edit = detailsOf(rows(AuditAction::kProductEdited).at(0));
    EXPECT_EQ(edit["before"]["selling_price"].toDouble(), 100);
    EXPECT_EQ(edit["after"]["selling_price"].toDouble(), 120);
    EXPECT_EQ(edit["before"]["stock_quantity"].toInt(), 10);
    EXPECT_EQ(edit["after"]["stock_quantity"].toInt(), 7);
    EXPECT_EQ(rows(AuditAction::kProductRemoved).size(), 1u);
    const QJsonObject closed = detailsOf(rows(AuditAction::kShiftClosed).at(0));
    EXPECT_EQ(closed["after"]["counted_cash"].toDouble(), 480);
    EXPECT_EQ(closed["after"]["difference"].toDouble(), -20);
    EXPECT_EQ(rows(AuditAction::kPartnerSaved).size(), 2u); // added, then its products
    const QJsonObject removedPartner = detailsOf(rows(AuditAction::kPartnerRemoved).at(0));
    EXPECT_EQ(removedPartner["before"]["name"].toString(), "Lito");

    // A reset removes the day's data and keeps every log row, adding one with the counts.
    const qint64 logged = count("audit_log");
    DatabaseHelper::instance().resetTransactionData();
    EXPECT_EQ(count("shifts"), 0);
    EXPECT_EQ(count("audit_log"), logged + 1);
    const QJsonObject reset = detailsOf(rows(AuditAction::kDataReset).at(0));
    EXPECT_EQ(reset["removed"]["shifts"].toInt(), 1);
    EXPECT_TRUE(AuditLog::verify(db()).ok);
}

TEST_F(AuditLogTest, SettingsChangesKeepOldAndNewAccountNumbers)
{
    freshSettings();
    // The settings are compared before and after the callback runs, and a row is written just for
    // the group that changed. That is why the store settings have no row below.
    saveSettingsRecorded(db(), [] {
        PaymentSettings s = PaymentSettingsService::load();
        s.gcashNumber = QStringLiteral("09171234567");
        PaymentSettingsService::save(s);
    });
    saveSettingsRecorded(db(), [] {}); // nothing changed: no row
    const auto payment = rows(AuditAction::kPaymentSettings);
    ASSERT_EQ(payment.size(), 1u);
    const QJsonObject d = detailsOf(payment[0]);
    // Nothing was saved since the settings were made fresh, so the old value is the built-in
    // default.
    EXPECT_EQ(d["before"]["gcashNumber"].toString(), PaymentSettingsService::kDefaultGcashNumber);
    EXPECT_EQ(d["after"]["gcashNumber"].toString(), "09171234567");
    EXPECT_TRUE(rows(AuditAction::kStoreSettings).empty());
}

TEST_F(AuditLogTest, FiltersAndCsv)
{
    {
        // The inner block ends this scope, so the second change is put down to the other actor.
        const AuditActor::Scope as({QStringLiteral("Ana"), {}});
        addProduct("=SUM(A1)", "Ice, \"cold\"");
    }
    clock->advanceDays(2);
    {
        const AuditActor::Scope as({QStringLiteral("Ben"), QStringLiteral("Ana")});
        openShift();
    }
    AuditFilter byDay;
    // The start day counts: the clock moved from the 15th to the 17th, so the shift row alone
    // matches. Below, the end becomes the 16th while the start stays the 17th, and such a reversed
    // range gives an empty list, not an error.
    byDay.from = QDate(2026, 3, 17);
    EXPECT_EQ(AuditLog::list(db(), byDay).size(), 1u);
    byDay.to = QDate(2026, 3, 16);
    EXPECT_TRUE(AuditLog::list(db(), byDay).empty());
    AuditFilter byPerson;
    byPerson.person = QStringLiteral("Ana"); // as the person or as the approver
    EXPECT_EQ(AuditLog::list(db(), byPerson).size(), 2u);
    EXPECT_EQ(AuditLog::people(db()), (QStringList{"Ana", "Ben"}));

    // A cell a spreadsheet would run is defused; quotes and commas stay inside one quoted cell.
    const AuditEntry first = rows().at(0);
    const QString line = AuditLog::csvLine(first);
    EXPECT_TRUE(line.startsWith("1,2026-03-15T10:00:00.000,")) << line.toStdString();
    // The apostrophe makes a spreadsheet read the cell as text. This cell needs no quotes, having
    // no comma or quote in it, while the details cell after it opens with one.
    EXPECT_TRUE(line.contains(",'=SUM(A1),\"{")) << line.toStdString();
    // Two escapes meet here: JSON writes the quote as a backslash and a quote, then CSV doubles
    // the quote, leaving a backslash and two quotes.
    EXPECT_TRUE(line.contains("Ice, \\\"\"cold")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("," + first.prevHash + "," + first.hash));
}

} // namespace
