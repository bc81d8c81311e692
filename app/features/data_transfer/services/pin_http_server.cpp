#include "pin_http_server.h"

#include "core/errors.h"
#include "transfer_pin.h"

#include <QFile>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace tavrin {

namespace {

// Small steps keep every round of the event loop short with many receivers at once; the
// socket's own buffer and the kernel's keep the pipe full between rounds.
constexpr qint64 kChunkBytes = 64 * 1024;
// Bytes queued on one socket before the streamer waits for the peer to read.
constexpr qint64 kHighWaterBytes = 256 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 429: return QByteArrayLiteral("Too Many Requests");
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

// Watches one connection: a request head must arrive within the deadline after the
// connection opens or the previous response ends; a peer that never finishes is cut.
class ConnectionWatch : public QObject {
public:
    static inline const QString kName = QStringLiteral("connectionWatch");

    ConnectionWatch(QTcpSocket* socket, int deadlineMs) : QObject(socket)
    {
        setObjectName(kName);
        m_deadline.setSingleShot(true);
        m_deadline.setInterval(deadlineMs);
        QObject::connect(&m_deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
        m_deadline.start();
    }
    void requestArrived() { m_deadline.stop(); }
    void responseDone() { m_deadline.start(); }

private:
    QTimer m_deadline;
};

ConnectionWatch* watchOf(QTcpSocket* socket)
{
    // Found by name: the class has no meta-object of its own for a typed search.
    QObject* watch = socket ? socket->findChild<QObject*>(ConnectionWatch::kName, Qt::FindDirectChildrenOnly) : nullptr;
    return static_cast<ConnectionWatch*>(watch);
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

// Accepts connections itself so each one gets its watch before the HTTP layer sees it, and so
// the number of open connections stays bounded.
class PinHttpServer::GuardedTcpServer : public QTcpServer {
public:
    GuardedTcpServer(PinHttpServer* owner) : QTcpServer(owner), m_owner(owner) {}
    ~GuardedTcpServer() override { cutAll(); }

    int open() const { return int(m_sockets.size()); }

    void cutAll()
    {
        const auto sockets = m_sockets;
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
        if (m_sockets.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        m_sockets.insert(socket);
        // Connected with this server as context: nothing reaches a server being destroyed.
        QObject::connect(socket, &QObject::destroyed, this, [this, socket] { m_sockets.remove(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_sockets.remove(socket);
            socket->deleteLater();
        });
        new ConnectionWatch(socket, m_owner->m_requestDeadlineMs);
        addPendingConnection(socket);
    }

private:
    PinHttpServer* m_owner;
    QSet<QTcpSocket*> m_sockets;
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

HttpExchange::HttpExchange(const QHttpServerRequest& request, QTcpSocket* socket, PinHttpServer* server)
    : m_request(request), m_socket(socket), m_server(server)
{
}

QString HttpExchange::remoteAddress() const
{
    QString text = ipv4Text(m_request.remoteAddress());
    if (text.isEmpty() && m_socket)
        text = ipv4Text(m_socket->peerAddress());
    return text;
}

void HttpExchange::respond(int status, const QByteArray& contentType, const QByteArray& body,
                           const HttpHeaders& extraHeaders)
{
    if (!m_socket)
        return;
    m_socket->write(httpResponseHead(status, contentType, body.size(), extraHeaders) + body);
    if (m_server)
        m_server->responseFinished(m_socket);
}

void HttpExchange::respondEmpty(int status) { respond(status, {}, {}); }

void HttpExchange::streamFile(const QString& path, const QByteArray& contentType,
                              const HttpHeaders& extraHeaders, std::function<void()> onComplete)
{
    if (!m_socket || !m_server)
        return;
    QPointer<PinHttpServer> server = m_server;
    QPointer<QTcpSocket> socket = m_socket;
    auto* streamer = new FileStreamer(
        m_socket, path, m_server->sendStallMs(),
        [server, socket, onComplete = std::move(onComplete)] {
            if (server && socket)
                server->responseFinished(socket);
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
    m_socket->write(httpResponseHead(200, contentType, streamer->size(), extraHeaders));
    streamer->start();
}

PinHttpServer::PinHttpServer(QObject* parent, std::function<qint64()> clockMs)
    : QAbstractHttpServer(parent), m_throttle(std::move(clockMs))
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
        m_tcp = new GuardedTcpServer(this);
        QObject::connect(m_tcp, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
            Q_EMIT serverError(m_tcp->errorString());
        });
    }
    if (!m_tcp->isListening() && !m_tcp->listen(QHostAddress::AnyIPv4, 0))
        throw AppError(m_tcp->errorString());
    bind(m_tcp);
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

QString PinHttpServer::offeredPin(const QHttpServerRequest& request) const
{
    const QUrlQuery query(request.query());
    if (query.hasQueryItem(QStringLiteral("pin")))
        return query.queryItemValue(QStringLiteral("pin"), QUrl::FullyDecoded);
    return QString::fromUtf8(request.value(kPinHeader));
}

void PinHttpServer::responseFinished(QTcpSocket* socket)
{
    if (auto* watch = watchOf(socket))
        watch->responseDone();
}

bool PinHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (auto* watch = watchOf(socket))
        watch->requestArrived();
    HttpExchange exchange(request, socket, this);
    const QString address = exchange.remoteAddress();

    if (const qint64 waitMs = m_throttle.blockedForMs(address); waitMs > 0) {
        const QByteArray seconds = QByteArray::number((waitMs + 999) / 1000);
        exchange.respond(429, kJsonType, kThrottledBody, {{QByteArrayLiteral("Retry-After"), seconds}});
        return true;
    }
    if (m_exhausted || !TransferPin::matches(offeredPin(request), m_pin)) {
        exchange.respond(403, kJsonType, kInvalidPinBody);
        if (!m_exhausted && m_throttle.recordWrong(address) == PinThrottle::Verdict::ShareExhausted) {
            m_exhausted = true;
            // The owner may tear this server down: let the current handler return first.
            QMetaObject::invokeMethod(this, [this] { Q_EMIT pinAttemptsExhausted(); }, Qt::QueuedConnection);
        }
        return true;
    }
    const QString path = request.url().path();
    for (const HttpRoute& route : std::as_const(m_routes)) {
        if (route.method == request.method() && route.path == path) {
            route.handler(exchange);
            return true;
        }
    }
    exchange.respondEmpty(404);
    return true;
}

void PinHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    HttpExchange exchange(request, socket, this);
    exchange.respondEmpty(404);
}

} // namespace tavrin
