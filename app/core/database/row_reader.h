#pragma once

#include "row.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace tavrin::rowread {

// Lenient readers for row maps: numbers of either kind convert, a required value that is
// missing or of another kind throws FormatError.
QString requireText(const Row& row, const QString& key);
std::optional<QString> optText(const Row& row, const QString& key);
double requireDouble(const Row& row, const QString& key);
std::optional<double> optDouble(const Row& row, const QString& key);
double doubleOr(const Row& row, const QString& key, double fallback);
qint64 requireInt(const Row& row, const QString& key);
std::optional<qint64> optInt(const Row& row, const QString& key);
qint64 intOr(const Row& row, const QString& key, qint64 fallback);
// Only the integer 1 is true.
bool flag(const Row& row, const QString& key);
QDateTime requireDateTime(const Row& row, const QString& key);
std::optional<QDateTime> optDateTime(const Row& row, const QString& key);

// Writers for toMap: nullopt becomes a null value.
inline QVariant nullable(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant nullable(const std::optional<qint64>& v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant nullable(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant nullable(const std::optional<QDateTime>& v);

} // namespace tavrin::rowread
