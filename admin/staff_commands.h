#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tavrin {
class SqliteDatabase;
}

namespace tavrin::admin {

// tavrin-admin audit [--from DATE] [--to DATE] [--csv]: the activity log, one row a line.
int runAudit(SqliteDatabase& db, std::optional<QDate> from, std::optional<QDate> to, bool csv);
// tavrin-admin audit verify: exit 1 with the first broken row when the chain is broken.
int runAuditVerify(SqliteDatabase& db);
// tavrin-admin staff list: name, role, active. No PIN or hash is ever printed.
int runStaffList(SqliteDatabase& db);
// tavrin-admin staff reset-owner [--name NAME]: a new owner PIN, typed twice on standard input
// (never on the command line, where other users and the shell's history would see it).
int runResetOwner(SqliteDatabase& db, const QString& name);

} // namespace tavrin::admin
