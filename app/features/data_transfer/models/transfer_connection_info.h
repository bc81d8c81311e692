#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tavrin {

// How a receiving device reaches a sending one: address, port and the share's PIN.
struct TransferConnectionInfo {
    static inline const QString kQrScheme = QStringLiteral("tvrn-transfer://");
    static inline const QString kInfoPath = QStringLiteral("/info");
    static inline const QString kBundlePath = QStringLiteral("/bundle");
    static inline const QString kPinParameter = QStringLiteral("pin");

    QString host;
    int port = 0;
    QString pin;

    QUrl infoUri() const;
    QUrl bundleUri() const;
    // "tvrn-transfer://HOST:PORT?pin=PIN": what the sender's QR code holds.
    QString toQrPayload() const;

    // The connection a scanned text describes, or nullopt. The PIN's digits are not examined:
    // a wrong PIN is refused by the sender.
    static std::optional<TransferConnectionInfo> tryParseQr(const QString& text);

    bool operator==(const TransferConnectionInfo&) const = default;
};

} // namespace tavrin
