#include "transfer_pin.h"

#include <QRandomGenerator>

namespace tavrin {

QString TransferPin::generate()
{
    // bounded() is uniform over [low, high).
    return QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
}

bool TransferPin::matches(const QString& offered, const QString& expected)
{
    const QByteArray a = offered.toUtf8();
    const QByteArray b = expected.toUtf8();
    // Time depends only on the expected PIN's length, never on where the texts differ.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char mine = i < a.size() ? a.at(i) : char(0);
        diff |= unsigned(quint8(mine) ^ quint8(b.at(i)));
    }
    return diff == 0 && !expected.isEmpty();
}

} // namespace tavrin
