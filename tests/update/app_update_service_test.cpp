/*
 * Exercises the update service below the dialog, from version ordering and manifest parsing to
 * downloading, verifying and launching an installer. Pure functions are called directly, while
 * check() and UpdateDownload::run() start an asynchronous call, turn the event loop until a
 * callback reports the end, and return what the callbacks stored. Local servers supply the answers
 * and a recording launcher replaces the process start, so tests can compare messages, files left
 * on disk and launches. The last test writes a manifest and reads it back through the parser,
 * which ties both sides to one format.
 */
#include "support/tiny_http_server.h"

#include "core/errors.h"
#include "core/network_error.h"
#include "core/platform/file_digest.h"
#include "core/platform/plugins.h"
#include "core/services/app_update_service.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::TinyHttpServer;

namespace {

// Keeps the arguments along with the program, because the switches given to the installer are
// checked too. Returning true reports a successful launch.
class RecordingLauncher : public ProcessLauncherPlugin {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        launches.append({program, arguments});
        return true;
    }
    QList<std::pair<QString, QStringList>> launches;
};

// Text that fails to parse gives an empty object, so a typo in a literal behaves like a manifest
// with no fields.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// An exception_ptr can be read only by rethrowing it. The pointer must not be null, so callers
// first make sure that an error was stored.
QString messageOf(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return errorText(x);
    }
}

// Catching by reference also matches classes derived from E, so this asks for a kind of error and
// not for the exact type.
template <class E>
bool isA(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// One callback fills result and the other fills error; with both empty, neither had been called.
struct Outcome {
    bool finished = false;
    std::optional<UpdateCheckResult> result;
    std::exception_ptr error;
};

// The callbacks write into the local o, so the wait has to come before the return. Its 20 seconds
// exceed the check limits used here, which lets the service report its own timeout first.
Outcome check(AppUpdateService& service)
{
    Outcome o;
    service.checkForUpdate([&](UpdateCheckResult r) { o.result = r; o.finished = true; },
                           [&](std::exception_ptr e) { o.error = e; o.finished = true; });
    EXPECT_TRUE(test::waitUntil([&] { return o.finished; }, 20000));
    return o;
}

// Allows plain http to the local machine and shortens the timeouts to 3 seconds. Checks leave
// updatesDir empty; the download fixture passes its temporary directory.
AppUpdateService::Options loopback(const QString& manifestUrl, const QString& updatesDir = {})
{
    AppUpdateService::Options o;
    o.manifestUrl = QUrl(manifestUrl);
    o.allowLoopbackHttp = true;
    o.checkTimeoutMs = 3000;
    o.downloadHeadTimeoutMs = 3000;
    o.updatesDir = updatesDir;
    return o;
}

} // namespace

