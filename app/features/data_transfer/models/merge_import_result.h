#pragma once

namespace tavrin {

// The counts of one merge import, shown in the merge summary.
struct MergeImportResult {
    int productsAdded = 0;
    int productsUpdated = 0;
    int partnersAdded = 0;
    int partnersUpdated = 0;
    int rulesAdded = 0;
    int rulesUpdated = 0;
    int shiftsAdded = 0;
    int shiftsMatched = 0;
    int salesAdded = 0;
    int salesSkipped = 0;
    int mediaImported = 0;
    bool settingsApplied = false;

    bool operator==(const MergeImportResult&) const = default;
};

} // namespace tavrin
