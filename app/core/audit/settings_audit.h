#pragma once

#include <functional>

namespace tavrin {

class SqliteDatabase;

// Store and payment settings live in the preference store, not the database: `save` runs
// inside a database transaction that also writes one log row per group that changed (old and
// new values, account numbers included), so a save that fails leaves no row and a row that
// cannot be written undoes nothing already saved only in the rare case the commit itself fails.
void saveSettingsRecorded(SqliteDatabase& db, const std::function<void()>& save);

} // namespace tavrin
