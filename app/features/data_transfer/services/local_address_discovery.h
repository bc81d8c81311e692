#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrin {

// One network interface as the operating system lists it.
struct NetworkInterfaceEntry {
    QString name;           // the name the user sees ("Wi-Fi", "vEthernet (WSL)")
    QStringList ipv4;       // its IPv4 addresses in dotted decimal, loopback excluded
};

// Feeds interfaces one at a time to `visit`; may throw part-way (what was fed stays).
using InterfaceLister = std::function<void(const std::function<void(const NetworkInterfaceEntry&)>& visit)>;

// The addresses under which this machine can be reached on the local network, best first:
// private addresses of physical adapters, then the rest (virtual adapters last among them).
class LocalAddressDiscovery {
public:
    static inline const QString kFallbackHost = QStringLiteral("127.0.0.1");

    static QStringList discoverLocalIpv4Addresses(const InterfaceLister& lister = systemInterfaces());
    // The address shown to the user: the first candidate, or 127.0.0.1 when there is none.
    static QString chooseHost(const QStringList& addresses);
    // The machine's interfaces through Qt.
    static InterfaceLister systemInterfaces();
    // Whether an adapter of that name is a virtual switch, a VPN or a container bridge.
    static bool isVirtualAdapter(const QString& name);
};

} // namespace tavrin
