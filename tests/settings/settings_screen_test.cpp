/*
 * Exercises the settings page, both alone and inside the working frame of an open shift, through
 * typed text and clicks, then reads the result back from the stored settings, the database and a
 * printed receipt. Each fixture test starts with a fresh database and fresh settings, then opens a
 * page that loads in the background. Edits change the previews at once but reach the store only
 * through Save, which also runs in the background, so tests wait for the loading and saving flags
 * before they check anything. The reset tests follow the path from dialog to database to the
 * screen shown next.
 */
#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "core/services/thermal_printer_service.h"
#include "core/widgets/screen_host.h"
#include "core/widgets/snack_bar.h"
#include "shell/app_shell.h"
#include "shell/pos_terminal_screen.h"
#include "features/settings/screens/payment_settings_screen.h"
#include "features/settings/screens/settings_hooks.h"
#include "features/settings/widgets/merchant_qr_card.h"
#include "features/settings/widgets/reset_transaction_dialog.h"
#include "features/shifts/repositories/shift_repository.h"
#include "features/shifts/screens/shift_gate_screen.h"
#include "support/document_text.h"
#include "support/fake_file_picker.h"
#include "support/test_env.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Finds the first visible top-level widget of the given type, or null. Hidden ones are skipped,
// because a dialog that was closed may still exist until it is deleted.
template <class T>
T* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// The file picker is shared between the fixture and the plugin registry, so a test can set its
// answer after the page has been opened.
class SettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDatabase();
        freshSettings();
        picker = std::make_shared<FakeFilePicker>();
        plugins().setFilePicker(picker);
    }
    // Background work started by a test has to end before the next one replaces the database and
    // the settings beneath it.
    void TearDown() override { async::waitForIdle(); }

    // Returns the page with its stored values loaded. Typing earlier would be pointless, as the
    // load would fill the fields afterwards.
    std::unique_ptr<PaymentSettingsScreen> openScreen(int width = 1280)
    {
        auto s = std::make_unique<PaymentSettingsScreen>();
        s->resize(width, 900);
        s->show();
        EXPECT_TRUE(waitUntil([&] { return !s->isLoading(); }));
        return s;
    }
    template <class T>
    static T* find(QWidget* w, const char* name)
    {
        return w->findChild<T*>(QLatin1String(name));
    }
    // Searches the whole window, not just the children of the given widget, so it works for the
    // page, for a page inside the frame and for the host. Returns an empty string when no bar is
    // visible.
    static QString snackText(QWidget* w)
    {
        // Replaced bars linger until deleted: the shown one counts.
        for (SnackBar* bar : w->window()->findChildren<SnackBar*>("snackBar"))
            if (bar->isVisible())
                return bar->text();
        return QString();
    }

    // The settings section of the working frame of an open shift.
    static PaymentSettingsScreen* settingsInFrame(AppShell& host, qint64 shiftId)
    {
        host.resize(1280, 800);
        // The shift must already be stored, since the lookup result is dereferenced unchecked.
        host.showFrame(*ShiftRepository().getShiftById(shiftId));
        host.show();
        auto* frame = qobject_cast<PosTerminalScreen*>(host.current());
        if (!frame)
            return nullptr;
        // Section 4 is the settings page, which the cast below confirms. The helper returns null
        // if the frame, the page or its load doesn't arrive, so callers assert on the result.
        frame->selectSection(4);
        auto* s = qobject_cast<PaymentSettingsScreen*>(frame->currentSectionWidget());
        if (!s || !waitUntil([&] { return !s->isLoading(); }))
            return nullptr;
        return s;
    }

    std::shared_ptr<FakeFilePicker> picker;
};

