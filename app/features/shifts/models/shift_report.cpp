/*
 * Parses a sale's time on demand, so rows keep the stored text.
 */
#include "shift_report.h"

#include "core/format.h"

namespace tavrin {

QDateTime TransactionRow::createdAtTime() const
{
    return parseIsoLocal(createdAt).value_or(QDateTime());
}

} // namespace tavrin
