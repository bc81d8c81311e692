#pragma once

#include "sqlite_database.h"

#include <QString>

#include <memory>
#include <mutex>

namespace tavrin {

// Owns the one connection to Documents/Tavrin/tavrin.db: opens it on first use, creates or
// upgrades the schema, and hands the same connection to every caller for the process's life.
class DatabaseHelper {
public:
    static constexpr int kSchemaVersion = 3;

    static DatabaseHelper& instance();

    // Opens on the first call (thread-safe: overlapping first calls get one connection).
    // A failed open throws and is not cached, so the next call tries again.
    SqliteDatabase& database();

    // Deletes all shifts, sales, sale lines and share log rows and restarts their ids.
    void resetTransactionData();

    // Documents/Tavrin/tavrin.db of the current user.
    static QString databasePath();

    // Opens (creating or upgrading) the file at `path`; used by database() and by tests.
    static std::unique_ptr<SqliteDatabase> openAt(const QString& path);

    // Tests only: drops the cached connection so the next database() opens afresh.
    void resetForTesting();

private:
    DatabaseHelper() = default;
    std::mutex m_openMutex;
    std::shared_ptr<SqliteDatabase> m_db;
};

} // namespace tavrin
