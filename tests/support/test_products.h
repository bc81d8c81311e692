#pragma once

#include "features/products/models/product.h"

#include <QString>

namespace tavrin::test {

// A catalogue product as a test writes it: code, name, prices, stock and category.
inline Product makeProduct(const QString& code, const QString& name, double capital, double price,
                           qint64 stock = 10, const QString& category = QStringLiteral("General"))
{
    Product p;
    p.code = code;
    p.name = name;
    p.capitalPrice = capital;
    p.sellingPrice = price;
    p.stockQuantity = stock;
    p.category = category;
    return p;
}

} // namespace tavrin::test