TEST(UpdateVersions, NewerByVersionThenBuild)
{
    struct Case { int build; const char* version; int releaseBuild; const char* release; bool newer; };
    const Case cases[] = {
        {2, "1.0.0", 3, "1.0.0", true},   {2, "1.0.0", 2, "1.0.0", false},
        {2, "1.0.0", 99, "0.9.9", false}, {2, "1.0.0", 0, "1.0.1", true},
        {2, "1.0.0", 0, "1.1.0-beta+7", true}, {2, "1.1.0", 2, "1.1.0-beta+7", false},
        {0, "1.2", 0, "1.2.0", false},   {0, "1.2.x", 1, "1.2.0", true},
        {5, "2.0.0", 1, "10.0.0", true}, {0, " 1.0.0 ", 0, "1.0.0.9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppUpdateService::isNewerVersion(c.build, c.version, c.releaseBuild, c.release), c.newer)
            << c.version << "+" << c.build << " vs " << c.release << "+" << c.releaseBuild;
}

// Units step by 1024 with one decimal, so 1536 gives 1.5 KB. Zero and negative sizes read "0 B".
// GB is the largest unit, which is why 5 * 1024 GB prints as 5120.0 GB and does not move up a
// unit.
TEST(UpdateVersions, FormatBytes)
{
    EXPECT_EQ(AppUpdateService::formatBytes(0), "0 B");
    EXPECT_EQ(AppUpdateService::formatBytes(-5), "0 B");
    EXPECT_EQ(AppUpdateService::formatBytes(500), "500.0 B");
    EXPECT_EQ(AppUpdateService::formatBytes(1536), "1.5 KB");
    EXPECT_EQ(AppUpdateService::formatBytes(1048576), "1.0 MB");
    EXPECT_EQ(AppUpdateService::formatBytes(5LL * 1024 * 1024 * 1024 * 1024), "5120.0 GB");
}

TEST(UpdateManifest, ParsesOnlyAUsableWindowsAsset)
{
    // Text fields are trimmed and fractions are cut, not rounded: 9.9 becomes build 9 and 10.7
    // becomes 10 bytes. The digest is lowered to match the form toHex() gives, while the version
    // keeps its suffix.
    const auto full = AppUpdateService::parseManifest(2, "1.0.0", json(R"({
        "version": " 1.1.0-beta+7 ", "build_number": 9.9, "release_notes": " Faster ",
        "platforms": {"windows": {"url": " https://x.example/a.exe ", "file_name": "a.exe",
                                  "size_bytes": 10.7, "sha256": "ABCDEF"}}})"));
    EXPECT_TRUE(full.updateAvailable);
    EXPECT_EQ(full.latestVersion, "1.1.0-beta+7");
    EXPECT_EQ(full.latestBuild, 9);
    EXPECT_EQ(full.releaseNotes, "Faster");
    ASSERT_TRUE(full.windows);
    EXPECT_EQ(full.windows->url, "https://x.example/a.exe");
    EXPECT_EQ(full.windows->sizeBytes, 10);
    EXPECT_EQ(full.windows->sha256, "abcdef");

    // Version 9.0.0 would beat 1.0.0 in every row, so the refusal comes from the asset: platforms
    // absent or of the wrong type, windows not an object, no url, or no file_name.
    const char* noAsset[] = {
        R"({"version": "9.0.0"})",
        R"({"version": "9.0.0", "platforms": []})",
        R"({"version": "9.0.0", "platforms": {"windows": "x"}})",
        R"({"version": "9.0.0", "platforms": {"windows": {"file_name": "a.exe"}}})",
        R"({"version": "9.0.0", "platforms": {"windows": {"url": "https://x/a.exe"}}})",
    };
    for (const char* text : noAsset) {
        const auto r = AppUpdateService::parseManifest(2, "1.0.0", json(text));
        EXPECT_FALSE(r.updateAvailable) << text;
        EXPECT_FALSE(r.windows) << text;
    }
    // Without a version the parser falls back to the installed one, but the build becomes 0 and
    // not the installed 2.
    const auto empty = AppUpdateService::parseManifest(2, "1.0.0", json("{}"));
    EXPECT_EQ(empty.latestVersion, "1.0.0");
    EXPECT_EQ(empty.latestBuild, 0);
    EXPECT_FALSE(empty.updateAvailable);
}

TEST(UpdateManifest, OnlyHttpsOrAllowedLoopback)
{
    EXPECT_TRUE(AppUpdateService::isAcceptedUrl(QUrl("https://updates.example/x.json"), false));
    EXPECT_FALSE(AppUpdateService::isAcceptedUrl(QUrl("http://updates.example/x.json"), true));
    EXPECT_FALSE(AppUpdateService::isAcceptedUrl(QUrl("http://127.0.0.1:8080/x.json"), false));
    EXPECT_TRUE(AppUpdateService::isAcceptedUrl(QUrl("http://127.0.0.1:8080/x.json"), true));
    EXPECT_TRUE(AppUpdateService::isAcceptedUrl(QUrl("http://localhost/x.json"), true));
    EXPECT_FALSE(AppUpdateService::isAcceptedUrl(QUrl("file:///etc/passwd"), true));
    EXPECT_FALSE(AppUpdateService::isAcceptedUrl(QUrl("ftp://127.0.0.1/x"), true));
}

TEST(UpdateCheck, AgainstALocalServer)
{
    TinyHttpServer server;
    server.route("/newer.json", {200, R"({"version": "99.0.0", "build_number": 1, "platforms": {"windows":
        {"url": "https://x.example/s.exe", "file_name": "s.exe", "size_bytes": 5, "sha256": "ab"}}})",
        "application/json", true, 0});
    server.route("/array.json", {200, "[1, 2]", "application/json", true, 0});
    // The byte 0xff never occurs in valid UTF-8, so this body fails although its shape looks like
    // a manifest.
    server.route("/bad-utf8.json", {200, "{\"version\": \"\xff\"}", "application/json", true, 0});

    {
        AppUpdateService service(loopback(server.url("/newer.json")));
        const Outcome o = check(service);
        ASSERT_TRUE(o.result) << (o.error ? messageOf(o.error).toStdString() : "");
        EXPECT_TRUE(o.result->updateAvailable);
        EXPECT_EQ(o.result->latestVersion, "99.0.0");
        ASSERT_FALSE(server.requests.isEmpty());
        // Header names ignore case, so the request is lowered before the search and the test does
        // not depend on how the client spells them.
        const QByteArray head = server.requests.last().toLower();
        EXPECT_TRUE(head.contains("accept: application/json"));
        EXPECT_TRUE(head.contains("cache-control: no-cache"));
    }
    for (const char* path : {"/array.json", "/bad-utf8.json"}) {
        AppUpdateService service(loopback(server.url(path)));
        const Outcome o = check(service);
        ASSERT_TRUE(o.error) << path;
        EXPECT_EQ(messageOf(o.error), "Invalid update manifest format.");
    }
    {
        // No route exists for this path, so the server answers 404. That arrives as HttpError,
        // with the address added to the message in brackets.
        AppUpdateService service(loopback(server.url("/missing.json")));
        const Outcome o = check(service);
        ASSERT_TRUE(o.error);
        EXPECT_TRUE(isA<HttpError>(o.error));
        EXPECT_EQ(messageOf(o.error),
                  QStringLiteral("Update server returned HTTP 404 (%1)").arg(server.url("/missing.json")));
    }
    {
        // A port nobody listens on: a socket-level failure.
        QTcpServer probe;
        // Port 0 lets the system pick a free port. Closing the probe gives it up again, so the
        // connection below is refused.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        AppUpdateService service(loopback(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(port)));
        const Outcome o = check(service);
        ASSERT_TRUE(o.error);
        EXPECT_TRUE(isA<NetworkError>(o.error)) << messageOf(o.error).toStdString();
    }
    {
        // Same server and route as in the first block; only the flag differs, so the failure must
        // come from the address rule.
        AppUpdateService::Options options = loopback(server.url("/newer.json"));
        options.allowLoopbackHttp = false;
        AppUpdateService service(options);
        const Outcome o = check(service);
        ASSERT_TRUE(o.error);
        EXPECT_EQ(messageOf(o.error),
                  "The update address must use https: " + server.url("/newer.json"));
    }
}

