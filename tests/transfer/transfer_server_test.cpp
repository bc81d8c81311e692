/*
 * Exercises the sender and the receiver of a transfer over real loopback sockets. Share runs the
 * real server with a throttle clock moved by hand, and raw requests from different 127.0.0.x
 * addresses stand for different devices. The client is tested against Share and against
 * ScriptedSender, which plays back a fixed reply. Much of the outcome arrives through the event
 * loop, so tests start an action and wait for its effect. A new start brings a new PIN and
 * possibly a new port, so requests must use the info it returned.
 */
#include "raw_http.h"

#include "features/data_transfer/services/local_transfer_client.h"
#include "features/data_transfer/services/local_transfer_server.h"
#include "features/data_transfer/services/pin_http_server.h"

#include <gtest/gtest.h>

#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The server hands this out byte for byte as the body of /info, so the tests compare it as raw
// bytes.
const QByteArray kManifest = QByteArrayLiteral("{\"formatVersion\":1,\"appVersion\":\"1.0.0+2\",\"counts\":{}}");

QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 7 alone would repeat every 256 bytes; adding i / 251 shifts the pattern along the way,
    // so misplaced chunks are likely to show up. Byte 0 is 0, for example, but byte 256 is (1792 +
    // 1) & 0xFF = 1.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

InterfaceLister loopbackOnly()
{
    return [](const std::function<void(const NetworkInterfaceEntry&)>&) {};
}

// A running share on loopback with every status text it posted.
struct Share {
    LocalTransferServer server;
    QStringList statuses;
    TransferConnectionInfo info;
    // Time for the PIN throttle only. It stands still until a test adds to it, so a block ends
    // exactly when the test says so; the connection deadlines of the server do not follow it.
    qint64 clockMs = 0;

    explicit Share(const QByteArray& bundle = patternBytes(300 * 1024), const QByteArray& manifest = kManifest)
    {
        // The lister, the clock and the status connection are in place before start, because start
        // already picks the host and posts the "Ready on" text. The lambdas hold this, so a Share
        // has to stay where it was built.
        server.setInterfaceLister(loopbackOnly());
        server.setThrottleClock([this] { return clockMs; });
        QObject::connect(&server, &LocalTransferServer::statusPosted,
                         [this](const QString& text) { statuses << text; });
        info = server.start(bundle, manifest);
    }
    quint16 port() const { return quint16(info.port); }
    QByteArray pin() const { return info.pin.toUtf8(); }
};

// Gives the source address of a request. The throttle counts per address, so each 127.0.0.x acts
// as a device of its own; this needs a platform that lets sockets bind to the whole 127 range.
QHostAddress loopback(int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); }

} // namespace

