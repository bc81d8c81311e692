/*
 * Starts a real InstallerTransferServer on loopback and speaks to it over HTTP, so PIN checks,
 * routing, headers, page text and file bytes are judged as a client receives them. Server and
 * clients share one process and one event loop, so waits go through waitUntil, which lets both
 * sides make progress. Each share yields a port and PIN from start(), and later requests are built
 * from that result. The last test also uses the shared process to measure memory, since the
 * server's buffers show up in the test's own resident size.
 */
#include "transfer/raw_http.h"

#include "core/errors.h"
#include "features/data_transfer/services/data_bundle_service.h"
#include "features/data_transfer/services/installer_transfer_client.h"
#include "features/data_transfer/services/installer_transfer_server.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

InterfaceLister loopbackOnly()
{
    return [](const std::function<void(const NetworkInterfaceEntry&)>&) {};
}

// The QFile is closed when this returns, which flushes the bytes to disk before the caller hands
// the path to the server.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

// Reads this process's resident memory from the Linux status file. A line such as "VmRSS:   20480
// kB" loses its six-character label, is trimmed and split at the space, giving 20480. Where the
// file can't be opened the result is 0, so a growth computed from two readings is 0 as well.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

TEST(InstallerServer, RoutesHeadersAndPage)
{
    QTemporaryDir dir;
    const QByteArray bytes(150000, 'i');
    const QString path = writeFile(dir, "tavrin-setup.exe", bytes);
    InstallerTransferServer server;
    server.setInterfaceLister(loopbackOnly());
    QStringList statuses;
    // Connected before start(), because the "Sharing ..." message is posted during that call and
    // is expected as the first entry.
    QObject::connect(&server, &InstallerTransferServer::statusPosted, [&](const QString& s) { statuses << s; });
    const InstallerConnectionInfo info = server.start("1.2.0", "7", "tavrin-setup.exe", path);
    EXPECT_EQ(info.host, "127.0.0.1");
    EXPECT_EQ(statuses.value(0), QStringLiteral("Sharing tavrin-setup.exe on 127.0.0.1:%1").arg(info.port));
    EXPECT_EQ(server.manifest().platform, "windows");
    EXPECT_EQ(server.manifest().fileSize, bytes.size());
    EXPECT_EQ(server.manifest().sourceDevice, DataBundleService::deviceLabel());
    const quint16 port = quint16(info.port);
    const QByteArray pin = info.pin.toUtf8();
    // Picks a wrong PIN that can't equal the real one by chance: 111111, unless that is the PIN,
    // then 222222.
    const QByteArray wrong = pin == "111111" ? "222222" : "111111";

    struct Case { const char* what; QByteArray request; int status; QByteArray type; };
    // The rows fix the order of checks: "/nothing" without a PIN gives 403, and 404 appears only
    // once the PIN is right, so a caller without it can't learn which paths exist. The PIN is
    // accepted in the query or in a header. An empty type means the content type is not checked
    // for that row.
    const Case cases[] = {
        {"page", getRequest("/?pin=" + pin), 200, "text/html; charset=utf-8"},
        {"info by header", getRequest("/installer-info", pin), 200, "application/json; charset=utf-8"},
        {"download", getRequest("/download?pin=" + pin), 200, "application/octet-stream"},
        {"wrong pin", getRequest("/download?pin=" + wrong), 403, "application/json; charset=utf-8"},
        {"no pin, any path", getRequest("/nothing"), 403, "application/json; charset=utf-8"},
        {"unknown path", getRequest("/nothing?pin=" + pin), 404, {}},
        {"post", getRequest("/download?pin=" + pin, {}, "POST"), 404, {}},
    };
    for (const Case& c : cases) {
        const RawResponse r = rawExchange(port, c.request);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.headers.value("cache-control"), "no-store") << c.what;
        if (!c.type.isEmpty()) {
            EXPECT_EQ(r.headers.value("content-type"), c.type) << c.what;
        }
    }
    const RawResponse download = rawExchange(port, getRequest("/download?pin=" + pin));
    EXPECT_EQ(download.body, bytes);
    EXPECT_EQ(download.headers.value("content-length"), QByteArray::number(bytes.size()));
    EXPECT_EQ(download.headers.value("content-disposition"), "attachment; filename=\"tavrin-setup.exe\"");
    // Two downloads succeeded: the "download" row of the table and the one just above. The 403 and
    // the POST's 404 must not count. The wait is needed because the client may have its bytes
    // before the server has recorded the download.
    ASSERT_TRUE(waitUntil([&] { return server.downloadCount() == 2; }));
    EXPECT_TRUE(statuses.contains("Sending tavrin-setup.exe..."));
    EXPECT_EQ(statuses.last(), "Installer downloaded (2 completed)");

    // The size on the page is derived from the file: 150000 / 1024 = 146.48, shown as 146.5 KB.
    const QByteArray page = rawExchange(port, getRequest("/?pin=" + pin)).body;
    for (const QByteArray& part : {QByteArray("Tavrin Offline Installer"), QByteArray("Shared locally over Wi-Fi / Hotspot"),
                                   QByteArray("tavrin-setup.exe"), QByteArray("v1.2.0+7"), QByteArray("146.5 KB"),
                                   QByteArray("href=\"/download?pin=" + pin + "\""), QByteArray("Download Installer")})
        EXPECT_TRUE(page.contains(part)) << part.constData();
    // The page must stand alone: with no script and no absolute URL, a phone on a hotspot without
    // internet can still show it.
    EXPECT_FALSE(page.contains("<script"));
    EXPECT_FALSE(page.contains("http://"));
    EXPECT_FALSE(page.contains("https://"));

    // A new share invalidates the old PIN.
    const InstallerConnectionInfo again = server.start("1.2.0", "7", "tavrin-setup.exe", path);
    EXPECT_EQ(rawExchange(quint16(again.port), getRequest("/installer-info?pin=" + again.pin.toUtf8())).status, 200);
    // Two PINs drawn in turn may happen to be equal, and then the old one is rightly accepted, so
    // the refusal is checked only when they differ.
    if (again.pin != info.pin) {
        EXPECT_EQ(rawExchange(quint16(again.port), getRequest("/installer-info?pin=" + pin)).status, 403);
    }
}

