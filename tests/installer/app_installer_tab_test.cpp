/*
 * Drives the installer tab through its buttons and fields, with a test launcher, file picker and
 * camera plugged in and an InstallerTransferServer in the same process playing the other device.
 * It covers sharing a bundled installer, fetching one by typed or scanned details, and starting a
 * local file. Much of the tab's work finishes in the event loop, so tests click, wait for a
 * condition and then check. Outcomes are read from the newest snack bar, the launcher's record,
 * the sender's download count and the quit counter.
 */
#include "core/platform/plugins.h"
#include "core/qr/qr_encoder.h"
#include "core/widgets/snack_bar.h"
#include "features/data_transfer/services/installer_transfer_server.h"
#include "features/data_transfer/widgets/app_installer_tab.h"
#include "features/data_transfer/widgets/busy_text_button.h"
#include "support/fake_camera.h"
#include "support/test_env.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Records each start and runs nothing. Program and arguments are joined by a space, so a start
// without arguments leaves a trailing space in the record.
class Launcher : public ProcessLauncherPlugin {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        started.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        return startable;
    }
    QStringList started;
    bool startable = true;
};

// Gives the preset answer without opening a dialog. An unset answer plays a cancelled choice.
class Picker : public FilePickerPlugin {
public:
    std::optional<QString> openFile(QWidget*, const QString& title, const QString& filters) override
    {
        lastTitle = title;
        lastFilters = filters;
        return answer;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> answer;
    QString lastTitle, lastFilters;
};

// Searches the whole window and not just the given widget. With no snack bar the text is empty,
// which a wait can take as "nothing said yet".
QString snackText(QWidget* w)
{
    // The newest one: a replaced snack bar goes away only on the next event-loop turn.
    const auto bars = w->window()->findChildren<SnackBar*>(QStringLiteral("snackBar"));
    return bars.isEmpty() ? QString() : bars.last()->text();
}

void click(QWidget* root, const char* name)
{
    auto* b = root->findChild<QPushButton*>(name);
    // A fatal assertion only leaves this helper, so when the button is missing the calling test is
    // marked failed but runs on.
    ASSERT_TRUE(b) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Answers the next modal dialog by clicking the named button.
void answerNextDialog(const char* buttonName)
{
    // Has to be called before the click that opens the dialog, since a dialog run modally holds
    // that click until it is closed. The timer fires inside the dialog's own event loop and tries
    // again every 50 ms until a modal dialog is up. If that dialog lacks the button, nothing is
    // clicked and there is no further try.
    QTimer::singleShot(50, [buttonName] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerNextDialog(buttonName);
            return;
        }
        if (auto* b = dialog->findChild<QPushButton*>(buttonName))
            b->click();
    });
}

// The file is closed when f goes out of scope, so the content is on disk by the time the caller
// uses the returned path.
QString makeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

class InstallerTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        launcher = std::make_shared<Launcher>();
        picker = std::make_shared<Picker>();
        // The plugins are global, so each test puts in new ones before it builds a tab and starts
        // with an empty record.
        plugins().setProcessLauncher(launcher);
        plugins().setFilePicker(picker);
    }
    // Builds a visible tab that looks for bundled installers in the given folders and returns it
    // when its scan has ended. Quitting only raises a counter, which keeps the test process alive.
    // That callback holds the fixture, so the tab must not outlive it.
    std::unique_ptr<AppInstallerTab> tab(const QStringList& folders)
    {
        auto t = std::make_unique<AppInstallerTab>(nullptr, folders, [this] { ++quits; });
        t->setUpdatesFolder(updates.path());
        t->resize(1000, 700);
        t->show();
        // A fatal assertion needs a function that returns void, so a scan that never ends is
        // reported here but the tab is still returned.
        EXPECT_TRUE(test::waitUntil([&] { return t->hasScanned(); }));
        return t;
    }
    std::shared_ptr<Launcher> launcher;
    std::shared_ptr<Picker> picker;
    QTemporaryDir installers, updates;
    int quits = 0;
};

} // namespace

