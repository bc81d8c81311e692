/*
 * Builds the web addresses of a device that shares its installer, and reads such an address back
 * from scanned text.
 */
#include "installer_connection_info.h"

#include <QUrlQuery>

namespace tavrin {

namespace {

QUrl uri(const InstallerConnectionInfo& c, const QString& path)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(c.host);
    url.setPort(c.port);
    url.setPath(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("pin"), c.pin);
    url.setQuery(query);
    return url;
}

} // namespace

QUrl InstallerConnectionInfo::infoUri() const { return uri(*this, QStringLiteral("/installer-info")); }
QUrl InstallerConnectionInfo::downloadUri() const { return uri(*this, QStringLiteral("/download")); }

QString InstallerConnectionInfo::toQrUrl() const
{
    return QStringLiteral("http://%1:%2/?pin=%3").arg(host).arg(port).arg(pin);
}

// Text is refused unless prefix, host, port and pin are all usable; the prefix is compared with
// regard to letter case.
std::optional<InstallerConnectionInfo> InstallerConnectionInfo::tryParseQr(const QString& text)
{
    const QString trimmed = text.trimmed();
    const bool web = trimmed.startsWith(QLatin1String("http://"));
    if (!web && !trimmed.startsWith(QLatin1String("tvrn-installer://")))
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const int port = url.port(web ? 80 : -1);
    if (port <= 0)
        return std::nullopt;
    const QString pin = QUrlQuery(url).queryItemValue(QStringLiteral("pin"), QUrl::FullyDecoded).trimmed();
    if (pin.isEmpty())
        return std::nullopt;
    return InstallerConnectionInfo{url.host(), port, pin};
}

} // namespace tavrin
