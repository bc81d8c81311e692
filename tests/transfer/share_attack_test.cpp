// What anyone on the shop's Wi-Fi can send to a share: slow and idle connections, oversized
// heads and bodies. None of it may keep a good receiver out or cost the share memory.
#include "raw_http.h"

#include "features/data_transfer/services/local_transfer_client.h"
#include "features/data_transfer/services/local_transfer_server.h"
#include "features/data_transfer/services/pin_http_server.h"

#include <gtest/gtest.h>

#include <list>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The share is given this manifest next to the bundle bytes, and the good receiver must be able to
// parse it as JSON.
const QByteArray kManifest = QByteArrayLiteral("{\"formatVersion\":1,\"counts\":{}}");

// Builds a repeatable pattern, so a download can be compared byte for byte. The i / 997 term
// shifts the pattern by one every 997 bytes and keeps it from being a plain 256-byte cycle: at i =
// 997 the sum is 12961 + 1, which leaves 162 instead of 161.
QByteArray bundleBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 997) & 0xFF);
    return bytes;
}

// Gives a peer its own source address, so one machine can pose as several devices to a limit
// counted per address. The number is the last octet and must stay within 0 to 255.
QHostAddress loopback(int last) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(last)); }

// A server already running once constructed, together with the connection info a receiver needs.
// It answers on the test's own event loop, so a test has to wait through waitUntil rather than
// block.
struct Share {
    LocalTransferServer server;
    TransferConnectionInfo info;

    explicit Share(const QByteArray& bundle, int requestDeadlineMs = PinHttpServer::kDefaultRequestDeadlineMs)
    {
        // The lister never calls its callback, so it reports none of the network interfaces of the
        // machine running the test.
        server.setInterfaceLister([](const std::function<void(const NetworkInterfaceEntry&)>&) {});
        server.setTimeouts(requestDeadlineMs, PinHttpServer::kDefaultSendStallMs);
        info = server.start(bundle, kManifest);
    }
    quint16 port() const { return quint16(info.port); }
    QByteArray pin() const { return info.pin.toUtf8(); }
};

// One raw connection, kept open, that remembers what came back and whether it was closed.
class Peer {
public:
    // Returns before the connection is made. The handlers are attached before connecting so that
    // no early data or close is missed, and they capture this, so a Peer must stay at one address
    // for its whole life.
    explicit Peer(quint16 port, const QHostAddress& from = QHostAddress::LocalHost)
    {
        m_socket.bind(from, 0);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_data += m_socket.readAll(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected() { return waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; }) && !m_closed; }
    // May be called straight after construction: Qt queues the bytes while the connection is being
    // made and sends them as the event loop runs.
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    // Parses everything received from the start each time. With two pipelined answers, the second
    // one ends up in the body of the first.
    RawResponse response() const { return parseRawResponse(m_data); }
    // A close ends the wait early, but an answer that arrived whole before the close still counts.
    bool waitResponse(int ms = 5000) { return waitUntil([&] { return response().complete || m_closed; }, ms) && response().complete; }
    bool waitClosed(int ms = 5000) { return waitUntil([&] { return m_closed; }, ms); }
    bool closed() const { return m_closed; }
    const QByteArray& data() const { return m_data; }
    void forget() { m_data.clear(); }
    qint64 unsent() const { return m_socket.bytesToWrite(); }

private:
    QTcpSocket m_socket;
    QByteArray m_data;
    bool m_closed = false;
};

// A receiver using the real client: the manifest, then the whole bundle.
void expectGoodReceiver(const Share& share, const QByteArray& bundle)
{
    LocalTransferClient client;
    QObject context;
    QString error;
    bool gotManifest = false;
    client.fetchManifestJson(share.info, &context, [&](nlohmann::json) { gotManifest = true; },
                             [&](const QString& e) { error = e; });
    // Waiting for either outcome lets a failed fetch end the test at once with its message instead
    // of running into the timeout.
    ASSERT_TRUE(waitUntil([&] { return gotManifest || !error.isEmpty(); }, 15000));
    ASSERT_TRUE(gotManifest) << error.toStdString();
    QByteArray received;
    client.downloadBundle(share.info, &context, {}, [&](QByteArray b) { received = b; },
                          [&](const QString& e) { error = e; });
    // An empty result means "nothing yet" here, so the bundle passed in must not be empty.
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty() || !error.isEmpty(); }, 20000));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(received == bundle) << error.toStdString();
}

} // namespace

TEST(ShareAttackTest, ThreeHundredSlowConnectionsFromOneAddressKeepNobodyOut)
{
    const QByteArray bundle = bundleBytes(2 * 1024 * 1024);
    Share share(bundle);
    // A list builds each Peer in place and never moves it, which the captured this pointers rely
    // on.
    std::list<Peer> slow;
    for (int i = 0; i < 300; ++i) {
        slow.emplace_back(share.port(), loopback(2));
        slow.back().send("GET /info?pin=");
    }
    // One address holds at most its share of the slots; the rest are turned away at once.
    ASSERT_TRUE(waitUntil([&] {
        // 292 of the 300 must have been closed, leaving at most 8 open.
        return std::count_if(slow.begin(), slow.end(), [](const Peer& p) { return p.closed(); }) >= 300 - 8;
    }, 10000));
    EXPECT_LE(share.server.openConnections(), PinHttpServer::kMaxConnectionsPerAddress);
    expectGoodReceiver(share, bundle);
}

