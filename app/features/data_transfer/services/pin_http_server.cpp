#include "pin_http_server.h"

#include "core/errors.h"
#include "http_request_head.h"
#include "transfer_pin.h"

#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace tavrin {

namespace {

// Small steps keep every round of the event loop short with many receivers at once; the
// socket's own buffer and the kernel's keep the pipe full between rounds.
constexpr qint64 kChunkBytes = 64 * 1024;
// Bytes queued on one socket before the streamer waits for the peer to read.
constexpr qint64 kHighWaterBytes = 256 * 1024;
// What Qt may take off the network for one connection before it stops reading: a request head
// at its largest and a little more. Beyond it the bytes wait in the kernel.
constexpr qint64 kReadBufferBytes = PinHttpServer::kMaxHeadBytes + 8 * 1024;
// After its last answer a closing connection reads and drops what the peer still sends, for at
// most this long and this much, so the answer is not lost to a reset.
constexpr int kLingerMs = 2000;
constexpr qint64 kLingerBytes = 1024 * 1024;

// Ends our direction of the connection (a FIN after the queued bytes) and keeps it readable.
void shutdownSending(qintptr descriptor)
{
    if (descriptor < 0)
        return;
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(descriptor), SD_SEND);
#else
    ::shutdown(int(descriptor), SHUT_WR);
#endif
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 400: return QByteArrayLiteral("Bad Request");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 413: return QByteArrayLiteral("Content Too Large");
    case 429: return QByteArrayLiteral("Too Many Requests");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    case 500: return QByteArrayLiteral("Internal Server Error");
    default: return QByteArrayLiteral("Status");
    }
}

QString ipv4Text(const QHostAddress& address)
{
    if (address.isNull())
        return {};
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok); // also unwraps ::ffff:a.b.c.d
    return ok ? QHostAddress(v4).toString() : address.toString();
}

bool hasToken(const QByteArray& list, const QByteArray& token)
{
    for (const QByteArray& part : list.split(','))
        if (part.trimmed().toLower() == token)
            return true;
    return false;
}

// Pushes a file into a socket, keeping at most kHighWaterBytes queued, so a slow reader costs
// neither memory nor time on the event loop.
class FileStreamer : public QObject {
public:
    FileStreamer(QTcpSocket* socket, const QString& path, int stallMs, std::function<void()> onComplete,
                 std::function<void(QString)> onError)
        : QObject(socket), m_socket(socket), m_file(path), m_onComplete(std::move(onComplete)),
          m_onError(std::move(onError))
    {
        m_stall.setSingleShot(true);
        m_stall.setInterval(stallMs);
        QObject::connect(&m_stall, &QTimer::timeout, this, [this] { m_socket->abort(); });
    }

    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        m_remaining = m_file.size();
        return true;
    }
    qint64 size() const { return m_file.size(); }

    void start()
    {
        QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            m_stall.start();
            pump();
        });
        m_stall.start();
        pump();
    }

private:
    void pump()
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return; // the peer left: not a completed download
        while (m_remaining > 0 && m_socket->bytesToWrite() < kHighWaterBytes) {
            const qint64 want = std::min(kChunkBytes, m_remaining);
            // A fresh array per chunk: the socket keeps it by reference instead of copying.
            const QByteArray chunk = m_file.read(want);
            const qint64 got = chunk.size();
            if (got <= 0) {
                // The file shrank or failed under us: the peer sees a short body.
                const QString text = m_file.errorString();
                m_remaining = 0;
                m_stall.stop();
                m_socket->abort();
                if (m_onError)
                    m_onError(text);
                return;
            }
            if (m_socket->write(chunk) != got) {
                m_remaining = 0;
                m_stall.stop();
                m_socket->abort();
                return;
            }
            m_remaining -= got;
        }
        if (m_remaining == 0 && m_socket->bytesToWrite() == 0 && !m_done) {
            m_done = true;
            m_stall.stop();
            m_file.close();
            auto onComplete = std::move(m_onComplete);
            deleteLater();
            if (onComplete)
                onComplete();
        }
    }

    QTcpSocket* m_socket;
    QFile m_file;
    qint64 m_remaining = 0;
    bool m_done = false;
    QTimer m_stall;
    std::function<void()> m_onComplete;
    std::function<void(QString)> m_onError;
};

} // namespace

// One accepted connection: reads request heads within the deadline and the bounds, hands each
// to the server, and keeps the connection open after the answer only when the peer asked for
// that. Owned by its socket.
class HttpConnection : public QObject {
public:
    enum class State { WaitingForHead, DroppingBody, Answering, Closing };