TEST_F(InstallerTabTest, WithoutInstallersBothSendButtonsExplain)
{
    auto t = tab({installers.filePath("none")});
    ASSERT_TRUE(t->findChild<QWidget*>("noInstallerInfo"));
    click(t.get(), "shareInstallerButton");
    EXPECT_EQ(snackText(t.get()), "No built-in installer found. Build a release with scripts/build_release.ps1 to bundle installers inside the app.");
    click(t.get(), "sendInstallerBluetoothButton");
    EXPECT_EQ(snackText(t.get()), "No built-in installer found on this device.");
    EXPECT_FALSE(t->server().isServing());
}

TEST_F(InstallerTabTest, ShareLocksTheChipsUntilStopped)
{
    makeFile(installers, "tavrin-setup.exe", QByteArray(5000, 's'));
    auto t = tab({installers.path()});
    auto* chip = t->findChild<QPushButton*>("installerChip0");
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->isChecked());
    // Whole once the tab has its width.
    EXPECT_TRUE(test::waitUntil([&] { return chip->text().startsWith("Windows Setup (Built-in) (tavrin-setup.exe)"); }))
        << chip->text().toStdString();
    click(t.get(), "shareInstallerButton");
    // The file is hashed off the interface thread, under the busy button.
    EXPECT_FALSE(t->server().isServing());
    // Checked right after the click, because the wait below runs the event loop and the busy phase
    // may then be over.
    EXPECT_TRUE(t->findChild<BusyTextButton*>("shareInstallerButton")->isBusy());
    ASSERT_TRUE(test::waitUntil([&] { return t->server().isServing(); }));
    const auto info = *t->server().connectionInfo();
    EXPECT_EQ(t->findChild<QLabel*>("installerUrl")->text(), info.toQrUrl());
    EXPECT_EQ(t->findChild<QLabel*>("installerPin")->text(), info.pin);
    EXPECT_TRUE(t->findChild<QLabel*>("installerShareStatus")->text().startsWith("Sharing tavrin-setup.exe on "));
    EXPECT_FALSE(t->findChild<QWidget*>("installerChips")->isEnabled());
    click(t.get(), "stopSharingInstallerButton");
    EXPECT_FALSE(t->server().isServing());
    EXPECT_TRUE(t->findChild<QWidget*>("installerChips")->isEnabled());
    EXPECT_TRUE(t->findChild<QPushButton*>("shareInstallerButton")->isVisible());
}

TEST_F(InstallerTabTest, ANarrowChipEndsItsNameInAnEllipsis)
{
    const QString name = QStringLiteral("tavrin-setup-9.12.345-windows-x64-with-every-language-pack.exe");
    makeFile(installers, name, QByteArray(100, 's'));
    auto t = tab({installers.path()});
    auto* chip = t->findChild<QPushButton*>("installerChip0");
    ASSERT_TRUE(chip);
    // At 420 the long name cannot fit, so a cut is required there. At 1000 both outcomes pass,
    // because the text's width depends on the font.
    for (int width : {1000, 420}) {
        t->resize(width, 700);
        // Lets the layout catch up with the new size before the geometry is read.
        QCoreApplication::processEvents();
        QWidget* chips = chip->parentWidget();
        EXPECT_LE(chip->geometry().right(), chips->rect().right()) << width;
        // The tooltip keeps the full label at both widths, so comparing the text with it below
        // tells whether anything was cut.
        EXPECT_EQ(chip->toolTip(), "Windows Setup (Built-in) (" + name + ")");
        // Whole where it fits, else cut with an ellipsis; never clipped bare.
        const bool whole = chip->text() == chip->toolTip();
        EXPECT_TRUE(whole || chip->text().endsWith(QChar(0x2026))) << chip->text().toStdString();
        if (width == 420) {
            EXPECT_FALSE(whole) << chip->text().toStdString();
        }
    }
}

