#pragma once

#include "http_request_head.h"
#include "pin_throttle.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpSocket;

namespace tavrin {

class HttpConnection;
class PinHttpServer;

// The answer to one request. A route handler answers exactly once, with one of these calls.
class HttpExchange {
public:
    HttpExchange(const HttpRequest& request, HttpConnection* connection);

    const HttpRequest& request() const { return m_request; }
    // The peer's IPv4 address in dotted decimal, or "" when the connection reports none.
    QString remoteAddress() const;

    void respond(int status, const QByteArray& contentType, const QByteArray& body,
                 const HttpHeaders& extraHeaders = {});
    void respondEmpty(int status);
    // Streams a file from disk in chunks as fast as the peer reads, never holding it whole in
    // memory. Content-Length is the file's size when the stream starts. `onComplete` runs on the
    // server's thread once the last byte has been handed to the network, not when the peer broke
    // off. A file that cannot be opened is answered with 500.
    void streamFile(const QString& path, const QByteArray& contentType, const HttpHeaders& extraHeaders,
                    std::function<void()> onComplete);

private:
    const HttpRequest& m_request;
    QPointer<HttpConnection> m_connection;
};

// One request path. Paths are compared exactly (case-sensitive, no trailing slash folding).
struct HttpRoute {
    QByteArray method = QByteArrayLiteral("GET");
    QString path;
    std::function<void(HttpExchange&)> handler;
};
using HttpRouteTable = QList<HttpRoute>;

// A small HTTP/1.1 server for sharing on the local network behind a PIN.
//
// Every request passes the same gate before any route sees it: an address that guessed wrong
// too often gets 429, a missing or wrong PIN gets 403 (the query parameter "pin" wins over the
// header "x-transfer-pin"), then the method and exact path pick a route from the tables added
// with addRoutes(); anything else gets 404. Every response carries "Cache-Control: no-store".
//
// Extending it: a feature that shares something else (an installer, say) builds its own route
// table and either adds it to a server of its own (one PinHttpServer per share, with its own PIN
// and throttle) or to an existing one. Handlers answer through HttpExchange: respond() for small
// bodies, streamFile() for large files. Address choice for the QR code is in
// LocalAddressDiscovery, the PIN in TransferPin; LocalTransferServer shows how they fit.
//
// Anyone on the network can connect, so nothing a peer sends may hold the share up or cost
// memory: the request head is read here, within a deadline and size bounds (431), a body is
// refused (413: no route takes one), keep-alive connections that go idle are closed after the
// same deadline, "Connection: close" and HTTP/1.0 end the connection after the answer, an
// address holds at most kMaxConnectionsPerAddress connections, and when every slot is taken a
// newcomer takes the slot of a connection still waiting for its request from the busiest
// address. A download whose reader stops reading for a long time is cut.
class PinHttpServer : public QObject {
    Q_OBJECT
public:
    static inline const QByteArray kPinHeader = QByteArrayLiteral("x-transfer-pin");
    static inline const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");
    static inline const QByteArray kInvalidPinBody = QByteArrayLiteral("{\"error\":\"Invalid PIN\"}");
    static inline const QByteArray kThrottledBody = QByteArrayLiteral("{\"error\":\"Too many wrong PINs\"}");
    static constexpr int kMaxConnections = 64;
    static constexpr int kMaxConnectionsPerAddress = 8;
    static constexpr qint64 kMaxRequestLineBytes = HttpHeadLimits::kMaxRequestLineBytes;
    static constexpr qint64 kMaxHeadBytes = HttpHeadLimits::kMaxHeadBytes;
    // A body no larger than this is read and dropped; a larger one is refused at once.
    static constexpr qint64 kMaxBodyBytes = 4 * 1024;
    static constexpr int kDefaultRequestDeadlineMs = 5 * 1000;
    static constexpr int kDefaultSendStallMs = 60 * 1000;

    // clockMs feeds the wrong-PIN throttle (tests pass a fake clock).
    explicit PinHttpServer(QObject* parent = nullptr, std::function<qint64()> clockMs = {});
    ~PinHttpServer() override;

    void addRoutes(const HttpRouteTable& table);
    void setPin(const QString& pin);
    QString pin() const { return m_pin; }

    // Listens on all IPv4 interfaces (0.0.0.0) on a port the system picks; returns the port.
    // Raises AppError when it cannot bind.
    quint16 listenOnAnyIpv4();
    quint16 port() const;
    // Stops listening and cuts every open connection.
    void shutDown();
    int openConnections() const;

    // How long a peer may take to send a whole request head (after connecting or after the
    // previous answer, so also how long a kept-alive connection may idle), and how long a
    // download may go without the peer reading a byte.
    void setTimeouts(int requestDeadlineMs, int sendStallMs);
    int requestDeadlineMs() const { return m_requestDeadlineMs; }
    int sendStallMs() const { return m_sendStallMs; }

    const PinThrottle& throttle() const { return m_throttle; }

Q_SIGNALS:
    // A failure of the running server (accepting a connection, reading a file).
    void serverError(const QString& text);
    // Too many wrong PINs in this share: the owner should end the share (emitted once).
    void pinAttemptsExhausted();
    // A wrong PIN arrived from `address` (for the owner's activity record).
    void wrongPin(const QString& address);

private:
    friend class HttpConnection;
    friend class HttpExchange;
    class Listener;

    void dispatch(const HttpRequest& request, HttpConnection* connection);
    QString offeredPin(const HttpRequest& request) const;

    Listener* m_tcp = nullptr;
    QList<HttpRoute> m_routes;
    QString m_pin;
    PinThrottle m_throttle;
    bool m_exhausted = false;
    int m_requestDeadlineMs = kDefaultRequestDeadlineMs;
    int m_sendStallMs = kDefaultSendStallMs;
};

// Writes a complete small HTTP/1.1 response head (status line, headers with Cache-Control:
// no-store and Content-Length).
QByteArray httpResponseHead(int status, const QByteArray& contentType, qint64 contentLength,
                            const HttpHeaders& extraHeaders);

} // namespace tavrin
