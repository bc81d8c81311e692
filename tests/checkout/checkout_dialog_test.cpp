/*
 * Runs the payment dialog against a database and a fake printer, from the typed amounts to the
 * stored sale. The fixture starts a shift with 1000 in cash, stocks two products and builds a cart
 * worth 150; tests then work the widgets by object name. Confirming hands the recording to a
 * background lane, so tests poll until the completion dialog shows or an error text appears.
 * Printing or skipping in that second dialog raises `completed`, the signal on which the caller
 * would clear its cart. Sale count, expected cash and stock are read back from the database to
 * tell what was really recorded.
 */
#include "support/printer_fixture.h"
#include "support/test_env.h"

#include "core/database/database_helper.h"
#include "core/database/sqlite_database.h"
#include "core/platform/async.h"
#include "core/platform/clock.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "core/widgets/error_box.h"
#include "features/products/repositories/product_repository.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/sales/widgets/checkout_complete_dialog.h"
#include "features/sales/widgets/checkout_dialog.h"
#include "features/shifts/repositories/shift_repository.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace tavrin;
using tavrin::test::waitUntil;

namespace {

class CheckoutDialogTest : public test::PrinterFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first and its tear-down last, because this class builds on what
        // the base provides.
        PrinterFixture::SetUp();
        shiftId = ShiftRepository().startShift(QStringLiteral("Ana"), QString(), 1000.0);
        ProductRepository products;
        // The returned ids go into the cart lines below, which ties each line to the product whose
        // stock the sale lowers.
        riceId = products.insertProduct(product("PRD-1001", "Rice Meal", 60, 100, 20));
        teaId = products.insertProduct(product("PRD-1002", "Iced Tea", 30, 50, 10));
        // Subtotal 150: one rice meal at 100 and one iced tea at 50.
        items = {SaleItem::line(riceId, QStringLiteral("PRD-1001"), QStringLiteral("Rice Meal"), 60, 100, 1),
                 SaleItem::line(teaId, QStringLiteral("PRD-1002"), QStringLiteral("Iced Tea"), 30, 50, 1)};
    }

    void TearDown() override
    {
        // open() passes no parent, so no other object deletes its dialogs. Whatever is still
        // alive, also after an assertion that ended the test early, is removed here before the
        // base fixture goes.
        for (QWidget* w : QApplication::topLevelWidgets())
            delete w;
        PrinterFixture::TearDown();
    }

    static Product product(const char* code, const char* name, double cost, double price, qint64 stock)
    {
        Product p;
        p.code = QString::fromLatin1(code);
        p.name = QString::fromLatin1(name);
        p.capitalPrice = cost;
        p.sellingPrice = price;
        p.stockQuantity = stock;
        return p;
    }

    CheckoutDialog* open()
    {
        // The callback only counts. Tests compare `completed` with 0 or 1 to see whether the sale
        // was handed back to the caller, and how often.
        auto* dialog = new CheckoutDialog(items, shiftId, QStringLiteral("Ana"), [this] { ++completed; });
        dialog->show();
        return dialog;
    }

    // A name that is not found is reported with the name itself, but null is still returned.
    // Callers use the result at once, so object names here must match those set in the dialogs.
    template <class T = QWidget>
    static T* child(QWidget* parent, const char* name)
    {
        auto* w = parent->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Replaces the text the way a cashier would: select, Backspace, then one key at a time, so the
    // dialog reacts after each key. setText() would skip the key handling, and some tests use it
    // for just that reason.
    static void type(QWidget* dialog, const char* input, const QString& text)
    {
        auto* edit = child<QLineEdit>(dialog, input);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Hidden dialogs are passed over because a closed one may stay in the top-level list until it
    // is deleted. Null therefore means that none is on screen, which tests use both to wait for
    // the dialog and to check that it went away.
    static CheckoutCompleteDialog* completionDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CheckoutCompleteDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    qint64 saleCount() { return DatabaseHelper::instance().database().scalar(QStringLiteral("SELECT COUNT(*) FROM sales")).toLongLong(); }
    // Read from the database on each call, so a value taken before and one taken after an action
    // can be compared. The shift from SetUp has to exist, as the result is dereferenced unchecked.
    double expectedCash() { return ShiftRepository().getShiftById(shiftId)->expectedCash; }

    qint64 shiftId = 0;
    qint64 riceId = 0;
    qint64 teaId = 0;
    QList<SaleItem> items;
    int completed = 0;
};

TEST_F(CheckoutDialogTest, DerivedAmountsFollowEveryKeystroke)
{
    CheckoutDialog* dialog = open();
    EXPECT_EQ(child<QLabel>(dialog, "subtotalLabel")->text(), QStringLiteral("Subtotal (2 items)"));
    EXPECT_EQ(child<QLineEdit>(dialog, "tenderedInput")->text(), QStringLiteral("150.00"));
    EXPECT_EQ(child<QLineEdit>(dialog, "discountInput")->text(), QStringLiteral("0.00"));

    type(dialog, "discountInput", QStringLiteral("20"));
    type(dialog, "tenderedInput", QStringLiteral("200"));
    // 150 - 20 = 130 to pay, and 200 - 130 = 70 in change. The tender of 100 below falls short by
    // 130 - 100 = 30, shown as a positive amount under another caption.
    EXPECT_DOUBLE_EQ(dialog->totalPayable(), 130.0);
    EXPECT_EQ(child<QLabel>(dialog, "totalValue")->text(), QStringLiteral("PHP 130.00"));
    EXPECT_EQ(child<QLabel>(dialog, "changeCaption")->text(), QStringLiteral("Customer Change:"));
    EXPECT_EQ(child<QLabel>(dialog, "changeValue")->text(), QStringLiteral("PHP 70.00"));
    EXPECT_EQ(child<QPushButton>(dialog, "confirmButton")->text(), QStringLiteral("CONFIRM PAYMENT (PHP 130.00)"));

    type(dialog, "tenderedInput", QStringLiteral("100"));
    EXPECT_EQ(child<QLabel>(dialog, "changeCaption")->text(), QStringLiteral("Amount Short:"));
    EXPECT_EQ(child<QLabel>(dialog, "changeValue")->text(), QStringLiteral("PHP 30.00"));
    // A short tender does not disable the button. The refusal comes on the click, with an error
    // text that tells the cashier why.
    EXPECT_TRUE(child<QPushButton>(dialog, "confirmButton")->isEnabled());

    // Discounts at the edges: 200 is more than the subtotal and the total stops at 0. Text that is
    // no number, an empty field and a lone dot count as 0 and leave 150. A minus sign is taken as
    // it stands: 150 - (-10) = 160.
    const struct {
        QString discount;
        double total;
    } discounts[] = {{QStringLiteral("200"), 0.0}, {QStringLiteral("abc"), 150.0},
                     {QStringLiteral("-10"), 160.0}, {QString(), 150.0}, {QStringLiteral("."), 150.0}};
    for (const auto& d : discounts) {
        child<QLineEdit>(dialog, "discountInput")->setText(d.discount); // pasted text bypasses typing
        EXPECT_DOUBLE_EQ(dialog->totalPayable(), d.total) << d.discount.toStdString();
    }
    EXPECT_EQ(child<QLabel>(dialog, "subtotalValue")->text(), QStringLiteral("PHP 150.00"));
}

TEST_F(CheckoutDialogTest, EWalletFillsTheTenderAndShowsTheQrWithTheAmount)
{
    // Three GCash values come first (name, number, QR data), then the same three for Maya. One QR
    // link has no query and the other already has one, which covers both ways of adding the
    // amount.
    PaymentSettingsService::save({QStringLiteral("Aling Nena Store"), QStringLiteral("09170000001"), QStringLiteral("https://qr.example/gcash/abc"), QStringLiteral("Nena Maya"), QStringLiteral("09180000002"), QStringLiteral("maya://pay?merchant=09180000002")});
    CheckoutDialog* dialog = open();
    type(dialog, "discountInput", QStringLiteral("15"));
    type(dialog, "tenderedInput", QStringLiteral("500"));
    QTest::mouseClick(child<QPushButton>(dialog, "methodGCASH"), Qt::LeftButton);
    EXPECT_EQ(dialog->paymentMethod(), QStringLiteral("GCASH"));
    // The typed 500 gives way to the exact total, 150 - 15 = 135, since a wallet payment has no
    // change to hand back.
    EXPECT_EQ(child<QLineEdit>(dialog, "tenderedInput")->text(), QStringLiteral("135.00"));
    // The merchant details arrive from the settings after the dialog is up, so the payload and
    // labels below can be read only once the name has appeared.
    ASSERT_TRUE(waitUntil([&] { return child<QLabel>(dialog, "merchantName")->text() == QStringLiteral("Aling Nena Store"); }));
    EXPECT_TRUE(child(dialog, "paymentQr")->isVisible());
    // The link has no query yet, so the amount starts one with "?". It is written as 135.0, unlike
    // the two decimals in the labels.
    EXPECT_EQ(dialog->paymentPayload(), QStringLiteral("https://qr.example/gcash/abc?amount=135.0"));
    EXPECT_EQ(child<QLabel>(dialog, "merchantNumber")->text(), QStringLiteral("Acc: 09170000001"));
    EXPECT_EQ(child<QLabel>(dialog, "scanNote")->text(), QStringLiteral("Scan with GCASH app to pay PHP 135.00"));

    QTest::mouseClick(child<QPushButton>(dialog, "methodMAYA"), Qt::LeftButton);
    // This link already carries "?merchant=", so the amount is joined with "&". No wait is needed:
    // both wallets' details were loaded together.
    EXPECT_EQ(dialog->paymentPayload(), QStringLiteral("maya://pay?merchant=09180000002&amount=135.0"));
    // Back to cash: the e-wallet amount stays in the input.
    QTest::mouseClick(child<QPushButton>(dialog, "methodCASH"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(dialog, "tenderedInput")->text(), QStringLiteral("135.00"));
    EXPECT_FALSE(child(dialog, "paymentQr")->isVisible());
}

TEST_F(CheckoutDialogTest, CashCheckoutRecordsTheSaleAndPrintsTheReceipt)
{
    CheckoutDialog* dialog = open();
    type(dialog, "customerInput", QStringLiteral("  Juan  "));
    type(dialog, "discountInput", QStringLiteral("20"));
    type(dialog, "tenderedInput", QStringLiteral("200"));
    QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([] { return completionDialog() != nullptr; }));
    EXPECT_FALSE(dialog->isVisible());
    CheckoutCompleteDialog* done = completionDialog();
    // Kept as a copy because it is compared with the print job at the end, when the completion
    // dialog is already gone from the screen.
    const Sale sale = done->sale();
    EXPECT_DOUBLE_EQ(sale.totalAmount, 130.0);
    EXPECT_DOUBLE_EQ(sale.amountTendered, 200.0);
    EXPECT_DOUBLE_EQ(sale.changeAmount, 70.0);
    EXPECT_DOUBLE_EQ(sale.discountAmount, 20.0);
    EXPECT_EQ(sale.customerName, QStringLiteral("Juan"));
    // The priority switch was left off, so no number is drawn and the completion dialog has no
    // priority label either.
    EXPECT_EQ(sale.priorityNumber, std::nullopt);
    EXPECT_EQ(sale.items.size(), 2);
    // The drawer gains the total and not the tender: 1000 + 200 - 70 = 1130.
    EXPECT_DOUBLE_EQ(expectedCash(), 1130.0);
    EXPECT_EQ(ProductRepository().getProductByCode(QStringLiteral("PRD-1001"))->stockQuantity, 19);

    EXPECT_EQ(child<QLabel>(done, "invoiceLabel")->text(), QStringLiteral("Invoice: ") + sale.invoiceNumber);
    EXPECT_EQ(child<QLabel>(done, "customerLabel")->text(), QStringLiteral("Customer: Juan"));
    EXPECT_EQ(child<QLabel>(done, "totalLabel")->text(), QStringLiteral("Total: PHP 130.00"));
    EXPECT_EQ(child<QLabel>(done, "changeLabel")->text(), QStringLiteral("Change: PHP 70.00"));
    EXPECT_EQ(done->findChild<QLabel*>(QStringLiteral("priorityLabel")), nullptr);
    // Recording the sale does not call back yet. The cart is handed back only after Print or Skip,
    // so the callback must not have run at this point.
    EXPECT_EQ(completed, 0);

    QTest::mouseClick(child<QPushButton>(done, "printButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return completed == 1; }));
    ASSERT_EQ(printer->jobs.size(), 1);
    EXPECT_EQ(printer->jobs[0].name, QStringLiteral("Receipt_") + sale.invoiceNumber);
    // PDF data begins with this signature, so the check shows that a rendered document reached the
    // printer without depending on its layout.
    EXPECT_TRUE(printer->jobs[0].bytes.startsWith("%PDF"));
    EXPECT_EQ(completionDialog(), nullptr);
}

TEST_F(CheckoutDialogTest, PrintFailureStillClearsTheCart)
{
    printer->failWith = QStringLiteral("Printer offline");
    // Both QR data fields are empty here. Maya can still be paid, because its name and number are
    // set.
    PaymentSettingsService::save({QStringLiteral("Nena"), QStringLiteral("09170000001"), QString(), QStringLiteral("Nena Maya"), QStringLiteral("09180000002"), QString()});
    CheckoutDialog* dialog = open();
    QTest::mouseClick(child<QPushButton>(dialog, "methodMAYA"), Qt::LeftButton);
    // The button stays disabled until the wallet's details are loaded and found usable. A click
    // before that would be ignored and the test would wait in vain.
    ASSERT_TRUE(waitUntil([&] { return child<QPushButton>(dialog, "confirmButton")->isEnabled(); }));
    QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return completionDialog() != nullptr; }));
    CheckoutCompleteDialog* done = completionDialog();
    EXPECT_EQ(done->findChild<QLabel*>(QStringLiteral("changeLabel")), nullptr); // no change line for Maya
    EXPECT_DOUBLE_EQ(done->sale().amountTendered, 150.0);
    // Maya money does not go into the drawer, so the expected cash stays at the opening 1000 even
    // though a sale of 150 was stored.
    EXPECT_DOUBLE_EQ(expectedCash(), 1000.0);
    QTest::mouseClick(child<QPushButton>(done, "printButton"), Qt::LeftButton);
    // The callback runs although the printer refused. The sale is already stored, and a cart left
    // in place could be charged a second time.
    ASSERT_TRUE(waitUntil([&] { return completed == 1; }));
    EXPECT_EQ(saleCount(), 1);
}

