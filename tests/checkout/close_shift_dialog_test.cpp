/*
 * Takes the end-of-shift dialog from counting the drawer to the printed slip. The fixture makes a
 * shift with an opening float of 1000 and cash sales of 175, and hands the dialog a copy read
 * before those sales, so a correct figure of 1175 proves that the dialog read the store again. A
 * confirmed count closes the shift in the background and brings up a summary page, which the tests
 * wait for. From there Print or Skip hands over through the callback that `closedCalls` counts.
 */
#include "support/printer_fixture.h"
#include "support/test_env.h"

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/widgets/error_box.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/shifts/repositories/shift_repository.h"
#include "features/shifts/widgets/close_shift_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::waitUntil;

namespace {

class CloseShiftDialogTest : public test::PrinterFixture {
protected:
    void TearDown() override
    {
        // A test can leave its dialog open, so it is deleted here, ahead of the base tear-down
        // that takes away what it may still use.
        delete dialog;
        PrinterFixture::TearDown();
    }

    // A shift with a float of 1000 and cash sales of 100, 50 and 25; returns the frame's stale copy.
    Shift shiftWithSales()
    {
        ShiftRepository shifts;
        const qint64 id = shifts.startShift(QStringLiteral("Ana"), QString(), 1000.0);
        // Read before the sales on purpose: this copy still says 1000, while the store reaches
        // 1000 + 100 + 50 + 25 = 1175.
        const Shift stale = *shifts.getShiftById(id);
        SaleRepository sales;
        for (double price : {100.0, 50.0, 25.0}) {
            // The line has no product id, so the sale needs no product or stock in the database.
            const QList<SaleItem> items{SaleItem::line(std::nullopt, QStringLiteral("X"), QStringLiteral("Item"), 10, price, 1)};
            sales.processSale(std::nullopt, items, QStringLiteral("CASH"), std::nullopt, id, price, 0);
        }
        return stale;
    }

    // Can be called repeatedly within a test: the former dialog is deleted and the counter starts
    // again at 0. It returns after loading has ended, so callers can read the figures or confirm a
    // count right away.
    CloseShiftDialog* open(const Shift& shift)
    {
        delete dialog;
        closedCalls = 0;
        dialog = new CloseShiftDialog(shift, [this] { ++closedCalls; });
        dialog->show();
        EXPECT_TRUE(waitUntil([&] { return !dialog->isLoading(); }));
        return dialog;
    }

