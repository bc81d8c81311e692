/*
 * Turns a host, port and PIN into the two HTTP addresses of a sending device and into the text of
 * its QR code, and reads such a text back. The two addresses share one builder and differ only in
 * their path; both carry the PIN as a query item. Reading checks the text in stages and gives
 * nullopt at the first stage that fails.
 */
#include "transfer_connection_info.h"

#include <QUrlQuery>

namespace tavrin {

namespace {

QUrl uriWithPath(const TransferConnectionInfo& info, const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(info.host);
    url.setPort(info.port);
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(TransferConnectionInfo::kPinParameter, info.pin);
    url.setQuery(query);
    return url;
}

} // namespace

QUrl TransferConnectionInfo::infoUri() const { return uriWithPath(*this, kInfoPath); }

QUrl TransferConnectionInfo::bundleUri() const { return uriWithPath(*this, kBundlePath); }

QString TransferConnectionInfo::toQrPayload() const
{
    return kQrScheme + host + QLatin1Char(':') + QString::number(port) + QStringLiteral("?pin=") + pin;
}

std::optional<TransferConnectionInfo> TransferConnectionInfo::tryParseQr(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(kQrScheme, Qt::CaseSensitive))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // Asking for -1 when the text names no port lets one test refuse both a missing port and port
    // 0.
    const int port = url.port(-1);
    if (port <= 0)
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(kPinParameter))
        return std::nullopt;
    const QString pin = query.queryItemValue(kPinParameter, QUrl::FullyDecoded).trimmed();
    if (pin.isEmpty())
        return std::nullopt;
    return TransferConnectionInfo{url.host(), port, pin};
}

} // namespace tavrin
