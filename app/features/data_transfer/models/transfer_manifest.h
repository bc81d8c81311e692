#pragma once

#include "transfer_scope.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace tavrin {

// The description of a bundle ("manifest.json"), shown to the receiving user before a merge.
struct TransferManifest {
    static constexpr int kFormatVersion = 1;
    static inline const QString kWriterAppVersion = QStringLiteral("1.0.0+2");
    static inline const QString kDefaultAppVersion = QStringLiteral("1.0.0");
    static inline const QString kDefaultSourceDevice = QStringLiteral("Tavrin Device");

    int formatVersion = kFormatVersion;
    QString appVersion = kWriterAppVersion;
    QDateTime exportedAt;
    QString sourceDevice;
    TransferScope scope = TransferScope::full;
    bool includesSettings = false;
    qint64 products = 0;
    qint64 partners = 0;
    qint64 rules = 0;
    qint64 shifts = 0;
    qint64 sales = 0;
    qint64 media = 0;

    // Keys in the wire order: formatVersion, appVersion, exportedAt, sourceDevice, scope,
    // includesSettings, counts {products, partners, rules, shifts, sales, media}.
    nlohmann::ordered_json toJson() const;
    // Compact UTF-8 text of toJson().
    QByteArray toJsonBytes() const;
    // Reads leniently: absent, null or mistyped fields take their defaults; numbers are
    // truncated toward zero. Throws FormatError when `json` is not an object.
    static TransferManifest fromJson(const nlohmann::json& json);
    // Parses UTF-8 text (bounded in size and depth) and reads it with fromJson.
    static TransferManifest fromJsonBytes(const QByteArray& text);

    bool operator==(const TransferManifest&) const = default;
};

} // namespace tavrin