    HttpConnection(QTcpSocket* socket, PinHttpServer* server, quint64 serial, QString address)
        : QObject(socket), m_socket(socket), m_server(server), m_serial(serial), m_address(std::move(address))
    {
        m_socket->setReadBufferSize(kReadBufferBytes);
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(server->requestDeadlineMs());
        QObject::connect(&m_deadline, &QTimer::timeout, m_socket, [socket] { socket->abort(); });
        QObject::connect(m_socket, &QTcpSocket::readyRead, this, [this] { readMore(); });
        m_deadline.start();
    }

    QTcpSocket* socket() const { return m_socket; }
    PinHttpServer* server() const { return m_server; }
    State state() const { return m_state; }
    quint64 serial() const { return m_serial; }
    const QString& address() const { return m_address; }
    // Waiting for a request: nothing of this connection is in progress.
    bool idle() const { return m_state == State::WaitingForHead; }
    bool closesAfterAnswer() const { return m_closeAfter; }

    void write(const QByteArray& bytes)
    {
        if (m_state == State::Answering)
            m_socket->write(bytes);
    }

    // The answer to the current request has been handed to the network.
    void answered()
    {
        if (m_state != State::Answering)
            return;
        if (m_closeAfter) {
            closeGracefully();
            return;
        }
        m_state = State::WaitingForHead;
        m_deadline.start();
        // A pipelined request may already be waiting in the buffer.
        QMetaObject::invokeMethod(this, [this] { readMore(); }, Qt::QueuedConnection);
    }

    // Answers and closes: for requests that are refused before any route sees them.
    void refuse(int status)
    {
        m_state = State::Answering;
        m_closeAfter = true;
        m_deadline.stop();
        m_buffer.clear();
        HttpHeaders headers{{QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}};
        m_socket->write(httpResponseHead(status, {}, 0, headers));
        answered();
    }

private:
    // Closing with unread bytes from the peer would reset the connection and could destroy the
    // answer before the peer reads it (a refused upload, say). So: send everything, end our
    // side, drop what still comes for a moment, then cut.
    void closeGracefully()
    {
        m_state = State::Closing;
        m_deadline.stop();
        m_buffer.clear();
        m_linger.setSingleShot(true);
        QObject::connect(&m_linger, &QTimer::timeout, m_socket, [socket = m_socket] { socket->abort(); });
        m_linger.start(kLingerMs);
        const auto finishSending = [this] {
            if (m_sendingShut || m_socket->bytesToWrite() > 0)
                return;
            m_sendingShut = true;
            m_socket->flush();
            shutdownSending(m_socket->socketDescriptor());
        };
        QObject::connect(m_socket, &QTcpSocket::bytesWritten, this, finishSending);
        finishSending();
        drain();
    }

    void drain()
    {
        m_drained += m_socket->skip(m_socket->bytesAvailable());
        if (m_drained > kLingerBytes)
            m_socket->abort();
    }

    void readMore()
    {
        if (m_state == State::Closing) {
            drain();
            return;
        }
        if (m_state == State::Answering)
            return; // the bytes wait (in Qt's bounded buffer, then in the kernel)
        m_buffer += m_socket->readAll();
        if (m_state == State::DroppingBody) {
            const qint64 drop = std::min<qint64>(m_bodyLeft, m_buffer.size());
            m_buffer.remove(0, drop);
            m_bodyLeft -= drop;
            if (m_bodyLeft > 0)
                return;
            begin();
            return;
        }
        if (m_buffer.isEmpty())
            return;
        qsizetype consumed = 0;
        switch (parseRequestHead(m_buffer, m_request, consumed)) {
        case HeadResult::NeedMore: return;
        case HeadResult::TooLarge: refuse(431); return;
        case HeadResult::Malformed: refuse(400); return;
        case HeadResult::Complete: break;
        }
        m_buffer.remove(0, consumed);
        m_request.remote = m_socket->peerAddress();
        const QByteArray connection = m_request.value("connection");
        m_closeAfter = m_request.minorVersion == 0 || hasToken(connection, "close");

        // No route takes a body: a small one is read and dropped, anything else refused.
        if (!m_request.value("transfer-encoding").isNull()) {
            refuse(413);
            return;
        }
        const QByteArray lengthText = m_request.value("content-length");
        if (!lengthText.isNull()) {
            bool ok = false;
            const qint64 length = lengthText.toLongLong(&ok);
            if (!ok || length < 0) {
                refuse(400);
                return;
            }
            if (length > PinHttpServer::kMaxBodyBytes) {
                refuse(413);
                return;
            }
            m_bodyLeft = length;
        }
        if (m_bodyLeft > 0) {
            m_state = State::DroppingBody;
            readMore();
            return;
        }
        begin();
    }