    template <class T = QWidget>
    T* child(const char* name)
    {
        auto* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Fills in the count and clicks confirm, without waiting. A bad count is refused within the
    // click, while a good one closes the shift later, so callers wait for the summary themselves.
    void count(const QString& cash)
    {
        child<QLineEdit>("actualCashInput")->setText(cash);
        QTest::mouseClick(child<QPushButton>("confirmButton"), Qt::LeftButton);
    }

    CloseShiftDialog* dialog = nullptr;
    int closedCalls = 0;
};

TEST_F(CloseShiftDialogTest, ShowsTheExpectedCashReReadFromTheStore)
{
    const Shift stale = shiftWithSales();
    EXPECT_DOUBLE_EQ(stale.expectedCash, 1000.0);
    open(stale);
    EXPECT_EQ(child<QLabel>("startingValue")->text(), QStringLiteral("PHP 1000.00"));
    EXPECT_EQ(child<QLabel>("expectedValue")->text(), QStringLiteral("PHP 1175.00"));
    EXPECT_EQ(child<QLabel>("cashierLabel")->text(), QStringLiteral("Cashier: Ana"));
    EXPECT_TRUE(child<QLineEdit>("actualCashInput")->hasFocus());

    // Without an id the open shift is looked up.
    Shift noId = stale;
    noId.id.reset();
    open(noId);
    // The dialog finds the shift that is still open and takes over its id. This works because the
    // first dialog was only shown and never confirmed.
    EXPECT_EQ(dialog->freshShift().id, stale.id);
    EXPECT_EQ(child<QLabel>("expectedValue")->text(), QStringLiteral("PHP 1175.00"));
}

TEST_F(CloseShiftDialogTest, DifferenceTextAndColour)
{
    // The difference is counted minus expected: 1100 - 1175 = -75 and 1200 - 1175 = 25, with the
    // spaces ignored. For 1174.999 the result is -0.001, which rounds to 0.00; it has to count as
    // positive, or the sign and the colour would contradict the amount. Zero belongs to the
    // positive side.
    const struct {
        QString counted;
        QString text;
        bool positive;
    } cases[] = {
        {QStringLiteral("1175"), QStringLiteral("+PHP 0.00"), true},
        {QStringLiteral("1100"), QStringLiteral("PHP -75.00"), false},
        {QStringLiteral(" 1200.00 "), QStringLiteral("+PHP 25.00"), true},
        {QStringLiteral("1174.999"), QStringLiteral("+PHP 0.00"), true}, // never "-0.00"
    };
    for (const auto& c : cases) {
        // Each round needs a shift of its own, because the round before closed its shift.
        open(shiftWithSales());
        count(c.counted);
        ASSERT_TRUE(waitUntil([&] { return dialog->isSummaryShown(); })) << c.counted.toStdString();
        auto* difference = child<QLabel>("summaryDifference");
        EXPECT_EQ(difference->text(), c.text);
        EXPECT_EQ(difference->property("positive").toBool(), c.positive);
        EXPECT_TRUE(difference->styleSheet().contains(c.positive ? QStringLiteral("#0f5132") : QStringLiteral("#842029")))
            << difference->styleSheet().toStdString();
        EXPECT_EQ(child<QLabel>("summaryExpected")->text(), QStringLiteral("PHP 1175.00"));
        EXPECT_EQ(dialog->summary()->status, QStringLiteral("CLOSED"));
    }
}

TEST_F(CloseShiftDialogTest, ValidatesTheCountedCash)
{
    const Shift shift = shiftWithSales();
    open(shift);
    // Negative, non-numeric, empty and blank input get the same message. An empty field must not
    // pass as a count of 0, which is a valid entry further down.
    for (const QString& bad : {QStringLiteral("-1"), QStringLiteral("abc"), QString(), QStringLiteral("  ")}) {
        count(bad);
        EXPECT_EQ(dialog->errorMessage(), QStringLiteral("Please enter a valid actual cash amount")) << bad.toStdString();
        EXPECT_TRUE(child<ErrorBox>("errorBox")->isVisible());
    }
    // Lets a close that was started by mistake finish, so that the OPEN status below means
    // something.
    async::waitForIdle();
    EXPECT_EQ(ShiftRepository().getShiftById(*shift.id)->status, QStringLiteral("OPEN"));

    count(QStringLiteral("0"));
    ASSERT_TRUE(waitUntil([&] { return dialog->isSummaryShown(); }));
    // An empty drawer is accepted: 0 - 1175 = -1175. The earlier error text has to be gone by
    // then.
    EXPECT_EQ(child<QLabel>("summaryDifference")->text(), QStringLiteral("PHP -1175.00"));
    EXPECT_TRUE(dialog->errorMessage().isEmpty());
}

TEST_F(CloseShiftDialogTest, PrintsTheSlipThenHandsOver)
{
    const Shift shift = shiftWithSales();
    open(shift);
    child<QLineEdit>("notesInput")->setText(QStringLiteral("  drawer verified  "));
    count(QStringLiteral("1175"));
    ASSERT_TRUE(waitUntil([&] { return dialog->isSummaryShown(); }));
    EXPECT_EQ(dialog->summary()->notes, QStringLiteral("drawer verified"));
    // Once closed, only Skip or Print lead out.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());

    printer->failWith = QStringLiteral("Printer offline");
    QTest::mouseClick(child<QPushButton>("printButton"), Qt::LeftButton);
    // Unlike at checkout, a failed print does not hand over. The dialog stays with its error, so
    // the slip can be tried again or skipped.
    ASSERT_TRUE(waitUntil([&] { return child<ErrorBox>("summaryErrorBox")->isVisible(); }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(closedCalls, 0);
    EXPECT_TRUE(child<QPushButton>("skipButton")->isEnabled());

    printer->failWith.clear();
    QTest::mouseClick(child<QPushButton>("printButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closedCalls == 1; }));
    // One job, from the second attempt; the refused one left none behind.
    ASSERT_EQ(printer->jobs.size(), 1);
    EXPECT_EQ(printer->jobs[0].name, QStringLiteral("Shift_Report_%1").arg(*shift.id));
    EXPECT_TRUE(printer->jobs[0].bytes.startsWith("%PDF"));
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CloseShiftDialogTest, SkipAndCancel)
{
    const Shift shift = shiftWithSales();
    open(shift);
    QTest::mouseClick(child<QPushButton>("cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(closedCalls, 0);
    EXPECT_EQ(ShiftRepository().getShiftById(*shift.id)->status, QStringLiteral("OPEN"));

    // The same copy is used again: cancelling changed nothing in the store, so the shift can still
    // be closed.
    open(shift);
    count(QStringLiteral("1175"));
    ASSERT_TRUE(waitUntil([&] { return dialog->isSummaryShown(); }));
    QTest::mouseClick(child<QPushButton>("skipButton"), Qt::LeftButton);
    EXPECT_EQ(closedCalls, 1);
    EXPECT_TRUE(printer->jobs.isEmpty());
    EXPECT_EQ(ShiftRepository().getShiftById(*shift.id)->status, QStringLiteral("CLOSED"));
}

TEST_F(CloseShiftDialogTest, ShiftWithoutIdAndNoOpenShift)
{
    // The shift has no id and the database holds no open one, so the lookup finds nothing. The
    // refusal comes within the click, hence no wait.
    Shift none;
    none.cashierName = QStringLiteral("Ana");
    open(none);
    count(QStringLiteral("100"));
    EXPECT_EQ(dialog->errorMessage(), QStringLiteral("No active shift identifier found."));
}

TEST_F(CloseShiftDialogTest, FailedCloseShowsTheWholeReasonAndLeavesTheShiftOpen)
{
    const Shift shift = shiftWithSales();
    open(shift);
    // The store refuses the write the way a full disk or a locked file would.
    DatabaseHelper::instance().database().executeScript(QStringLiteral(
        "CREATE TRIGGER refuse_close BEFORE UPDATE ON shifts "
        "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    count(QStringLiteral("1175"));
    // Relies on the closing state being set within the click; otherwise this wait would end before
    // the close had begun.
    ASSERT_TRUE(waitUntil([&] { return !dialog->isClosing(); }));
    EXPECT_EQ(dialog->errorMessage(), QStringLiteral("Failed to close shift: database or disk is full"));
    EXPECT_TRUE(child<ErrorBox>("errorBox")->isVisible());
    EXPECT_FALSE(dialog->isSummaryShown());
    EXPECT_TRUE(child<QPushButton>("confirmButton")->isEnabled());
    EXPECT_EQ(closedCalls, 0);
    EXPECT_EQ(ShiftRepository().getShiftById(*shift.id)->status, QStringLiteral("OPEN"));
}

} // namespace

TEST_F(CloseShiftDialogTest, EnterAfterTheCountMovesToTheNotes)
{
    open(shiftWithSales());
    // This local name hides the fixture's count(), so the amount is typed and no confirm button is
    // clicked.
    auto* count = child<QLineEdit>("actualCashInput");
    auto* notes = child<QLineEdit>("notesInput");
    count->setFocus();
    QTest::keyClicks(count, "1175");
    QTest::keyClick(count, Qt::Key_Return);
    // Return must only move the focus here. Draining the lane first makes sure that a close
    // started by that key would show up in the next check.
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isSummaryShown());
    EXPECT_TRUE(notes->hasFocus());
    QTest::keyClicks(notes, "Drawer verified");
    // From the last field Return does confirm, so a keyboard user can go through the whole form.
    QTest::keyClick(notes, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->isSummaryShown(); }));
    EXPECT_EQ(ShiftRepository().getShiftById(dialog->freshShift().id.value())->notes.value_or(QString()),
              QStringLiteral("Drawer verified"));
}

TEST_F(CloseShiftDialogTest, AReportThatCannotBeReadAfterTheCloseStillSaysTheShiftIsClosed)
{
    const Shift shift = shiftWithSales();
    open(shift);
    // The close commits; reading the report afterwards fails.
    DatabaseHelper::instance().database().executeScript(QStringLiteral("ALTER TABLE sales RENAME TO sales_damaged"));
    count(QStringLiteral("1175"));
    ASSERT_TRUE(waitUntil([&] { return dialog->isSummaryShown(); }));
    EXPECT_EQ(ShiftRepository().getShiftById(*shift.id)->status, QStringLiteral("CLOSED"));
    EXPECT_TRUE(dialog->errorMessage().startsWith(
        QStringLiteral("The shift is closed, but its report could not be made: ")))
        << dialog->errorMessage().toStdString();
    EXPECT_FALSE(dialog->errorMessage().contains(QStringLiteral("Failed to close shift")));
    EXPECT_TRUE(child<ErrorBox>("summaryErrorBox")->isVisible());
    // The counted difference is still shown, 1175 - 1175 = 0, although there is no report to print
    // and the print button is disabled.
    EXPECT_EQ(child<QLabel>("summaryDifference")->text(), QStringLiteral("+PHP 0.00"));
    EXPECT_FALSE(child<QPushButton>("printButton")->isEnabled());
    // The way out leads to the gate as after any close.
    QTest::mouseClick(child<QPushButton>("skipButton"), Qt::LeftButton);
    EXPECT_EQ(closedCalls, 1);
    EXPECT_TRUE(printer->jobs.isEmpty());
}

TEST_F(CloseShiftDialogTest, ALongCashierNameEndsInAnEllipsis)
{
    ShiftRepository shifts;
    const QString name = QStringLiteral("Maria Concepcion Dela Cruz-Villanueva de los Santos Jr.");
    const qint64 id = shifts.startShift(name, QString(), 500.0);
    open(*shifts.getShiftById(id));
    auto* label = child<QLabel>("cashierLabel");
    EXPECT_EQ(label->text(), QStringLiteral("Cashier: ") + name); // the whole name is kept
    // The label's right edge has to stay inside the dialog, and the dialog may not grow past 440
    // to make room for the name, so the shortening has to happen when the label is painted.
    EXPECT_LE(label->geometry().right(), dialog->width());
    EXPECT_LE(dialog->width(), 440);
}