TEST(LocalTransferServerTest, RouteTableWithPinsInQueryAndHeader)
{
    const QByteArray bundle = patternBytes(300 * 1024);
    Share share(bundle);
    EXPECT_EQ(share.info.host, QStringLiteral("127.0.0.1"));
    EXPECT_GT(share.info.port, 0);
    EXPECT_EQ(share.statuses.value(0), QStringLiteral("Ready on 127.0.0.1:%1").arg(share.info.port));
    const QByteArray pin = share.pin();
    // Picks a well-formed PIN that is sure to differ from the random one: 111111, or 222222 if the
    // share happens to have drawn 111111.
    const QByteArray wrong = pin == "111111" ? "222222" : "111111";

    struct Case {
        const char* what;
        QByteArray request;
        int status;
        QByteArray contentType;
        QByteArray body;
    };
    const QByteArray json = "application/json; charset=utf-8";
    const QByteArray invalid = "{\"error\":\"Invalid PIN\"}";
    // The PIN is checked before the path, so an unknown path with a wrong PIN gives 403, not 404.
    // A pin in the query decides even when it is empty, and the header counts only without one.
    // Paths must match exactly, and a POST to /bundle is treated as an unknown route. The bundle
    // stays last because the final status texts are checked below.
    const Case cases[] = {
        {"info, query pin", getRequest("/info?pin=" + pin), 200, json, kManifest},
        {"info, header pin", getRequest("/info", pin), 200, json, kManifest},
        {"query wins over header", getRequest("/info?pin=" + wrong, pin), 403, json, invalid},
        {"empty query wins too", getRequest("/info?pin=", pin), 403, json, invalid},
        {"no pin", getRequest("/info"), 403, json, invalid},
        {"wrong pin, any path", getRequest("/anything?pin=" + wrong), 403, json, invalid},
        {"trailing slash", getRequest("/info/?pin=" + pin), 404, {}, {}},
        {"case of the path", getRequest("/INFO?pin=" + pin), 404, {}, {}},
        {"POST bundle", getRequest("/bundle?pin=" + pin, {}, "POST"), 404, {}, {}},
        {"unknown path", getRequest("/?pin=" + pin), 404, {}, {}},
        {"bundle", getRequest("/bundle", pin), 200, "application/octet-stream", bundle},
    };
    int from = 10;
    for (const Case& c : cases) {
        // Each case from its own address, so the wrong ones never add up to a block.
        const RawResponse r = rawExchange(share.port(), c.request, loopback(from++));
        EXPECT_TRUE(r.complete) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.headers.value("cache-control"), "no-store") << c.what;
        EXPECT_EQ(r.headers.value("content-type"), c.contentType) << c.what;
        EXPECT_EQ(r.headers.value("content-length").toLongLong(), c.body.size()) << c.what;
        // Compared inside EXPECT_TRUE so that a failure does not print the 300 KB bundle.
        EXPECT_TRUE(r.body == c.body) << c.what;
    }
    EXPECT_TRUE(share.statuses.contains(QStringLiteral("Peer connected from 127.0.0.10")));
    EXPECT_TRUE(share.statuses.contains(QStringLiteral("Peer connected from 127.0.0.11")));
    // The receiver can hold the last byte before the server has counted the download, so the
    // counter is waited for and the status texts are read only afterwards.
    EXPECT_TRUE(waitUntil([&] { return share.server.downloadCount() == 1; }));
    EXPECT_EQ(share.statuses.mid(share.statuses.size() - 2),
              (QStringList{"Sending data bundle...", "Transfer complete (1 downloaded)"}));
}

TEST(LocalTransferServerTest, TwoReceiversAreCountedAndGetTheSameBytes)
{
    // The odd 17 bytes keep the size from being a multiple of a round block size, so a lost or
    // padded last piece would show.
    const QByteArray bundle = patternBytes(3 * 1024 * 1024 + 17);
    Share share(bundle);
    LocalTransferClient client;
    QObject context;
    QList<QByteArray> received;
    QList<qint64> totals;
    // Both downloads are started on one client before either is waited for, so they overlap and
    // must not mix their bytes or progress.
    for (int i = 0; i < 2; ++i) {
        client.downloadBundle(
            share.info, &context, [&](qint64, qint64 total) { totals << total; },
            [&](QByteArray bytes) { received << bytes; }, [](const QString& e) { ADD_FAILURE() << e.toStdString(); });
    }
    ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }, 20000));
    EXPECT_TRUE(received[0] == bundle);
    EXPECT_TRUE(received[1] == bundle);
    EXPECT_TRUE(std::all_of(totals.begin(), totals.end(), [&](qint64 t) { return t == bundle.size(); }));
    EXPECT_TRUE(waitUntil([&] { return share.server.downloadCount() == 2; }));
    EXPECT_EQ(share.statuses.last(), QStringLiteral("Transfer complete (2 downloaded)"));
    EXPECT_EQ(share.statuses.count(QStringLiteral("Sending data bundle...")), 2);
}

TEST(LocalTransferServerTest, ANewShareInvalidatesTheOldPinAndStopCutsEverything)
{
    Share share;
    const TransferConnectionInfo first = share.info;
    // Starting while a share is running replaces it: the old PIN stops working at once, even if
    // the new share listens on the same port.
    const TransferConnectionInfo second = share.server.start(patternBytes(1000), kManifest);
    ASSERT_NE(first.pin, second.pin); // one in 900000 chance of a flake; the old PIN must not work
    EXPECT_EQ(rawExchange(quint16(second.port), getRequest("/info?pin=" + first.pin.toUtf8())).status, 403);
    EXPECT_EQ(rawExchange(quint16(second.port), getRequest("/info?pin=" + second.pin.toUtf8())).status, 200);
    // If the new share got the same port, the old address reaches the new server, which answers
    // 403 as above. Only a different port can be expected to be dead, and status 0 means that no
    // HTTP answer came.
    if (first.port != second.port) {
        EXPECT_EQ(rawExchange(quint16(first.port), getRequest("/info?pin=" + first.pin.toUtf8())).status, 0);
    }

    share.server.stop();
    EXPECT_FALSE(share.server.connectionInfo().has_value());
    EXPECT_EQ(rawExchange(quint16(second.port), getRequest("/info?pin=" + second.pin.toUtf8())).status, 0);
}

