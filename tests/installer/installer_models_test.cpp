/*
 * Checks the parts of the installer transfer that need no window: the manifest's texts and JSON,
 * connection addresses and QR texts, the search for bundled installers, launching one, and the
 * client's fetch and download. The client test talks to a small local HTTP server whose routes are
 * replaced midway, so that one client meets good answers first and refusals later.
 */
#include "core/errors.h"
#include "core/platform/plugins.h"
#include "features/data_transfer/models/installer_connection_info.h"
#include "features/data_transfer/models/installer_manifest.h"
#include "features/data_transfer/services/app_installer_service.h"
#include "features/data_transfer/services/installer_transfer_client.h"
#include "support/test_env.h"
#include "support/tiny_http_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::TinyHttpServer;

namespace {

// Rethrowing is the way to reach the exception behind the pointer, so e must not be null.
QString messageOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return errorText(x);
    }
}

// Writes a one-byte file and then sets its modification time, by which the search picks the newest
// installer.
void touch(const QString& path, const QDateTime& modified)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The content is written and closed first, so that no late write moves the time again.
    // ReadWrite is used because it keeps the content, which WriteOnly would cut.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

} // namespace

TEST(InstallerManifest, DerivedTextsDefaultsAndKeyOrder)
{
    InstallerManifest m;
    // One byte short of a megabyte is 1023.999 KB, which rounds to "1024.0 KB". The unit changes
    // only at 1048576.
    m.fileSize = 1048575;
    EXPECT_EQ(m.fileSizeLabel(), "1024.0 KB");
    m.fileSize = 1048576;
    EXPECT_EQ(m.fileSizeLabel(), "1.0 MB");
    m.appVersion = "1.2.0";
    // An empty build number also drops the plus sign.
    m.buildNumber = "";
    EXPECT_EQ(m.fullVersion(), "1.2.0");
    m.buildNumber = "7";
    EXPECT_EQ(m.fullVersion(), "1.2.0+7");

    // A null counts like a missing key, so the platform falls back to android, and the fraction of
    // 12.9 is cut off and not rounded up.
    const InstallerManifest defaults = InstallerManifest::fromJson(
        QJsonDocument::fromJson(R"({"platform": null, "fileSize": 12.9})").object());
    EXPECT_EQ(defaults.appVersion, "1.0.0");
    EXPECT_EQ(defaults.buildNumber, "1");
    EXPECT_EQ(defaults.platform, "android");
    EXPECT_EQ(defaults.filename, "Tavrin.apk");
    EXPECT_EQ(defaults.fileSize, 12);
    EXPECT_EQ(defaults.sha256, "");
    EXPECT_EQ(defaults.sourceDevice, "Tavrin Device");

    m.platform = "windows";
    m.filename = "Tavrin \"Setup\".exe";
    m.sha256 = "ab";
    m.sourceDevice = "Till 1 (windows)";
    // Compared as exact bytes, which fixes the key order and the escaping of the quotes in the
    // file name.
    EXPECT_EQ(m.toJson(), QByteArray(R"({"appVersion":"1.2.0","buildNumber":"7","platform":"windows",)"
                                     R"("filename":"Tavrin \"Setup\".exe","fileSize":1048576,"sha256":"ab",)"
                                     "\"sourceDevice\":\"Till 1 (windows)\"}"));
    const InstallerManifest back = InstallerManifest::fromJson(QJsonDocument::fromJson(m.toJson()).object());
    EXPECT_EQ(back.filename, m.filename);
    EXPECT_EQ(back.fileSize, m.fileSize);
}