TEST_F(InstallerTabTest, ReceivesVerifiesLaunchesAndQuits)
{
    QTemporaryDir senderDir;
    const QString file = makeFile(senderDir, "Tavrin-Setup-9.exe", QByteArray(300000, 'n'));
    InstallerTransferServer sender;
    const auto info = sender.start("9.0.0", "3", "Tavrin-Setup-9.exe", file);

    auto t = tab({installers.filePath("none")});
    t->findChild<QLineEdit*>("installerHostField")->setText("127.0.0.1");
    // The spaces must be trimmed from the port, or the later check with the right PIN would not
    // reach the sender.
    t->findChild<QLineEdit*>("installerPortField")->setText(" " + QString::number(info.port) + " ");
    t->findChild<QLineEdit*>("installerPinField")->setText("");
    click(t.get(), "checkInstallerUpdateButton");
    EXPECT_EQ(snackText(t.get()), "Enter a valid IP, Port, and 6-digit PIN.");

    // Cancelling the confirmation downloads nothing.
    t->findChild<QLineEdit*>("installerPinField")->setText(info.pin);
    // The answer is lined up before the click, so that it is already waiting when the confirmation
    // opens.
    answerNextDialog("installCancelButton");
    click(t.get(), "checkInstallerUpdateButton");
    ASSERT_TRUE(test::waitUntil([&] { return !t->isUpdating() && sender.downloadCount() == 0; }));
    // Gives a download that was wrongly started time to leave a file before the folder is looked
    // at.
    QTest::qWait(200);
    EXPECT_TRUE(QDir(updates.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(t->findChild<QPushButton*>("checkInstallerUpdateButton")->isEnabled());

    answerNextDialog("installConfirmButton");
    click(t.get(), "checkInstallerUpdateButton");
    // The wait spans the sender's answer, the confirmation, the download and its check, hence the
    // long limit.
    ASSERT_TRUE(test::waitUntil([&] { return !launcher->started.isEmpty(); }, 20000));
    // The trailing space comes from the launcher's record and shows that no arguments were passed.
    EXPECT_EQ(launcher->started, QStringList{QDir(updates.path()).filePath("Tavrin-Setup-9.exe") + " "});
    EXPECT_EQ(snackText(t.get()), "Windows installer launched. Closing Tavrin to update...");
    // Quitting comes a little after the launch, so the message can be seen first. The count must
    // still be 0 here and reach 1 within three seconds.
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(test::waitUntil([&] { return quits == 1; }, 3000));
}

TEST_F(InstallerTabTest, AScannedCodeFillsTheFieldsAndAsksBeforeDownloading)
{
    QTemporaryDir senderDir;
    const QString file = makeFile(senderDir, "Tavrin-Setup-9.exe", QByteArray(1000, 'n'));
    InstallerTransferServer sender;
    const auto info = sender.start("9.0.0", "3", "Tavrin-Setup-9.exe", file);
    // Keeps the sender's port and PIN but names the local host, so the scanned code leads back to
    // this machine.
    const InstallerConnectionInfo local{QStringLiteral("127.0.0.1"), info.port, info.pin};
    // The camera sees the sender's code, as a phone would show it.
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // A 220-pixel code at (210, 130) has its middle at (320, 240), the centre of the picture. The
    // temporary painter ends with this statement, so the picture is finished before it is saved.
    QPainter(&picture).drawImage(210, 130, QrEncoder::render(local.toQrUrl(), 220));
    auto camera = std::make_shared<test::FakeCamera>();
    // The buffer writes straight into the fake camera's bytes, so saving the PNG is what loads the
    // camera.
    QBuffer png(&camera->pictureBytes);
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    plugins().setCamera(camera);

    auto t = tab({installers.filePath("none")});
    click(t.get(), "scanInstallerQrButton");
    // The scanner opens without blocking; the confirmation follows the sender's answer.
    QDialog* confirm = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "installOfflineUpdateDialog" && w->isVisible())
                confirm = qobject_cast<QDialog*>(w);
        return confirm != nullptr;
    }, 10000));
    // The version and build come from the sender's answer and not from the code, which holds just
    // host, port and PIN.
    EXPECT_EQ(confirm->findChild<QLabel*>("installRow1")->text(), "v9.0.0+3");
    EXPECT_EQ(t->findChild<QLineEdit*>("installerHostField")->text(), "127.0.0.1");
    EXPECT_EQ(t->findChild<QLineEdit*>("installerPortField")->text(), QString::number(info.port));
    EXPECT_EQ(t->findChild<QLineEdit*>("installerPinField")->text(), info.pin);
    click(confirm, "installCancelButton");
    // The scanner must let go of its camera session, or the device would stay in use after the
    // scan.
    EXPECT_TRUE(test::waitUntil([&] { return camera->stats->sessionsAlive == 0; }));
    QTest::qWait(200);
    EXPECT_EQ(sender.downloadCount(), 0);
    EXPECT_TRUE(launcher->started.isEmpty());
    // SetUp replaces the launcher and the picker but not the camera, so it is taken out here for
    // the tests that follow.
    plugins().setCamera(nullptr);
}

