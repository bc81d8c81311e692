#pragma once

#include <QDate>
#include <QString>

namespace tavrin {
class SqliteDatabase;
}

namespace tavrin::admin {

// tavrin-admin catalog import FILE [--dry-run]: reads and checks the file, prints every row
// that is skipped with its reason, then writes (unless a dry run) and prints
// "N added, M updated, K skipped". Returns the exit code.
int runCatalogImport(SqliteDatabase& db, const QString& file, bool dryRun);
// tavrin-admin catalog export [-o FILE]: the catalogue as CSV.
int runCatalogExport(SqliteDatabase& db, const QString& file);
// tavrin-admin report --from DATE --to DATE (--csv FILE | --xlsx FILE).
int runReportExport(SqliteDatabase& db, const QDate& from, const QDate& to, const QString& csv, const QString& xlsx);
// tavrin-admin backup [--to FOLDER]: one verified backup into the folder (the program's backup
// folder by default); the status the program shows is brought up to date. Exit code 1 when it
// did not verify.
int runBackup(SqliteDatabase& db, const QString& folder, bool ownDatabase);

} // namespace tavrin::admin
