/*
 * Imports a product catalogue from a delimited text file in two steps. preview reads the whole
 * file once, checks each record against the catalogue and keeps only flags, duplicates and
 * checkpoints; readRows later rebuilds full rows by reading the file again from a checkpoint, and
 * both rows and apply are built on it. The steps share checkedRow and blankRecord, so a row index
 * means the same record in both, and a change to one step's row handling must hold for the other.
 * apply writes inside one transaction, rows with codes first and rows without codes in a second
 * reading.
 */
#include "catalog_import_service.h"

#include "core/database/database_helper.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/platform/clock.h"
#include "features/products/repositories/product_repository.h"
#include "features/spreadsheets/services/csv_reader.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLocale>
#include <QRegularExpression>

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

// Keeps only letters and digits, in lower case, so "Unit Price", "unit_price" and "UNIT-PRICE" all
// become "unitprice".
QString normalized(const QString& header)
{
    QString key;
    key.reserve(header.size());
    for (const QChar c : header)
        if (c.isLetterOrNumber())
            key.append(c.toLower());
    return key;
}

// Keys must be written in the form normalized() produces, since lookups use that form; a key with
// a space or capital would never match. Each key belongs to one field, as a later insert of the
// same key would replace the earlier one.
const QHash<QString, ImportField>& synonyms()
{
    static const QHash<QString, ImportField> table = [] {
        QHash<QString, ImportField> t;
        const auto add = [&t](ImportField f, std::initializer_list<const char*> names) {
            for (const char* n : names)
                t.insert(QString::fromLatin1(n), f);
        };
        add(ImportField::Code, {"code", "productcode", "itemcode", "sku", "barcode", "plu", "upc", "ean"});
        add(ImportField::Name, {"name", "productname", "itemname", "product", "item", "title"});
        add(ImportField::Category, {"category", "categoryname", "group", "department", "type"});
        add(ImportField::Cost, {"capital", "capitalprice", "cost", "costprice", "unitcost", "buyingprice",
                                "purchaseprice"});
        add(ImportField::Price, {"price", "sellingprice", "sellprice", "retailprice", "srp", "unitprice",
                                 "saleprice"});
        add(ImportField::Stock, {"stock", "stockquantity", "quantity", "qty", "onhand", "inventory", "stocks"});
        return t;
    }();
    return table;
}