TEST(ShareAttackTest, AHundredSlowConnectionsFromTenAddressesKeepNobodyOut)
{
    const QByteArray bundle = bundleBytes(2 * 1024 * 1024);
    Share share(bundle);
    std::list<Peer> slow;
    for (int i = 0; i < 100; ++i) {
        slow.emplace_back(share.port(), loopback(10 + i % 10));
        // The PIN is right, but the request line never ends, so no request is ever complete.
        slow.back().send("GET /info?pin=" + share.pin());
    }
    // Every slot is taken (64 of the 80 an address cap allows), yet the receiver gets one.
    ASSERT_TRUE(waitUntil([&] { return share.server.openConnections() == PinHttpServer::kMaxConnections; }, 10000));
    // The condition is never true, so this just runs the event loop for 200 ms with the slots full
    // before the receiver arrives.
    waitUntil([] { return false; }, 200);
    expectGoodReceiver(share, bundle);
    EXPECT_LE(share.server.openConnections(), PinHttpServer::kMaxConnections);
}

TEST(ShareAttackTest, ConnectionsCloseWhenAskedIdleOrSilent)
{
    const QByteArray bundle = bundleBytes(1000);
    // The 400 ms deadline sits above the 300 ms waits for a prompt close and below the 2000 ms
    // waits for a timed one, so the two kinds of close can be told apart.
    Share share(bundle, 400);
    const QByteArray info = "GET /info?pin=" + share.pin();

    Peer asksClose(share.port());
    asksClose.send(info + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(asksClose.waitResponse());
    EXPECT_EQ(asksClose.response().status, 200);
    EXPECT_EQ(asksClose.response().headers.value("connection"), "close");
    EXPECT_TRUE(asksClose.waitClosed(300)); // at once, not after the deadline

    Peer old(share.port());
    // No Connection header is sent: closing after the answer is the default in HTTP/1.0.
    old.send(info + " HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(old.waitResponse());
    EXPECT_EQ(old.response().status, 200);
    EXPECT_TRUE(old.waitClosed(300));

    // Keep-alive: two pipelined requests are both answered on one connection, which then
    // closes once it idles past the deadline.
    Peer keeps(share.port());
    keeps.send(info + " HTTP/1.1\r\nHost: x\r\n\r\n" + info + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // Counts status lines in the raw data, because response() would see only the first answer.
    EXPECT_TRUE(waitUntil([&] { return keeps.data().count("HTTP/1.1 200 OK") == 2; }));
    EXPECT_FALSE(keeps.closed());
    EXPECT_TRUE(keeps.waitClosed(2000));

    // Half a head is cut after the deadline.
    Peer half(share.port());
    ASSERT_TRUE(half.connected());
    half.send(info + " HTTP/1.1\r\nHo");
    EXPECT_TRUE(half.waitClosed(2000));
    // The unfinished request gets no answer at all, only the close.
    EXPECT_TRUE(half.data().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return share.server.openConnections() == 0; }));
}

TEST(ShareAttackTest, BodiesAndOversizedHeadsAreRefusedWithoutBeingRead)
{
    const QByteArray bundle = bundleBytes(1000);
    Share share(bundle);
    const QByteArray info = "GET /info?pin=" + share.pin();

    // A 10 MB body announced on GET: refused as soon as the head is in, the body never read.
    Peer big(share.port());
    // Only 64 KB of the announced 10 MB is ever sent, so a server waiting for the whole body would
    // never answer.
    big.send(info + " HTTP/1.1\r\nHost: x\r\nContent-Length: 10485760\r\n\r\n" + QByteArray(64 * 1024, 'b'));
    ASSERT_TRUE(big.waitResponse());
    EXPECT_EQ(big.response().status, 413);
    EXPECT_TRUE(big.waitClosed());

    struct Case {
        const char* what;
        QByteArray request;
        int status;
        bool closes;
    };
    // The two endless cases send 20 KB without ever completing a head, so the size limit has to
    // act while the head is still arriving.
    const Case cases[] = {
        {"chunked body", info + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 413, true},
        {"request line over 8 KB", "GET /info?pin=" + share.pin() + "&x=" + QByteArray(9000, 'x') + " HTTP/1.1\r\n\r\n",
         431, true},
        {"headers over 32 KB", info + " HTTP/1.1\r\n" + QByteArray(40, 'h') + ": " + QByteArray(33 * 1024, 'v') + "\r\n\r\n",
         431, true},
        {"never-ending request line", QByteArray(20 * 1024, 'G'), 431, true},
        {"endless blank lines", QByteArray("\r\n").repeated(10 * 1024), 431, true},
        {"garbage", "HELLO\r\n\r\n", 400, true},
        {"negative length", info + " HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400, true},
        {"small body, dropped", info + " HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789", 200, false},
    };
    for (const Case& c : cases) {
        // A new connection for each case, since most of them end with the server closing it.
        Peer peer(share.port());
        peer.send(c.request);
        ASSERT_TRUE(peer.waitResponse()) << c.what;
        EXPECT_EQ(peer.response().status, c.status) << c.what;
        EXPECT_EQ(peer.response().headers.value("cache-control"), "no-store") << c.what;
        if (c.closes)
            EXPECT_TRUE(peer.waitClosed(1000)) << c.what;
        else
            EXPECT_FALSE(peer.waitClosed(200)) << c.what;
    }
}