TEST(InstallerConnection, UrisAndQrParsing)
{
    const InstallerConnectionInfo info{"192.168.1.20", 54321, "123456"};
    EXPECT_EQ(info.toQrUrl(), "http://192.168.1.20:54321/?pin=123456");
    EXPECT_EQ(info.infoUri().toString(), "http://192.168.1.20:54321/installer-info?pin=123456");
    EXPECT_EQ(info.downloadUri().toString(), "http://192.168.1.20:54321/download?pin=123456");
    EXPECT_EQ(InstallerConnectionInfo::tryParseQr(info.toQrUrl()), info);
    // The app's own scheme is read as well as http, and white space around the scanned text is
    // ignored.
    EXPECT_EQ(InstallerConnectionInfo::tryParseQr("  tvrn-installer://192.168.1.20:54321?pin=123456 \n"), info);
    // Without a port, http means 80. The PIN is decoded first and then trimmed, so "%20654321%20"
    // becomes 654321.
    EXPECT_EQ(InstallerConnectionInfo::tryParseQr("http://10.0.0.2/?pin=%20654321%20"),
              (InstallerConnectionInfo{"10.0.0.2", 80, "654321"}));
    // None of these may give a connection: other schemes, a missing or empty PIN, the app's own
    // scheme without a port, a scheme in capitals, or empty text.
    for (const char* bad : {"https://192.168.1.20:54321/?pin=123456", "http://192.168.1.20:54321/",
                            "http://192.168.1.20:54321/?pin=", "tvrn-installer://192.168.1.20?pin=1",
                            "tvrn-transfer://192.168.1.20:5?pin=1", "HTTP://192.168.1.20:5/?pin=1", ""})
        EXPECT_FALSE(InstallerConnectionInfo::tryParseQr(bad)) << bad;
}

TEST(InstallerDiscovery, NewestOfEachKindOddNamesSkipped)
{
    QTemporaryDir root;
    const QString a = root.filePath("installers"), b = root.filePath("dist/android"), c = root.filePath("dist/windows");
    for (const QString& d : {a, b, c})
        QDir().mkpath(d);
    // Two days back, so that even the files dated a day later still lie in the past.
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-2);
    touch(a + "/tavrin-setup-1.2.exe", t0);
    touch(a + "/tavrin-1.2.exe", t0.addDays(1));        // no "setup": not an installer
    touch(a + "/first.apk", t0);
    touch(b + "/second.APK", t0);                       // same time: the first found stays
    touch(c + "/TAVRIN-SETUP.EXE", t0.addSecs(60));     // newer, upper case counts
    QDir().mkpath(a + "/nested");
    touch(a + "/nested/newest-setup.exe", t0.addDays(1)); // inside a sub-folder: not looked at

    // The order of the folders matters for the tie: a comes before b, so first.apk wins over
    // second.APK. The folder that does not exist is passed over.
    const auto found = AppInstallerService::discoverBuiltInInstallers({a, root.filePath("missing"), b, c});
    ASSERT_EQ(found.size(), 2);
    // Android comes before Windows in the result, at most one entry for each, and the label does
    // not depend on the file's name.
    EXPECT_EQ(found[0].platform, "android");
    EXPECT_EQ(found[0].label, "Android APK (Built-in)");
    EXPECT_EQ(found[0].fileName, "first.apk");
    EXPECT_EQ(found[1].platform, "windows");
    EXPECT_EQ(found[1].label, "Windows Setup (Built-in)");
    EXPECT_EQ(found[1].fileName, "TAVRIN-SETUP.EXE");
    EXPECT_EQ(AppInstallerService::inferPlatform("X.ApK"), "android");
    EXPECT_EQ(AppInstallerService::inferPlatform("x.msi"), "windows");
    EXPECT_TRUE(AppInstallerService::discoverBuiltInInstallers({root.filePath("none")}).isEmpty());
}

namespace {

// Keeps the arguments apart from the program, so that the test can see that none were passed.
class Launcher : public ProcessLauncherPlugin {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        started.append(program);
        args = arguments;
        return true;
    }
    QStringList started;
    QStringList args;
};

} // namespace

TEST(InstallerService, LaunchesOnlyAnExistingFileWithoutArguments)
{
    auto launcher = std::make_shared<Launcher>();
    plugins().setProcessLauncher(launcher);
    QTemporaryDir dir;
    const QString path = dir.filePath("setup.exe");
    try {
        AppInstallerService::launchInstaller(path);
        // Reached only if the missing file raised nothing.
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Installer file not found: " + path);
    }
    touch(path, QDateTime::currentDateTime());
    AppInstallerService::launchInstaller(path);
    // A single entry also proves that the failed attempt above never got as far as the launcher.
    EXPECT_EQ(launcher->started, QStringList{path});
    EXPECT_TRUE(launcher->args.isEmpty());
    // touch wrote the single byte "x", so the file's hash must equal the hash of that text.
    EXPECT_EQ(AppInstallerService::computeSha256(path),
              QString::fromLatin1(QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex()));
}

