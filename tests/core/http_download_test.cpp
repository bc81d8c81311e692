/*
 * Runs downloads against a small local HTTP server and checks what arrives, what is left on disk
 * and which error is reported. Each test sets up a route, starts a call through fetch(), and waits
 * until the shared Outcome holds a response or an error. Large bodies go to a file in a temporary
 * directory, and a request without a file path gets its body in memory. The failure tests insist
 * that no partial file stays behind, whether the cause is the server, a limit, a cancel or a
 * deleted context.
 */
#include "core/platform/http_download.h"

#include "support/test_env.h"
#include "support/tiny_http_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tavrin;
using tavrin::test::TinyHttpServer;
using tavrin::test::waitUntil;

namespace {

struct Outcome {
    std::optional<HttpDownload::Response> response;
    std::optional<DownloadError> error;
    qint64 lastReceived = -1;
    // Starts at -2 because -1 is a value the download itself reports, for a body of unknown
    // length.
    qint64 lastTotal = -2;
    // Stays false when the call is abandoned, as neither callback runs then.
    bool ended() const { return response || error; }
};

// Returns at once, while the download is still under way. The callbacks share ownership of the
// Outcome, so the caller can still read it after the context is deleted.
std::shared_ptr<Outcome> fetch(QObject* context, HttpDownload::Request request)
{
    auto outcome = std::make_shared<Outcome>();
    HttpDownload::get(
        context, std::move(request),
        [outcome](qint64 received, qint64 total) {
            outcome->lastReceived = received;
            outcome->lastTotal = total;
        },
        [outcome](HttpDownload::Response r) { outcome->response = std::move(r); },
        [outcome](const DownloadError& e) { outcome->error = e; });
    return outcome;
}

// The letters repeat every 23 bytes, so a lost or doubled piece shifts the pattern unless its
// length is a multiple of 23.
QByteArray body(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + i % 23);
    return b;
}

class HttpDownloadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TinyHttpServer server;
    QObject context;
    // The "sub" directory is not created by the fixture, so the download has to make it.
    QString file() const { return dir.filePath(QStringLiteral("sub/got.bin")); }
};

