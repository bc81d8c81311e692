#pragma once

#include "core/database/row.h"
#include "core/database/sqlite_database.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrin {

struct Product {
    std::optional<qint64> id;
    QString code;
    QString name;
    std::optional<QString> description;
    double capitalPrice = 0.0;
    double sellingPrice = 0.0;
    qint64 stockQuantity = 0;
    std::optional<QString> imagePath;
    QString category = QStringLiteral("General");
    bool isActive = true;
    QDateTime createdAt;
    QDateTime updatedAt;

    // createdAt and updatedAt default to the current time.
    Product();

    static Product fromMap(const Row& row);
    // The same from the columns of kColumns, in that order, read straight from the statement
    // (same checks as fromMap); texts that repeat (the category) are shared between rows.
    static Product fromCursor(Cursor& row);
    static const QString kColumns;
    OrderedMap toMap() const;

    // Catalogue fields replaced; a null imagePath keeps the old picture; updatedAt becomes now.
    Product copyWith(std::optional<QString> category = {}, std::optional<QString> code = {},
                     std::optional<QString> description = {}, std::optional<QString> imagePath = {},
                     std::optional<QString> name = {}, std::optional<double> capitalPrice = {},
                     std::optional<double> sellingPrice = {},
                     std::optional<qint64> stockQuantity = {}) const;

    double profitMarginPercentage() const;

private:
    // For fromMap, which reads both times from the row: no clock reading to throw away.
    struct Unstamped {};
    explicit Product(Unstamped) {}
};

} // namespace tavrin