namespace {

// Collects what the callbacks of one client call report. Success and error both set finished, so a
// wait on it ends either way.
struct ClientRun {
    bool finished = false;
    std::exception_ptr error;
    QString path;
    std::optional<InstallerManifest> manifest;
    qint64 received = 0, total = 0;
};

} // namespace

TEST(InstallerClient, ChecksStatusAndChecksumAndLeavesNoBadFile)
{
    TinyHttpServer server;
    const QByteArray payload(200000, 'p');
    const QString sha = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    server.route("/installer-info", {200, R"({"platform": "windows", "filename": "setup.exe", "fileSize": 200000})",
                                     "application/json", true, 0, {}});
    server.route("/download", {200, payload, "application/octet-stream", true, 32768, {}});
    const InstallerConnectionInfo info{"127.0.0.1", server.port(), "123456"};
    InstallerTransferClient client;
    QTemporaryDir dir;

    ClientRun info1;
    client.fetchInstallerInfo(info, [&](InstallerManifest m) { info1.manifest = m; info1.finished = true; },
                              [&](std::exception_ptr e) { info1.error = e; info1.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return info1.finished; }));
    ASSERT_TRUE(info1.manifest) << messageOf(info1.error).toStdString();
    // 200000 / 1024 is 195.3125, shown with one decimal.
    EXPECT_EQ(info1.manifest->fileSizeLabel(), "195.3 KB");
    // The PIN travels in a header too. Header names ignore case, so the request is lowered before
    // the search.
    EXPECT_TRUE(server.requests.last().toLower().contains("x-transfer-pin: 123456"));

    // The callbacks write into the local r, so this must not return before one of them has set
    // finished.
    auto download = [&](const QString& expected) {
        ClientRun r;
        // The test never makes the updates folder, so the client has to create it.
        client.downloadInstallerToFile(info, dir.filePath("updates/setup.exe"), expected,
                                       [&](qint64 got, qint64 total) { r.received = got; r.total = total; },
                                       [&](QString p) { r.path = p; r.finished = true; },
                                       [&](std::exception_ptr e) { r.error = e; r.finished = true; });
        EXPECT_TRUE(test::waitUntil([&] { return r.finished; }));
        return r;
    };
    // The checksum is handed over in capitals and must still match.
    ClientRun ok = download(sha.toUpper());
    ASSERT_FALSE(ok.error) << messageOf(ok.error).toStdString();
    EXPECT_EQ(ok.path, dir.filePath("updates/setup.exe"));
    EXPECT_EQ(ok.received, payload.size());
    EXPECT_EQ(ok.total, payload.size());
    // One checksum is well formed but wrong, the other empty. An empty one must fail as well and
    // not skip the check.
    for (const QString& expected : {QString(64, QLatin1Char('f')), QString()}) {
        ClientRun bad = download(expected);
        ASSERT_TRUE(bad.error);
        EXPECT_EQ(messageOf(bad.error), "Installer checksum mismatch (file may have been corrupted during transfer).");
        // The good download left a file at this same path, so a failed one must not leave the
        // older file there either.
        EXPECT_FALSE(QFile::exists(dir.filePath("updates/setup.exe")));
    }

    // From here on the sender refuses: a 403 is turned into a hint about the PIN, while the 500 is
    // reported by its number.
    server.route("/installer-info", {403, R"({"error":"Invalid PIN"})", "application/json", true, 0, {}});
    server.route("/download", {500, "", "text/plain", true, 0, {}});
    ClientRun denied;
    client.fetchInstallerInfo(info, [&](InstallerManifest) { denied.finished = true; },
                              [&](std::exception_ptr e) { denied.error = e; denied.finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return denied.finished; }));
    EXPECT_EQ(messageOf(denied.error), "Invalid PIN. Please check the 6-digit PIN.");
    // The checksum passed is the right one for the payload, yet the error names the status, so the
    // status must be judged before the empty body is hashed.
    EXPECT_EQ(messageOf(download(sha).error), "Sender returned HTTP 500.");
}
