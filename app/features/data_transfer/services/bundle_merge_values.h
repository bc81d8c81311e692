#pragma once

// The pieces the merge applies rows with: a JSON value as read, its checks and conversions, a
// prepared statement, and the map of bundle ids to local ids. Used by the merge import only.
#include "bundle_tables.h"
#include "core/errors.h"
#include "data_bundle_service.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tavrin::bundle_merge_detail {

using namespace bundle;

constexpr std::size_t kMaxColumns = 16;

// One JSON value of a row, as read.
struct Val {
    enum Kind : std::uint8_t { Missing, Null, Bool, Int, Float, Str };
    Kind kind = Missing;
    bool b = false;
    std::int64_t i = 0;
    double d = 0.0;
    std::string s;

    bool present() const { return kind != Missing && kind != Null; }
};

inline QString tableText(Table t)
{
    return QString::fromLatin1(kTables[t].name.data(), qsizetype(kTables[t].name.size()));
}

inline QString columnText(Table t, int col)
{
    return QString::fromLatin1(kTables[t].columns[col].data(), qsizetype(kTables[t].columns[col].size()));
}

[[noreturn]] inline void notANumber(Table t, int col)
{
    throw FormatError(BundleLimits::kInvalidPrefix
                      + QStringLiteral("\"%1\" in \"%2\" is not a number.").arg(columnText(t, col), tableText(t)));
}

[[noreturn]] inline void notAText(Table t, int col)
{
    throw FormatError(BundleLimits::kInvalidPrefix
                      + QStringLiteral("\"%1\" in \"%2\" is not a text.").arg(columnText(t, col), tableText(t)));
}

[[noreturn]] inline void notAList(Table t)
{
    throw FormatError(BundleLimits::kInvalidPrefix + QStringLiteral("\"%1\" is not a list.").arg(tableText(t)));
}

[[noreturn]] inline void rowNotAnObject(Table t)
{
    throw FormatError(BundleLimits::kInvalidPrefix
                      + QStringLiteral("a row of \"%1\" is not an object.").arg(tableText(t)));
}

