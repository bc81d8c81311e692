#pragma once

#include <QJsonObject>
#include <QString>

namespace tavrin {

class SqliteDatabase;
struct MergeImportResult;

// The log rows of data transfer, written by whoever ran it (the transfer screen, tavrin-admin):
// one row per merge with its file and counts, and a row when a share starts or stops.
void recordMerge(SqliteDatabase& db, const QString& file, const MergeImportResult& result);
void recordShare(SqliteDatabase& db, const QString& action, const QJsonObject& details = {});

} // namespace tavrin
