/*
 * Drives the real data transfer screen with simulated clicks and checks what a user would see,
 * along with the effect on the database, files and network. Each test opens the screen in a
 * visible window, with fakes for the file dialogs and the process launcher, while transfers run
 * over real loopback sockets. Work finishes asynchronously, so a test clicks, waits in waitUntil()
 * or waitForTopLevel(), which keep the event loop running, and only then checks. Client, server
 * and screen share that loop, so blocking it would stall them all. The database and the plugins
 * are process-wide; SetUp and TearDown put them in place and take them out.
 */
#include "raw_http.h"

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/qr/qr_encoder.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/data_transfer/screens/data_transfer_screen.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/services/local_transfer_client.h"
#include "features/data_transfer/services/local_transfer_server.h"
#include "features/data_transfer/widgets/backup_file_tab.h"
#include "features/data_transfer/widgets/merge_dialogs.h"
#include "features/data_transfer/widgets/task_progress_strip.h"
#include "features/data_transfer/widgets/transfer_texts.h"
#include "features/data_transfer/widgets/wifi_receive_card.h"
#include "features/data_transfer/widgets/wifi_share_card.h"
#include "features/products/models/product.h"
#include "features/products/repositories/product_repository.h"
#include "support/fake_camera.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Answers the file dialogs at once with a prepared path and remembers what was asked. An empty
// answer stands for a dialog the user cancelled, and an empty lastTitle shows that no dialog was
// requested.
class FakeFiles : public FilePickerPlugin {
public:
    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    QString lastTitle;
    QString lastSuggested;
    std::optional<QString> openFile(QWidget*, const QString& title, const QString&) override
    {
        lastTitle = title;
        return openAnswer;
    }
    std::optional<QString> saveFile(QWidget*, const QString& title, const QString& suggested, const QString&) override
    {
        lastTitle = title;
        lastSuggested = suggested;
        return saveAnswer;
    }
};

class FakeLauncher : public ProcessLauncherPlugin {
public:
    bool available = false; // no fsquirt.exe on this machine
    QList<QPair<QString, QStringList>> launches;
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        // Recorded before the answer, so a launch that fails can still be checked.
        launches.append({program, arguments});
        return available;
    }
};

// Adds through the repository on the shared database, the one the screen works on.
void addProduct(const QString& code, const QString& name)
{
    Product p;
    p.code = code;
    p.name = name;
    p.category = QStringLiteral("Drinks");
    p.capitalPrice = 10;
    p.sellingPrice = 15;
    p.stockQuantity = 12;
    ProductRepository().insertProduct(p);
}

qint64 productCount()
{
    return DatabaseHelper::instance().database().scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toLongLong();
}

// Polls the application's visible windows by object name, because the dialogs open later, from the
// event loop. Returns null on timeout, and also when the named window is not a T, so callers
// assert the result before using it.
template <class T>
T* waitForTopLevel(const QString& name, int timeoutMs = 10000)
{
    T* found = nullptr;
    waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == name && w->isVisible())
                    found = qobject_cast<T*>(w);
            }
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// With TAVRIN_TRANSFER_SHOTS set to a folder, the steps are saved as pictures for looking at.
void shot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("TAVRIN_TRANSFER_SHOTS");
    if (dir.isEmpty() || !widget)
        return;
    QApplication::processEvents();
    widget->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Searches from the window, not the screen, since a bar may be attached above the screen. Returns
// the first visible bar's text, or an empty string when none is showing.
QString snackText(QWidget* screen)
{
    const auto bars = screen->window()->findChildren<SnackBar*>();
    for (SnackBar* bar : bars) {
        if (bar->isVisible())
            return bar->text();
    }
    return {};
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshDatabase();
        files = std::make_shared<FakeFiles>();
        launcher = std::make_shared<FakeLauncher>();
        // The fakes go in before the screen opens, so no real dialog or program can be reached
        // from it.
        plugins().setFilePicker(files);
        plugins().setProcessLauncher(launcher);
        window.resize(1100, 800);
        window.show();
        screen = DataTransferScreen::open(&window, [this] { ++closedCalls; });
    }
    void TearDown() override
    {
        // A test may have closed the screen itself; the QPointer turns null once the widget is
        // deleted, so a deleted screen is not touched here.
        if (screen)
            screen->close();
        plugins().setFilePicker(nullptr);
        plugins().setProcessLauncher(nullptr);
    }

    // Reports a missing widget by name but still returns null, because ASSERT cannot be used in a
    // function that returns a value. A dereference by the caller would then crash, right after the
    // message that names the widget.
    template <class T>
    T* child(const char* name) const
    {
        T* w = screen->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }

    QWidget window;
    QPointer<DataTransferScreen> screen;
    std::shared_ptr<FakeFiles> files;
    std::shared_ptr<FakeLauncher> launcher;
    int closedCalls = 0;
};

} // namespace

