#pragma once

#include "pin_throttle.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerRequest>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpSocket;

namespace tavrin {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The answer to one request. A route handler answers exactly once, with one of these calls.
class HttpExchange {
public:
    HttpExchange(const QHttpServerRequest& request, QTcpSocket* socket, class PinHttpServer* server);

    const QHttpServerRequest& request() const { return m_request; }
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
    const QHttpServerRequest& m_request;
    QPointer<QTcpSocket> m_socket;
    QPointer<PinHttpServer> m_server;
};

// One request path. Paths are compared exactly (case-sensitive, no trailing slash folding).
struct HttpRoute {
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Get;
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
// Slow or broken peers cannot hold it up: everything is event driven on the owning thread, a
// request head has to arrive within a deadline, a download whose reader stops reading for a long
// time is cut, and the number of open connections is capped.
class PinHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    static inline const QByteArray kPinHeader = QByteArrayLiteral("x-transfer-pin");
    static inline const QByteArray kJsonType = QByteArrayLiteral("application/json; charset=utf-8");
    static inline const QByteArray kInvalidPinBody = QByteArrayLiteral("{\"error\":\"Invalid PIN\"}");
    static inline const QByteArray kThrottledBody = QByteArrayLiteral("{\"error\":\"Too many wrong PINs\"}");
    static constexpr int kMaxConnections = 64;
    static constexpr int kDefaultRequestDeadlineMs = 15 * 1000;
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

    // How long a peer may take to send a whole request head, and how long a download may go
    // without the peer reading a byte.
    void setTimeouts(int requestDeadlineMs, int sendStallMs);
    int requestDeadlineMs() const { return m_requestDeadlineMs; }
    int sendStallMs() const { return m_sendStallMs; }

    const PinThrottle& throttle() const { return m_throttle; }

Q_SIGNALS:
    // A failure of the running server (accepting a connection, reading a file).
    void serverError(const QString& text);
    // Too many wrong PINs in this share: the owner should end the share (emitted once).
    void pinAttemptsExhausted();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    friend class HttpExchange;
    QString offeredPin(const QHttpServerRequest& request) const;
    void responseFinished(QTcpSocket* socket);

    class GuardedTcpServer;
    GuardedTcpServer* m_tcp = nullptr;
    QList<HttpRoute> m_routes;
    QString m_pin;
    PinThrottle m_throttle;
    bool m_exhausted = false;
    int m_requestDeadlineMs = kDefaultRequestDeadlineMs;
    int m_sendStallMs = kDefaultSendStallMs;
};

// Writes a complete small HTTP/1.1 response (status line, headers with Cache-Control: no-store
// and Content-Length, body).
QByteArray httpResponseHead(int status, const QByteArray& contentType, qint64 contentLength,
                            const HttpHeaders& extraHeaders);

} // namespace tavrin