TEST(LocalTransferServerTest, WrongPinsThrottleOneAddressButNotAnother)
{
    Share share;
    const QByteArray pin = share.pin();
    const QByteArray wrong = pin == "111111" ? "222222" : "111111";
    const QHostAddress guesser = loopback(2);
    // The fifth wrong PIN starts the block but is still answered with 403 itself; the block shows
    // from the next request on.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rawExchange(share.port(), getRequest("/info?pin=" + wrong), guesser).status, 403);

    // A blocked address is refused even with the right PIN, so it cannot learn from the answer
    // whether a guess was correct.
    RawResponse blocked = rawExchange(share.port(), getRequest("/info?pin=" + pin), guesser);
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.body, "{\"error\":\"Too many wrong PINs\"}");
    EXPECT_EQ(blocked.headers.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(blocked.headers.value("cache-control"), "no-store");
    // The clock has not moved since the block began, so the full 60 seconds are left.
    EXPECT_EQ(blocked.headers.value("retry-after"), "60");
    // Refused without being counted: the guesser cannot bring the share's end nearer.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(rawExchange(share.port(), getRequest("/info?pin=" + wrong), guesser).status, 429);
    EXPECT_TRUE(share.server.isServing());

    // The right PIN from another device still works while the guesser waits.
    EXPECT_EQ(rawExchange(share.port(), getRequest("/info?pin=" + pin), loopback(3)).status, 200);

    // The client tells the user what 429 means.
    QString error;
    QObject context;
    LocalTransferClient client;
    TransferConnectionInfo info = share.info;
    share.clockMs += 10000;
    // The client connects from 127.0.0.1: block that address too, then ask.
    for (int i = 0; i < 5; ++i)
        rawExchange(share.port(), getRequest("/info?pin=" + wrong));
    client.fetchManifestJson(info, &context, [](nlohmann::json) {}, [&](const QString& e) { error = e; });
    // The right PIN is used here, so the message can only come from the block on the client's
    // address, not from a rejected PIN.
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_EQ(error, QStringLiteral("Too many wrong PINs. Wait a moment and try again."));

    share.clockMs += 50000; // a minute after the guesser's block began
    EXPECT_EQ(rawExchange(share.port(), getRequest("/info?pin=" + pin), guesser).status, 200);
    // The successful request just before does not wipe the guesser's record: five more wrong PINs
    // at 60000 start a block of 120 seconds, not 60. It still holds at 179000 and is over at
    // 180000.
    for (int i = 0; i < 5; ++i)
        rawExchange(share.port(), getRequest("/info?pin=" + wrong), guesser);
    share.clockMs += 119000;
    EXPECT_EQ(rawExchange(share.port(), getRequest("/info?pin=" + pin), guesser).status, 429); // doubled
    share.clockMs += 1000;
    EXPECT_EQ(rawExchange(share.port(), getRequest("/info?pin=" + pin), guesser).status, 200);
}

TEST(LocalTransferServerTest, FiftyWrongPinsEndTheShareWithAReason)
{
    Share share;
    const QByteArray wrong = share.pin() == "111111" ? "222222" : "111111";
    for (int i = 0; i < 50; ++i) // ten addresses, five each: no single one is blocked early
        EXPECT_EQ(rawExchange(share.port(), getRequest("/bundle?pin=" + wrong), loopback(20 + i / 5)).status, 403);
    // The last guess still gets its 403, so the stop may come after that reply and has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return !share.server.isServing(); }));
    EXPECT_EQ(share.statuses.last(), QStringLiteral("Sharing stopped after too many wrong PINs."));
    EXPECT_FALSE(share.server.connectionInfo().has_value());
    // share.info still holds the port and PIN of the ended share, and even this right PIN gets no
    // HTTP answer now.
    EXPECT_EQ(rawExchange(share.port(), getRequest("/info?pin=" + share.pin())).status, 0);
    // One start is a fresh share with a fresh PIN that works.
    const TransferConnectionInfo again = share.server.start(patternBytes(1000), kManifest);
    EXPECT_EQ(rawExchange(quint16(again.port), getRequest("/info?pin=" + again.pin.toUtf8())).status, 200);
}