TEST_F(SettingsScreenTest, QrPreviewsFollowEveryKeystroke)
{
    auto s = openScreen();
    MerchantQrCard* gcash = s->gcashCard();
    auto* payload = find<QPlainTextEdit>(gcash, "gcashPayloadInput");
    EXPECT_TRUE(gcash->previewValid()); // the default link
    payload->clear();
    // An empty payload is previewed with a placeholder text, so there is still a code to draw and
    // the preview counts as valid.
    EXPECT_EQ(gcash->previewedText(), "NO-DATA");
    EXPECT_TRUE(gcash->previewValid());
    EXPECT_FALSE(find<QLabel>(gcash, "gcashQrPreview")->pixmap().isNull());
    // Far more than a QR code can carry.
    payload->setPlainText(QString(8000, QLatin1Char('x')));
    EXPECT_FALSE(gcash->previewValid());
    EXPECT_EQ(find<QLabel>(gcash, "gcashQrPreview")->text(), "Invalid QR Data");
    // One more key makes 8001. The page has to cope with a further failed attempt and stay in the
    // error state.
    QTest::keyClicks(payload, "y"); // still too long, still invalid
    EXPECT_FALSE(gcash->previewValid());
    payload->setPlainText("maya://pay?merchant=1");
    EXPECT_TRUE(gcash->previewValid());
    // A payload that fits brings the picture back and removes the error text left by the failed
    // one.
    EXPECT_TRUE(find<QLabel>(gcash, "gcashQrPreview")->text().isEmpty());

    auto* name = find<QLineEdit>(gcash, "gcashNameInput");
    name->clear();
    EXPECT_EQ(find<QLabel>(gcash, "gcashPreviewName")->text(), "Merchant Name");
    QTest::keyClicks(name, "Ana Store");
    EXPECT_EQ(find<QLabel>(gcash, "gcashPreviewName")->text(), "Ana Store");
    find<QLineEdit>(gcash, "gcashNumberInput")->clear();
    // An empty number hides its label, whereas an empty name falls back to a placeholder.
    EXPECT_FALSE(find<QLabel>(gcash, "gcashPreviewNumber")->isVisible());
    // The empty payload is stored empty, not as "NO-DATA".
    payload->clear();
    QTest::mouseClick(find<QPushButton>(s.get(), "saveSettingsButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s->isSaving(); }));
    // The placeholder belongs to the preview alone. If it were stored, the next load would put it
    // into the input as if it had been typed.
    EXPECT_EQ(PaymentSettingsService::load().toMap().value("gcashQrData").toString(), "");
}

TEST_F(SettingsScreenTest, SaveStoresTrimmedValuesAndTheReceiptHeaderFollows)
{
    auto s = openScreen();
    EXPECT_EQ(find<QLineEdit>(s.get(), "storeNameInput")->text(), "Tavrin");
    EXPECT_EQ(find<QLineEdit>(s.get(), "thresholdInput")->text(), "100");
    EXPECT_EQ(s->versionText(), QStringLiteral("v%1 (Build 1)").arg(QStringLiteral(TAVRIN_VERSION)));
    find<QLineEdit>(s.get(), "storeNameInput")->setText("  Ana's Sari-Sari  ");
    find<QLineEdit>(s.get(), "taglineInput")->setText("Open daily");
    // Not a number, so it can't be stored as a limit. The value read back below is 100, the same
    // as before the edit.
    find<QLineEdit>(s.get(), "thresholdInput")->setText("abc");
    QTest::mouseClick(find<QPushButton>(s.get(), "saveSettingsButton"), Qt::LeftButton);
    // Checked right after the click: the button is off while the save runs, so a second click
    // can't start another.
    EXPECT_FALSE(find<QPushButton>(s.get(), "saveSettingsButton")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !s->isSaving(); }));
    EXPECT_EQ(snackText(s.get()), "Store Profile, Priority Queue & Payment QR settings saved successfully!");
    const OrderedMap stored = StoreSettingsService::load().toMap();
    // Outer spaces are cut, while the apostrophe and the hyphen inside the name stay as typed.
    EXPECT_EQ(stored.value("storeName").toString(), "Ana's Sari-Sari");
    EXPECT_EQ(stored.value("priorityResetLimit").toInt(), 100);

    Sale sale;
    sale.invoiceNumber = QStringLiteral("INV-20260315-0001");
    sale.paymentMethod = PaymentMethod::kCash;
    // The store profile isn't passed in, so the builder has to take the name and tagline from the
    // saved settings. The receipt prints the name in capitals.
    const QByteArray pdf = ThermalPrinterService::buildReceiptDocument(QStringLiteral("Ana"), sale);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // The saved name and tagline head the receipt, above the invoice.
    EXPECT_TRUE(inOrder(pdfText(pdf), {"ANA'S SARI-SARI", "Open daily", "INV-20260315-0001"}));
}