    void begin()
    {
        m_deadline.stop();
        m_state = State::Answering;
        m_server->dispatch(m_request, this);
    }

    QTcpSocket* m_socket;
    PinHttpServer* m_server;
    quint64 m_serial;
    QString m_address;
    State m_state = State::WaitingForHead;
    QTimer m_deadline;
    QTimer m_linger;
    QByteArray m_buffer;
    qint64 m_bodyLeft = 0;
    qint64 m_drained = 0;
    bool m_closeAfter = false;
    bool m_sendingShut = false;
    HttpRequest m_request;
};

// Accepts connections itself so that each gets its connection object and the numbers stay
// bounded, per address and in all.
class PinHttpServer::Listener : public QTcpServer {
public:
    explicit Listener(PinHttpServer* owner) : QTcpServer(owner), m_owner(owner) {}
    ~Listener() override { cutAll(); }

    int open() const { return int(m_connections.size()); }

    void cutAll()
    {
        const auto sockets = m_connections.keys();
        for (QTcpSocket* socket : sockets)
            socket->abort();
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        const QString address = ipv4Text(socket->peerAddress());
        const int fromAddress = m_perAddress.value(address);
        const bool admitted = fromAddress < kMaxConnectionsPerAddress
                              && (m_connections.size() < kMaxConnections || evictFor(fromAddress));
        if (!admitted) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        auto* connection = new HttpConnection(socket, m_owner, ++m_serial, address);
        m_connections.insert(socket, connection);
        m_perAddress[address] += 1;
        const auto forget = [this, socket, address] {
            if (m_connections.remove(socket) && --m_perAddress[address] <= 0)
                m_perAddress.remove(address);
        };
        // Connected with this listener as context: nothing reaches a listener being destroyed.
        QObject::connect(socket, &QObject::destroyed, this, forget);
        QObject::connect(socket, &QTcpSocket::disconnected, this, [socket, forget] {
            forget();
            socket->deleteLater();
        });
    }

private:
    // Frees a slot for a newcomer whose address holds `newcomerHas` connections: the oldest
    // connection still waiting for a request, from the address holding the most, provided that
    // address holds more than the newcomer's would. A peer with one connection is never pushed
    // out by a crowd from elsewhere.
    bool evictFor(int newcomerHas)
    {
        HttpConnection* victim = nullptr;
        int victimHas = newcomerHas + 1;
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
            HttpConnection* c = it.value();
            if (!c->idle())
                continue;
            const int has = m_perAddress.value(c->address());
            if (has > victimHas || (victim && has == victimHas && c->serial() < victim->serial())) {
                victim = c;
                victimHas = has;
            }
        }
        if (!victim)
            return false;
        QTcpSocket* socket = victim->socket();
        const QString address = victim->address();
        socket->abort(); // emits disconnected: the slot is forgotten at once
        if (m_connections.remove(socket)) {
            if (--m_perAddress[address] <= 0)
                m_perAddress.remove(address);
            socket->deleteLater();
        }
        return true;
    }

    PinHttpServer* m_owner;
    QHash<QTcpSocket*, HttpConnection*> m_connections;
    QHash<QString, int> m_perAddress;
    quint64 m_serial = 0;
};

QByteArray httpResponseHead(int status, const QByteArray& contentType, qint64 contentLength,
                            const HttpHeaders& extraHeaders)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    for (const auto& [name, value] : extraHeaders)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    return head;
}

HttpExchange::HttpExchange(const HttpRequest& request, HttpConnection* connection)
    : m_request(request), m_connection(connection)
{
}

QString HttpExchange::remoteAddress() const
{
    QString text = ipv4Text(m_request.remote);
    if (text.isEmpty() && m_connection)
        text = ipv4Text(m_connection->socket()->peerAddress());
    return text;
}

namespace {

HttpHeaders withConnection(const HttpHeaders& extra, const HttpConnection* connection)
{
    HttpHeaders headers = extra;
    if (connection->closesAfterAnswer())
        headers.append({QByteArrayLiteral("Connection"), QByteArrayLiteral("close")});
    return headers;
}

} // namespace

