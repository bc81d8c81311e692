#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace tavrin {

// Counts wrong PINs so a six-digit PIN cannot be guessed by a script on the local network:
// five wrong PINs from one address within a minute block that address for a minute, each
// further block of the same address twice as long; fifty wrong PINs in one share end the share.
class PinThrottle {
public:
    static constexpr int kWrongPerWindow = 5;
    static constexpr qint64 kWindowMs = 60 * 1000;
    static constexpr qint64 kFirstBlockMs = 60 * 1000;
    static constexpr qint64 kLongestBlockMs = 60 * 60 * 1000;
    static constexpr int kWrongPerShare = 50;

    enum class Verdict { Counted, AddressBlocked, ShareExhausted };

    // clockMs: a monotonic millisecond clock; the default is the process's steady clock.
    explicit PinThrottle(std::function<qint64()> clockMs = {});

    // Milliseconds the address stays blocked; 0 when it may try.
    qint64 blockedForMs(const QString& address) const;
    Verdict recordWrong(const QString& address);
    int wrongInShare() const { return m_wrongInShare; }
    // A new share starts with a clean slate.
    void reset();

private:
    struct AddressState {
        QList<qint64> recentWrong; // times of wrong PINs inside the window
        qint64 blockedUntil = 0;
        int blocks = 0;
    };

    std::function<qint64()> m_clockMs;
    QHash<QString, AddressState> m_addresses;
    int m_wrongInShare = 0;
};

} // namespace tavrin
