/*
 * Holds one shift as a plain value, with optionals for what is unknown until it is stored or
 * closed.
 */
#pragma once

#include "core/database/row.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrin {

// The stored status of a shift.
struct ShiftStatus {
    static inline const QString kOpen = QStringLiteral("OPEN");
    static inline const QString kClosed = QStringLiteral("CLOSED");
};

struct Shift {
    std::optional<qint64> id;
    QString cashierName;
    double startingCash = 0.0;
    double expectedCash = 0.0;
    // Left empty by startShift and set by closeShift, so an uncounted drawer differs from one
    // counted at 0.0.
    std::optional<double> actualCash;
    std::optional<double> cashDifference;
    QString status = ShiftStatus::kOpen;
    QDateTime openedAt;
    std::optional<QDateTime> closedAt;
    std::optional<QString> notes;

    Shift(); // openedAt defaults to the current time

    static Shift fromMap(const Row& row);
    OrderedMap toMap() const;
};

} // namespace tavrin
