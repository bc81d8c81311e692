/*
 * Turns the counts of a merge into labelled rows of text, in the order they are listed; rows with
 * zero counts are kept.
 */
#include "merge_summary.h"

namespace tavrin {

QList<QPair<QString, QString>> mergeSummaryRows(const MergeImportResult& r)
{
    // The words bring their own spaces and comma, so 12 and 4 with the sales texts give "12 added,
    // 4 already existed".
    const auto pair = [](int a, const char* first, int b, const char* second) {
        return QString::number(a) + QString::fromLatin1(first) + QString::number(b) + QString::fromLatin1(second);
    };
    return {
        {QStringLiteral("Products"), pair(r.productsAdded, " added, ", r.productsUpdated, " updated")},
        {QStringLiteral("Partners"), pair(r.partnersAdded, " added, ", r.partnersUpdated, " updated")},
        {QStringLiteral("Profit Rules"), pair(r.rulesAdded, " added, ", r.rulesUpdated, " updated")},
        {QStringLiteral("Shifts"), pair(r.shiftsAdded, " added, ", r.shiftsMatched, " matched")},
        {QStringLiteral("Sales"), pair(r.salesAdded, " added, ", r.salesSkipped, " already existed")},
        {QStringLiteral("Images Imported"), QString::number(r.mediaImported)},
        {QStringLiteral("Settings"), r.settingsApplied ? QStringLiteral("Updated") : QStringLiteral("Unchanged")},
    };
}

} // namespace tavrin