// Where SQLite reports a failure inside the import, with its message.
[[noreturn]] void sqliteFail(sqlite3* db, const char* what)
{
    throw AppError(QStringLiteral("The import could not be written: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))),
                   QString::fromLatin1(what));
}

// Owns one prepared statement that is run once per row. Bound values survive sqlite3_reset, so a
// caller must bind every parameter before each run(), or the previous row's value is written
// again.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        // A throwing constructor skips the destructor, but SQLite leaves the statement null when
        // preparing fails, so there is nothing to finalize.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            sqliteFail(db, sql);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void text(int i, const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone when this method
        // returns, before run() uses the value.
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // Binds an empty string as NULL, which the COALESCE in kUpdate reads as "keep the present
    // value".
    void optText(int i, const QString& s)
    {
        if (s.isEmpty())
            sqlite3_bind_null(m_stmt, i);
        else
            text(i, s);
    }
    void real(int i, std::optional<double> v)
    {
        if (v)
            sqlite3_bind_double(m_stmt, i, *v);
        else
            sqlite3_bind_null(m_stmt, i);
    }
    void integer(int i, std::optional<qint64> v)
    {
        if (v)
            sqlite3_bind_int64(m_stmt, i, *v);
        else
            sqlite3_bind_null(m_stmt, i);
    }
    void run()
    {
        // The result is kept before the reset, which readies the statement for the next row
        // whether or not this one succeeded.
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            sqliteFail(m_db, "step");
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// ?7 fills both timestamps, so a new product starts with equal creation and update times.
const char* const kInsert =
    "INSERT INTO products (code, name, description, capital_price, selling_price, stock_quantity, image_path, "
    "category, is_active, created_at, updated_at) VALUES (?1, ?2, NULL, ?3, ?4, ?5, NULL, ?6, 1, ?7, ?7)";
// A NULL parameter keeps the column: an empty price cell leaves the price alone, while 0 sets it
// to zero. Stock is replaced, not added to, and a retired product becomes active again.
const char* const kUpdate =
    "UPDATE products SET name = COALESCE(?1, name), category = COALESCE(?2, category), "
    "capital_price = COALESCE(?3, capital_price), selling_price = COALESCE(?4, selling_price), "
    "stock_quantity = COALESCE(?5, stock_quantity), is_active = 1, updated_at = ?6 WHERE id = ?7";

// Every code of the catalogue (retired products too: codes stay unique) with its row id.
QHash<QString, qint64> existingCodes(SqliteDatabase& db)
{
    QHash<QString, qint64> codes;
    db.read(QStringLiteral("SELECT code, id FROM products"), {}, [&codes](Cursor& c) {
        while (c.next())
            codes.insert(c.text(0), c.integer(1));
    });
    return codes;
}

// Codes for rows without one, after the newest "PRD-" code, skipping any already taken (the
// rows with codes are written first, so the catalogue then holds every code of the file).
class CodeMaker {
public:
    // Splits after the first dash: "PRD-0042" gives the prefix "PRD-" and the number 42.
    CodeMaker(const QString& next, SqliteDatabase& db) : m_db(db)
    {
        m_prefix = next.left(next.indexOf(QLatin1Char('-')) + 1);
        m_number = next.mid(m_prefix.size()).toLongLong();
    }
    // The number moves on with every try, taken or not, so no candidate is tested twice. It is
    // padded to at least four digits: 42 gives "0042", while 12345 keeps its five.
    QString make()
    {
        for (;;) {
            const QString code = m_prefix + QStringLiteral("%1").arg(m_number++, 4, 10, QLatin1Char('0'));
            if (m_db.scalar(QStringLiteral("SELECT 1 FROM products WHERE code = ?"), {code}).isNull())
                return code;
        }
    }

private:
    SqliteDatabase& m_db;
    QString m_prefix;
    qint64 m_number = 0;
};

// The codes met so far as keyed 64-bit hashes with the record of each: a few words a row instead
// of the codes themselves. Two codes share a hash about once in 10^10 files of 100,000 rows.
class CodesSeen {
public:
    // The key is random for each object, so hashes can be compared only within one object and must
    // not be stored.
    CodesSeen() { crypto_shorthash_keygen(m_key); }
    // The record of an earlier row with `code`, or none (and `record` is remembered for it).
    std::optional<qint64> add(const QString& code, qint64 record)
    {
        // Rows without a code are not duplicates of each other; each gets a code of its own on
        // import.
        if (code.isEmpty())
            return std::nullopt;
        const QByteArray bytes = code.toUtf8();
        quint64 h = 0;
        crypto_shorthash(reinterpret_cast<unsigned char*>(&h), reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()), m_key);
        // The first record is never overwritten: with one code in records 2, 5 and 9, both 5 and 9
        // are reported against record 2.
        const auto it = m_first.constFind(h);
        if (it != m_first.constEnd())
            return *it;
        m_first.insert(h, record);
        return std::nullopt;
    }

private:
    unsigned char m_key[crypto_shorthash_KEYBYTES];
    QHash<quint64, qint64> m_first;
};

void addError(ImportRow& row, const QString& error)
{
    if (!row.error.isEmpty())
        row.error += QStringLiteral("; ");
    row.error += error;
}

// An unmapped field and a record too short to reach its column both give an empty string, which
// callers treat as an absent value.
QString cell(const QStringList& fields, const ColumnMapping& m, ImportField f)
{
    const int column = m[f];
    if (column < 0 || column >= fields.size())
        return {};
    // The reader already dropped the spaces around unquoted cells; quoted ones keep theirs (a
    // name may end in a space), but a cell of spaces alone is empty.
    const QString& text = fields.at(column);
    return text.trimmed().isEmpty() ? QString() : text;
}

// Leaves `out` unset for an empty cell as well as for a bad one; only the bad one adds an error
// and so makes the row a skip. Zero is accepted.
void readMoney(ImportRow& row, const QString& text, ImportField field, std::optional<double>& out)
{
    if (text.isEmpty())
        return;
    const auto value = CatalogImportService::parseNumber(text);
    if (!value) {
        addError(row, CatalogImportService::kNotNumber.arg(CatalogImportService::fieldHeader(field), text));
        return;
    }
    if (*value < 0) {
        addError(row, CatalogImportService::kNegative.arg(CatalogImportService::fieldHeader(field)));
        return;
    }
    out = *value;
}

// True for a record with no fields too. preview and readRows must both pass over these records
// without counting them, or row indexes would no longer match the flags.
bool blankRecord(const QStringList& fields)
{
    return std::all_of(fields.begin(), fields.end(), [](const QString& f) { return f.trimmed().isEmpty(); });
}

// A record's cells as a row with every problem but a code met twice (which needs the rows
// before it); `exists` says whether a code is in the catalogue.
template <typename Exists>
ImportRow checkedRow(const QStringList& fields, const ColumnMapping& m, qint64 record, Exists&& exists)
{
    // The action stays at its default, Skip; the caller sets it once the duplicate check is done.
    ImportRow row;
    row.record = record;
    row.code = CatalogImportService::unguardText(cell(fields, m, ImportField::Code));
    row.name = CatalogImportService::unguardText(cell(fields, m, ImportField::Name));
    row.category = CatalogImportService::unguardText(cell(fields, m, ImportField::Category));
    // A missing name is allowed only when the code is already in the catalogue, because the update
    // then keeps the stored name. A new product needs one.
    if (row.name.isEmpty() && !(!row.code.isEmpty() && exists(row.code)))
        addError(row, CatalogImportService::kNoName);
    readMoney(row, cell(fields, m, ImportField::Cost), ImportField::Cost, row.cost);
    readMoney(row, cell(fields, m, ImportField::Price), ImportField::Price, row.price);
    const QString stock = cell(fields, m, ImportField::Stock);
    if (!stock.isEmpty()) {
        const auto v = CatalogImportService::parseNumber(stock);
        const QString header = CatalogImportService::fieldHeader(ImportField::Stock);
        // The whole-number test comes first, so -2.5 is reported as not whole and -3 as negative,
        // while 12.0 is taken as 12. The 1e15 limit keeps the value within what a double holds
        // exactly and the cast within qint64.
        if (!v)
            addError(row, CatalogImportService::kNotNumber.arg(header, stock));
        else if (*v != std::trunc(*v) || std::abs(*v) > 1e15)
            addError(row, CatalogImportService::kNotWhole.arg(stock));
        else if (*v < 0)
            addError(row, CatalogImportService::kNegative.arg(header));
        else
            row.stock = qint64(*v);
    }
    return row;
}

// Rows are read again only from the file the preview read.
void requireSameFile(const ImportPreview& p)
{
    // Size and modification time stand for the file's identity, so the check costs no reading.
    // Offsets, flags and duplicates in the preview have meaning only for that file.
    const QFileInfo info(p.path);
    if (!info.exists() || info.size() != p.fileSize || info.lastModified() != p.fileModified)
        throw AppError(CatalogImportService::kFileChanged, p.path);
}

} // namespace

