/*
 * Parses the head of an HTTP/1.x request from the bytes received so far. It keeps no state between
 * calls: after NeedMore the caller appends data and passes the whole buffer again. Size limits are
 * checked before syntax, so an unfinished head cannot grow without bound.
 */
#include "http_request_head.h"

#include <QUrl>

namespace tavrin {

QByteArray HttpRequest::value(const QByteArray& lowerName) const
{
    for (const auto& [name, v] : headers)
        if (name == lowerName)
            return v;
    return {};
}

HeadResult parseRequestHead(const QByteArray& buffer, HttpRequest& request, qsizetype& consumed)
{
    // Blank lines before a request are allowed (RFC 9112, 2.2).
    qsizetype start = 0;
    while (start + 1 < buffer.size() && buffer[start] == '\r' && buffer[start + 1] == '\n')
        start += 2;
    // ... but they count against the request line, or endless blank lines would pile up.
    if (start > HttpHeadLimits::kMaxRequestLineBytes)
        return HeadResult::TooLarge;
    const qsizetype lineEnd = buffer.indexOf("\r\n", start);
    if (lineEnd < 0)
        return buffer.size() - start > HttpHeadLimits::kMaxRequestLineBytes ? HeadResult::TooLarge
                                                                           : HeadResult::NeedMore;
    if (lineEnd - start > HttpHeadLimits::kMaxRequestLineBytes)
        return HeadResult::TooLarge;
    // A request without headers has its end mark at lineEnd itself: "GET / HTTP/1.1\r\n\r\n" gives
    // lineEnd 14, headEnd 14 and consumed 18. The lower bound matters for very short lines, since
    // Qt counts a negative index from the end.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n", lineEnd - 2 < start ? start : lineEnd - 2);
    const qsizetype headerBytes = (headEnd < 0 ? buffer.size() : headEnd) - lineEnd;
    if (headerBytes > HttpHeadLimits::kMaxHeadBytes)
        return HeadResult::TooLarge;
    if (headEnd < 0)
        return HeadResult::NeedMore;
    // Set before the syntax checks, and request is filled step by step, so both mean something
    // only on Complete.
    consumed = headEnd + 4;

    const QList<QByteArray> parts = buffer.mid(start, lineEnd - start).split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        return HeadResult::Malformed;
    const QByteArray& version = parts[2];
    if (version.size() != 8 || !version.startsWith("HTTP/1.") || version[7] < '0' || version[7] > '9')
        return HeadResult::Malformed;
    request.method = parts[0];
    request.target = parts[1];
    request.minorVersion = version[7] - '0';
    const QUrl url = QUrl::fromEncoded(request.target);
    if (!url.isValid())
        return HeadResult::Malformed;
    request.path = url.path();
    request.query = QUrlQuery(url);

    request.headers.clear();
    // Without headers the length below would be negative.
    if (headEnd > lineEnd) {
        for (const QByteArray& line : buffer.mid(lineEnd + 2, headEnd - lineEnd - 2).split('\n')) {
            const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
            const qsizetype colon = text.indexOf(':');
            // Also refuses folded continuation lines, which start with a space or tab or have no
            // colon.
            if (colon <= 0 || text.left(colon).contains(' ') || text.left(colon).contains('\t'))
                return HeadResult::Malformed;
            // Splits at the first colon only: "Host: a:80" becomes "host" and "a:80". Repeated
            // names are kept as separate entries.
            request.headers.append({text.left(colon).toLower(), text.mid(colon + 1).trimmed()});
        }
    }
    return HeadResult::Complete;
}

} // namespace tavrin
