#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace tavrin::test {

// A loopback HTTP/1.1 server for client tests: each path answers with a fixed status and body,
// optionally without Content-Length (closing the connection to end the body) and in slow chunks.
class TinyHttpServer : public QObject {
public:
    struct Route {
        // A constructor, not an aggregate: a route names only the fields it needs.
        Route(int status_ = 200, QByteArray body_ = {}, QByteArray contentType_ = "application/octet-stream",
              bool sendLength_ = true, int chunkBytes_ = 0, QByteArray extraHeaders_ = {}, int stallAfterBytes_ = -1)
            : status(status_), body(std::move(body_)), contentType(std::move(contentType_)), sendLength(sendLength_),
              chunkBytes(chunkBytes_), extraHeaders(std::move(extraHeaders_)), stallAfterBytes(stallAfterBytes_)
        {
        }
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        bool sendLength = true;
        int chunkBytes = 0; // > 0: send the body in chunks, one per event-loop turn
        QByteArray extraHeaders; // whole header lines, each ending in \r\n (a Location, say)
        int stallAfterBytes = -1; // >= 0: send the head and this much of the body, then nothing
    };

    TinyHttpServer() { m_server.listen(QHostAddress::LocalHost, 0); connect(&m_server, &QTcpServer::newConnection, this, &TinyHttpServer::accept); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }
    void route(const QByteArray& path, Route r) { m_routes.insert(path, std::move(r)); }
    QList<QByteArray> requests; // raw request heads, in arrival order

private:
    void accept()
    {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            // The request read so far lives with its socket, so it dies with it: a later socket
            // at the same address starts empty.
            auto pending = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, s, [this, s, pending] {
                *pending += s->readAll();
                const int end = pending->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = pending->left(end);
                pending->clear();
                requests.append(head);
                const QByteArray target = head.split(' ').value(1);
                const QByteArray path = target.split('?').value(0);
                answer(s, m_routes.value(path, Route{404, {}, "text/plain", true, 0, {}}));
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket* s, const Route& r)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.contentType + "\r\n";
        if (r.sendLength)
            head += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        head += r.extraHeaders + "Connection: close\r\n\r\n";
        s->write(head);
        if (r.stallAfterBytes >= 0) {
            s->write(r.body.left(r.stallAfterBytes));
            return; // the connection stays open and silent
        }
        if (r.chunkBytes <= 0) {
            s->write(r.body);
            s->disconnectFromHost();
            return;
        }
        auto offset = std::make_shared<qsizetype>(0);
        auto* timer = new QTimer(s);
        connect(timer, &QTimer::timeout, s, [s, r, offset, timer] {
            if (*offset >= r.body.size()) {
                timer->stop();
                s->disconnectFromHost();
                return;
            }
            s->write(r.body.mid(*offset, r.chunkBytes));
            *offset += r.chunkBytes;
        });
        timer->start(5);
    }

    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
};

} // namespace tavrin::test
