#pragma once

#include "sqlite_database.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace tavrin {

// Owns the one connection to Documents/Tavrin/tavrin.db: opens it on first use, creates or
// upgrades the schema, and hands the same connection to every caller for the process's life.
class DatabaseHelper {
public:
    static constexpr int kSchemaVersion = 5;

    // Indexes beyond the versioned schema, made on every open (IF NOT EXISTS), for speed only:
    // sales(shift_id): each shift report totals and lists one shift's sales; without it every
    //   shift scans the whole sales table.
    // products(is_active, category): the register's category list reads only this index
    //   instead of every product row.
    static constexpr std::pair<const char*, const char*> kExtraIndexes[] = {
        {"idx_sales_shift", "CREATE INDEX IF NOT EXISTS idx_sales_shift ON sales(shift_id)"},
        {"idx_products_active_category",
         "CREATE INDEX IF NOT EXISTS idx_products_active_category ON products(is_active, category)"},
    };

    static DatabaseHelper& instance();

    // Opens on the first call (thread-safe: overlapping first calls get one connection).
    // A failed open throws and is not cached, so the next call tries again.
    SqliteDatabase& database();

    // Deletes all shifts, sales, sale lines and share log rows and restarts their ids; the
    // activity log keeps every row and gains one with the counts removed.
    void resetTransactionData();

    // Documents/Tavrin/tavrin.db of the current user.
    static QString databasePath();

    // Why a database that cannot be written is refused at open, naming the file.
    static QString readOnlyText(const QString& path);

    // Opens (creating or upgrading) the file at `path`; used by database() and by tests.
    // A file that cannot be written (read-only file or folder) is refused with readOnlyText().
    static std::unique_ptr<SqliteDatabase> openAt(const QString& path);

    // Closes the connection for good (on quit, after the background lanes have stopped):
    // database() throws from then on instead of opening the file again.
    void close();

    // Tests only: drops the cached connection so the next database() opens afresh.
    void resetForTesting();

    static const QString kClosedMessage;

private:
    DatabaseHelper() = default;
    std::mutex m_openMutex;
    std::shared_ptr<SqliteDatabase> m_db;
    // The open connection, read without m_openMutex: code inside a transaction (holding the
    // connection's own mutex) must not then take m_openMutex, which opening holds while it
    // takes a connection's mutex. Set and cleared under m_openMutex; m_db owns it.
    std::atomic<SqliteDatabase*> m_open{nullptr};
    bool m_closed = false;
};

} // namespace tavrin
