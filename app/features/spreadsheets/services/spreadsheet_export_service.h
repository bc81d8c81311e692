#pragma once

#include <QDate>
#include <QString>

namespace tavrin {

class SqliteDatabase;

// How many rows each part of a report export holds.
struct ReportExportCounts {
    qint64 transactions = 0;
    qint64 products = 0;
    qint64 days = 0;
    bool operator==(const ReportExportCounts&) const = default;
};

// The catalogue and the period report written as spreadsheets. Rows are read with a cursor and
// written as they come, so memory stays flat in the row count. Files appear complete or not
// at all (written under a temporary name, then renamed). Synchronous: screens run it on the
// file lane.
class SpreadsheetExportService {
public:
    static inline const QString kTransactionsSheet = QStringLiteral("Transactions");
    static inline const QString kProductsSheet = QStringLiteral("Sales by Product");
    static inline const QString kDaysSheet = QStringLiteral("Sales by Day");
    static inline const QString kWriteFailed = QStringLiteral("The file could not be written: %1");
    static inline const QString kBadRange = QStringLiteral("The report's first day is after its last day.");

    SpreadsheetExportService(); // the shared connection of DatabaseHelper
    explicit SpreadsheetExportService(SqliteDatabase& db);

    // Active products by name, in the import's columns (Code, Name, Category, Capital, Price,
    // Stock). Returns the number of products written.
    qint64 exportCatalogCsv(const QString& path);

    // The sales of the whole days from `from` to `to`: every transaction, then completed sales
    // by product and by day. CSV: the three parts one under the other, each with a title row.
    ReportExportCounts exportReportCsv(const QString& path, const QDate& from, const QDate& to);
    // The same as a workbook of three sheets with number cells, a money format and frozen
    // header rows.
    ReportExportCounts exportReportXlsx(const QString& path, const QDate& from, const QDate& to);

    // "tavrin_catalog_yyyyMMdd.csv", "tavrin_report_yyyyMMdd_yyyyMMdd.xlsx".
    static QString catalogFileName(const QDate& day);
    static QString reportFileName(const QDate& from, const QDate& to, const QString& suffix);

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
