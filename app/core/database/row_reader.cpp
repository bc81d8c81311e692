/*
 * Reads typed fields out of a database row and throws FormatError, naming the field, when a value
 * has the wrong type. The require readers refuse NULL, the opt readers turn it into nullopt, and
 * the Or readers put a fallback in its place. All fetch through get(), which makes an absent
 * column look like NULL. Only flag() never complains.
 */
#include "row_reader.h"

#include "core/errors.h"
#include "core/format.h"

#include <cmath>

namespace tavrin::rowread {

namespace {

[[noreturn]] void typeError(const QString& key, const char* expected)
{
    throw FormatError(QStringLiteral("Field \"%1\" is missing or not %2").arg(key, QLatin1String(expected)));
}

// Goes by the stored type and converts nothing, so the text "12" is not a number here, and neither
// is a bool.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant& v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

QVariant get(const Row& row, const QString& key)
{
    const auto it = row.constFind(key);
    return it == row.constEnd() ? QVariant() : it.value();
}

// Integers skip the double route, which would lose digits above 2^53. Fractions are cut toward
// zero: 12.9 gives 12 and -12.9 gives -12. Callers check isNumber() first.
qint64 toInt(const QVariant& v)
{
    if (isInteger(v))
        return v.toLongLong();
    return qint64(std::trunc(v.toDouble()));
}

} // namespace

QString requireText(const Row& row, const QString& key)
{
    const QVariant v = get(row, key);
    if (v.isNull() || v.typeId() != QMetaType::QString)
        typeError(key, "a text");
    return v.toString();
}

// A misspelled key gives nullopt just as NULL does; only a value of another type throws.
std::optional<QString> optText(const Row& row, const QString& key)
{
    const QVariant v = get(row, key);
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        typeError(key, "a text");
    return v.toString();
}

double requireDouble(const Row& row, const QString& key)
{
    const QVariant v = get(row, key);
    if (v.isNull() || !isNumber(v))
        typeError(key, "a number");
    return v.toDouble();
}

std::optional<double> optDouble(const Row& row, const QString& key)
{
    const QVariant v = get(row, key);
    if (v.isNull())
        return std::nullopt;
    if (!isNumber(v))
        typeError(key, "a number");
    return v.toDouble();
}

// The fallback covers NULL or an absent column only; a text in the field still throws.
double doubleOr(const Row& row, const QString& key, double fallback)
{
    return optDouble(row, key).value_or(fallback);
}

qint64 requireInt(const Row& row, const QString& key)
{
    const QVariant v = get(row, key);
    if (v.isNull() || !isNumber(v))
        typeError(key, "a number");
    return toInt(v);
}

std::optional<qint64> optInt(const Row& row, const QString& key)
{
    const QVariant v = get(row, key);
    if (v.isNull())
        return std::nullopt;
    if (!isNumber(v))
        typeError(key, "a number");
    return toInt(v);
}

qint64 intOr(const Row& row, const QString& key, qint64 fallback)
{
    return optInt(row, key).value_or(fallback);
}

// True for the integer 1 alone: 0, 2, 1.0, NULL and an absent column all give false.
bool flag(const Row& row, const QString& key)
{
    const QVariant v = get(row, key);
    return isInteger(v) && v.toLongLong() == 1;
}

QDateTime requireDateTime(const Row& row, const QString& key)
{
    const auto dt = parseIsoLocal(requireText(row, key));
    if (!dt)
        throw FormatError(QStringLiteral("Field \"%1\" is not a date-time").arg(key));
    return *dt;
}

// Only NULL gives nullopt. Text that does not parse, an empty one included if parseIsoLocal()
// rejects it, throws rather than passing for no date.
std::optional<QDateTime> optDateTime(const Row& row, const QString& key)
{
    const auto text = optText(row, key);
    if (!text)
        return std::nullopt;
    const auto dt = parseIsoLocal(*text);
    if (!dt)
        throw FormatError(QStringLiteral("Field \"%1\" is not a date-time").arg(key));
    return dt;
}

// The writing counterpart of optDateTime(): no value becomes a null QVariant.
QVariant nullable(const std::optional<QDateTime>& v)
{
    return v ? QVariant(toIsoLocal(*v)) : QVariant();
}

} // namespace tavrin::rowread
