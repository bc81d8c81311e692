#include "product.h"

#include "core/database/row_reader.h"
#include "core/format.h"
#include "core/platform/clock.h"

namespace tavrin {

using namespace rowread;

Product::Product() : createdAt(tavrin::now()), updatedAt(createdAt) {}

Product Product::fromMap(const Row& row)
{
    Product p{Unstamped{}};
    p.id = optInt(row, QStringLiteral("id"));
    p.code = requireText(row, QStringLiteral("code"));
    p.name = requireText(row, QStringLiteral("name"));
    p.description = optText(row, QStringLiteral("description"));
    p.capitalPrice = requireDouble(row, QStringLiteral("capital_price"));
    p.sellingPrice = requireDouble(row, QStringLiteral("selling_price"));
    p.stockQuantity = intOr(row, QStringLiteral("stock_quantity"), 0);
    p.imagePath = optText(row, QStringLiteral("image_path"));
    p.category = optText(row, QStringLiteral("category")).value_or(QStringLiteral("General"));
    p.isActive = flag(row, QStringLiteral("is_active"));
    p.createdAt = requireDateTime(row, QStringLiteral("created_at"));
    // Never edited since it was added: one parse serves both.
    const QString updatedText = requireText(row, QStringLiteral("updated_at"));
    if (updatedText == row.value(QStringLiteral("created_at")).toString())
        p.updatedAt = p.createdAt;
    else
        p.updatedAt = requireDateTime(row, QStringLiteral("updated_at"));
    return p;
}

OrderedMap Product::toMap() const
{
    return {
        {QStringLiteral("id"), nullable(id)},
        {QStringLiteral("code"), code},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), nullable(description)},
        {QStringLiteral("capital_price"), capitalPrice},
        {QStringLiteral("selling_price"), sellingPrice},
        {QStringLiteral("stock_quantity"), stockQuantity},
        {QStringLiteral("image_path"), nullable(imagePath)},
        {QStringLiteral("category"), category},
        {QStringLiteral("is_active"), isActive ? 1 : 0},
        {QStringLiteral("created_at"), toIsoLocal(createdAt)},
        {QStringLiteral("updated_at"), toIsoLocal(updatedAt)},
    };
}

Product Product::copyWith(std::optional<QString> category_, std::optional<QString> code_,
                          std::optional<QString> description_, std::optional<QString> imagePath_,
                          std::optional<QString> name_, std::optional<double> capitalPrice_,
                          std::optional<double> sellingPrice_, std::optional<qint64> stockQuantity_) const
{
    Product p = *this;
    if (category_) p.category = *category_;
    if (code_) p.code = *code_;
    if (description_) p.description = *description_;
    if (imagePath_) p.imagePath = *imagePath_;
    if (name_) p.name = *name_;
    if (capitalPrice_) p.capitalPrice = *capitalPrice_;
    if (sellingPrice_) p.sellingPrice = *sellingPrice_;
    if (stockQuantity_) p.stockQuantity = *stockQuantity_;
    p.updatedAt = tavrin::now();
    return p;
}

double Product::profitMarginPercentage() const
{
    if (sellingPrice > 0)
        return (sellingPrice - capitalPrice) / sellingPrice * 100.0;
    return 0.0;
}

} // namespace tavrin
