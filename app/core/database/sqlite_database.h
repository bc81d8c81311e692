#pragma once

#include "row.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrin {

class SqliteDatabase;

// The current row of a statement being read (SqliteDatabase::read): typed reads of its
// columns by position, straight from SQLite, for lists too long to build through row maps.
class Cursor {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    bool next(); // steps to the next row; false at the end (throws AppError on an error)
    Type type(int column) const;
    bool isNull(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    std::optional<QString> optText(int column) const;
    std::optional<qint64> optInteger(int column) const;
    // Whether two columns hold the same bytes (without making strings of them).
    bool sameBytes(int a, int b) const;
    // A column's bytes as SQLite holds them (UTF-8 for text), valid until the next step.
    std::string_view bytes(int column) const;
    // A text column with few distinct values (a status, a method, a name): rows share one
    // string per distinct text.
    QString sharedText(int column);
    // The value with the types of the generic reader (null, integer, real, text, blob).
    QVariant value(int column) const;

private:
    friend class SqliteDatabase;
    Cursor(sqlite3_stmt* stmt, SqliteDatabase* db, const QString* sql)
        : m_stmt(stmt), m_db(db), m_sql(sql) {}
    sqlite3_stmt* m_stmt;
    SqliteDatabase* m_db;
    const QString* m_sql;
    QHash<QByteArray, QString> m_shared;
};

// One SQLite connection. Every statement is serialised by a recursive mutex;
// transaction() holds it for the whole unit of work, so other threads wait.
// Prepared statements are cached by their SQL text.
class SqliteDatabase {
public:
    explicit SqliteDatabase(const QString& path); // throws AppError when the file cannot be opened
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const QString& path() const { return m_path; }

    Rows query(const QString& sql, const QVariantList& args = {});
    std::optional<Row> queryOne(const QString& sql, const QVariantList& args = {});
    // Calls `fn` with each row in turn, without collecting them: the row passed is reused for
    // the next one (same keys, new values), so a large listing allocates no map per row.
    // The database stays locked until the last row; `fn` must not run statements itself.
    void forEachRow(const QString& sql, const QVariantList& args,
                    const std::function<void(const Row&)>& fn);
    // Runs `sql` and hands `fn` a cursor to step through its rows (the statement is reset
    // however `fn` ends). The database stays locked until `fn` returns; `fn` must not run
    // statements itself.
    void read(const QString& sql, const QVariantList& args, const std::function<void(Cursor&)>& fn);
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const QVariantList& args = {});
    // Runs a statement; returns the number of rows changed.
    int execute(const QString& sql, const QVariantList& args = {});
    // Runs one or more statements without parameters (schema text).
    void executeScript(const QString& sql);
    // INSERT of the map's keys (names from code, never from data); returns the new row id.
    qint64 insert(const QString& table, const OrderedMap& values);
    // UPDATE of the map's keys (the "id" key is skipped) where `where` holds; returns rows changed.
    int update(const QString& table, const OrderedMap& values, const QString& where,
               const QVariantList& whereArgs);
    qint64 lastInsertRowId() const;

    int userVersion();
    void setUserVersion(int version);

    // Runs fn inside a transaction: commit on return, roll back and rethrow on any exception.
    // Nested calls become savepoints.
    template <class Fn>
    auto transaction(Fn&& fn) -> std::invoke_result_t<Fn>
    {
        std::lock_guard lock(m_mutex);
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
                fn();
                commit();
            } else {
                auto result = fn();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    std::recursive_mutex& mutex() { return m_mutex; }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3_stmt* prepare(const QString& sql);
    void bind(sqlite3_stmt* stmt, const QVariantList& args);
    void step(sqlite3_stmt* stmt, const QString& sql, Rows* rows, bool firstOnly,
              const std::function<void(const Row&)>* each = nullptr);
    [[noreturn]] void fail(const QString& sql);
    [[noreturn]] void failStep(const QString& sql);
    friend class Cursor;
    void begin();
    void commit();
    void rollback();

    QString m_path;
    sqlite3* m_db = nullptr;
    std::recursive_mutex m_mutex;
    int m_depth = 0;
    QHash<QString, sqlite3_stmt*> m_statements;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
};

} // namespace tavrin
