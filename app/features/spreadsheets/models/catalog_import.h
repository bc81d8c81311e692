#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace tavrin {

// The product fields a catalogue spreadsheet can fill, in the order of the exported columns.
enum class ImportField { Code, Name, Category, Cost, Price, Stock };
inline constexpr int kImportFieldCount = 6;

// Which column of the file fills each field (-1: none).
struct ColumnMapping {
    std::array<int, kImportFieldCount> column{-1, -1, -1, -1, -1, -1};

    int& operator[](ImportField f) { return column[size_t(f)]; }
    int operator[](ImportField f) const { return column[size_t(f)]; }
    bool has(ImportField f) const { return (*this)[f] >= 0; }
    bool operator==(const ColumnMapping&) const = default;
};

// One data record of the file, read and checked. Empty cells are absent values: a new product
// takes the defaults, an updated one keeps what it has.
struct ImportRow {
    enum class Action : quint8 { Add, Update, Skip };

    qint64 record = 0; // the record's number in the file (1 = the header)
    QString code;      // empty: a new product gets the next free code
    QString name;
    QString category;
    std::optional<double> cost;
    std::optional<double> price;
    std::optional<qint64> stock;
    Action action = Action::Skip;
    QString error; // why the row is skipped ("; " between several)
};

// Where the rows of a read file can be read again from: every kRows-th row's first byte and
// record number.
struct ImportCheckpoint {
    static constexpr qint64 kRows = 256;
    qint64 offset = 0;
    qint64 record = 0;
};

// A file read and checked against the catalogue, before anything is written. It keeps a byte a
// row, not the rows: they are read again from the file to be shown or written, so a file of any
// length is previewed in the same memory.
struct ImportPreview {
    QString path;
    char delimiter = ',';
    QStringList headers;
    ColumnMapping mapping;
    // True when the headers alone do not settle the mapping (no name column, or two columns
    // for one field): the user confirms the columns before the import.
    bool mappingUnsure = false;
    QStringList ignoredColumns;
    int adds = 0;
    int updates = 0;
    int skips = 0;

    // Per row: its action, and whether its code was in the catalogue.
    static constexpr quint8 kActionMask = 0x3;
    static constexpr quint8 kExists = 0x4;
    std::vector<quint8> flags;
    std::vector<ImportCheckpoint> checkpoints;
    // Rows whose code an earlier row already has (by row index), with that row's record.
    QHash<qint64, qint64> duplicateOf;
    // The file as it was read: rows are read again only from the same file.
    qint64 fileSize = 0;
    QDateTime fileModified;

    qint64 rowCount() const { return qint64(flags.size()); }
    ImportRow::Action action(qint64 row) const { return ImportRow::Action(flags[size_t(row)] & kActionMask); }
    // What the preview holds beyond its headers, in bytes: grows by about a byte a row.
    qint64 heldBytes() const
    {
        return qint64(flags.capacity() + checkpoints.capacity() * sizeof(ImportCheckpoint))
            + duplicateOf.size() * 32;
    }
};

// What an import wrote.
struct ImportResult {
    int added = 0;
    int updated = 0;
    int skipped = 0;
    bool operator==(const ImportResult&) const = default;
};

} // namespace tavrin
