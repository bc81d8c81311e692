#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrin {

// "PHP " + two decimals, no thousands separator, never "-0.00".
QString formatMoney(double amount);
// The amount alone with two decimals (no currency), never "-0.00".
QString formatAmount(double amount, int decimals = 2);
// Cash difference: "+PHP 12.00" when zero or more, "PHP -12.00" when short.
QString formatCashDifference(double difference);

// ISO-8601 local text with milliseconds and no zone: 2026-12-15T09:30:00.000
QString toIsoLocal(const QDateTime& dt);
// Lenient reader: 'T' or space, no fraction, milliseconds or microseconds; a trailing
// zone designator is dropped. Returns nullopt for text that is not a date-time.
std::optional<QDateTime> parseIsoLocal(const QString& text);
// "yyyy-MM-dd" of a local date-time.
QString isoDate(const QDateTime& dt);

// Receipts, slips and lists: "yyyy-MM-dd hh:mm a" (12-hour clock with AM/PM).
QString formatReceiptDateTime(const QDateTime& dt);
// The same from stored ISO-8601 local text; text that is not a date-time is returned as is.
QString formatReceiptDateTime(const QString& isoLocal);
// Report ranges: "MMM dd, yyyy".
QString formatReportDate(const QDate& d);

// Parses a decimal typed by a person ("12", "12.50", " 3.5 "); nullopt when it is not one.
std::optional<double> parseDecimal(const QString& text);

} // namespace tavrin
