/*
 * Collects the machine's IPv4 addresses and picks the one to show to the user. An InterfaceLister
 * pushes interfaces one by one into a visitor, which sorts their addresses into a preferred and a
 * fallback list; chooseHost() then takes the first of the joined result. The lister is a
 * parameter, so the ranking does not depend on Qt's view of the real network.
 */
#include "local_address_discovery.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace tavrin {

bool LocalAddressDiscovery::isVirtualAdapter(const QString& name)
{
    static const QStringList kMarkers = {
        QStringLiteral("vethernet"), QStringLiteral("vmware"), QStringLiteral("virtualbox"),
        QStringLiteral("docker"),    QStringLiteral("wsl"),    QStringLiteral("tailscale"),
    };
    // Markers are lower case and match anywhere in the name, so "vEthernet (WSL)" and "docker0"
    // both count as virtual.
    const QString lower = name.toLower();
    for (const QString& marker : kMarkers) {
        if (lower.contains(marker))
            return true;
    }
    return false;
}

QStringList LocalAddressDiscovery::discoverLocalIpv4Addresses(const InterfaceLister& lister)
{
    QStringList primary;
    QStringList secondary;
    const auto visit = [&](const NetworkInterfaceEntry& entry) {
        const bool isVirtual = isVirtualAdapter(entry.name);
        for (const QString& address : entry.ipv4) {
            if (address.startsWith(QStringLiteral("169.254.")))
                continue; // link-local: no DHCP answer, unreachable for the peer
            if (isVirtual)
                secondary.append(address);
            else if (address.startsWith(QStringLiteral("192.168.")) || address.startsWith(QStringLiteral("10."))
                     || address.startsWith(QStringLiteral("172.")))
                primary.append(address);
            else
                secondary.append(address);
        }
    };
    try {
        // An empty std::function would throw when called; skipping it yields an empty list, for
        // which chooseHost() returns the fallback.
        if (lister)
            lister(visit);
    } catch (...) {
        // Keep what was listed before the failure.
    }
    // Each group keeps the order in which the lister reported it, so the first primary address
    // wins.
    return primary + secondary;
}

QString LocalAddressDiscovery::chooseHost(const QStringList& addresses)
{
    return addresses.isEmpty() ? kFallbackHost : addresses.first();
}

InterfaceLister LocalAddressDiscovery::systemInterfaces()
{
    return [](const std::function<void(const NetworkInterfaceEntry&)>& visit) {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& iface : interfaces) {
            if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
                continue;
            NetworkInterfaceEntry entry;
            // The friendly name carries "vEthernet (WSL)" on Windows; the short name
            // ("docker0") elsewhere. Both are looked at for the virtual-adapter test.
            entry.name = iface.humanReadableName();
            if (iface.name() != entry.name)
                entry.name += QLatin1Char(' ') + iface.name();
            for (const QNetworkAddressEntry& address : iface.addressEntries()) {
                const QHostAddress ip = address.ip();
                if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
                    continue;
                entry.ipv4.append(ip.toString());
            }
            // An interface without IPv4 addresses is passed on too and simply adds nothing.
            visit(entry);
        }
    };
}

} // namespace tavrin
