/*
 * Runs SQL on one SQLite connection and hands the rows back as maps, as a cursor with typed column
 * reads or as a single value. A query takes the recursive mutex, gets its compiled statement from
 * a cache keyed by the SQL text, binds the arguments by position, steps the statement and resets
 * it for the next use. Failures while preparing, binding or stepping are thrown as AppError.
 * Transactions count their nesting in m_depth: the outermost level is a real BEGIN and COMMIT, and
 * inner levels are savepoints named after the depth.
 */
#include "sqlite_database.h"

#include "core/errors.h"

#include <QByteArray>
#include <QStringList>
#include <sqlite3.h>

#include <cstring>

namespace tavrin {

SqliteDatabase::SqliteDatabase(const QString& path) : m_path(path)
{
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    // SQLite usually returns a handle even when opening fails, and the error message lives in it.
    // The message is copied first, then the handle is closed here, because the destructor does not
    // run for a constructor that throws.
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw AppError(QStringLiteral("Cannot open database %1: %2").arg(path, msg));
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
    // A page cache that holds a large catalogue (16 MiB instead of 2): listing the products
    // again reads its pages from memory instead of from the file, page by page.
    sqlite3_exec(m_db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
}

SqliteDatabase::~SqliteDatabase()
{
    // Statements are finalised before the connection is closed: sqlite3_close_v2 would otherwise
    // keep it alive until the last one is gone. m_begin and m_commit are still null if no
    // transaction ran, which sqlite3_finalize accepts.
    for (sqlite3_stmt* stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    sqlite3_finalize(m_begin);
    sqlite3_finalize(m_commit);
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::fail(const QString& sql)
{
    // The database's own message reads well ("UNIQUE constraint failed: products.code"); the
    // statement goes to the detail, for logs.
    throw AppError(QString::fromUtf8(sqlite3_errmsg(m_db)), sql.simplified());
}

void SqliteDatabase::failStep(const QString& sql)
{
    fail(sql);
}

sqlite3_stmt* SqliteDatabase::prepare(const QString& sql)
{
    // Keyed by the text itself: statements written as literals hash without a conversion.
    if (auto it = m_statements.constFind(sql); it != m_statements.constEnd()) {
        // A reset alone keeps the old bindings, so they are cleared separately. Asking for the
        // same text while its rows are still being read would restart that reading, since both
        // uses share this one statement.
        sqlite3_reset(it.value());
        sqlite3_clear_bindings(it.value());
        return it.value();
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK)
        fail(sql);
    // Only a statement that compiled enters the cache; a text that failed is compiled again on its
    // next use.
    m_statements.insert(sql, stmt);
    return stmt;
}

// ---- Cursor ----

bool Cursor::next()
{
    // Once this has returned false, a further call makes SQLite run the statement again from its
    // first row, so a loop must stop at false.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        m_db->failStep(*m_sql);
    return false;
}

// Ask for the type before reading the column as text or bytes: those reads may convert a number in
// place, and SQLite leaves the reported type undefined after a conversion.
Cursor::Type Cursor::type(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

bool Cursor::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Cursor::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Cursor::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString Cursor::text(int column) const
{
    // The text is fetched before its length, because fetching may convert the value to UTF-8 and
    // the length must be that of the converted bytes. A null column gives a null QString.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column)) : QString();
}

std::optional<QString> Cursor::optText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

std::optional<qint64> Cursor::optInteger(int column) const
{
    // The null test is needed because integer() reads a null column as 0, which could not be told
    // from a stored 0.
    if (isNull(column))
        return std::nullopt;
    return integer(column);
}

bool Cursor::sameBytes(int a, int b) const
{
    const auto* x = sqlite3_column_blob(m_stmt, a);
    const int nx = sqlite3_column_bytes(m_stmt, a);
    const auto* y = sqlite3_column_blob(m_stmt, b);
    const int ny = sqlite3_column_bytes(m_stmt, b);
    // Equal lengths are required first, so memcmp never reads past the shorter value. Zero length
    // skips memcmp, as SQLite may give a null pointer there; a null column and an empty text
    // therefore compare as the same.
    return nx == ny && (nx == 0 || std::memcmp(x, y, size_t(nx)) == 0);
}

std::string_view Cursor::bytes(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return data ? std::string_view(data, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
}

QString Cursor::sharedText(int column)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (!bytes)
        return QString();
    // The lookup key only points at SQLite's buffer, so a text seen before costs no allocation. A
    // new text is inserted under a deep copy of the key, because the buffer is gone after the next
    // step while m_shared lives as long as the cursor.
    const QByteArray key = QByteArray::fromRawData(bytes, sqlite3_column_bytes(m_stmt, column));
    auto it = m_shared.constFind(key);
    if (it == m_shared.constEnd())
        it = m_shared.insert(QByteArray(key.constData(), key.size()), QString::fromUtf8(key));
    return it.value();
}

QVariant Cursor::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_TEXT:
        return text(column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    default:
        return {};
    }
}

void SqliteDatabase::read(const QString& sql, const QVariantList& args, const std::function<void(Cursor&)>& fn)
{
    // Locals are destroyed in reverse order, so the statement is reset while the mutex is still
    // held, even if `fn` throws. The cursor points at the statement and at `sql`, so it must not
    // be kept after `fn` returns.
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* stmt = prepare(sql);
    bind(stmt, args);
    struct Reset {
        sqlite3_stmt* stmt;
        ~Reset() { sqlite3_reset(stmt); }
    } reset{stmt};
    Cursor cursor(stmt, this, &sql);
    fn(cursor);
}

void SqliteDatabase::bind(sqlite3_stmt* stmt, const QVariantList& args)
{
    // SQLite would treat an unbound parameter as null without complaint, so a wrong count is
    // refused up front: two values for three question marks throw instead of storing a null.
    if (sqlite3_bind_parameter_count(stmt) != args.size())
        throw AppError(QStringLiteral("Internal error: %1 values for %2 parameters")
                           .arg(args.size()).arg(sqlite3_bind_parameter_count(stmt)),
                       QString::fromUtf8(sqlite3_sql(stmt)).simplified());
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        const int idx = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, idx);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, idx, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
                rc = sqlite3_bind_int64(stmt, idx, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, idx, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; `b` is destroyed
                // at the end of this case, before the statement is stepped.
                rc = sqlite3_bind_blob64(stmt, idx, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            // Strings arrive here, and so does a type without a case of its own, which is stored
            // as the text toString() gives.
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, idx, t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_sql(stmt)));
    }
}

void SqliteDatabase::step(sqlite3_stmt* stmt, const QString& sql, Rows* rows, bool firstOnly,
                          const std::function<void(const Row&)>* each)
{
    QStringList names;
    // The statement is reset however this ends, a throwing callback included.
    struct Reset {
        sqlite3_stmt* stmt;
        ~Reset() { sqlite3_reset(stmt); }
    } reset{stmt};
    Row reused;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            failStep(sql);
        // With no receiver the rows are dropped, but stepping goes on to the end so that the
        // statement completes.
        if (!rows && !each)
            continue;
        // Column names are decoded once per statement run; every row shares them.
        if (names.isEmpty()) {
            const int count = sqlite3_column_count(stmt);
            names.reserve(count);
            for (int c = 0; c < count; ++c)
                names.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
        }
        Row fresh;
        // With a callback the same map is overwritten for each row; otherwise a fresh one is
        // filled and moved into `rows`.
        Row& row = each ? reused : fresh;
        const int n = int(names.size());
        for (int c = 0; c < n; ++c) {
            const QString& name = names.at(c);
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row.insert(name, qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.insert(name, sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                row.insert(name, QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                   sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_BLOB:
                row.insert(name, QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                            sqlite3_column_bytes(stmt, c)));
                break;
            // Null is stored explicitly: in the reused map, skipping it would leave the previous
            // row's value under this name.
            default:
                row.insert(name, QVariant());
            }
        }
        if (each) {
            (*each)(row);
            continue;
        }
        rows->push_back(std::move(row));
        if (firstOnly)
            break;
    }
}

void SqliteDatabase::forEachRow(const QString& sql, const QVariantList& args,
                                const std::function<void(const Row&)>& fn)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* stmt = prepare(sql);
    bind(stmt, args);
    step(stmt, sql, nullptr, false, &fn);
}

Rows SqliteDatabase::query(const QString& sql, const QVariantList& args)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* stmt = prepare(sql);
    bind(stmt, args);
    Rows rows;
    step(stmt, sql, &rows, false);
    return rows;
}

