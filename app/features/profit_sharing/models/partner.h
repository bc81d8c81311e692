/*
 * Holds one partner as a plain value that is built from a database row and turned back into one.
 */
#pragma once

#include "core/database/row.h"

#include <QString>
#include <optional>

namespace tavrin {

struct Partner {
    std::optional<qint64> id;
    QString name;
    std::optional<QString> contact;
    std::optional<QString> notes;
    bool isActive = true;

    static Partner fromMap(const Row& row);
    OrderedMap toMap() const;
};

} // namespace tavrin
