#pragma once

#include <QDate>
#include <QPushButton>

#include <functional>
#include <utility>

namespace tavrin {

// "Export Spreadsheet" of the period report: asks where to save (an Excel workbook or CSV, by
// the chosen name) and writes the range's transactions and its sales by product and by day in
// the background.
class ReportSpreadsheetButton : public QPushButton {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("Spreadsheet");
    static inline const QString kSaveTitle = QStringLiteral("Save the Report as a Spreadsheet");
    static inline const QString kFilters =
        QStringLiteral("Excel workbook (*.xlsx);;CSV, comma-separated (*.csv)");
    static inline const QString kSaved = QStringLiteral("Saved %1 (%2 transactions)");

    using Range = std::function<std::pair<QDate, QDate>()>;
    ReportSpreadsheetButton(Range range, QWidget* parent = nullptr);

    // Writes the report to `path` (.csv: CSV; anything else: a workbook).
    void exportTo(const QString& path);
    bool isBusy() const { return m_busy; }

Q_SIGNALS:
    void exported(const QString& path);

private:
    void choose();
    Range m_range;
    bool m_busy = false;
};

} // namespace tavrin
