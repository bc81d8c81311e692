#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace tavrin {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as it arrived: method and target as sent, the decoded path and query, header
// names in lower case.
struct HttpRequest {
    QByteArray method;
    QByteArray target;
    QString path;
    QUrlQuery query;
    int minorVersion = 1; // HTTP/1.<minorVersion>
    HttpHeaders headers;
    QHostAddress remote;

    // The first header of that (lower-case) name, or a null array.
    QByteArray value(const QByteArray& lowerName) const;
};

// What a peer on the network may send as one request head.
struct HttpHeadLimits {
    static constexpr qint64 kMaxRequestLineBytes = 8 * 1024;
    static constexpr qint64 kMaxHeadBytes = 32 * 1024; // the header lines together
};

enum class HeadResult { Complete, NeedMore, Malformed, TooLarge };

// Parses a request head out of `buffer` (everything received so far on the connection). On
// Complete, `request` holds it and `consumed` is its length including the blank line; TooLarge
// as soon as the bytes pass HttpHeadLimits, complete or not. Any bytes at all are safe input.
HeadResult parseRequestHead(const QByteArray& buffer, HttpRequest& request, qsizetype& consumed);

} // namespace tavrin
