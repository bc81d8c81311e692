#pragma once

#include "merge_import_result.h"

#include <QList>
#include <QPair>
#include <QString>

namespace tavrin {

// The rows of a merge summary as the user reads them: "Products" / "3 added, 1 updated" ...
QList<QPair<QString, QString>> mergeSummaryRows(const MergeImportResult& result);

} // namespace tavrin