TEST_F(CheckoutDialogTest, ShortCashIsRefusedBeforeAnythingIsRecorded)
{
    CheckoutDialog* dialog = open();
    // One centavo under the total of 150, the smallest shortfall that two decimals can express.
    type(dialog, "tenderedInput", QStringLiteral("149.99"));
    QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
    EXPECT_EQ(dialog->errorMessage(), QStringLiteral("Amount tendered is less than total amount!"));
    EXPECT_TRUE(child<ErrorBox>(dialog, "errorBox")->isVisible());
    // Draining the lane and then the events gives a wrongly started recording time to land.
    // Without this the count could be 0 merely because it was read too early.
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(saleCount(), 0);
    EXPECT_TRUE(dialog->isVisible());

    // Total 0 and an empty tender is fine.
    type(dialog, "discountInput", QStringLiteral("500"));
    // A discount of 500 on 150 stops the total at 0. The empty tender counts as 0, which is not
    // less than 0, so the check passes and the change is 0 as well.
    child<QLineEdit>(dialog, "tenderedInput")->clear();
    QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return completionDialog() != nullptr; }));
    EXPECT_DOUBLE_EQ(completionDialog()->sale().totalAmount, 0.0);
    EXPECT_DOUBLE_EQ(completionDialog()->sale().changeAmount, 0.0);
}