std::optional<Row> SqliteDatabase::queryOne(const QString& sql, const QVariantList& args)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* stmt = prepare(sql);
    bind(stmt, args);
    Rows rows;
    step(stmt, sql, &rows, true);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

QVariant SqliteDatabase::scalar(const QString& sql, const QVariantList& args)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* stmt = prepare(sql);
    bind(stmt, args);
    Rows rows;
    step(stmt, sql, &rows, true);
    // Rows are keyed by name, so the first column is found through its name, which the statement
    // still knows after its reset.
    if (rows.empty() || sqlite3_column_count(stmt) == 0)
        return {};
    return rows.front().value(QString::fromUtf8(sqlite3_column_name(stmt, 0)));
}

int SqliteDatabase::execute(const QString& sql, const QVariantList& args)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* stmt = prepare(sql);
    bind(stmt, args);
    step(stmt, sql, nullptr, false);
    // Read under the same lock as the statement, so another thread's change cannot replace the
    // count.
    return sqlite3_changes(m_db);
}

void SqliteDatabase::executeScript(const QString& sql)
{
    std::lock_guard lock(m_mutex);
    char* err = nullptr;
    // Statements run in order and stop at the first error. Those already run stay in effect unless
    // an enclosing transaction is rolled back.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown");
        sqlite3_free(err);
        throw AppError(msg, sql.simplified());
    }
}