TEST(UpdateCheck, ConnectingAndTheAnswerHaveTheirOwnLimits)
{
    // A server that takes the connection at once and answers late: longer than the limit to
    // connect, shorter than the one for the answer.
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    const QByteArray body = R"({"version": "1.0.0", "build_number": 0, "platforms": {}})";
    bool answer = true;
    // The lambda reads answer by reference, so changing it later switches this same server from
    // late replies to silence.
    QObject::connect(&slow, &QTcpServer::newConnection, &slow, [&] {
        QTcpSocket* socket = slow.nextPendingConnection();
        if (!answer)
            return; // holds the connection open and never answers
        // The socket is the timer's context, so the reply is dropped if the socket is destroyed
        // before the 1200 ms are over.
        QTimer::singleShot(1200, socket, [socket, body] {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes only after the pending bytes are written, so the client receives the whole
            // body.
            socket->disconnectFromHost();
        });
    });
    AppUpdateService::Options options = loopback(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(slow.serverPort()));
    // The reply at 1200 ms falls between 600 and 6000. If the connect limit also covered the wait
    // for the answer, this check would fail.
    options.checkConnectTimeoutMs = 600;
    options.checkTimeoutMs = 6000;
    {
        AppUpdateService service(options);
        const Outcome o = check(service);
        EXPECT_TRUE(o.result) << (o.error ? messageOf(o.error).toStdString() : "");
    }
    answer = false;
    // The connection still succeeds, so the 900 ms limit for the answer is the one that ends this
    // check.
    options.checkTimeoutMs = 900;
    {
        AppUpdateService service(options);
        const Outcome o = check(service);
        ASSERT_TRUE(o.error);
        EXPECT_TRUE(messageOf(o.error).startsWith("Connection timed out")) << messageOf(o.error).toStdString();
    }
}