TEST_F(CheckoutDialogTest, PriorityNumbersAreDrawnBeforeRecordingAndUsedUpByAFailure)
{
    // Opens a dialog with the same cart, asks for a priority number and confirms. The dialog is
    // returned so that the failing round can look at its error; recording may still be under way
    // at that point.
    auto checkout = [&]() {
        CheckoutDialog* dialog = open();
        QTest::mouseClick(child<QAbstractButton>(dialog, "prioritySwitch"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
        return dialog;
    };
    checkout();
    ASSERT_TRUE(waitUntil([] { return completionDialog() != nullptr; }));
    EXPECT_EQ(completionDialog()->sale().priorityNumber, 1);
    EXPECT_EQ(child<QLabel>(completionDialog(), "priorityLabel")->text(), QStringLiteral("Priority / Order #: 1"));
    QTest::mouseClick(child<QPushButton>(completionDialog(), "skipButton"), Qt::LeftButton);
    // Checked without a wait: Skip runs the callback within the click.
    ASSERT_EQ(completed, 1);

    // The next invoice number of the day already exists: recording fails on its uniqueness.
    const QString today = tavrin::now().toString(QStringLiteral("yyyyMMdd"));
    // The database is new for this test, so the first stored sale has id 1.
    const Sale first = *SaleRepository().getSaleById(1);
    EXPECT_EQ(first.invoiceNumber, QStringLiteral("INV-%1-0001").arg(today));
    Sale clash = first;
    // Without its id the copy is stored as a new row instead of colliding with the first sale's
    // key, which leaves the invoice number as the one thing that can clash.
    clash.id.reset();
    clash.invoiceNumber = QStringLiteral("INV-%1-0003").arg(today);
    // 0003 goes in before 0002, so the newest row ends in 0002 while the number right after it is
    // already taken.
    DatabaseHelper::instance().database().insert(QStringLiteral("sales"), clash.toMap());
    clash.invoiceNumber = QStringLiteral("INV-%1-0002").arg(today);
    DatabaseHelper::instance().database().insert(QStringLiteral("sales"), clash.toMap());
    // Both figures are taken after the two extra rows were inserted: three sales by now. What
    // changes from here on can only come from the failing checkout.
    const qint64 before = saleCount();
    const double cashBefore = expectedCash();

    CheckoutDialog* failing = checkout();
    ASSERT_TRUE(waitUntil([&] { return !failing->errorMessage().isEmpty(); }));
    EXPECT_TRUE(failing->errorMessage().startsWith(QStringLiteral("Checkout failed: "))) << failing->errorMessage().toStdString();
    EXPECT_TRUE(failing->isVisible());
    // After a failure the dialog has to be usable again: the processing state ends and the button
    // comes back, so the cashier can retry.
    EXPECT_FALSE(failing->isProcessing());
    EXPECT_TRUE(child<QPushButton>(failing, "confirmButton")->isEnabled());
    EXPECT_EQ(completed, 1); // the cart stays
    EXPECT_EQ(saleCount(), before);
    EXPECT_DOUBLE_EQ(expectedCash(), cashBefore);
    // Still 19 from the first sale. Together with the unchanged sale count and cash this shows
    // that the failed recording left nothing half done.
    EXPECT_EQ(ProductRepository().getProductByCode(QStringLiteral("PRD-1001"))->stockQuantity, 19);
    // Number 2 went to the failed attempt.
    EXPECT_EQ(StoreSettingsService::getNextPriorityNumber(), 3);
}

TEST_F(CheckoutDialogTest, CannotBeClosedWhileThePaymentIsBeingRecorded)
{
    CheckoutDialog* dialog = open();
    // Hold the background worker so the recording waits in the queue.
    auto gate = std::make_shared<QSemaphore>();
    // Frees the worker when an assertion leaves the test early; otherwise it would stay blocked
    // and waiting for the lane to go idle would never end. After the normal path the count is
    // usually back at 0 and one more release does no harm, since no one waits. The shared pointer
    // keeps the semaphore alive for the job as well.
    struct Release {
        std::shared_ptr<QSemaphore> gate;
        ~Release() { if (gate->available() == 0) gate->release(); }
    } release{gate};
    // The semaphore starts at 0, so this job blocks the database lane. It is queued before the
    // click below, which leaves the sale waiting behind it.
    async::run(Lane::Database, dialog, [gate] { gate->acquire(); }, [] {},
               async::ignoreErrors(QStringLiteral("test gate")));
    QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
    // The processing state is set within the click, before any background work, so a second click
    // finds the button disabled.
    ASSERT_TRUE(dialog->isProcessing());
    EXPECT_FALSE(child<QPushButton>(dialog, "confirmButton")->isEnabled());
    // Three ways out are tried in turn: the Escape key, the window's close and a direct reject().
    // Each has to be refused, as the dialog must be there to receive the result of the recording.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    gate->release();
    ASSERT_TRUE(waitUntil([] { return completionDialog() != nullptr; }));
    EXPECT_EQ(saleCount(), 1);

    // Skip by the window's close button or Escape also finishes the sale.
    QTest::keyClick(completionDialog(), Qt::Key_Escape);
    EXPECT_EQ(completed, 1);
}

TEST_F(CheckoutDialogTest, ClosingBeforeConfirmingRecordsNothing)
{
    CheckoutDialog* dialog = open();
    QTest::mouseClick(child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Waits out the lane so that a sale queued by mistake would be counted below.
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(saleCount(), 0);
    EXPECT_EQ(completed, 0);
}

} // namespace

TEST_F(CheckoutDialogTest, PlaceholderMerchantDetailsAreNeverPayable)
{
    // Settings never saved: the stored defaults are the placeholders.
    CheckoutDialog* dialog = open();
    auto* confirm = child<QPushButton>(dialog, "confirmButton");
    const struct {
        const char* button;
        QString notice;
    } wallets[] = {{"methodGCASH", QStringLiteral("Set up GCash in Store & QR Settings")},
                   {"methodMAYA", QStringLiteral("Set up Maya in Store & QR Settings")}};
    for (const auto& w : wallets) {
        QTest::mouseClick(child<QPushButton>(dialog, w.button), Qt::LeftButton);
        // The notice depends on the loaded settings, so it is polled. Comparing the full text also
        // makes sure that the second round does not pass on the first wallet's notice.
        ASSERT_TRUE(waitUntil([&] { return dialog->qrNotice() == w.notice; })) << dialog->qrNotice().toStdString();
        EXPECT_FALSE(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
        // A disabled button ignores the mouse as well as click(), so neither may start a
        // recording.
        confirm->click(); // even when forced
    }
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(saleCount(), 0);
    EXPECT_EQ(completionDialog(), nullptr);
    // Cash is not affected.
    QTest::mouseClick(child<QPushButton>(dialog, "methodCASH"), Qt::LeftButton);
    // The block belongs to the wallets' details; choosing cash lifts it at once, within the same
    // dialog.
    EXPECT_TRUE(confirm->isEnabled());
    // The placeholder numbers are no real mobile numbers ("0900" is no network's prefix).
    EXPECT_TRUE(PaymentSettingsService::kDefaultGcashNumber.startsWith(QStringLiteral("0900")));
    EXPECT_TRUE(PaymentSettingsService::kDefaultMayaNumber.startsWith(QStringLiteral("0900")));
}

TEST_F(CheckoutDialogTest, QrDataTooLongShowsTheReasonInsteadOfABlankSquare)
{
    // Even the largest QR code holds no more than 2953 bytes, so a link with 4000 extra characters
    // cannot be encoded at any size.
    PaymentSettingsService::save({QStringLiteral("Nena"), QStringLiteral("09170000001"), QStringLiteral("https://qr.example/") + QString(4000, QLatin1Char('x')), QStringLiteral("Nena Maya"), QStringLiteral("09180000002"), QString()});
    CheckoutDialog* dialog = open();
    QTest::mouseClick(child<QPushButton>(dialog, "methodGCASH"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog->qrNotice().isEmpty(); }));
    EXPECT_EQ(dialog->qrNotice(), QStringLiteral("The text is too long for a QR code"));
    EXPECT_FALSE(child<QPushButton>(dialog, "confirmButton")->isEnabled());
    // The painted square says so (dark text on white, not an empty square).
    const QImage shot = child(dialog, "paymentQr")->grab().toImage();
    // Searches the grabbed picture for one pixel with a grey value under 160 and stops at the
    // first. A blank white square is 255 throughout and would leave this false.
    bool dark = false;
    for (int y = 0; y < shot.height() && !dark; ++y)
        for (int x = 0; x < shot.width() && !dark; ++x)
            dark = qGray(shot.pixel(x, y)) < 160;
    EXPECT_TRUE(dark);
    // Maya is set up properly and can be paid.
    QTest::mouseClick(child<QPushButton>(dialog, "methodMAYA"), Qt::LeftButton);
    // The details of both wallets are loaded by now, so the notice clears within the click and no
    // wait is needed.
    EXPECT_EQ(dialog->qrNotice(), QString());
    EXPECT_TRUE(child<QPushButton>(dialog, "confirmButton")->isEnabled());
}

TEST_F(CheckoutDialogTest, EverythingNeededIsVisibleWithoutScrollingAt1280x720)
{
    PaymentSettingsService::save({QStringLiteral("Aling Nena Sari-Sari Store"), QStringLiteral("09170000001"), QString(), QStringLiteral("Nena Maya"), QStringLiteral("09180000002"), QString()});
    QWidget window;
    window.resize(1280, 720);
    window.show();
    // Here the dialog gets a parent, whose 1280x720 size is the space it has to fit into. The
    // window on the stack also owns it and deletes it when the test ends, before TearDown looks
    // for leftover widgets.
    auto* dialog = new CheckoutDialog(items, shiftId, QStringLiteral("Ana"), [] {}, &window);
    dialog->show();
    // Sizes and positions are settled only once the window is on screen; measuring earlier would
    // check a layout that nobody sees.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    const char* needed[] = {"totalValue", "tenderedInput", "changeBox", "paymentQr", "confirmButton"};
    for (const char* method : {"methodCASH", "methodGCASH", "methodMAYA"}) {
        QTest::mouseClick(child<QPushButton>(dialog, method), Qt::LeftButton);
        // Changing the method changes the page and may wait for the wallet's details. The event
        // pass after it lets the layout settle before anything is measured.
        ASSERT_TRUE(waitUntil([&] { return dialog->walletPayable(); })) << method;
        QCoreApplication::processEvents();
        // Nine tenths of the window's height: 720 * 9 / 10 = 648.
        EXPECT_LE(dialog->height(), 720 * 9 / 10) << method;
        // A scroll bar whose maximum is 0 has nowhere to go, so the whole body fits into the
        // viewport. The sizes are printed to show which part grew when this fails.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
            << method << " dialog " << dialog->height() << " viewport " << scroll->viewport()->height()
            << " body " << scroll->widget()->height() << " hint " << scroll->widget()->sizeHint().height()
            << " min " << scroll->minimumHeight();
        for (const char* name : needed) {
            QWidget* w = dialog->findChild<QWidget*>(QString::fromLatin1(name));
            if (!w || !w->isVisible())
                continue; // the other method's page
            // Positions are relative to a widget's own parent, so they are mapped to the dialog
            // before the rectangles are compared.
            const QRect inDialog(w->mapTo(dialog, QPoint(0, 0)), w->size());
            EXPECT_TRUE(dialog->rect().contains(inDialog)) << method << " " << name;
            // A widget in the scrolled body can lie inside the dialog's rectangle and still be
            // clipped by the viewport, so it is checked against that too. Widgets outside the body
            // have no such second limit.
            if (scroll->widget()->isAncestorOf(w)) {
                const QRect inView(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
                EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << method << " " << name;
            }
        }
    }
}

TEST_F(CheckoutDialogTest, ASaleIsNeverRecordedOnAClosedShift)
{
    // The dialog is opened while the shift is still open, so the state it started with is out of
    // date when the payment is confirmed.
    CheckoutDialog* dialog = open();
    // Closed behind the register's back (another window, or a close whose report failed).
    ShiftRepository().closeShift(QString(), shiftId, 1000.0, 1000.0);
    QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
    // Waits for the text as well as for the end of processing, because the refusal comes from the
    // recording step and not from a check within the click.
    ASSERT_TRUE(waitUntil([&] { return !dialog->isProcessing() && !dialog->errorMessage().isEmpty(); }));
    EXPECT_EQ(dialog->errorMessage(), QStringLiteral("Checkout failed: This shift is closed. Open a new shift to continue."));
    EXPECT_EQ(saleCount(), 0);
    EXPECT_DOUBLE_EQ(expectedCash(), 1000.0);
    // Stock still at the initial 20 and cash at 1000: the refusal left no trace.
    EXPECT_EQ(ProductRepository().getProductByCode(QStringLiteral("PRD-1001"))->stockQuantity, 20);
}

TEST_F(CheckoutDialogTest, CustomerNamesAreShownAsTyped)
{
    CheckoutDialog* dialog = open();
    // Tags and a stray "<Small>" would vanish or change the look if the label took the name for
    // rich text.
    const QString name = QStringLiteral("<b>Table</b> 4 <Small> kid");
    child<QLineEdit>(dialog, "customerInput")->setText(name);
    QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return completionDialog() != nullptr; }));
    auto* label = child<QLabel>(completionDialog(), "customerLabel");
    // A QLabel guesses the format by default. The fixed plain format is what keeps the tags
    // visible, which a comparison of text() alone would not prove.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QStringLiteral("Customer: ") + name);
}
