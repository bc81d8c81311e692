/*
 * Turns PINs into salted Argon2id strings and checks them with libsodium. Both hash() and verify()
 * pass isValid() first, then make sure the library is initialised, and hold the digits in a
 * PinBytes buffer that is wiped on every way out.
 */
#include "pin_hash.h"

#include "core/errors.h"

#include <sodium.h>

#include <array>

namespace tavrin {

namespace {

const QString kHashFailed = QStringLiteral("The PIN could not be protected (out of memory).");

bool sodiumReady()
{
    // sodium_init() returns 1 when the library was already initialised, so only a negative value
    // is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The PIN's bytes in a buffer wiped when it goes.
struct PinBytes {
    std::array<char, PinHash::kMaxDigits + 1> bytes{};
    std::size_t size = 0;
    explicit PinBytes(const QString& pin)
    {
        for (const QChar c : pin) {
            if (size >= PinHash::kMaxDigits)
                break;
            // The narrowing cast loses nothing, because callers have already let only ASCII digits
            // through.
            bytes[size++] = char(c.unicode());
        }
    }
    ~PinBytes() { sodium_memzero(bytes.data(), bytes.size()); }
};

} // namespace

bool PinHash::isValid(const QString& pin)
{
    if (pin.size() < kMinDigits || pin.size() > kMaxDigits)
        return false;
    for (const QChar c : pin)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString PinHash::hash(const QString& pin)
{
    if (!isValid(pin))
        throw AppError(kInvalidPin);
    if (!sodiumReady())
        throw AppError(kHashFailed);
    const PinBytes bytes(pin);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.bytes.data(), bytes.size, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw AppError(kHashFailed);
    return QString::fromLatin1(out);
}

bool PinHash::verify(const QString& encodedHash, const QString& pin)
{
    if (!isValid(pin) || !sodiumReady())
        return false;
    const QByteArray stored = encodedHash.toLatin1();
    // libsodium reads the stored hash as a C string of at most crypto_pwhash_STRBYTES including
    // its terminator, so longer text is refused.
    if (stored.isEmpty() || std::size_t(stored.size()) >= crypto_pwhash_STRBYTES)
        return false;
    const PinBytes bytes(pin);
    return crypto_pwhash_str_verify(stored.constData(), bytes.bytes.data(), bytes.size) == 0;
}

} // namespace tavrin
