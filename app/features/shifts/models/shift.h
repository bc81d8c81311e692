#pragma once

#include "core/database/row.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrin {

inline const QString kShiftOpen = QStringLiteral("OPEN");
inline const QString kShiftClosed = QStringLiteral("CLOSED");

struct Shift {
    std::optional<qint64> id;
    QString cashierName;
    double startingCash = 0.0;
    double expectedCash = 0.0;
    std::optional<double> actualCash;
    std::optional<double> cashDifference;
    QString status = kShiftOpen;
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> notes;

    Shift(); // openedAt defaults to the current time

    static Shift fromMap(const Row& row);
    OrderedMap toMap() const;
};

} // namespace tavrin