TEST_F(InstallerTabTest, AnAndroidShareIsRefusedByPlatform)
{
    QTemporaryDir senderDir;
    const QString file = makeFile(senderDir, "tavrin.apk", QByteArray(1000, 'a'));
    InstallerTransferServer sender;
    // No platform is passed to the sender; the .apk name is the only sign of one among these
    // arguments.
    const auto info = sender.start("9.0.0", "3", "tavrin.apk", file);
    auto t = tab({installers.filePath("none")});
    t->findChild<QLineEdit*>("installerHostField")->setText("127.0.0.1");
    t->findChild<QLineEdit*>("installerPortField")->setText(QString::number(info.port));
    t->findChild<QLineEdit*>("installerPinField")->setText(info.pin);
    click(t.get(), "checkInstallerUpdateButton");
    // The refusal can come only after the sender has answered, so both the message and the end of
    // the update are waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !snackText(t.get()).isEmpty() && !t->isUpdating(); }));
    EXPECT_EQ(snackText(t.get()),
              "Platform mismatch: Sender is sharing an android installer (tavrin.apk), but this device is windows.");
    // The sender's information is enough to refuse, so the file itself is never requested.
    EXPECT_EQ(sender.downloadCount(), 0);
}

TEST_F(InstallerTabTest, InstallFromALocalFile)
{
    auto t = tab({installers.filePath("none")});
    picker->answer = std::nullopt;
    click(t.get(), "installLocalFileButton");
    EXPECT_EQ(picker->lastTitle, "Select Received Installer (.apk or .exe)");
    EXPECT_TRUE(launcher->started.isEmpty());

    // A path that does not exist passes the picker, so the error has to come from the launch step
    // and be shown with its reason.
    picker->answer = installers.filePath("missing.exe");
    click(t.get(), "installLocalFileButton");
    EXPECT_EQ(snackText(t.get()), "Could not launch installer: Installer file not found: " + installers.filePath("missing.exe"));

    picker->answer = makeFile(installers, "got.exe", "x");
    click(t.get(), "installLocalFileButton");
    EXPECT_EQ(snackText(t.get()), "Installer launched. Closing Tavrin to update...");
    // Exactly one quit is expected, so the cancelled choice and the missing file must not have
    // counted.
    ASSERT_TRUE(test::waitUntil([&] { return quits == 1; }, 3000));
}

TEST(InstallerTabText, DownloadStatusInMegabytes)
{
    // One MB is 1048576 bytes, so 1572864 gives 1.5 and 3145728 gives 3.0. A total of -1 or 0 is
    // left out of the text.
    EXPECT_EQ(AppInstallerTab::downloadStatus(1572864, 3145728), "Downloading: 1.5 MB / 3.0 MB");
    EXPECT_EQ(AppInstallerTab::downloadStatus(1048576, -1), "Downloading: 1.0 MB");
    EXPECT_EQ(AppInstallerTab::downloadStatus(0, 0), "Downloading: 0.0 MB");
}