CatalogImportService::CatalogImportService() = default;
CatalogImportService::CatalogImportService(SqliteDatabase& db) : m_db(&db) {}

SqliteDatabase& CatalogImportService::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

std::optional<ImportField> CatalogImportService::fieldForHeader(const QString& header)
{
    const auto it = synonyms().constFind(normalized(header));
    if (it == synonyms().constEnd())
        return std::nullopt;
    return *it;
}

// The first column for a field wins. "Name, Price, SRP" maps Price to column 1, lists SRP as
// ignored and sets `unsure`, because both headers mean the selling price. Blank headers are not
// listed, and both output pointers may be null.
ColumnMapping CatalogImportService::matchHeaders(const QStringList& headers, bool* unsure, QStringList* ignored)
{
    ColumnMapping m;
    bool twice = false;
    for (int i = 0; i < headers.size(); ++i) {
        const auto field = fieldForHeader(headers.at(i));
        if (!field) {
            if (ignored && !headers.at(i).trimmed().isEmpty())
                ignored->append(headers.at(i).trimmed());
            continue;
        }
        if (m.has(*field)) {
            twice = true; // the first one counts until the user says otherwise
            if (ignored)
                ignored->append(headers.at(i).trimmed());
            continue;
        }
        m[*field] = i;
    }
    if (unsure)
        *unsure = twice || !m.has(ImportField::Name);
    return m;
}