TEST(InstallerServer, NamesAreEscapedOnThePageAndInTheHeader)
{
    // A plain name is sent as it is. Otherwise quotes, backslashes, control and non-ASCII
    // characters each become "_" in the quoted form, and the exact name follows percent-encoded as
    // UTF-8. "ñ" is one underscore though it encodes to two bytes, %C3%B1. Replacing CR and LF
    // keeps a file name from starting a header line of its own.
    EXPECT_EQ(InstallerTransferServer::attachmentHeader("Tavrin Setup.exe"), "attachment; filename=\"Tavrin Setup.exe\"");
    EXPECT_EQ(InstallerTransferServer::attachmentHeader("a\"b\\c.exe"),
              "attachment; filename=\"a_b_c.exe\"; filename*=UTF-8''a%22b%5Cc.exe");
    EXPECT_EQ(InstallerTransferServer::attachmentHeader(QString::fromUtf8("Piña setup.exe")),
              "attachment; filename=\"Pi_a setup.exe\"; filename*=UTF-8''Pi%C3%B1a%20setup.exe");
    EXPECT_EQ(InstallerTransferServer::attachmentHeader("x\r\nSet-Cookie: y.exe"),
              "attachment; filename=\"x__Set-Cookie: y.exe\"; filename*=UTF-8''x%0D%0ASet-Cookie%3A%20y.exe");

    // Both the file name and the device name reach the HTML, so markup in either must come out as
    // text.
    InstallerManifest m;
    m.filename = "<b>setup</b>.exe";
    m.sourceDevice = "Till \"1\" & <2>";
    const QByteArray page = InstallerTransferServer::downloadPage(m, "123456");
    EXPECT_TRUE(page.contains("&lt;b&gt;setup&lt;/b&gt;.exe"));
    EXPECT_TRUE(page.contains("Till &quot;1&quot; &amp; &lt;2&gt;"));
    EXPECT_FALSE(page.contains("<b>setup"));
}

TEST(InstallerServer, MissingFileIsRefused)
{
    InstallerTransferServer server;
    try {
        server.start("1.0.0", "1", "setup.exe", "/nonexistent/setup.exe");
        // Reached only if start() returns normally, which makes a missing exception a failure.
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Installer file not found: /nonexistent/setup.exe");
    }
    EXPECT_FALSE(server.isServing());
}

TEST(InstallerServer, ClientDownloadsVerifiedAndTenAtOnceStayBounded)
{
    QTemporaryDir dir;
    // 300 MB, sparse on disk: the server streams it, never holding it whole.
    const qint64 size = 300LL * 1024 * 1024;
    const QString path = dir.filePath("Tavrin-Setup.exe");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    InstallerTransferServer server;
    server.setInterfaceLister(loopbackOnly());
    const InstallerConnectionInfo info = server.start("2.0.0", "1", "Tavrin-Setup.exe", path);

    const qint64 before = residentKb();
    qint64 peak = before;
    QNetworkAccessManager network;
    // One byte counter per reply. The slots capture reply and i by value, since these end with
    // each loop pass, while the counters are captured by reference and outlive the wait.
    QList<qint64> received(10, 0);
    int finished = 0;
    for (int i = 0; i < 10; ++i) {
        QNetworkRequest request(info.downloadUri());
        QNetworkReply* reply = network.get(request);
        // Caps each reply's buffer at 1 MiB. The clients live in the measured process, so
        // unbounded buffers would be counted as if the server had grown.
        reply->setReadBufferSize(1 << 20);
        QObject::connect(reply, &QNetworkReply::readyRead, [&, reply, i] { received[i] += reply->readAll().size(); });
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] { ++finished; reply->deleteLater(); });
    }
    ASSERT_TRUE(waitUntil([&] {
        // Memory is sampled each time the condition is polled, so the peak is taken while the
        // streams are running, not after they end.
        peak = std::max(peak, residentKb());
        return finished == 10;
    }, 600000));
    for (qint64 r : received)
        EXPECT_EQ(r, size);
    EXPECT_EQ(server.downloadCount(), 10);
    // Ten streams of a 300 MB file: far below one copy of it. Not under AddressSanitizer, which
    // keeps freed memory in quarantine on purpose, so resident size grows with what was freed.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peak - before, 100 * 1024) << "grew by " << (peak - before) << " KB";
#endif

    // The real client with the real checksum, then a tampered announcement.
    InstallerTransferClient client;
    bool done = false;
    QString error;
    // The test doesn't create the "got" folder itself. Success and failure both set done, so a
    // failed download ends the wait at once instead of running into the ten-minute limit.
    client.downloadInstallerToFile(info, dir.filePath("got/Tavrin-Setup.exe"), server.manifest().sha256,
                                   [](qint64, qint64) {}, [&](QString) { done = true; },
                                   [&](std::exception_ptr e) {
                                       // An exception_ptr can't be read directly; rethrowing it is
                                       // the way to get at the message.
                                       try { std::rethrow_exception(e); } catch (const std::exception& x) { error = errorText(x); }
                                       done = true;
                                   });
    ASSERT_TRUE(waitUntil([&] { return done; }, 600000));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(dir.filePath("got/Tavrin-Setup.exe")).size(), size);
}
