#pragma once

#include "support/test_env.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpSocket>

#include <memory>

namespace tavrin::test {

// A response read off a real socket, headers keyed in lower case.
struct RawResponse {
    int status = 0;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    bool complete = false;
};

// Parses what has arrived so far; complete once Content-Length bytes of body are there.
inline RawResponse parseRawResponse(const QByteArray& data)
{
    RawResponse r;
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    r.status = statusLine.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    r.body = data.mid(end + 4);
    const qint64 length = r.headers.value("content-length", "-1").toLongLong();
    r.complete = length >= 0 && r.body.size() >= length;
    return r;
}

// Sends `request` verbatim from `from` (any 127.x address works on loopback) and waits for the
// whole response while the event loop (and the server on it) runs.
inline RawResponse rawExchange(quint16 port, const QByteArray& request,
                               const QHostAddress& from = QHostAddress::LocalHost, int timeoutMs = 5000)
{
    QTcpSocket socket;
    socket.bind(from, 0);
    socket.connectToHost(QHostAddress::LocalHost, port);
    QByteArray data;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { data += socket.readAll(); });
    if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState
                                || socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs)
        || socket.state() != QAbstractSocket::ConnectedState)
        return {};
    socket.write(request);
    waitUntil([&] { return parseRawResponse(data).complete || socket.state() == QAbstractSocket::UnconnectedState; },
              timeoutMs);
    return parseRawResponse(data);
}

inline QByteArray getRequest(const QByteArray& target, const QByteArray& pinHeader = {},
                             const QByteArray& method = "GET")
{
    QByteArray r = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!pinHeader.isNull())
        r += "x-transfer-pin: " + pinHeader + "\r\n";
    if (method == "POST")
        r += "Content-Length: 0\r\n";
    return r + "\r\n";
}

} // namespace tavrin::test
