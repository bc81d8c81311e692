#pragma once

#include <QByteArray>
#include <QString>

namespace tavrin {

// PINs as Argon2id hashes (libsodium, interactive limits). A PIN lives only as long as the
// call that checks it; no hash or PIN is ever written to a log.
class PinHash {
public:
    static constexpr int kMinDigits = 4;
    static constexpr int kMaxDigits = 8;
    static inline const QString kInvalidPin = QStringLiteral("A PIN is 4 to 8 digits.");

    // 4 to 8 ASCII digits.
    static bool isValid(const QString& pin);
    // The encoded hash (algorithm, limits, salt and hash in one string). Throws AppError when
    // the PIN is not valid or the library cannot hash.
    static QString hash(const QString& pin);
    // Constant-time check of a PIN against an encoded hash; false for any malformed input.
    static bool verify(const QString& encodedHash, const QString& pin);
};

} // namespace tavrin