void HttpExchange::respond(int status, const QByteArray& contentType, const QByteArray& body,
                           const HttpHeaders& extraHeaders)
{
    if (!m_connection)
        return;
    m_connection->write(httpResponseHead(status, contentType, body.size(), withConnection(extraHeaders, m_connection))
                        + body);
    m_connection->answered();
}

void HttpExchange::respondEmpty(int status) { respond(status, {}, {}); }

void HttpExchange::streamFile(const QString& path, const QByteArray& contentType,
                              const HttpHeaders& extraHeaders, std::function<void()> onComplete)
{
    if (!m_connection)
        return;
    QPointer<HttpConnection> connection = m_connection;
    QPointer<PinHttpServer> server = m_connection->server();
    auto* streamer = new FileStreamer(
        m_connection->socket(), path, m_connection->server()->sendStallMs(),
        [connection, onComplete = std::move(onComplete)] {
            if (connection)
                connection->answered();
            if (onComplete)
                onComplete();
        },
        [server](const QString& text) {
            if (server)
                Q_EMIT server->serverError(text);
        });
    if (!streamer->open()) {
        delete streamer;
        respondEmpty(500);
        return;
    }
    m_connection->write(httpResponseHead(200, contentType, streamer->size(), withConnection(extraHeaders, m_connection)));
    streamer->start();
}

PinHttpServer::PinHttpServer(QObject* parent, std::function<qint64()> clockMs)
    : QObject(parent), m_throttle(std::move(clockMs))
{
}

PinHttpServer::~PinHttpServer()
{
    shutDown();
}

void PinHttpServer::addRoutes(const HttpRouteTable& table) { m_routes += table; }

void PinHttpServer::setPin(const QString& pin)
{
    m_pin = pin;
    m_throttle.reset();
    m_exhausted = false;
}

void PinHttpServer::setTimeouts(int requestDeadlineMs, int sendStallMs)
{
    m_requestDeadlineMs = requestDeadlineMs;
    m_sendStallMs = sendStallMs;
}

quint16 PinHttpServer::listenOnAnyIpv4()
{
    if (!m_tcp) {
        m_tcp = new Listener(this);
        QObject::connect(m_tcp, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            Q_EMIT serverError(m_tcp->errorString());
        });
    }
    if (!m_tcp->isListening() && !m_tcp->listen(QHostAddress::AnyIPv4, 0))
        throw AppError(m_tcp->errorString());
    return m_tcp->serverPort();
}

quint16 PinHttpServer::port() const { return m_tcp && m_tcp->isListening() ? m_tcp->serverPort() : 0; }

int PinHttpServer::openConnections() const { return m_tcp ? m_tcp->open() : 0; }

void PinHttpServer::shutDown()
{
    if (!m_tcp)
        return;
    m_tcp->close();
    m_tcp->cutAll();
}

QString PinHttpServer::offeredPin(const HttpRequest& request) const
{
    if (request.query.hasQueryItem(QStringLiteral("pin")))
        return request.query.queryItemValue(QStringLiteral("pin"), QUrl::FullyDecoded);
    return QString::fromUtf8(request.value(kPinHeader));
}

void PinHttpServer::dispatch(const HttpRequest& request, HttpConnection* connection)
{
    HttpExchange exchange(request, connection);
    const QString address = exchange.remoteAddress();

    if (const qint64 waitMs = m_throttle.blockedForMs(address); waitMs > 0) {
        // A refused address is not counted again: it cannot bring the share's end nearer.
        const QByteArray seconds = QByteArray::number((waitMs + 999) / 1000);
        exchange.respond(429, kJsonType, kThrottledBody, {{QByteArrayLiteral("Retry-After"), seconds}});
        return;
    }
    if (m_exhausted || !TransferPin::matches(offeredPin(request), m_pin)) {
        exchange.respond(403, kJsonType, kInvalidPinBody);
        if (m_exhausted)
            return;
        Q_EMIT wrongPin(address);
        if (m_throttle.recordWrong(address) == PinThrottle::Verdict::ShareExhausted) {
            m_exhausted = true;
            // The owner may tear this server down: let the current handler return first.
            QMetaObject::invokeMethod(this, [this] { Q_EMIT pinAttemptsExhausted(); }, Qt::QueuedConnection);
        }
        return;
    }
    for (const HttpRoute& route : std::as_const(m_routes)) {
        if (route.method == request.method && route.path == request.path) {
            route.handler(exchange);
            return;
        }
    }
    exchange.respondEmpty(404);
}

} // namespace tavrin