TEST(LocalTransferServerTest, StatusTextsStopWhenTheStreamIsClosed)
{
    Share share;
    share.server.closeStatusStream();
    // Taken after closing, so it includes the "Ready on" text from the constructor. Neither the
    // request nor a whole new start may add to it, although the server keeps serving.
    const int before = int(share.statuses.size());
    EXPECT_EQ(rawExchange(share.port(), getRequest("/info?pin=" + share.pin())).status, 200);
    share.server.start(patternBytes(10), kManifest);
    EXPECT_EQ(share.statuses.size(), before);
}

TEST(LocalTransferServerTest, HalfRequestsAndStalledReadersDoNotHoldUpOthers)
{
    // Large enough that the system's socket buffers should not swallow it whole; otherwise the
    // server could finish sending to a peer that reads nothing.
    const QByteArray bundle = patternBytes(24 * 1024 * 1024);
    Share share(bundle);
    // The Share constructor has already started the server, so it is stopped, given short
    // deadlines and started again. The info has to be replaced too, because the new start brings a
    // new PIN.
    share.server.stop();
    share.server.setTimeouts(400, 800);
    share.info = share.server.start(bundle, kManifest);

    // One peer sends half a request head and goes quiet; another asks for the bundle and never
    // reads a byte of it.
    QTcpSocket half;
    half.connectToHost(QHostAddress::LocalHost, share.port());
    ASSERT_TRUE(waitUntil([&] { return half.state() == QAbstractSocket::ConnectedState; }));
    // The empty line that ends a request head is missing, so the server has to go on waiting for
    // the rest.
    half.write("GET /info?pin=" + share.pin() + " HTTP/1.1\r\nHost: x\r\n");
    QTcpSocket stalled;
    // Without a limit QTcpSocket would keep pulling data into its own buffer while events run, and
    // the peer would not stall. With 4096 bytes it stops reading once that buffer is full.
    stalled.setReadBufferSize(4096);
    stalled.connectToHost(QHostAddress::LocalHost, share.port());
    ASSERT_TRUE(waitUntil([&] { return stalled.state() == QAbstractSocket::ConnectedState; }));
    stalled.write(getRequest("/bundle?pin=" + share.pin()));
    // Gives the server time to take in both slow peers before the good download starts.
    waitUntil([] { return false; }, 100);

    // Meanwhile a real receiver gets the whole bundle.
    LocalTransferClient client;
    QObject context;
    QByteArray received;
    client.downloadBundle(share.info, &context, {}, [&](QByteArray b) { received = b; },
                          [](const QString& e) { ADD_FAILURE() << e.toStdString(); });
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }, 20000));
    EXPECT_TRUE(received == bundle);

    // Both idle peers are cut after their deadlines; only the good download was counted.
    EXPECT_TRUE(waitUntil([&] { return share.server.openConnections() == 0; }, 5000));
    // The stalled peer asked for the bundle as well, but a transfer that was cut off must not
    // count as a download.
    EXPECT_EQ(share.server.downloadCount(), 1);
    EXPECT_TRUE(waitUntil([&] { return half.state() == QAbstractSocket::UnconnectedState; }));
}

// --- client failures ------------------------------------------------------------------------

namespace {

// A hand-written sender for the failures a real share never produces.
class ScriptedSender : public QTcpServer {
public:
    // Listens on a free port chosen by the system, collects the request until its head is complete
    // and then sends the fixed reply, whatever was asked. The closeAfter flag decides whether the
    // connection then ends or is held open in silence, which is how the tests tell a short body
    // from a stalled one.
    explicit ScriptedSender(QByteArray reply, bool closeAfter = true) : m_reply(std::move(reply)), m_close(closeAfter)
    {
        listen(QHostAddress::LocalHost, 0);
        QObject::connect(this, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // A request may arrive in several pieces, so they are gathered until the empty
                // line is there. Request and answered flag belong to the sender, not to the
                // connection, so one object answers once and each download needs a new one.
                m_request += s->readAll();
                if (!m_request.contains("\r\n\r\n") || m_answered)
                    return;
                m_answered = true;
                s->write(m_reply);
                // disconnectFromHost lets pending data go out before it closes, so the reply is
                // not cut short.
                if (m_close)
                    s->disconnectFromHost();
            });
        });
    }
    TransferConnectionInfo info() const { return {QStringLiteral("127.0.0.1"), serverPort(), QStringLiteral("123456")}; }
    QByteArray m_request;