TEST_F(SettingsScreenTest, LogoIsChosenRemovedAndOnlyStoredOnSave)
{
    const QString logo = testHome() + QStringLiteral("/logo.png");
    // A real image file is needed, since the page has to be able to decode it before it offers
    // Change in place of Upload.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(logo));
    auto s = openScreen();
    auto* button = find<QPushButton>(s.get(), "logoButton");
    EXPECT_EQ(button->text(), "Upload");
    EXPECT_EQ(find<QLabel>(s.get(), "logoBox")->text(), "Store Logo");
    // Set before the click, because the picker gives this answer as soon as it is asked.
    picker->answer = logo;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button->text() == "Change"; }));
    EXPECT_TRUE(find<QPushButton>(s.get(), "removeLogoButton")->isVisible());
    EXPECT_EQ(find<QPushButton>(s.get(), "removeLogoButton")->toolTip(), "Remove Logo");
    // The chosen logo shows on the page, but the store still holds no path until Save.
    EXPECT_EQ(StoreSettingsService::load().toMap().value("logoPath").toString(), "");
    QTest::mouseClick(find<QPushButton>(s.get(), "saveSettingsButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s->isSaving(); }));
    // The stored value is the path of the chosen file itself, so the logo depends on that file
    // staying where it is.
    EXPECT_EQ(StoreSettingsService::load().toMap().value("logoPath").toString(), logo);

    // Removing without saving keeps the stored logo; a vanished file shows the placeholder.
    QTest::mouseClick(find<QPushButton>(s.get(), "removeLogoButton"), Qt::LeftButton);
    EXPECT_EQ(button->text(), "Upload");
    // Destroys the page with the removal unsaved, which must leave the stored path alone.
    s.reset();
    EXPECT_EQ(StoreSettingsService::load().toMap().value("logoPath").toString(), logo);
    QFile::remove(logo);
    auto again = openScreen();
    // The page first has to finish its background work, and the short wait then lets the result
    // reach the interface. Checking earlier could pass merely because the logo hadn't been looked
    // for yet.
    async::waitForIdle();
    QTest::qWait(20);
    EXPECT_EQ(find<QPushButton>(again.get(), "logoButton")->text(), "Upload");
    // The missing file changes what is shown, not the path the page holds. A file that comes back,
    // for example on a drive that was unplugged, can be found again.
    EXPECT_EQ(again->logoPath(), logo);
}

TEST_F(SettingsScreenTest, TransferAndUpdatesSayTheyAreNotAvailableYet)
{
    // The hooks are static and outlive a test, so they are cleared here instead of relying on what
    // ran before. An empty hook makes the page show a message.
    SettingsHooks::openDataTransfer = nullptr;
    SettingsHooks::openUpdateDialog = nullptr;
    auto s = openScreen();
    QTest::mouseClick(find<QPushButton>(s.get(), "openDataTransferButton"), Qt::LeftButton);
    EXPECT_EQ(snackText(s.get()), "Data transfer is not available yet in this version.");
    QTest::mouseClick(find<QPushButton>(s.get(), "checkUpdatesButton"), Qt::LeftButton);
    EXPECT_EQ(snackText(s.get()), "Checking for updates is not available yet in this version.");

    // With a data transfer page installed, closing it reloads the values.
    std::function<void()> closePage;
    // The hook keeps the callback that the page hands over, so the test decides when the data
    // transfer page closes.
    SettingsHooks::openDataTransfer = [&](QWidget*, std::function<void()> closed) { closePage = closed; };
    QTest::mouseClick(find<QPushButton>(s.get(), "openDataTransferButton"), Qt::LeftButton);
    ASSERT_TRUE(closePage);
    // Changes the store behind the open page, as a merge would. The page still shows the old
    // values until the callback runs.
    StoreSettingsService::save({.storeName = "Merged Store", .tagline = {}, .logoPath = {}, .phone = {}, .address = {}, .priorityResetLimit = 7, .currentPriorityNumber = 0});
    closePage();
    // The field is checked together with the flag, because the flag alone could be down before the
    // reload has begun.
    ASSERT_TRUE(waitUntil([&] { return !s->isLoading() && find<QLineEdit>(s.get(), "storeNameInput")->text() == "Merged Store"; }));
    EXPECT_EQ(find<QLineEdit>(s.get(), "thresholdInput")->text(), "7");
    // The hook refers to a local variable of this test, so it must be gone before that variable
    // is.
    SettingsHooks::openDataTransfer = nullptr;
}

TEST(ResetTransactionDialog, ConfirmWordIsTrimmedAndCaseInsensitive)
{
    const struct { const char* typed; bool ok; } cases[] = {
        {"RESET", true}, {"  reset  ", true}, {"ReSeT", true}, {"RESETS", false}, {"RESE", false}, {"", false},
        {"re set", false},
    };
    // Each case gets a new dialog, so text or a result from the case before can't leak in. Spaces
    // around the word are ignored but one inside it is not: "  reset  " passes and "re set"
    // doesn't.
    for (const auto& c : cases) {
        ResetTransactionDialog d;
        d.show();
        auto* input = d.findChild<QLineEdit*>("resetConfirmInput");
        QTest::keyClicks(input, QString::fromLatin1(c.typed));
        EXPECT_EQ(d.findChild<QPushButton*>("resetConfirmButton")->isEnabled(), c.ok) << c.typed;
        // Return has to obey the same rule as the button. Otherwise the key would accept a wrong
        // word although the button is disabled.
        QTest::keyClick(input, Qt::Key_Return);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.ok) << c.typed;
    }
}

