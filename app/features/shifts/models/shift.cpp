/*
 * Maps a Shift to and from a database row by column name. Reading goes through the rowread
 * helpers, where the helper picked for a column decides whether a value must be present. Writing
 * gives the same ten columns, so a new field has to be added on both sides.
 */
#include "shift.h"

#include "core/database/row_reader.h"
#include "core/format.h"
#include "core/platform/clock.h"

namespace tavrin {

using namespace rowread;

Shift::Shift() : openedAt(tavrin::now()) {}

Shift Shift::fromMap(const Row& row)
{
    Shift s;
    s.id = optInt(row, QStringLiteral("id"));
    s.cashierName = requireText(row, QStringLiteral("cashier_name"));
    s.startingCash = requireDouble(row, QStringLiteral("starting_cash"));
    s.expectedCash = doubleOr(row, QStringLiteral("expected_cash"), 0.0);
    s.actualCash = optDouble(row, QStringLiteral("actual_cash"));
    s.cashDifference = optDouble(row, QStringLiteral("cash_difference"));
    // A row without a status counts as open, the same default a new Shift has.
    s.status = optText(row, QStringLiteral("status")).value_or(ShiftStatus::kOpen);
    s.openedAt = requireDateTime(row, QStringLiteral("opened_at"));
    s.closedAt = optDateTime(row, QStringLiteral("closed_at"));
    s.notes = optText(row, QStringLiteral("notes"));
    return s;
}

OrderedMap Shift::toMap() const
{
    // Unset optionals go through nullable, so a shift not yet stored carries no id.
    return {
        {QStringLiteral("id"), nullable(id)},
        {QStringLiteral("cashier_name"), cashierName},
        {QStringLiteral("starting_cash"), startingCash},
        {QStringLiteral("expected_cash"), expectedCash},
        {QStringLiteral("actual_cash"), nullable(actualCash)},
        {QStringLiteral("cash_difference"), nullable(cashDifference)},
        {QStringLiteral("status"), status},
        {QStringLiteral("opened_at"), toIsoLocal(openedAt)},
        {QStringLiteral("closed_at"), nullable(closedAt)},
        {QStringLiteral("notes"), nullable(notes)},
    };
}

} // namespace tavrin