private:
    QByteArray m_reply;
    bool m_close;
    bool m_answered = false;
};

// What one download came to. The done flag is set by both the success and the error callback, so a
// call that ran into the wait limit differs from one that delivered an empty body. Progress holds
// pairs of bytes received and announced total.
struct Outcome {
    QByteArray bytes;
    QString error;
    QList<QPair<qint64, qint64>> progress;
    bool done = false;
};

// Turns the asynchronous download into a call that returns its outcome. If neither callback comes
// within timeoutMs, the result has done = false and an empty error.
Outcome download(LocalTransferClient& client, const TransferConnectionInfo& info, int timeoutMs = 5000)
{
    Outcome out;
    // Declared after out and so destroyed before it: once the context is gone no callback runs,
    // which keeps a late one from writing into an outcome that no longer exists.
    QObject context;
    client.downloadBundle(
        info, &context, [&](qint64 r, qint64 t) { out.progress.append({r, t}); },
        [&](QByteArray b) { out.bytes = b; out.done = true; },
        [&](const QString& e) { out.error = e; out.done = true; });
    waitUntil([&] { return out.done; }, timeoutMs);
    return out;
}

} // namespace

TEST(LocalTransferClientTest, StatusErrorsAndHeaders)
{
    struct Case {
        QByteArray reply;
        QString error;
    };
    // 403 and 429 have texts of their own that tell the user what to do; other statuses are
    // reported by number.
    const Case cases[] = {
        {"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", "Invalid PIN. Please check the 6-digit PIN."},
        {"HTTP/1.1 429 Too Many Requests\r\nContent-Length: 0\r\n\r\n",
         "Too many wrong PINs. Wait a moment and try again."},
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "Sender returned HTTP 404."},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", "Sender returned HTTP 500."},
    };
    LocalTransferClient client;
    for (const Case& c : cases) {
        ScriptedSender sender(c.reply);
        const Outcome out = download(client, sender.info());
        EXPECT_EQ(out.error, c.error);
        // The client sends the PIN twice, in the query and in a header. Header names do not depend
        // on case, so the request is lowered before the second search.
        EXPECT_TRUE(sender.m_request.startsWith("GET /bundle?pin=123456 HTTP/1.1\r\n"));
        EXPECT_TRUE(sender.m_request.toLower().contains("\r\nx-transfer-pin: 123456\r\n"));
    }
}

TEST(LocalTransferClientTest, ManifestMustBeStrictUtf8JsonObject)
{
    struct Case {
        QByteArray body;
        bool ok;
    };
    // Valid JSON is not enough: an array is refused because the manifest has to be an object. In
    // the third body 0xC3 opens a two-byte sequence, but 0x28 is a plain "(" and no continuation
    // byte, so strict decoding fails.
    const Case cases[] = {
        {"{\"formatVersion\":1,\"sourceDevice\":\"Till (windows)\"}", true},
        {"[1,2]", false},
        {"{\"sourceDevice\":\"\xC3\x28\"}", false}, // ill-formed UTF-8
        {"{not json", false},
    };
    LocalTransferClient client;
    for (const Case& c : cases) {
        // The server passes on whatever manifest it is given, so a real share can deliver broken
        // ones, and the check is the client's job.
        Share share(patternBytes(10), c.body);
        QObject context;
        std::optional<nlohmann::json> got;
        QString error;
        client.fetchManifestJson(share.info, &context, [&](nlohmann::json j) { got = j; },
                                 [&](const QString& e) { error = e; });
        ASSERT_TRUE(waitUntil([&] { return got.has_value() || !error.isEmpty(); }));
        EXPECT_EQ(got.has_value(), c.ok) << c.body.toStdString();
        if (!c.ok)
            EXPECT_EQ(error, QStringLiteral("The sender's data description could not be read."));
        else
            EXPECT_EQ(got->at("sourceDevice"), "Till (windows)");
    }
}