namespace {

struct DownloadRun {
    bool finished = false;
    std::exception_ptr error;
    QStringList statuses;
    QList<double> fractions;
    // Starting at -1 keeps a reported total of 0 apart from no progress report at all.
    qint64 lastReceived = 0, lastTotal = -1;
};

class UpdateDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        launcher = std::make_shared<RecordingLauncher>();
        plugins().setProcessLauncher(launcher);
        payload = QByteArray(300 * 1024, 'x');
        // Overwrites every seventh byte with a changing value: offset 7 gets 7, offset 252 gets 1.
        // In a payload of equal bytes, swapped chunks would leave the digest unchanged and go
        // unnoticed.
        for (int i = 0; i < payload.size(); i += 7)
            payload[i] = char(i % 251);
        sha = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
    }

    // cancelWhen is given the same record the progress callback fills, so a test can cancel on
    // bytes received. An empty function counts as false, and the download then runs to its end.
    DownloadRun run(const UpdateAsset& asset, std::function<bool(const DownloadRun&)> cancelWhen = {})
    {
        AppUpdateService service(loopback(server.url("/latest.json"), dir.path()));
        DownloadRun r;
        service.downloadAndInstallUpdate(
            asset, [&] { return cancelWhen && cancelWhen(r); },
            [&](double f, qint64 received, qint64 total) {
                r.fractions.append(f);
                r.lastReceived = received;
                r.lastTotal = total;
            },
            [&](const QString& s) { r.statuses.append(s); }, [&] { r.finished = true; },
            [&](std::exception_ptr e) { r.error = e; r.finished = true; });
        EXPECT_TRUE(test::waitUntil([&] { return r.finished; }, 20000));
        return r;
    }

    // The size comes last here so that it can default to 0, but UpdateAsset takes it before the
    // checksum.
    UpdateAsset asset(const QString& path, const QString& fileName, const QString& checksum, qint64 size = 0)
    {
        return {server.url(path), fileName, size, checksum};
    }

    QStringList filesLeft() const { return QDir(dir.path()).entryList(QDir::Files); }

    TinyHttpServer server;
    QTemporaryDir dir;
    std::shared_ptr<RecordingLauncher> launcher;
    QByteArray payload;
    QString sha;
};

} // namespace

TEST_F(UpdateDownload, VerifiesAndLaunchesWithTheSwitches)
{
    server.route("/setup.exe", {200, payload, "application/octet-stream", true, 16384});
    // Both kinds of slash separate folders, so just "Tavrin-Setup.exe" remains and the file lands
    // directly in the updates directory. The upper-case digest shows that the comparison ignores
    // case.
    const DownloadRun r = run(asset("/setup.exe", "releases/v2\\Tavrin-Setup.exe", sha.toUpper()));
    ASSERT_FALSE(r.error) << messageOf(r.error).toStdString();
    EXPECT_EQ(filesLeft(), QStringList{"Tavrin-Setup.exe"});
    // Hashes the file on disk, which proves that what was written is what was served.
    EXPECT_EQ(sha256OfFile(QDir(dir.path()).filePath("Tavrin-Setup.exe")), sha);
    ASSERT_EQ(launcher->launches.size(), 1);
    EXPECT_EQ(launcher->launches[0].first, QDir(dir.path()).filePath("Tavrin-Setup.exe"));
    EXPECT_EQ(launcher->launches[0].second, (QStringList{"/CLOSEAPPLICATIONS", "/RESTARTAPPLICATIONS"}));
    // The order matters: the integrity status has to come before the launch status.
    EXPECT_EQ(r.statuses, (QStringList{"Connecting to update server...", "Downloading Tavrin-Setup.exe...",
                                       "Verifying package integrity (SHA-256)...", "Launching installer..."}));
    EXPECT_EQ(r.lastReceived, payload.size());
    EXPECT_EQ(r.lastTotal, payload.size());
    EXPECT_DOUBLE_EQ(r.fractions.last(), 1.0);
}

TEST_F(UpdateDownload, WrongOrEmptyChecksumLeavesNoFileAndLaunchesNothing)
{
    server.route("/setup.exe", {200, payload, "application/octet-stream", true, 0});
    // An empty checksum does not skip the check. It fails like a wrong one, with the same message,
    // no file left and no launch.
    for (const QString& checksum : {QString(64, QLatin1Char('0')), QString()}) {
        const DownloadRun r = run(asset("/setup.exe", "setup.exe", checksum));
        ASSERT_TRUE(r.error);
        EXPECT_EQ(messageOf(r.error), "Integrity check failed: downloaded file checksum does not match.");
        EXPECT_TRUE(filesLeft().isEmpty());
    }
    EXPECT_TRUE(launcher->launches.isEmpty());
}

