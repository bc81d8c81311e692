/*
 * Converts products between database rows and objects, and derives edited copies and the profit
 * margin. Reading has two routes: fromMap() looks values up by column name, while fromCursor()
 * reads by position and depends on the column order in kColumns. The column helpers check the
 * stored type first and throw a FormatError naming the field, so a malformed row does not become a
 * half-filled product. toMap() writes the same columns back under the same names.
 */
#include "product.h"

#include "core/database/row_reader.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "core/errors.h"

#include <cmath>

namespace tavrin {

using namespace rowread;

// One clock reading serves both dates, so a new product counts as never edited. Members are
// initialised in the order of their declaration, so createdAt has to be declared before updatedAt.
Product::Product() : createdAt(tavrin::now()), updatedAt(createdAt) {}

Product Product::fromMap(const Row& row)
{
    // Both dates come from the row further down, so the default constructor with its clock reading
    // is not used.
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
    // Compares the stored texts, not parsed dates: two spellings of the same moment count as
    // different and are parsed separately.
    if (updatedText == row.value(QStringLiteral("created_at")).toString())
        p.updatedAt = p.createdAt;
    else
        p.updatedAt = requireDateTime(row, QStringLiteral("updated_at"));
    return p;
}

// The order is part of the contract with fromCursor(), which reads id at 0, code at 1 and so on to
// updated_at at 11. A column added or moved here needs the same change there.
const QString Product::kColumns = QStringLiteral(
    "id, code, name, description, capital_price, selling_price, stock_quantity, image_path, category, "
    "is_active, created_at, updated_at");

namespace {

// Never returns, which lets the helpers call it and carry on as if the type were right. A null
// code gives: Field "code" is missing or not a text.
[[noreturn]] void columnError(const char* name, const char* expected)
{
    throw FormatError(QStringLiteral("Field \"%1\" is missing or not %2").arg(QLatin1String(name), QLatin1String(expected)));
}

bool isNumber(Cursor::Type t)
{
    return t == Cursor::Type::Integer || t == Cursor::Type::Real;
}

QString textColumn(const Cursor& c, int column, const char* name)
{
    if (c.type(column) != Cursor::Type::Text)
        columnError(name, "a text");
    return c.text(column);
}

std::optional<QString> optTextColumn(const Cursor& c, int column, const char* name)
{
    const Cursor::Type t = c.type(column);
    if (t == Cursor::Type::Null)
        return std::nullopt;
    if (t != Cursor::Type::Text)
        columnError(name, "a text");
    return c.text(column);
}

std::optional<qint64> optIntColumn(const Cursor& c, int column, const char* name)
{
    const Cursor::Type t = c.type(column);
    if (t == Cursor::Type::Null)
        return std::nullopt;
    if (!isNumber(t))
        columnError(name, "a number");
    return t == Cursor::Type::Integer ? c.integer(column) : qint64(std::trunc(c.real(column)));
}

// Whole numbers pass as well, so a price stored as the integer 15000 is accepted.
double doubleColumn(const Cursor& c, int column, const char* name)
{
    if (!isNumber(c.type(column)))
        columnError(name, "a number");
    return c.real(column);
}

// Two errors are possible: a cell that is not text fails in textColumn(), and a text that does not
// parse fails here.
QDateTime dateTimeColumn(const Cursor& c, int column, const char* name)
{
    const auto dt = parseIsoLocal(textColumn(c, column, name));
    if (!dt)
        throw FormatError(QStringLiteral("Field \"%1\" is not a date-time").arg(QLatin1String(name)));
    return *dt;
}

} // namespace

// Reads the cursor's current row; the query has to select kColumns in exactly that order.
Product Product::fromCursor(Cursor& c)
{
    Product p{Unstamped{}};
    p.id = optIntColumn(c, 0, "id");
    p.code = textColumn(c, 1, "code");
    p.name = textColumn(c, 2, "name");
    p.description = optTextColumn(c, 3, "description");
    p.capitalPrice = doubleColumn(c, 4, "capital_price");
    p.sellingPrice = doubleColumn(c, 5, "selling_price");
    p.stockQuantity = optIntColumn(c, 6, "stock_quantity").value_or(0);
    p.imagePath = optTextColumn(c, 7, "image_path");
    const Cursor::Type category = c.type(8);
    // Null is allowed and becomes "General" below, but a number or other type is an error.
    if (category != Cursor::Type::Null && category != Cursor::Type::Text)
        columnError("category", "a text");
    p.category = category == Cursor::Type::Null ? QStringLiteral("General") : c.sharedText(8);
    // Only the integer 1 means active; null, 0, 2 and the text "1" all give false.
    p.isActive = c.type(9) == Cursor::Type::Integer && c.integer(9) == 1;
    p.createdAt = dateTimeColumn(c, 10, "created_at");
    // Never edited since it was added: one parse serves both.
    if (c.type(11) == Cursor::Type::Text && c.sameBytes(10, 11))
        p.updatedAt = p.createdAt;
    else
        p.updatedAt = dateTimeColumn(c, 11, "updated_at");
    return p;
}

// Absent optional values go through nullable(), the active flag is written as 1 or 0, and the
// dates as local ISO text.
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

// An argument left at nullopt keeps the old value, so this cannot set the description or image
// back to absent. The id, createdAt and active flag carry over, and updatedAt is renewed even when
// no argument is given.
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

// The margin is a share of the selling price, not of the cost: bought at 150 and sold at 200 gives
// 50 / 200 * 100 = 25. A cost of 250 gives -25. A selling price of zero or less returns 0, which
// also avoids dividing by zero.
double Product::profitMarginPercentage() const
{
    if (sellingPrice > 0)
        return (sellingPrice - capitalPrice) / sellingPrice * 100.0;
    return 0.0;
}

} // namespace tavrin