qint64 SqliteDatabase::insert(const QString& table, const OrderedMap& values)
{
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    // Keys `code` and `name` for table `products` give "INSERT INTO products (code, name) VALUES
    // (?, ?)".
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, values.keys().join(u", "), marks.join(u", "));
    // Held across both calls, so the row id read is the one this insert made; the mutex is
    // recursive, so execute() can take it again.
    std::lock_guard lock(m_mutex);
    execute(sql, values.values());
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::update(const QString& table, const OrderedMap& values, const QString& where,
                           const QVariantList& whereArgs)
{
    QStringList sets;
    QVariantList args;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.keys().at(i) == u"id")
            continue;
        sets << values.keys().at(i) + QStringLiteral(" = ?");
        args << values.values().at(i);
    }
    // Question marks are numbered from left to right, so the SET values come before the WHERE
    // values. Keys id, name and price with "id = ?" give "SET name = ?, price = ? WHERE id = ?"
    // and three arguments, the last from `whereArgs`.
    args << whereArgs;
    return execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(u", "), where), args);
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::userVersion()
{
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void SqliteDatabase::setUserVersion(int version)
{
    executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

namespace {

// BEGIN and COMMIT run for every sale: prepared once instead of parsed each time.
void stepOnce(sqlite3* db, sqlite3_stmt*& stmt, const char* sql)
{
    // `stmt` is a reference to the member, so the first call fills it and later calls skip the
    // preparation.
    if (!stmt && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        throw AppError(QString::fromUtf8(sqlite3_errmsg(db)), QString::fromLatin1(sql));
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(stmt);
        throw AppError(msg, QString::fromLatin1(sql));
    }
    sqlite3_reset(stmt);
}

} // namespace

void SqliteDatabase::begin()
{
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway through the work. At depth 1 the nested level opens savepoint tx1.
    if (m_depth == 0)
        stepOnce(m_db, m_begin, "BEGIN IMMEDIATE");
    else
        executeScript(QStringLiteral("SAVEPOINT tx%1").arg(m_depth));
    // Counted only after success: if opening fails, the depth still matches what is open, and
    // transaction() does not call rollback() for it.
    ++m_depth;
}

void SqliteDatabase::commit()
{
    // Lowered first so the name matches the one begin() used: a level opened at depth 1 left the
    // count at 2, and 2 - 1 releases tx1.
    --m_depth;
    try {
        if (m_depth == 0)
            stepOnce(m_db, m_commit, "COMMIT");
        else
            executeScript(QStringLiteral("RELEASE tx%1").arg(m_depth));
    } catch (...) {
        ++m_depth; // still open: rollback() below will close it
        throw;
    }
}

void SqliteDatabase::rollback()
{
    // Lowered as in commit(), to find the same savepoint name. ROLLBACK TO undoes the work but
    // leaves the savepoint open, hence the RELEASE after it.
    --m_depth;
    // Rollback errors are swallowed: the original error is the one worth reporting.
    if (m_depth == 0)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    else
        sqlite3_exec(m_db, QStringLiteral("ROLLBACK TO tx%1; RELEASE tx%1").arg(m_depth).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
}

} // namespace tavrin
