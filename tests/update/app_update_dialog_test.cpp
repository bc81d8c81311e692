#include "core/network_error.h"
#include "core/platform/app_version.h"
#include "core/platform/plugins.h"
#include "core/theme/kervo_theme.h"
#include "features/settings/widgets/app_update_dialog.h"
#include "support/test_env.h"
#include "support/tiny_http_server.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrin;
using Phase = AppUpdateDialog::UpdatePhase;
using tavrin::test::TinyHttpServer;

namespace {

// Takes the place of a real process start: returning true lets the dialog reach installerLaunched,
// and the recorded programs show whether a launch happened.
class Launcher : public ProcessLauncherPlugin {
public:
    bool startDetached(const QString& program, const QStringList&) override
    {
        started.append(program);
        return true;
    }
    QStringList started;
};

// Lists the captions in child order, so comparisons check the order of the buttons too. The dialog
// must contain a widget named updateButtons.
QStringList buttonTexts(QDialog& d)
{
    QStringList texts;
    // Qt draws a doubled ampersand as one, because a single one marks a shortcut key: "Download &&
    // Install" is compared as "Download & Install".
    for (auto* b : d.findChild<QWidget*>("updateButtons")->findChildren<QPushButton*>())
        if (!b->isHidden())
            texts.append(b->text().replace(QStringLiteral("&&"), QStringLiteral("&"))); // as drawn
    return texts;
}

QString labelText(QDialog& d, const char* name)
{
    auto* l = d.findChild<QLabel*>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        launcher = std::make_shared<Launcher>();
        // The dialog is not handed the launcher, it finds it through plugins(), so registration
        // comes before any download. A new one for each test starts with an empty record.
        plugins().setProcessLauncher(launcher);
        // 400 * 1024 is 409600 bytes, which the dialog prints as "400.0 KB".
        payload = QByteArray(400 * 1024, 'u');
        sha = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    }

    // The checksum written here is that of payload, whatever /setup.exe really serves. Each arg()
    // fills the lowest marker left, so the calls must keep the order %1 to %5.
    void serveManifest(const QString& version, int build, qint64 size = 0)
    {
        const QString json = QStringLiteral(
            R"({"version": "%1", "build_number": %2, "release_notes": "Faster reports",
                "platforms": {"windows": {"url": "%3", "file_name": "Tavrin-Setup.exe",
                "size_bytes": %4, "sha256": "%5"}}})")
                                 .arg(version)
                                 .arg(build)
                                 .arg(server.url("/setup.exe"))
                                 .arg(size)
                                 .arg(sha);
        server.route("/latest.json", {200, json.toUtf8(), "application/json", true, 0, {}});
    }

    // The server speaks plain http on the local machine, so loopback has to be allowed. Downloads
    // go to the fixture's temporary directory, where a test can look for leftovers.
    std::unique_ptr<AppUpdateDialog> open(const QString& path = "/latest.json")
    {
        AppUpdateService::Options o;
        o.manifestUrl = QUrl(server.url(path));
        o.allowLoopbackHttp = true;
        o.checkTimeoutMs = 3000;
        o.downloadHeadTimeoutMs = 3000;
        o.updatesDir = dir.path();
        auto d = std::make_unique<AppUpdateDialog>(nullptr, o);
        d->show();
        return d;
    }

    TinyHttpServer server;
    QTemporaryDir dir;
    std::shared_ptr<Launcher> launcher;
    QByteArray payload;
    QString sha;
};

} // namespace

// The manifest repeats the running build's own version and build number, so neither counts as
// newer.
TEST_F(UpdateDialogTest, UpToDateShowsTheInstalledVersion)
{
    serveManifest(currentAppVersion().version, currentAppVersion().buildAsInt());
    auto d = open();
    // The reply needs the event loop, which next turns inside waitUntil(), so these checks still
    // see the waiting dialog.
    EXPECT_EQ(d->phase(), Phase::checking);
    EXPECT_EQ(labelText(*d, "updateStatus"), "Checking for updates...");
    EXPECT_EQ(buttonTexts(*d), QStringList{"Close"});
    ASSERT_TRUE(test::waitUntil([&] { return d->phase() != Phase::checking; }));
    EXPECT_EQ(d->phase(), Phase::upToDate);
    EXPECT_EQ(labelText(*d, "updateUpToDate"), "Tavrin is up to date!");
    EXPECT_EQ(labelText(*d, "updateInstalledVersion"),
              QStringLiteral("Installed version: v%1 (Build %2)")
                  .arg(currentAppVersion().version)
                  .arg(currentAppVersion().buildAsInt()));
    EXPECT_EQ(buttonTexts(*d), QStringList{"Done"});
}

