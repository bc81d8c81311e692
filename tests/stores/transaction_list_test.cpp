/*
 * Checks that TransactionList gives back the same values as the TransactionRow objects it was
 * built from or read beside. Helpers build rows with awkward values, and expectSame compares two
 * rows field by field. Two tests need no database: one reads the list by accessor, index and
 * iteration, the other changes a list while a copy stands by. The last one uses the store fixture
 * to insert sales and reads each result row twice from one cursor, through TransactionRows and
 * through the list.
 */
#include "support/store_fixture.h"

#include "features/shifts/models/transaction_list.h"
#include "features/shifts/repositories/transaction_rows.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The fields not passed in follow from id, so a row mixed up with another shows: id 3 gives
// INV-20260315-0003, 10:03 and CASH, id 4 gives 0004, 10:04 and GCASH.
TransactionRow row(qint64 id, const QString& status, std::optional<QString> customer, std::optional<qint64> priority,
                   const QString& cashier)
{
    TransactionRow t;
    t.id = id;
    t.invoiceNumber = QStringLiteral("INV-20260315-%1").arg(id, 4, 10, QLatin1Char('0'));
    t.customerName = std::move(customer);
    t.priorityNumber = priority;
    t.status = status;
    t.createdAt = QStringLiteral("2026-03-15T10:%1:00.000").arg(id % 60, 2, 10, QLatin1Char('0'));
    t.paymentMethod = id % 2 ? QStringLiteral("CASH") : QStringLiteral("GCASH");
    // Amounts such as 1000000 / 3 for id 1 do not fit whole cents, so a list that rounded money
    // would fail the exact comparison.
    t.totalAmount = 1000000.0 / double(id + 2);
    t.totalCost = 0.1 * double(id);
    t.netProfit = -0.3;
    t.cashierName = cashier;
    return t;
}

// Doubles are compared exactly, with no tolerance. An absent customer differs from an empty one
// here, but QString equality does not tell a null string from an empty one.
void expectSame(const TransactionRow& a, const TransactionRow& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.invoiceNumber, b.invoiceNumber);
    EXPECT_EQ(a.customerName, b.customerName);
    EXPECT_EQ(a.priorityNumber, b.priorityNumber);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.createdAt, b.createdAt);
    EXPECT_EQ(a.paymentMethod, b.paymentMethod);
    EXPECT_EQ(a.totalAmount, b.totalAmount);
    EXPECT_EQ(a.totalCost, b.totalCost);
    EXPECT_EQ(a.netProfit, b.netProfit);
    EXPECT_EQ(a.cashierName, b.cashierName);
}

// Rows whose optional parts are absent, present but empty, zero, negative and far from ASCII.
QList<TransactionRow> variedRows()
{
    const QString longName = QString(60, QChar(0x00F1)); // 60 characters, two bytes each
    return {row(1, SaleStatus::kCompleted, std::nullopt, std::nullopt, "Ana"),
            row(2, SaleStatus::kVoided, QString(), 0, "Ana"),
            row(3, SaleStatus::kCompleted, QStringLiteral("José 👩‍🍳 Dela Cruz"), -4, longName),
            row(4, SaleStatus::kCompleted, longName, 12, QString()),
            row(5, QStringLiteral("REFUNDED"), std::nullopt, 99, "Ben")};
}

class TransactionListTest : public StoreTest {};

} // namespace

TEST(TransactionList, GivesBackEveryFieldOfEachRow)
{
    const QList<TransactionRow> rows = variedRows();
    const TransactionList list(rows);
    ASSERT_EQ(list.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(list.at(i), rows[i]);
        EXPECT_EQ(list.id(i), rows[i].id);
        EXPECT_EQ(list.invoiceNumber(i), rows[i].invoiceNumber);
        EXPECT_EQ(list.createdAt(i), rows[i].createdAt);
        EXPECT_EQ(list.createdAtBytes(i), rows[i].createdAt.toStdString());
        EXPECT_EQ(list.cashierName(i), rows[i].cashierName);
        EXPECT_EQ(list.isCompleted(i), rows[i].status == SaleStatus::kCompleted);
    }
    qsizetype seen = 0;
    for (const TransactionRow& t : list)
        expectSame(t, rows[seen++]);
    EXPECT_EQ(seen, rows.size());
}

TEST(TransactionList, KeepsSortsAndCopiesWithoutTouchingTheOthers)
{
    TransactionList list(variedRows());
    const TransactionList copy = list;
    // The mask goes by position and leaves ids 1, 3 and 4; sorting turns them into 4, 3, 1, so
    // index 0 in the setCashier call is id 4.
    list.keepOnly({true, false, true, true, false});
    list.sortByIdDescending();
    list.setCashier(0, list.intern(QStringLiteral("Carla")));

    QList<qint64> ids;
    for (const TransactionRow& t : list)
        ids << t.id;
    EXPECT_EQ(ids, (QList<qint64>{4, 3, 1}));
    EXPECT_EQ(list.at(0).cashierName, "Carla");
    // Id 3 sits at index 2 in the source rows and must keep its own cashier after its neighbour's
    // changed.
    expectSame(list.at(1), variedRows()[2]);
    ASSERT_EQ(copy.size(), 5);
    for (qsizetype i = 0; i < copy.size(); ++i)
        expectSame(copy.at(i), variedRows()[i]);
}

// Read from the database, a row is the same through the list as through TransactionRow.
TEST_F(TransactionListTest, ReadsTheRowsTransactionRowsRead)
{
    const qint64 shift = openShift(500, QStringLiteral("Ñora"));
    const QList<std::pair<QVariant, QVariant>> optional{{QVariant(), QVariant()},
                                                         {QStringLiteral(""), 0},
                                                         {QStringLiteral("Lê Văn Đức"), 7}};
    for (qsizetype i = 0; i < optional.size(); ++i)
        db().insert("sales", {{"invoice_number", QStringLiteral("INV-X-%1").arg(i)}, {"shift_id", shift},
                              {"customer_name", optional[i].first}, {"priority_number", optional[i].second},
                              {"subtotal", 10.1}, {"discount_amount", 0}, {"total_amount", 10.1}, {"total_cost", 3.3},
                              {"net_profit", 6.8}, {"payment_method", "CASH"}, {"amount_tendered", 20},
                              {"status", i == 1 ? "VOIDED" : "COMPLETED"},
                              {"created_at", QStringLiteral("2026-03-15T10:0%1:00.000").arg(i)}});

    const QString sql = QStringLiteral("SELECT %1 FROM sales s JOIN shifts sh ON s.shift_id = sh.id ORDER BY s.id")
                            .arg(TransactionRows::kColumns);
    QList<TransactionRow> expected;
    TransactionList list;
    db().read(sql, {}, [&](Cursor& c) {
        while (c.next()) {
            // Both readers take the same cursor row before next() moves on, so entry i of each
            // container comes from one database row.
            expected << TransactionRows::read(c);
            list.appendFrom(c);
        }
    });
    ASSERT_EQ(list.size(), 3);
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(list.at(i), expected[i]);
    }
    // These checks name the expected values outright, since the comparison above would also pass
    // if both readers turned NULL into an empty string.
    EXPECT_FALSE(list.at(0).customerName.has_value());
    ASSERT_TRUE(list.at(1).customerName.has_value());
    EXPECT_TRUE(list.at(1).customerName->isEmpty());
    EXPECT_EQ(list.at(1).priorityNumber, 0);
    EXPECT_EQ(list.at(2).customerName, "Lê Văn Đức");
}