TEST_F(UpdateDownload, CancelMidwayRaisesAndLeavesNoFile)
{
    server.route("/setup.exe", {200, payload, "application/octet-stream", true, 8192});
    // The limit of 50000 lies well inside the 307200-byte payload, so the cancel strikes while
    // data is still coming in.
    const DownloadRun r = run(asset("/setup.exe", "setup.exe", sha),
                              [](const DownloadRun& d) { return d.lastReceived > 50000; });
    ASSERT_TRUE(r.error);
    // At this level a cancel arrives through the error callback as a StateError, though the dialog
    // shows no error text for it.
    EXPECT_TRUE(isA<StateError>(r.error));
    EXPECT_EQ(messageOf(r.error), "Update download cancelled.");
    EXPECT_TRUE(filesLeft().isEmpty());
    EXPECT_TRUE(launcher->launches.isEmpty());
}

TEST_F(UpdateDownload, WithoutContentLengthTheManifestSizeIsTheTotal)
{
    server.route("/setup.exe", {200, payload, "application/octet-stream", false, 16384});
    // With neither a Content-Length nor a manifest size, the total is unknown: it is reported as 0
    // and the fraction stays at 0.0 throughout.
    DownloadRun r = run(asset("/setup.exe", "setup.exe", sha, 0));
    ASSERT_FALSE(r.error) << messageOf(r.error).toStdString();
    EXPECT_EQ(r.lastTotal, 0);
    for (double f : r.fractions)
        EXPECT_EQ(f, 0.0);

    // Now the manifest claims twice the real size, so progress ends at 307200 / 614400 = 0.5. The
    // download still succeeds, so the digest decides and not the size.
    r = run(asset("/setup.exe", "setup.exe", sha, payload.size() * 2));
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.lastTotal, payload.size() * 2);
    EXPECT_NEAR(r.fractions.last(), 0.5, 1e-9);
}

TEST_F(UpdateDownload, HttpErrorsAndUnusableNames)
{
    DownloadRun r = run(asset("/nothing.exe", "setup.exe", sha));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(messageOf(r.error),
              QStringLiteral("Download failed (HTTP 404) (%1)").arg(server.url("/nothing.exe")));
    // "x/.." is as unusable as "..", since only its last part counts. This test has no route for
    // /setup.exe, so a FormatError in place of a 404 shows that the name is judged first.
    for (const char* name : {"..", "x/..", "", "a:b.exe"}) {
        r = run(asset("/setup.exe", name, sha));
        ASSERT_TRUE(r.error) << name;
        EXPECT_TRUE(isA<FormatError>(r.error)) << name;
    }
    EXPECT_TRUE(filesLeft().isEmpty());
}

#include "core/services/release_manifest.h"

TEST(ReleaseManifest, WritesWhatTheCheckReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tavrin Setup 1.2.0.exe");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1234, 'z'));
    // Closing flushes the buffered bytes; without it the size and digest below could be taken from
    // a shorter file.
    f.close();
    const auto m = ReleaseManifest::forInstaller(" 1.2.0 ", 7, "Faster reports", path,
                                                 "https://updates.tavrin.example/downloads/tavrin/");
    const QByteArray json = m.toJson();
    // QJsonObject sorts its keys, which would put build_number ahead of version, so these two
    // lines hold toJson() to its own order.
    EXPECT_LT(json.indexOf("\"version\""), json.indexOf("\"build_number\""));
    EXPECT_LT(json.indexOf("\"release_notes\""), json.indexOf("\"platforms\""));
    // Parsing as installed version 1.0.0 makes 1.2.0 an update, and the trimmed version shows that
    // the outer spaces are gone.
    const auto parsed = AppUpdateService::parseManifest(2, "1.0.0", QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(parsed.updateAvailable);
    EXPECT_EQ(parsed.latestVersion, "1.2.0");
    EXPECT_EQ(parsed.latestBuild, 7);
    EXPECT_EQ(parsed.releaseNotes, "Faster reports");
    ASSERT_TRUE(parsed.windows);
    // Spaces are percent-encoded in the address, while the file name keeps them as they are on
    // disk.
    EXPECT_EQ(parsed.windows->url, "https://updates.tavrin.example/downloads/tavrin/Tavrin%20Setup%201.2.0.exe");
    EXPECT_EQ(parsed.windows->fileName, "Tavrin Setup 1.2.0.exe");
    EXPECT_EQ(parsed.windows->sizeBytes, 1234);
    EXPECT_EQ(parsed.windows->sha256, sha256OfFile(path));
}
