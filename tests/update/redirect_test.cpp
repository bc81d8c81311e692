// Where an update check and a download may be sent on by a redirect, and what a failed installer
// download leaves behind.
#include "support/tiny_http_server.h"

#include "core/errors.h"
#include "core/services/app_update_service.h"
#include "features/data_transfer/models/installer_connection_info.h"
#include "features/data_transfer/services/installer_transfer_client.h"
#include "support/test_env.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::TinyHttpServer;

namespace {

using test::messageOf;

// Runs the update service and the installer download client against small HTTP servers held by the
// tests, and checks how each deals with a redirect or an error answer. Every operation reports
// through callbacks that set a flag, and the tests wait for that flag for up to ten seconds before
// they look at the error. The first test also counts the requests its server received, which shows
// whether a redirect was followed or only reported. After failed downloads the disk is checked for
// leftover files.
TinyHttpServer::Route redirectTo(const QString& url)
{
    TinyHttpServer::Route r{302, {}, "text/plain", true, 0};
    r.extraHeaders = "Location: " + url.toUtf8() + "\r\n";
    return r;
}

// The check test only looks at which callback runs, and the download test passes its own address,
// so x.example is never contacted.
constexpr const char* kManifest = R"({"version": "99.0.0", "build_number": 1, "platforms": {"windows":
    {"url": "https://x.example/s.exe", "file_name": "s.exe", "size_bytes": 5, "sha256": "ab"}}})";

} // namespace

TEST(UpdateRedirect, OnlyToHttpsOrToLoopbackWhilePlainHttpIsAllowed)
{
    TinyHttpServer server;
    server.route("/latest.json", {200, kManifest, "application/json", true, 0});
    server.route("/to-any", redirectTo(QStringLiteral("http://0.0.0.0:%1/latest.json").arg(server.port())));
    server.route("/to-loopback", redirectTo(server.url("/latest.json")));
    server.route("/setup.exe", redirectTo(QStringLiteral("http://0.0.0.0:%1/latest.json").arg(server.port())));

    struct Case {
        const char* path;
        bool follows;
    };
    for (const Case c : {Case{"/to-any", false}, Case{"/to-loopback", true}}) {
        AppUpdateService::Options o;
        o.manifestUrl = QUrl(server.url(QString::fromLatin1(c.path)));
        o.allowLoopbackHttp = true;
        AppUpdateService service(o);
        // Both cases share one server, so requests of the previous case must be dropped before
        // counting.
        server.requests.clear();
        bool finished = false;
        std::exception_ptr error;
        service.checkForUpdate([&](UpdateCheckResult) { finished = true; },
                               [&](std::exception_ptr e) { error = e; finished = true; });
        ASSERT_TRUE(test::waitUntil([&] { return finished; }, 10000)) << c.path;
        EXPECT_EQ(!error, c.follows) << c.path;
        // A followed redirect takes two requests, /to-loopback and then /latest.json; a refused
        // one ends after /to-any.
        EXPECT_EQ(server.requests.size(), c.follows ? 2 : 1) << c.path;
        if (!c.follows) {
            EXPECT_EQ(messageOf(error), QStringLiteral("The update server redirected to an address that is not "
                                                       "allowed: http://0.0.0.0:%1/latest.json")
                                            .arg(server.port()));
        }
    }

    // The installer download is held to the same rule and leaves no file.
    QTemporaryDir dir;
    AppUpdateService::Options o;
    o.manifestUrl = QUrl(server.url("/latest.json"));
    o.allowLoopbackHttp = true;
    o.updatesDir = dir.path();
    AppUpdateService service(o);
    server.requests.clear();
    bool finished = false;
    std::exception_ptr error;
    // No check runs first: the result is built by hand, with the download address pointing at the
    // redirecting route. The single request expected below is therefore the one for /setup.exe.
    service.downloadAndInstallUpdate({server.url("/setup.exe"), "s.exe", 5, "ab"}, [] { return false; },
                                     [](double, qint64, qint64) {}, [](const QString&) {}, [&] { finished = true; },
                                     [&](std::exception_ptr e) { error = e; finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return finished; }, 10000));
    ASSERT_TRUE(error);
    EXPECT_TRUE(messageOf(error).contains(QStringLiteral("not allowed"))) << messageOf(error).toStdString();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(InstallerDownload, AFailedDownloadLeavesNoFile)
{
    TinyHttpServer server;
    server.route("/download", {404, "gone", "text/plain", true, 0});
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("updates/setup.exe"));
    QTcpServer probe; // a port nobody listens on
    probe.listen(QHostAddress::LocalHost, 0);
    // The port has to be read while the socket still listens, because serverPort() returns 0 after
    // close().
    const quint16 closedPort = probe.serverPort();
    probe.close();

    TinyHttpServer denying;
    denying.route("/download", {403, R"({"error":"Invalid PIN"})", "application/json", true, 0});
    TinyHttpServer redirecting;
    // The target answers 404, so a client that followed the redirect would report HTTP 404 instead
    // of the expected HTTP 302.
    redirecting.route("/download", redirectTo(server.url("/download")));

    struct Case {
        const char* what;
        quint16 port;
        // Null means that some error is required but its text is not compared, as for the refused
        // connection.
        const char* message;
    };
    const Case cases[] = {
        {"wrong PIN", denying.port(), "Invalid PIN. Please check the 6-digit PIN."},
        {"not found", server.port(), "Sender returned HTTP 404."},
        {"a redirect", redirecting.port(), "Sender returned HTTP 302."},
        {"no connection", closedPort, nullptr},
    };
    InstallerTransferClient client;
    // All cases write to the same target, so a file left by one would also fail those after it.
    for (const Case& c : cases) {
        bool finished = false;
        std::exception_ptr error;
        client.downloadInstallerToFile({QStringLiteral("127.0.0.1"), c.port, QStringLiteral("123456")}, target,
                                       QString(64, QLatin1Char('a')), [](qint64, qint64) {},
                                       [&](QString) { finished = true; },
                                       [&](std::exception_ptr e) { error = e; finished = true; });
        ASSERT_TRUE(test::waitUntil([&] { return finished; }, 10000)) << c.what;
        ASSERT_TRUE(error) << c.what;
        if (c.message) {
            EXPECT_EQ(messageOf(error), QString::fromLatin1(c.message)) << c.what;
        }
        EXPECT_FALSE(QFile::exists(target)) << c.what;
    }
}