TEST_F(HttpDownloadTest, WritesTheBodyToAnOwnerOnlyFileAndHashesIt)
{
    const QByteArray bytes = body(300000);
    server.route("/big", {200, bytes, "application/octet-stream", true, 65536, {}, -1});
    HttpDownload::Request request;
    request.url = QUrl(server.url(QStringLiteral("/big")));
    request.headers = {{"x-transfer-pin", "123456"}};
    request.filePath = file();
    request.sha256 = true;
    const auto outcome = fetch(&context, request);
    ASSERT_TRUE(waitUntil([&] { return outcome->ended(); }));
    ASSERT_TRUE(outcome->response) << outcome->error->message().toStdString();
    EXPECT_EQ(outcome->response->sha256,
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(outcome->response->bytes, bytes.size());
    // The last progress report must cover the whole body, not stop one piece short.
    EXPECT_EQ(outcome->lastReceived, bytes.size());
    EXPECT_EQ(outcome->lastTotal, bytes.size());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    // Neither the group nor others may have the read bit.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_TRUE(server.requests.first().contains("x-transfer-pin: 123456"));

    // In memory, without a length: the body as sent.
    server.route("/mem", {200, "hello", "text/plain", false, 0, {}, -1});
    request.url = QUrl(server.url(QStringLiteral("/mem")));
    // With no path the body is collected in the response. The rest of the request is reused
    // unchanged.
    request.filePath.clear();
    const auto memory = fetch(&context, request);
    ASSERT_TRUE(waitUntil([&] { return memory->ended(); }));
    ASSERT_TRUE(memory->response);
    EXPECT_EQ(memory->response->body, QByteArray("hello"));
    // -1, not the initial -2: progress was reported, but without a known total.
    EXPECT_EQ(memory->lastTotal, -1);
}

TEST_F(HttpDownloadTest, EveryFailureLeavesNoFileAndSaysWhy)
{
    using Kind = DownloadError::Kind;
    server.route("/missing", {404, "not here", "text/plain", true, 0, {}, -1});
    // Both 5000-byte bodies exceed the 4000-byte limit set below. This one can be refused by its
    // announced length, the next only by counting what arrives.
    server.route("/declared", {200, body(5000), "application/octet-stream", true, 0, {}, -1});
    server.route("/undeclared", {200, body(5000), "application/octet-stream", false, 1000, {}, -1});
    // 3000 bytes stay under the limit, so only the stall can end this call.
    server.route("/stall", {200, body(3000), "application/octet-stream", true, 0, {}, 100});
    // Used twice: without a redirect check the 302 comes back as a plain status error, and with
    // one that refuses, as a Redirect error with status 0.
    server.route("/moved", {302, {}, "text/plain", true, 0, "Location: http://example.invalid/x\r\n", -1});
    struct Case {
        const char* path;
        Kind kind;
        int status;
        bool refuseRedirects;
    };
    const Case cases[] = {
        {"/missing", Kind::Status, 404, false},
        {"/declared", Kind::TooLarge, 0, false},
        {"/undeclared", Kind::TooLarge, 0, false},
        {"/stall", Kind::Stall, 0, false},
        {"/moved", Kind::Status, 302, false},
        {"/moved", Kind::Redirect, 0, true},
    };
    for (const Case& c : cases) {
        HttpDownload::Request request;
        request.url = QUrl(server.url(QString::fromLatin1(c.path)));
        // The same path serves every case, so a file left by one would show at once.
        request.filePath = file();
        request.maxBytes = 4000;
        request.stallTimeoutMs = 300;
        if (c.refuseRedirects)
            request.allowRedirect = [](const QUrl&) { return false; };
        const auto outcome = fetch(&context, request);
        ASSERT_TRUE(waitUntil([&] { return outcome->ended(); })) << c.path;
        ASSERT_TRUE(outcome->error) << c.path << " succeeded";
        EXPECT_EQ(outcome->error->kind(), c.kind) << c.path << ": " << outcome->error->message().toStdString();
        // Only errors of kind Status carry an HTTP code in these cases; the others report 0.
        EXPECT_EQ(outcome->error->status(), c.status) << c.path;
        EXPECT_FALSE(QFile::exists(file())) << c.path << " left a file";
    }
}

TEST_F(HttpDownloadTest, SilentPeerTimesOutAndCancelOrAGoneContextStopsTheCall)
{
    // A peer that takes the connection and never answers.
    QTcpServer silent;
    // Port 0 lets the system pick a free one. The listening socket is enough for a client to
    // connect, though nothing here ever replies.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HttpDownload::Request request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()));
    request.headTimeoutMs = 200;
    const auto timedOut = fetch(&context, request);
    ASSERT_TRUE(waitUntil([&] { return timedOut->ended(); }));
    ASSERT_TRUE(timedOut->error);
    EXPECT_EQ(timedOut->error->kind(), DownloadError::Kind::HeadTimeout);

    // Cancelled between chunks: no file.
    server.route("/slow", {200, body(200000), "application/octet-stream", true, 1000, {}, -1});
    request.url = QUrl(server.url(QStringLiteral("/slow")));
    request.filePath = file();
    // The 200 ms of the silent peer would be tight here, and a head timeout would hide the cancel.
    request.headTimeoutMs = 5000;
    CancelToken token;
    request.cancel = token;
    const auto cancelled = fetch(&context, request);
    // Waits for the first bytes, so that the cancel comes in the middle of the body.
    ASSERT_TRUE(waitUntil([&] { return cancelled->lastReceived > 0; }));
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled->ended(); }));
    ASSERT_TRUE(cancelled->error);
    EXPECT_EQ(cancelled->error->kind(), DownloadError::Kind::Cancelled);
    EXPECT_FALSE(QFile::exists(file()));

    // The context goes mid-body: nothing is delivered and the partial file goes too.
    request.cancel.reset();
    auto owner = std::make_unique<QObject>();
    const auto abandoned = fetch(owner.get(), request);
    ASSERT_TRUE(waitUntil([&] { return abandoned->lastReceived > 0; }));
    owner.reset();
    // The condition is never true, so this simply waits 100 ms in which a wrong callback could
    // still arrive.
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(abandoned->ended());
    EXPECT_FALSE(QFile::exists(file()));
}

} // namespace