bool CatalogImportService::hasAnyColumn(const ColumnMapping& mapping)
{
    return std::any_of(mapping.column.begin(), mapping.column.end(), [](int c) { return c >= 0; });
}

// Used in error messages. Each name is also a key of synonyms() once normalized, so a file headed
// with these names maps back to the same fields; keep the two in step.
QString CatalogImportService::fieldHeader(ImportField field)
{
    switch (field) {
    case ImportField::Code: return QStringLiteral("Code");
    case ImportField::Name: return QStringLiteral("Name");
    case ImportField::Category: return QStringLiteral("Category");
    case ImportField::Cost: return QStringLiteral("Capital");
    case ImportField::Price: return QStringLiteral("Price");
    case ImportField::Stock: return QStringLiteral("Stock");
    }
    return {};
}

// Accepts either decimal style. "1.234,50" has its comma last, so the dot is removed and the comma
// becomes the decimal point, giving 1234.5; "₱1,234.50" gives the same value. Text that cannot be
// read as one finite number gives no value.
std::optional<double> CatalogImportService::parseNumber(const QString& input)
{
    QString t = input.trimmed();
    for (const QString& unit : {QStringLiteral("PHP"), QStringLiteral("Php"), QStringLiteral("\u20B1")})
        if (t.startsWith(unit))
            t = t.mid(unit.size()).trimmed();
    // Inner spaces are dropped as well, so "1 234.50" reads as 1234.5.
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    const qsizetype comma = t.lastIndexOf(QLatin1Char(','));
    if (dot >= 0 && comma >= 0) {
        // The later one is the decimal mark, the other groups thousands.
        if (comma > dot) {
            t.remove(QLatin1Char('.'));
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        } else {
            t.remove(QLatin1Char(','));
        }
    } else if (comma >= 0) {
        // With commas alone, groups of exactly three digits mean thousands: "1,234" is 1234.
        // Otherwise a single comma is a decimal mark, so "12,5" is 12.5, and several that do not
        // form groups, as in "1,23,4", are refused.
        static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}(,\\d{3})+$"));
        if (grouped.match(t).hasMatch())
            t.remove(QLatin1Char(','));
        else if (t.count(QLatin1Char(',')) == 1)
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        else
            return std::nullopt;
    }
    bool ok = false;
    // The C locale fixes the dot as decimal mark whatever the machine's settings. It also reads
    // "inf" and "nan" as numbers, hence the finite check.
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Removes a leading apostrophe only where it shields a character that a spreadsheet could take as
// the start of a formula, or a tab or carriage return: "'=A1" becomes "=A1", but a name such as
// "'70s" keeps its apostrophe.
QString CatalogImportService::unguardText(const QString& text)
{
    if (text.size() >= 2 && text.at(0) == QLatin1Char('\'')) {
        const QChar c = text.at(1);
        if (c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r')
            return text.mid(1);
    }
    return text;
}

QString CatalogImportService::summary(const ImportResult& r)
{
    return kSummary.arg(QLocale().toString(r.added), QLocale().toString(r.updated), QLocale().toString(r.skipped));
}

ImportPreview CatalogImportService::preview(const QString& path, const std::optional<ColumnMapping>& mapping,
                                            const Progress& progress)
{
    ImportPreview p;
    p.path = path;
    const QFileInfo info(path);
    p.fileSize = info.size();
    p.fileModified = info.lastModified();
    // Read once up front, so checking a row costs a hash lookup and not a query.
    const QHash<QString, qint64> codes = existingCodes(db());
    const auto exists = [&codes](const QString& code) { return codes.contains(code); };
    CodesSeen seen;
    bool header = true;
    p.delimiter = CsvReader::readFile(path, [&](const QStringList& fields, qint64 record, qint64 offset) {
        if (header) {
            header = false;
            p.headers = fields;
            p.mapping = matchHeaders(fields, &p.mappingUnsure, &p.ignoredColumns);
            // A mapping given by the caller replaces the guessed one entirely, so the ignored
            // columns are worked out again as those that no field uses.
            if (mapping) {
                p.mapping = *mapping;
                p.mappingUnsure = false;
                p.ignoredColumns.clear();
                for (int i = 0; i < fields.size(); ++i)
                    if (std::find(p.mapping.column.begin(), p.mapping.column.end(), i) == p.mapping.column.end()
                        && !fields.at(i).trimmed().isEmpty())
                        p.ignoredColumns.append(fields.at(i).trimmed());
            }
            // Applies to a mapping from the caller too: with no column assigned there is nothing
            // to import, so the question stays open.
            if (!hasAnyColumn(p.mapping))
                p.mappingUnsure = true;
            return true;
        }
        if (blankRecord(fields))
            return true; // a spreadsheet's trailing empty rows
        if (progress && record % 4096 == 0)
            progress(record);
        const qint64 index = p.rowCount();
        // Taken before the row's flag is pushed, so checkpoint k always describes row k * 256.
        // readRows relies on this to find its starting point by division.
        if (index % ImportCheckpoint::kRows == 0)
            p.checkpoints.push_back({offset, record});
        ImportRow row = checkedRow(fields, p.mapping, record, exists);
        const bool known = !row.code.isEmpty() && exists(row.code);
        // Every code is remembered, even from a row that already has an error. A later row with
        // the same code is therefore skipped although the first one will not be written either.
        if (const auto first = seen.add(row.code, record)) {
            addError(row, kDuplicate.arg(row.code).arg(*first));
            p.duplicateOf.insert(index, *first);
        }
        if (!row.error.isEmpty()) {
            row.action = ImportRow::Action::Skip;
            ++p.skips;
        } else if (known) {
            row.action = ImportRow::Action::Update;
            ++p.updates;
        } else {
            row.action = ImportRow::Action::Add;
            ++p.adds;
        }
        // The action fits in the low two bits. The extra bit records the catalogue lookup, so
        // readRows can repeat the name check without the database.
        p.flags.push_back(quint8(quint8(row.action) | (known ? ImportPreview::kExists : 0)));
        return true;
    });
    // Still set only if the reader delivered no record at all. A file with just a header passes
    // and gives a preview with no rows.
    if (header)
        throw AppError(kEmptyFile);
    return p;
}

// Hands over the rows from `first` up to `first + count`, cut off at the last row: with 1000 rows,
// first 990 and count 50 give ten rows. An empty or negative range returns before the file is
// touched.
void CatalogImportService::readRows(const ImportPreview& p, qint64 first, qint64 count,
                                    const std::function<void(qint64 row, ImportRow&& values)>& each)
{
    const qint64 end = std::min(p.rowCount(), first + count);
    if (first < 0 || first >= end)
        return;
    requireSameFile(p);
    // For first = 600 this picks checkpoint 2, so reading starts at row 512 and the 88 rows before
    // 600 are counted but not delivered.
    const qint64 c = first / ImportCheckpoint::kRows;
    const ImportCheckpoint& at = p.checkpoints[size_t(c)];
    qint64 index = c * ImportCheckpoint::kRows;
    CsvReader::readFileFrom(p.path, at.offset, p.delimiter, at.record,
                            [&](const QStringList& fields, qint64 record, qint64) {
                                if (blankRecord(fields))
                                    return true;
                                if (index >= first) {
                                    // The stored bit answers for the catalogue as it was at
                                    // preview time, so the row gets the same errors it was shown
                                    // with, even if products have changed since.
                                    const bool known = p.flags[size_t(index)] & ImportPreview::kExists;
                                    ImportRow row = checkedRow(fields, p.mapping, record,
                                                               [known](const QString&) { return known; });
                                    const auto twice = p.duplicateOf.constFind(index);
                                    if (twice != p.duplicateOf.constEnd())
                                        addError(row, kDuplicate.arg(row.code).arg(*twice));
                                    // Taken from the preview and not worked out again, so it
                                    // agrees with the preview's counts.
                                    row.action = p.action(index);
                                    each(index, std::move(row));
                                }
                                // Returning false stops the reader after the last wanted row, so a
                                // page near the start does not read the rest of the file.
                                return ++index < end;
                            });
    // Found only at the end, when the earlier rows have already been passed to `each`; a caller
    // must be ready to discard what it did with them.
    if (index < end)
        throw AppError(kFileChanged, p.path); // fewer rows than were read before
}

// Holds all requested rows in memory at once, so it suits a page of rows; apply streams through
// readRows instead.
std::vector<ImportRow> CatalogImportService::rows(const ImportPreview& p, qint64 first, qint64 count)
{
    std::vector<ImportRow> out;
    readRows(p, first, count, [&out](qint64, ImportRow&& row) { out.push_back(std::move(row)); });
    return out;
}

ImportResult CatalogImportService::apply(const ImportPreview& preview)
{
    SqliteDatabase& database = db();
    // One stamp for the whole import, so all rows written by it carry the same time.
    const QString stamp = toIsoLocal(tavrin::now());
    return database.transaction([&] {
        ImportResult r;
        // Read again inside the transaction, because the catalogue may have changed since the
        // preview. A row previewed as new becomes an update if its code exists by now.
        const QHash<QString, qint64> codes = existingCodes(database);
        sqlite3* handle = database.handle();
        Statement insert(handle, kInsert);
        Statement update(handle, kUpdate);
        // Fills the defaults for absent cells: zero for cost, price and stock, and "General" for
        // the category. The code is a separate parameter because codeless rows receive a made one.
        const auto add = [&](const ImportRow& row, const QString& code) {
            insert.text(1, code);
            insert.text(2, row.name);
            insert.real(3, row.cost.value_or(0.0));
            insert.real(4, row.price.value_or(0.0));
            insert.integer(5, row.stock.value_or(0));
            insert.text(6, row.category.isEmpty() ? QStringLiteral("General") : row.category);
            insert.text(7, stamp);
            insert.run();
            ++r.added;
        };
        // Rows without a code get theirs after every row with one is in, so a made code can
        // never be one that a later row of the file brings.
        qint64 codeless = 0;
        readRows(preview, 0, preview.rowCount(), [&](qint64 index, ImportRow&& row) {
            if (preview.action(index) == ImportRow::Action::Skip) {
                ++r.skipped;
                return;
            }
            // The map is not extended as rows are inserted. It need not be, since the preview
            // marks every repeat of a code as Skip and each code is written at most once.
            const auto existing = row.code.isEmpty() ? codes.constEnd() : codes.constFind(row.code);
            if (existing != codes.constEnd()) {
                update.optText(1, row.name);
                update.optText(2, row.category);
                update.real(3, row.cost);
                update.real(4, row.price);
                update.integer(5, row.stock);
                update.text(6, stamp);
                update.integer(7, *existing);
                update.run();
                ++r.updated;
            } else if (row.name.isEmpty()) {
                ++r.skipped; // the product it would update is gone since the preview
            } else if (row.code.isEmpty()) {
                // Only counted here, to decide whether the file has to be read a second time.
                ++codeless;
            } else {
                add(row, row.code);
            }
        });
        if (codeless > 0) {
            // Created after the first reading, so the next code is asked for when the file's own
            // codes are already in the table.
            CodeMaker maker(ProductRepository(database).getNextProductCode(), database);
            readRows(preview, 0, preview.rowCount(), [&](qint64 index, ImportRow&& row) {
                // Must select exactly the rows counted as codeless above. Skipped rows were
                // already counted in the first reading and are not counted again, so the three
                // totals add up to the row count.
                if (preview.action(index) != ImportRow::Action::Skip && row.code.isEmpty() && !row.name.isEmpty())
                    add(row, maker.make());
            });
        }
        return r;
    });
}

} // namespace tavrin