TEST_F(SettingsScreenTest, ResetFromTheFrameClearsTransactionsAndLandsOnTheGate)
{
    ShiftRepository shifts;
    const qint64 shiftId = shifts.startShift(QStringLiteral("Ana"), QString(), 500.0);
    // Two numbers are handed out, so the next would be 3. Getting 1 at the end shows that the
    // reset also restarts the counter.
    StoreSettingsService::getNextPriorityNumber();
    StoreSettingsService::getNextPriorityNumber();
    AppShell host;
    PaymentSettingsScreen* s = settingsInFrame(host, shiftId);
    ASSERT_TRUE(s);
    auto* frame = qobject_cast<PosTerminalScreen*>(host.current());

    // Cancel changes nothing.
    QTest::mouseClick(s->findChild<QPushButton*>("resetTransactionsButton"), Qt::LeftButton);
    ResetTransactionDialog* dialog = openDialog<ResetTransactionDialog>();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("resetCancelButton"), Qt::LeftButton);
    QTest::qWait(30);
    // The same frame object is still current, so the cancel neither reset anything nor rebuilt the
    // screen.
    EXPECT_EQ(host.current(), frame);

    QTest::mouseClick(s->findChild<QPushButton*>("resetTransactionsButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog<ResetTransactionDialog>()); }));
    auto* input = dialog->findChild<QLineEdit*>("resetConfirmInput");
    QTest::keyClicks(input, " reset ");
    QTest::keyClick(input, Qt::Key_Return);
    // The gate takes the frame's place, because the shift the frame worked on no longer exists.
    // From here on the test asks the host and leaves the old page pointer alone.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ShiftGateScreen*>(host.current()) != nullptr; }));
    EXPECT_EQ(snackText(&host), "All transaction data has been reset. Please open a new shift.");
    EXPECT_EQ(DatabaseHelper::instance().database().scalar("SELECT COUNT(*) FROM shifts").toInt(), 0);
    EXPECT_EQ(StoreSettingsService::getNextPriorityNumber(), 1);
}

TEST_F(SettingsScreenTest, AFailedResetSaysSoAndKeepsEveryRecord)
{
    ShiftRepository shifts;
    const qint64 shiftId = shifts.startShift(QStringLiteral("Ana"), QString(), 500.0);
    StoreSettingsService::getNextPriorityNumber();
    SqliteDatabase& db = DatabaseHelper::instance().database();
    // The last delete of the reset fails: what it deleted before is rolled back with it.
    db.execute("CREATE TEMP TRIGGER refuse_reset BEFORE DELETE ON shifts BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    AppShell host;
    PaymentSettingsScreen* s = settingsInFrame(host, shiftId);
    ASSERT_TRUE(s);
    auto* frame = qobject_cast<PosTerminalScreen*>(host.current());
    QTest::mouseClick(s->findChild<QPushButton*>("resetTransactionsButton"), Qt::LeftButton);
    ResetTransactionDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = openDialog<ResetTransactionDialog>()); }));
    auto* input = dialog->findChild<QLineEdit*>("resetConfirmInput");
    QTest::keyClicks(input, "RESET");
    QTest::keyClick(input, Qt::Key_Return);
    // The snack bar is awaited, as the reset reports its failure later. The fixed text comes first
    // and the database's own message follows it.
    ASSERT_TRUE(waitUntil([&] { return snackText(s).startsWith(PaymentSettingsScreen::kResetFailed); }));
    EXPECT_TRUE(snackText(s).contains("disk I/O error")) << snackText(s).toStdString();
    EXPECT_EQ(host.current(), frame);
    // The button works again, so the user can retry without leaving the page.
    EXPECT_TRUE(s->findChild<QPushButton*>("resetTransactionsButton")->isEnabled());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM shifts").toInt(), 1);
    // One number was taken before the reset, so 2 shows that the counter went on. A counter that
    // had been reset would give 1 here.
    EXPECT_EQ(StoreSettingsService::getNextPriorityNumber(), 2);
    db.execute("DROP TRIGGER refuse_reset");
}

} // namespace