TEST_F(UpdateDialogTest, DownloadCancelThenInstall)
{
    server.route("/setup.exe", {200, payload, "application/octet-stream", false, 4096, {}});
    // Version 99.0.0 outranks the installed one by itself, so a build number as low as 1 does no
    // harm. The size passed here supplies the 400.0 KB shown below.
    serveManifest("99.0.0", 1, payload.size());
    auto d = open();
    ASSERT_TRUE(test::waitUntil([&] { return d->phase() == Phase::available; }));
    EXPECT_EQ(labelText(*d, "updateNewVersion"), "New Version Available: v99.0.0 (Build 1)");
    EXPECT_EQ(labelText(*d, "updateCurrentVersion"),
              QStringLiteral("Current: v%1 (Build %2)  \u2022  Size: 400.0 KB")
                  .arg(currentAppVersion().version)
                  .arg(currentAppVersion().buildAsInt()));
    EXPECT_EQ(labelText(*d, "updateNotes"), "Faster reports");
    EXPECT_EQ(buttonTexts(*d), (QStringList{"Later", "Download & Install"}));
    // Later is the quiet choice: drawn as a text button, not filled like Download & Install.
    const auto middle = [&](const char* name) {
        auto* button = d->findChild<QPushButton*>(name);
        const QImage shot = button->grab().toImage();
        return shot.pixelColor(shot.width() / 2, 3);
    };
    EXPECT_EQ(middle("updateDownloadButton"), kervoColor(KervoColors::brandBlue));
    EXPECT_NE(middle("updateLaterButton"), kervoColor(KervoColors::brandBlue));

    QTest::mouseClick(d->findChild<QPushButton*>("updateDownloadButton"), Qt::LeftButton);
    EXPECT_EQ(d->phase(), Phase::downloading);
    EXPECT_EQ(buttonTexts(*d), QStringList{"Cancel"});
    // Moving off 0% proves that bytes have arrived, so the cancel below interrupts a running
    // transfer.
    ASSERT_TRUE(test::waitUntil([&] { return labelText(*d, "updatePercent") != "0%"; }));
    // Neither Escape nor the window's close button ends a download.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    d->close();
    EXPECT_TRUE(d->isVisible());
    // Just the total is compared, since the received amount depends on timing.
    EXPECT_TRUE(labelText(*d, "updateBytes").endsWith(" / 400.0 KB")) << labelText(*d, "updateBytes").toStdString();
    QTest::mouseClick(d->findChild<QPushButton*>("updateCancelButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return d->phase() == Phase::available; }));
    // Cancelling is no failure: the dialog returns to the offer with no error text and no partial
    // file.
    EXPECT_TRUE(d->errorText().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    QTest::mouseClick(d->findChild<QPushButton*>("updateDownloadButton"), Qt::LeftButton);
    // Waiting for the phase to leave downloading, not for success, makes a failure show at once
    // with its error text.
    ASSERT_TRUE(test::waitUntil([&] { return d->phase() != Phase::downloading; }, 20000));
    EXPECT_EQ(d->phase(), Phase::installerLaunched) << d->errorText().toStdString();
    EXPECT_EQ(labelText(*d, "updateStatus"), "Installer launched. Tavrin will close and update automatically.");
    // One launch after two attempts means the cancelled one started nothing.
    EXPECT_EQ(launcher->started.size(), 1);
    EXPECT_EQ(buttonTexts(*d), QStringList{"Done"});
}

TEST_F(UpdateDialogTest, FailuresReadAsOneSentenceAndRetryChecksAgain)
{
    // An array is valid JSON, but a manifest has to be an object.
    server.route("/latest.json", {200, "[]", "application/json", true, 0, {}});
    auto d = open();
    ASSERT_TRUE(test::waitUntil([&] { return d->phase() == Phase::error; }));
    EXPECT_EQ(labelText(*d, "updateError"), "Invalid update manifest format.");
    EXPECT_EQ(buttonTexts(*d), (QStringList{"Close", "Retry"}));

    // The route changes while the error is on screen, so Retry can reach available only by
    // fetching again.
    serveManifest("99.0.0", 1);
    QTest::mouseClick(d->findChild<QPushButton*>("updateRetryButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return d->phase() == Phase::available; }));

    // A wrong checksum ends in the integrity sentence.
    server.route("/setup.exe", {200, QByteArray("tampered"), "application/octet-stream", true, 0, {}});
    // The manifest still carries the digest of payload, so the eight bytes now served cannot match
    // it.
    QTest::mouseClick(d->findChild<QPushButton*>("updateDownloadButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return d->phase() == Phase::error; }));
    EXPECT_EQ(labelText(*d, "updateError"), "Integrity check failed: downloaded file checksum does not match.");
    EXPECT_TRUE(launcher->started.isEmpty());
}

// Network errors are replaced by a fixed sentence, the "HttpException: " prefix is cut off, and
// other messages pass through unchanged.
TEST(UpdateDialogText, FriendlyErrors)
{
    EXPECT_EQ(AppUpdateDialog::friendlyErrorText(std::make_exception_ptr(NetworkError("Host not found"))),
              "Could not reach the update server. Please check your internet connection and try again.");
    EXPECT_EQ(AppUpdateDialog::friendlyErrorText(
                  std::make_exception_ptr(AppError("HttpException: Update server returned HTTP 404"))),
              "Update server returned HTTP 404");
    EXPECT_EQ(AppUpdateDialog::friendlyErrorText(std::make_exception_ptr(AppError("Disk full"))), "Disk full");

    // The build's own default address is a reserved placeholder that never resolves.
    AppUpdateService::Options o;
    o.manifestUrl = QUrl(QStringLiteral("https://updates.tavrin.example/downloads/tavrin/latest.json"));
    o.checkTimeoutMs = 10000;
    // This dialog is never shown, so the check has to start without show().
    AppUpdateDialog d(nullptr, o);
    // Waiting 15 seconds outlasts the 10-second check limit, leaving the dialog time to report its
    // own failure.
    ASSERT_TRUE(test::waitUntil([&] { return d.phase() == AppUpdateDialog::UpdatePhase::error; }, 15000));
    EXPECT_EQ(d.errorText(), "Could not reach the update server. Please check your internet connection and try again.");
}