TEST_F(ScreenTest, ReceiveOverTheNetworkConfirmsDownloadsMergesAndSummarises)
{
    // The sender's bundle: one product and the store settings, then this device starts empty.
    addProduct(QStringLiteral("COLA"), QStringLiteral("Cola 1L"));
    // The bundle is held in memory, so it survives the freshDatabase() that follows. One process
    // thus plays the sender first and then an empty receiver.
    const ExportBundleResult bundle = DataBundleService().exportBundle(TransferScope::full, true);
    freshDatabase();
    ASSERT_EQ(productCount(), 0);
    LocalTransferServer sender;
    // This lister ignores its argument and reports nothing, so the network interfaces of the test
    // machine play no part.
    sender.setInterfaceLister([](const auto&) {});
    const TransferConnectionInfo info = sender.start(bundle.bytes, bundle.manifest.toJsonBytes());

    QStringList statuses;
    QObject::connect(screen, &QObject::destroyed, [] {});
    // The spaces are deliberate: the dialog below must show the address without them.
    child<QLineEdit>("senderIpEdit")->setText(QStringLiteral(" 127.0.0.1 "));
    child<QLineEdit>("senderPortEdit")->setText(QString::number(info.port));
    child<QLineEdit>("senderPinEdit")->setText(info.pin);
    click("connectMergeButton");
    // Checked straight after the click, with no event processing in between: both ways to start a
    // receive must already be locked, or a second tap could begin another one.
    EXPECT_FALSE(child<QPushButton>("connectMergeButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("scanSenderButton")->isEnabled());

    auto* confirm = waitForTopLevel<MergeConfirmDialog>(QStringLiteral("mergeConfirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>("manifestValue0")->text(), QStringLiteral("Wi-Fi / Hotspot (127.0.0.1)"));
    EXPECT_EQ(confirm->findChild<QLabel*>("manifestValue3")->text(), QStringLiteral("Full Data"));
    // The expected text is formatted from the sender's own manifest in the C locale, so month
    // names do not depend on the machine's language.
    EXPECT_EQ(confirm->findChild<QLabel*>("manifestValue2")->text(),
              QLocale::c().toString(bundle.manifest.exportedAt, QStringLiteral("MMM d, yyyy h:mm AP")));
    // Both AM and PM end in a capital M, so this holds at any time of day and fails for lower-case
    // markers.
    EXPECT_TRUE(confirm->findChild<QLabel*>("manifestValue2")->text().endsWith(QStringLiteral("M")));
    EXPECT_EQ(confirm->findChild<QCheckBox*>("importSettingsCheck")->text(),
              QStringLiteral("Also merge Store Branding && Payment QR settings")); // shown as one "&"
    EXPECT_EQ(confirm->findChild<QLabel*>("countChip0")->text(), QStringLiteral("Products: 1"));
    EXPECT_EQ(confirm->findChild<QLabel*>("countChip4")->text(), QStringLiteral("Sales: 0"));
    ASSERT_NE(confirm->findChild<QCheckBox*>("importSettingsCheck"), nullptr);
    shot(confirm, QStringLiteral("receive_1_confirm"));
    QTest::mouseClick(confirm->findChild<QPushButton*>("mergeButton"), Qt::LeftButton);

    auto* summary = waitForTopLevel<MergeSummaryDialog>(QStringLiteral("mergeSummaryDialog"));
    ASSERT_NE(summary, nullptr);
    shot(summary, QStringLiteral("receive_2_summary"));
    // The database was emptied after the export, so the one product counts as added and not as
    // updated.
    EXPECT_EQ(summary->findChild<QLabel*>("summaryValue0")->text(), QStringLiteral("1 added, 0 updated"));
    // The settings box was not touched in the dialog, so this also shows that merging the settings
    // is ticked by default.
    EXPECT_EQ(summary->findChild<QLabel*>("summaryValue6")->text(), QStringLiteral("Updated"));
    EXPECT_EQ(productCount(), 1);
    // Reading the manifest for the dialog does not count; only the bundle itself does, which the
    // scan test confirms with a count of 0.
    EXPECT_EQ(sender.downloadCount(), 1);
    EXPECT_TRUE(screen->receiveCard()->receiveStatus().isEmpty());
    EXPECT_TRUE(child<QPushButton>("connectMergeButton")->isEnabled());
    QTest::mouseClick(summary->findChild<QPushButton*>("doneButton"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !summary->isVisible(); }));
}

TEST_F(ScreenTest, AScannedSenderCodeFillsTheFieldsAndAsksToMerge)
{
    LocalTransferServer sender;
    sender.setInterfaceLister([](const auto&) {});
    // Only the manifest has to be real here. The hundred bytes served as the bundle are never
    // fetched, because the merge is declined.
    const TransferManifest manifest = DataBundleService().exportBundle(TransferScope::full, false).manifest;
    const TransferConnectionInfo info = sender.start(QByteArray(100, 'x'), manifest.toJsonBytes());
    // Keeps the real port and PIN but swaps the host for loopback, so the scanned code leads to
    // the server in this process.
    const TransferConnectionInfo local{QStringLiteral("127.0.0.1"), info.port, info.pin};
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Centres a 220-pixel code: (640 - 220) / 2 = 210 and (480 - 220) / 2 = 130. The white left
    // around it serves as the quiet margin a QR reader needs.
    QPainter(&picture).drawImage(210, 130, QrEncoder::render(local.toQrPayload(), 220));
    auto camera = std::make_shared<FakeCamera>();
    // The buffer writes straight into the fake camera's bytes, so the picture has to be saved
    // before the scanner is opened.
    QBuffer png(&camera->pictureBytes);
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    plugins().setCamera(camera);

    click("scanSenderButton");
    auto* confirm = waitForTopLevel<MergeConfirmDialog>(QStringLiteral("mergeConfirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>("manifestValue0")->text(), QStringLiteral("Wi-Fi / Hotspot (127.0.0.1)"));
    EXPECT_EQ(child<QLineEdit>("senderIpEdit")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(child<QLineEdit>("senderPortEdit")->text(), QString::number(info.port));
    EXPECT_EQ(child<QLineEdit>("senderPinEdit")->text(), info.pin);
    EXPECT_EQ(camera->stats->sessionsAlive, 0); // released when the scanner closed
    // Declining must leave the bundle on the sender, even though the manifest has already been
    // read.
    confirm->reject();
    EXPECT_EQ(sender.downloadCount(), 0);
    plugins().setCamera(nullptr);
}

TEST_F(ScreenTest, ManualEntryIsCheckedAndAShortPinFailsAtTheSender)
{
    // Text that is not a number, a number below the valid range, and an empty field. The address
    // and PIN stay valid, so the port alone causes the refusal.
    const char* badPorts[] = {"abc", "0", ""};
    for (const char* port : badPorts) {
        child<QLineEdit>("senderIpEdit")->setText(QStringLiteral("127.0.0.1"));
        child<QLineEdit>("senderPortEdit")->setText(QString::fromLatin1(port));
        child<QLineEdit>("senderPinEdit")->setText(QStringLiteral("123456"));
        click("connectMergeButton");
        EXPECT_EQ(snackText(screen), QStringLiteral("Please enter a valid IP address, Port, and 6-digit PIN.")) << port;
        shot(&window, QStringLiteral("receive_0_invalid_entry"));
        // Checked without waiting: the form refuses the entry itself and no connection is started.
        EXPECT_FALSE(screen->receiveCard()->isReceiving());
    }
    LocalTransferServer sender;
    sender.setInterfaceLister([](const auto&) {});
    const TransferConnectionInfo info = sender.start(QByteArray(100, 'x'), QByteArrayLiteral("{}"));
    child<QLineEdit>("senderPortEdit")->setText(QString::number(info.port));
    child<QLineEdit>("senderPinEdit")->setText(info.pin.left(5));
    click("connectMergeButton");
    ASSERT_TRUE(waitUntil([&] { return !screen->receiveCard()->isReceiving(); }));
    EXPECT_EQ(snackText(screen), QStringLiteral("Transfer failed: Invalid PIN. Please check the 6-digit PIN."));
}

TEST_F(ScreenTest, SharingShowsTheConnectionAndEndsWithTheScreen)
{
    addProduct(QStringLiteral("TEA"), QStringLiteral("Tea"));
    // Both choices differ from a full share, so the manifest read further down proves that they
    // reached the bundle.
    QTest::mouseClick(child<QPushButton>("scopeCatalogButton"), Qt::LeftButton);
    child<QCheckBox>("includeSettingsCheck")->setChecked(false);
    click("startSharingButton");
    // The bundle is built in the background, and the connection exists only once the server is
    // listening.
    ASSERT_TRUE(waitUntil([&] { return screen->shareCard()->shareConnection().has_value(); }, 10000));
    // A copy, because the port and PIN are still needed after the screen has closed.
    const TransferConnectionInfo info = *screen->shareCard()->shareConnection();
    EXPECT_EQ(child<QLabel>("sharePinValue")->text(), info.pin);
    EXPECT_EQ(child<QLabel>("sharePortValue")->text(), QString::number(info.port));
    EXPECT_EQ(child<QLabel>("shareBundleValue")->text(), QStringLiteral("1 products, 0 sales, 0 images"));
    EXPECT_EQ(child<QLabel>("shareStatusLabel")->text(), QStringLiteral("Ready on %1:%2").arg(info.host).arg(info.port));
    shot(&window, QStringLiteral("share_1_sharing"));

    // A receiver reads the manifest: catalogue only, no settings.
    QObject context;
    std::optional<TransferManifest> manifest;
    LocalTransferClient client;
    // The error callback does nothing, so a failed fetch shows up as the timeout of the wait
    // below. The callback writes to the local manifest, which is why the test waits for it before
    // going on.
    client.fetchManifest({QStringLiteral("127.0.0.1"), info.port, info.pin}, &context,
                         [&](TransferManifest m) { manifest = m; }, [](const QString&) {});
    ASSERT_TRUE(waitUntil([&] { return manifest.has_value(); }));
    EXPECT_EQ(manifest->scope, TransferScope::catalogOnly);
    EXPECT_FALSE(manifest->includesSettings);
    // The label is updated by the sharing side through the same event loop, possibly after the
    // client already has its answer, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return child<QLabel>("shareStatusLabel")->text() == "Peer connected from 127.0.0.1"; }));

    screen->close();
    EXPECT_EQ(closedCalls, 1);
    // Status 0 means that no HTTP response came back.
    const RawResponse after = rawExchange(quint16(info.port), getRequest("/info?pin=" + info.pin.toUtf8()));
    EXPECT_EQ(after.status, 0); // nothing listens any more
}

TEST_F(ScreenTest, AShareEndedByGuessersSaysWhyAndOneTapSharesAgain)
{
    addProduct(QStringLiteral("TEA"), QStringLiteral("Tea"));
    click("startSharingButton");
    ASSERT_TRUE(waitUntil([&] { return screen->shareCard()->shareConnection().has_value(); }, 10000));
    const TransferConnectionInfo first = *screen->shareCard()->shareConnection();
    // Picks a six-digit guess that cannot happen to be the real PIN.
    const QByteArray wrong = first.pin == QStringLiteral("111111") ? "222222" : "111111";
    for (int i = 0; i < 50; ++i) // ten addresses, five guesses each
        rawExchange(quint16(first.port), getRequest("/info?pin=" + wrong),
                    QHostAddress(QStringLiteral("127.0.0.%1").arg(20 + i / 5)));
    ASSERT_TRUE(waitUntil([&] { return !screen->shareCard()->shareConnection().has_value(); }));
    EXPECT_EQ(child<QLabel>("shareStatusLabel")->text(), QStringLiteral("Sharing stopped after too many wrong PINs."));
    ASSERT_TRUE(child<QPushButton>("startSharingButton")->isVisible());
    shot(&window, QStringLiteral("share_2_stopped_by_guessers"));

    click("startSharingButton");
    ASSERT_TRUE(waitUntil([&] { return screen->shareCard()->shareConnection().has_value(); }, 10000));
    const TransferConnectionInfo second = *screen->shareCard()->shareConnection();
    // The new share must accept its own PIN, so the guesses against the first one do not block it.
    EXPECT_EQ(rawExchange(quint16(second.port), getRequest("/info?pin=" + second.pin.toUtf8())).status, 200);
}

// Holds the database lane until released, so what the screen queues waits behind it.
struct LaneGate {
    // Shared with the queued job, which keeps its own copy, so the semaphore stays valid if the
    // gate is destroyed while the job is still waiting or has not started.
    std::shared_ptr<QSemaphore> semaphore = std::make_shared<QSemaphore>();
    explicit LaneGate(QObject* receiver)
    {
        // The semaphore starts at zero, so the job blocks the lane at acquire(). Work queued later
        // on the same lane cannot start until release().
        async::run(Lane::Database, receiver, [s = semaphore] { s->acquire(); }, [] {},
                   async::ignoreErrors(QStringLiteral("test gate")));
    }
    ~LaneGate() { release(); }
    void release()
    {
        // The single job needs one permit, so none is added while an unused one is there. This
        // lets a test call release() early and the destructor call it again.
        if (semaphore->available() == 0)
            semaphore->release();
    }
};

TEST_F(ScreenTest, ExportAndMergeShowProgressAndCancelBackWhole)
{
    addProduct(QStringLiteral("SODA"), QStringLiteral("Soda"));
    QTemporaryDir dir;
    auto* strip = screen->progressStrip();
    EXPECT_FALSE(strip->isVisible());

    // Export: Cancel before the work reaches the lane; no file, no save dialog.
    files->saveAnswer = dir.filePath("out.tvrn");
    {
        // The gate must be queued before the click, or the export could run before Cancel is
        // pressed. Leaving this block releases the lane, and the export then finds itself
        // cancelled.
        LaneGate gate(&window);
        click("exportButton");
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(strip->findChild<QLabel*>("taskProgressText")->text(), BackupFileTab::kExporting);
        strip->setProgress(1, 420, 1000); // a task's report, to look at
        shot(&window, QStringLiteral("progress_strip"));
        QTest::mouseClick(strip->findChild<QPushButton*>("taskCancelButton"), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return snackText(screen) == TransferTexts::kExportCancelled; }, 10000))
        << snackText(screen).toStdString();
    EXPECT_TRUE(child<QPushButton>("exportButton")->isEnabled());
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(QFile::exists(dir.filePath("out.tvrn")));
    // The fake starts empty in each test, so an empty title proves that the dialog was not
    // requested.
    EXPECT_TRUE(files->lastTitle.isEmpty()) << "the save dialog was asked for a cancelled export";

    // Merge: cancelled the same way, the database stays as it was.
    const QString bundle = dir.filePath("in.tvrn");
    addProduct(QStringLiteral("JUICE"), QStringLiteral("Juice"));
    DataBundleService().exportBundleToFile(bundle, TransferScope::full, false);
    // JUICE is in the bundle but no longer in the database, which leaves 1 product here against 2
    // in the file. A merge that slipped through would therefore change the count.
    DatabaseHelper::instance().database().execute(QStringLiteral("DELETE FROM products WHERE code = 'JUICE'"));
    const qint64 before = productCount();
    files->openAnswer = bundle;
    click("importButton");
    auto* confirm = waitForTopLevel<MergeConfirmDialog>(QStringLiteral("mergeConfirmDialog"));
    ASSERT_NE(confirm, nullptr);
    {
        // Closed only after the dialog is up, so the steps that lead to the dialog are not held
        // back, only the merge itself.
        LaneGate gate(&window);
        QTest::mouseClick(confirm->findChild<QPushButton*>("mergeButton"), Qt::LeftButton);
        // Unlike the export above, the strip is waited for here, as it need not be visible the
        // moment the click returns.
        ASSERT_TRUE(waitUntil([&] { return strip->isVisible(); }));
        QTest::mouseClick(strip->findChild<QPushButton*>("taskCancelButton"), Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return snackText(screen) == TransferTexts::kMergeCancelled; }, 10000))
        << snackText(screen).toStdString();
    EXPECT_EQ(productCount(), before);
    EXPECT_TRUE(child<QPushButton>("importButton")->isEnabled());

    // Left alone, the same merge runs to its summary and the strip goes.
    click("importButton");
    confirm = waitForTopLevel<MergeConfirmDialog>(QStringLiteral("mergeConfirmDialog"));
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->findChild<QPushButton*>("mergeButton"), Qt::LeftButton);
    auto* summary = waitForTopLevel<MergeSummaryDialog>(QStringLiteral("mergeSummaryDialog"));
    ASSERT_NE(summary, nullptr);
    // SODA is already present, so JUICE alone raises the count.
    EXPECT_EQ(productCount(), before + 1);
    EXPECT_FALSE(strip->isVisible());
    summary->close();
}

TEST_F(ScreenTest, BackupIsSavedUnderTheRightNameAndMergedBack)
{
    addProduct(QStringLiteral("SODA"), QStringLiteral("Soda"));
    QTemporaryDir dir;
    // What the user picks in the dialog and the file that must result from it.
    struct Case {
        QString chosen;
        QString written;
    };
    // The extension is recognised in either case and kept as typed; it is appended only when
    // missing.
    const Case cases[] = {{dir.filePath("backup.TVRN"), dir.filePath("backup.TVRN")},
                          {dir.filePath("backup"), dir.filePath("backup.tvrn")}};
    for (const Case& c : cases) {
        files->saveAnswer = c.chosen;
        click("exportButton");
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(c.written); }, 10000)) << c.written.toStdString();
        // The file can exist before the screen has handled the end of the export, so the button is
        // waited for before the message is read.
        EXPECT_TRUE(waitUntil([&] { return child<QPushButton>("exportButton")->isEnabled(); }));
        EXPECT_EQ(snackText(screen), QStringLiteral("Backup saved to:\n") + QDir::toNativeSeparators(c.written));
        shot(&window, QStringLiteral("backup_1_saved"));
        EXPECT_EQ(files->lastTitle, QStringLiteral("Save Tavrin Offline Backup"));
        EXPECT_TRUE(files->lastSuggested.startsWith(QStringLiteral("tavrin_full_")));
    }
    // A case-sensitive check of the extension would have produced this doubled name.
    EXPECT_FALSE(QFile::exists(dir.filePath("backup.TVRN.tvrn")));

    // Cancelling the save dialog shows nothing and frees the button.
    files->saveAnswer.reset();
    // The message from the last export may still be showing. Replacing it with a known text makes
    // any message after the cancelled dialog visible as a change.
    SnackBar::show(screen, QStringLiteral("marker"));
    click("exportButton");
    EXPECT_TRUE(waitUntil([&] { return child<QPushButton>("exportButton")->isEnabled(); }, 10000));
    EXPECT_EQ(snackText(screen), QStringLiteral("marker"));

    // Import it back: everything matches, nothing new.
    files->openAnswer = dir.filePath("backup.tvrn");
    click("importButton");
    auto* confirm = waitForTopLevel<MergeConfirmDialog>(QStringLiteral("mergeConfirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>("manifestValue0")->text(), QStringLiteral("backup.tvrn"));
    QTest::mouseClick(confirm->findChild<QPushButton*>("mergeButton"), Qt::LeftButton);
    auto* summary = waitForTopLevel<MergeSummaryDialog>(QStringLiteral("mergeSummaryDialog"));
    ASSERT_NE(summary, nullptr);
    // The product already exists, so it is matched and counted as updated even though its data is
    // the same.
    EXPECT_EQ(summary->findChild<QLabel*>("summaryValue0")->text(), QStringLiteral("0 added, 1 updated"));
    summary->close();

    // A file that is no bundle.
    QFile junk(dir.filePath("junk.tvrn"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a zip");
    // Closed so that the bytes are on disk before the import reads them.
    junk.close();
    files->openAnswer = junk.fileName();
    click("importButton");
    EXPECT_TRUE(waitUntil([&] { return snackText(screen).startsWith(QStringLiteral("Import failed: ")); }));
    EXPECT_EQ(snackText(screen), QStringLiteral("Import failed: Invalid .tvrn file: it is not a zip archive."));
    // After a failed import the button must be usable again, or the user could not try another
    // file.
    EXPECT_TRUE(child<QPushButton>("importButton")->isEnabled());
}

TEST_F(ScreenTest, BluetoothWizardStartsOrFailsWithItsPrefix)
{
    // The fake launcher refuses by default, so the first half covers a computer without the
    // wizard.
    click("bluetoothSendButton");
    ASSERT_TRUE(waitUntil([&] { return !snackText(screen).isEmpty(); }, 10000));
    EXPECT_EQ(snackText(screen),
              QStringLiteral("Bluetooth send failed: The Windows Bluetooth File Transfer wizard (fsquirt.exe) was "
                             "not found on this computer."));
    // The launch is attempted even though it fails, which lets the arguments be checked, including
    // that the bundle was written before the program was called.
    ASSERT_EQ(launcher->launches.size(), 1);
    EXPECT_EQ(launcher->launches[0].first, QStringLiteral("fsquirt.exe"));
    EXPECT_EQ(launcher->launches[0].second.value(0), QStringLiteral("-send"));
    EXPECT_TRUE(launcher->launches[0].second.value(1).endsWith(QStringLiteral(".tvrn")));
    EXPECT_TRUE(QFile::exists(launcher->launches[0].second.value(1)));
    EXPECT_TRUE(child<QPushButton>("bluetoothSendButton")->isEnabled());

    // From here on the launcher reports success, so the listen button takes the other path.
    launcher->available = true;
    click("bluetoothListenButton");
    ASSERT_TRUE(waitUntil([&] { return snackText(screen) == "Windows Bluetooth Receive wizard opened."; }));
    EXPECT_EQ(launcher->launches.last().second, QStringList{"-receive"});
}

TEST_F(ScreenTest, DownloadTextAndCardsLayout)
{
    // Sizes are divided by 1024 and shown with one decimal: 1536 / 1024 = 1.5 and 10240 / 1024 =
    // 10.0. An unknown total (-1) or a total of 0 drops the second half of the text.
    EXPECT_EQ(LocalTransferClient::downloadingText(1536, 10240), QStringLiteral("Downloading: 1.5 KB / 10.0 KB"));
    EXPECT_EQ(LocalTransferClient::downloadingText(1536, -1), QStringLiteral("Downloading: 1.5 KB"));
    EXPECT_EQ(LocalTransferClient::downloadingText(0, 0), QStringLiteral("Downloading: 0.0 KB"));
    auto* send = child<QWidget>("sendCard");
    auto* receive = child<QWidget>("receiveCard");
    window.resize(1100, 800);
    QApplication::processEvents();
    // The layout settles in the event loop after a resize. Equal top edges mean the cards are side
    // by side; in the narrow window the receive card must start below the bottom of the send card.
    EXPECT_TRUE(waitUntil([&] { return send->geometry().top() == receive->geometry().top(); }));
    shot(&window, QStringLiteral("layout_wide"));
    window.resize(700, 800);
    EXPECT_TRUE(waitUntil([&] { return receive->geometry().top() > send->geometry().bottom(); }));
    shot(&window, QStringLiteral("layout_narrow"));
}

TEST_F(ScreenTest, CoversTheWindowAndReadsAsWritten)
{
    // The window must be on screen before it is grabbed, so that the layout has its final size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Laid over the window, the page hides what is below it: a blank corner shows the page colour.
    const QImage shot = window.grab().toImage();
    // Samples a point 4 pixels in from the bottom right corner, away from the cards and the
    // window's edge.
    EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() - 4), kervoColor(KervoColors::screenBackground));

    // A lone "&" in a button, box or tab would be drawn as an underlined shortcut, not as "&".
    const auto shown = [](QString text) { return text.replace(QStringLiteral("&&"), QString()); };
    // Removing the escaped pairs first leaves only lone ampersands: "Branding && Payment" passes,
    // while "Branding & Payment" fails.
    for (auto* button : screen->findChildren<QAbstractButton*>())
        EXPECT_FALSE(shown(button->text()).contains(QLatin1Char('&'))) << button->text().toStdString();
    // Tab labels belong to the tab bar and are not buttons, so the loop above does not reach them.
    for (auto* tabs : screen->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            EXPECT_FALSE(shown(tabs->tabText(i)).contains(QLatin1Char('&'))) << tabs->tabText(i).toStdString();
}
