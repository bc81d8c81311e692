#pragma once

#include "features/spreadsheets/models/catalog_import.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class SqliteDatabase;

// Bulk catalogue import from a CSV or TSV file: the headers matched to product fields, every row
// checked before anything is written, then all rows written in one transaction (rows whose code
// exists update that product, retired ones come back; new codes are added). Synchronous and
// thread-safe: screens run it on a background lane.
class CatalogImportService {
public:
    static inline const QString kNoName = QStringLiteral("No name");
    static inline const QString kNotNumber = QStringLiteral("%1 is not a number: \"%2\"");
    static inline const QString kNegative = QStringLiteral("%1 is negative");
    static inline const QString kNotWhole = QStringLiteral("Stock is not a whole number: \"%1\"");
    static inline const QString kDuplicate = QStringLiteral("Code %1 is also on row %2");
    static inline const QString kEmptyFile = QStringLiteral("The file has no header row.");
    static inline const QString kNoKnownColumn = QStringLiteral(
        "None of the file's columns is a catalogue column (code, name, category, capital, price, stock).");
    static inline const QString kSummary = QStringLiteral("%1 added, %2 updated, %3 skipped");
    static inline const QString kFileChanged =
        QStringLiteral("The file changed after it was read. Choose it again to read it as it is now.");

    CatalogImportService(); // the shared connection of DatabaseHelper
    explicit CatalogImportService(SqliteDatabase& db);

    // Called every few thousand records with the count read so far; may throw to stop.
    using Progress = std::function<void(qint64 records)>;

    // Reads and checks the file against the catalogue. Without a mapping the headers choose
    // the columns (the preview says when they are unsure, also when none is known). Writes
    // nothing.
    ImportPreview preview(const QString& path, const std::optional<ColumnMapping>& mapping = {},
                          const Progress& progress = {});
    // Writes the preview's good rows in one transaction (add or update is decided again
    // against the catalogue as it is now), reading them again from the file; throws AppError
    // kFileChanged when the file is no longer the one previewed.
    ImportResult apply(const ImportPreview& preview);

    // Rows first .. first + count - 1 of a preview, read again from its file, with what the
    // preview found (action, problems). Throws AppError kFileChanged like apply.
    static std::vector<ImportRow> rows(const ImportPreview& preview, qint64 first, qint64 count);
    static void readRows(const ImportPreview& preview, qint64 first, qint64 count,
                         const std::function<void(qint64 row, ImportRow&& values)>& each);

    // The field a header names (any case, spaces, "_" and "-" ignored; a few synonyms).
    static std::optional<ImportField> fieldForHeader(const QString& header);
    // Whether the mapping takes any column of the file at all.
    static bool hasAnyColumn(const ColumnMapping& mapping);
    // Columns by their headers; `unsure` when there is no name column or a field is named twice.
    static ColumnMapping matchHeaders(const QStringList& headers, bool* unsure, QStringList* ignored);
    // The exported header of a field ("Code", "Name", "Category", "Capital", "Price", "Stock").
    static QString fieldHeader(ImportField field);
    // A number as spreadsheets write them: "1234.5", "1,234.50", "1.234,50", "12,5", "PHP 10".
    static std::optional<double> parseNumber(const QString& text);
    // Undoes the formula guard of exported text ("'=x" -> "=x").
    static QString unguardText(const QString& text);
    static QString summary(const ImportResult& r);

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