TEST(LocalTransferClientTest, BodyWithoutLengthReportsUnknownTotal)
{
    // Without Content-Length the body ends when the connection closes, so the close here means
    // success, and the total is reported as -1 throughout.
    ScriptedSender sender("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabcdefghij");
    LocalTransferClient client;
    const Outcome out = download(client, sender.info());
    EXPECT_TRUE(out.error.isEmpty()) << out.error.toStdString();
    EXPECT_EQ(out.bytes, "abcdefghij");
    ASSERT_FALSE(out.progress.isEmpty());
    EXPECT_EQ(out.progress.last(), (QPair<qint64, qint64>(10, -1)));
}

TEST(LocalTransferClientTest, BodyBeyondTheBoundFails)
{
    LocalTransferClient client;
    // The limit is shown in whole megabytes, so 4096 bytes appear as "0 MB" in the message.
    client.setMaxBundleBytes(4096);
    {
        Share share(patternBytes(5000)); // announced by Content-Length
        EXPECT_EQ(download(client, share.info).error,
                  QStringLiteral("The sender's data is larger than the 0 MB this device accepts."));
    }
    // 3 MB against a limit of 2 MB: no length is announced, so the excess can only be noticed
    // while the body is coming in.
    client.setMaxBundleBytes(2 * 1024 * 1024);
    QByteArray endless = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + patternBytes(3 * 1024 * 1024);
    ScriptedSender sender(endless); // no Content-Length: counted as it arrives
    EXPECT_EQ(download(client, sender.info()).error,
              QStringLiteral("The sender's data is larger than the 2 MB this device accepts."));
}

TEST(LocalTransferClientTest, SilentSenderTimesOutAndAStalledBodyFails)
{
    LocalTransferClient client;
    // The first value limits the wait for an answer, the second the silence within a body. They
    // differ so that each message, 0.3 or 0.5 seconds, shows which of the two ran out.
    client.setTimeouts(300, 500);
    {
        ScriptedSender silent("", false); // reads the request, never answers
        EXPECT_EQ(download(client, silent.info()).error, QStringLiteral("The sender did not answer within 0.3 seconds."));
    }
    {
        ScriptedSender stalls("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", false);
        const Outcome out = download(client, stalls.info());
        EXPECT_EQ(out.error, QStringLiteral("The sender stopped sending data for 0.5 seconds."));
        // The ten bytes that did arrive were reported against the announced 1000 before the stall
        // ended the download.
        EXPECT_EQ(out.progress.value(0), (QPair<qint64, qint64>(10, 1000)));
    }
    {
        // Same reply, but the connection is closed after 10 of 1000 bytes. The client must report
        // an error instead of passing on a truncated bundle; the wording is left open.
        ScriptedSender shortBody("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", true);
        EXPECT_FALSE(download(client, shortBody.info()).error.isEmpty());
    }
}

TEST(LocalTransferClientTest, ConnectionRefusedAndContextGoneMidway)
{
    LocalTransferClient client;
    quint16 closedPort;
    {
        // Binds a free port only to learn its number. The probe closes at the end of the block,
        // leaving a port where nothing listens and the connection is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const Outcome refused = download(client, {QStringLiteral("127.0.0.1"), closedPort, QStringLiteral("123456")});
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_TRUE(refused.bytes.isEmpty());

    // The screen closing destroys the context: no callback runs afterwards. The sender
    // holds the body open so the download is surely midway when the context goes.
    ScriptedSender holds("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n0123456789", false);
    bool called = false;
    bool started = false;
    // Created with new so that the test can delete it at a chosen moment, as a closing screen
    // would.
    auto* context = new QObject;
    client.downloadBundle(holds.info(), context, [&](qint64, qint64) { started = true; },
                          [&](QByteArray) { called = true; }, [&](const QString&) { called = true; });
    // The first progress report proves that the answer has begun, and with 10 of 100000 bytes sent
    // the download cannot be finished.
    waitUntil([&] { return started; }, 5000);
    ASSERT_TRUE(started);
    delete context;
    // Lets events run on for 300 ms, so that a success or error callback still on its way would
    // set called and be noticed.
    waitUntil([] { return false; }, 300);
    EXPECT_FALSE(called);
}