[[noreturn]] inline void databaseFailed(sqlite3* h)
{
    throw AppError(QStringLiteral("The bundle could not be saved: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

// Integer column: any JSON number, truncated toward zero; nullopt when missing or null.
inline std::optional<std::int64_t> intOf(const Val& v, Table t, int col)
{
    switch (v.kind) {
    case Val::Missing:
    case Val::Null:
        return std::nullopt;
    case Val::Int:
        return v.i;
    case Val::Float: {
        const double d = std::trunc(v.d);
        if (!(d > -9.2e18 && d < 9.2e18))
            notANumber(t, col);
        return std::int64_t(d);
    }
    default:
        notANumber(t, col);
    }
}

inline double realOf(const Val& v, Table t, int col, double fallback = 0.0)
{
    switch (v.kind) {
    case Val::Missing:
    case Val::Null:
        return fallback;
    case Val::Int:
        return double(v.i);
    case Val::Float:
        return v.d;
    default:
        notANumber(t, col);
    }
}

inline bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A key text (code, name, invoice number) trimmed of blanks; null reads as empty.
inline std::string keyTextOf(const Val& v, Table t, int col)
{
    if (!v.present())
        return {};
    if (v.kind != Val::Str)
        notAText(t, col);
    const std::string& s = v.s;
    if (!s.empty() && (static_cast<unsigned char>(s.front()) >= 0x80 || static_cast<unsigned char>(s.back()) >= 0x80))
        return QString::fromStdString(s).trimmed().toStdString(); // Unicode spaces at an edge
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && isBlank(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && isBlank(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// A prepared statement of the merge, reset and finalised by its owner.
class Statement {
public:
    Statement(sqlite3* h, const char* sql) : m_h(h)
    {
        if (sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            databaseFailed(h);
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void null(int i) { check(sqlite3_bind_null(m_stmt, i)); }
    void integer(int i, std::int64_t v) { check(sqlite3_bind_int64(m_stmt, i, v)); }
    void optionalInteger(int i, std::optional<std::int64_t> v) { v ? integer(i, *v) : null(i); }
    void real(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); }
    void text(int i, const std::string& v)
    {
        check(sqlite3_bind_text64(m_stmt, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    void text(int i, const char* v) { check(sqlite3_bind_text(m_stmt, i, v, -1, SQLITE_STATIC)); }
    // A value copied unchanged (null included), or `fallback` when missing or null if given.
    void copy(int i, const Val& v, const char* fallback = nullptr)
    {
        switch (v.kind) {
        case Val::Missing:
        case Val::Null: fallback ? text(i, fallback) : null(i); break;
        case Val::Bool: integer(i, v.b ? 1 : 0); break;
        case Val::Int: integer(i, v.i); break;
        case Val::Float: real(i, v.d); break;
        case Val::Str: text(i, v.s); break;
        }
    }
    void copy(int i, const Val& v, const std::string& fallback)
    {
        v.present() ? copy(i, v) : text(i, fallback);
    }

    void run()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            databaseFailed(m_h);
    }
    std::optional<std::int64_t> firstId()
    {
        const int rc = sqlite3_step(m_stmt);
        std::optional<std::int64_t> id;
        if (rc == SQLITE_ROW)
            id = sqlite3_column_int64(m_stmt, 0);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            databaseFailed(m_h);
        return id;
    }
    std::int64_t insert()
    {
        run();
        return sqlite3_last_insert_rowid(m_h);
    }
    // The first row id not in `claimed`, in id order.
    std::optional<std::int64_t> firstUnclaimedId(const std::unordered_set<std::int64_t>& claimed)
    {
        std::optional<std::int64_t> id;
        int rc;
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
            const std::int64_t candidate = sqlite3_column_int64(m_stmt, 0);
            if (!claimed.count(candidate)) {
                id = candidate;
                break;
            }
        }
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            databaseFailed(m_h);
        return id;
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            databaseFailed(m_h);
    }
    sqlite3* m_h;
    sqlite3_stmt* m_stmt = nullptr;
};

// Bundle ids to local ids. A real bundle's ids run densely from 1, so they are kept in a vector
// indexed by id (a year has half a million of them); an id far beyond the others, as a hostile
// or sparse bundle may hold, goes to a hash map, so the vector never exceeds twice the entries.
class IdMap {
public:
    void set(std::int64_t key, std::int64_t value)
    {
        ++m_count;
        if (key >= 0) {
            const auto k = std::uint64_t(key);
            const std::uint64_t bound = 2 * m_count + 1024;
            if (k >= m_dense.size() && k < bound)
                m_dense.resize(std::size_t(std::min(bound, std::max<std::uint64_t>(k + 1, 2 * m_dense.size()))), kNone);
            if (k < m_dense.size()) {
                m_dense[std::size_t(k)] = value;
                return;
            }
        }
        m_sparse[key] = value;
    }
    std::optional<std::int64_t> find(std::int64_t key) const
    {
        if (key >= 0 && std::uint64_t(key) < m_dense.size() && m_dense[std::size_t(key)] != kNone)
            return m_dense[std::size_t(key)];
        const auto it = m_sparse.find(key);
        return it == m_sparse.end() ? std::nullopt : std::optional(it->second);
    }

private:
    // Local ids are row ids, which are never this.
    static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    std::vector<std::int64_t> m_dense;
    std::unordered_map<std::int64_t, std::int64_t> m_sparse;
    std::uint64_t m_count = 0;
};

inline std::optional<std::int64_t> translate(const IdMap& map, std::optional<std::int64_t> id)
{
    return id ? map.find(*id) : std::nullopt;
}

// Whether a query of the form SELECT EXISTS (...) says no.
inline bool isEmpty(sqlite3* h, const char* existsSql)
{
    Statement s(h, existsSql);
    return s.firstId().value_or(0) == 0;
}

} // namespace tavrin::bundle_merge_detail
