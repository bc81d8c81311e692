/*
 * Declares the audit log screen together with the texts it displays. The child widgets are created
 * once in the constructor with the screen as their parent, so Qt deletes them with it. Loading,
 * opening a row and exporting deliver their results in callbacks, and the flags at the end record
 * what is still under way.
 */
#pragma once

#include "core/audit/audit_log.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace tavrin {

class ActivityModel;
class ErrorBox;

// The activity log in the back office: date range, person and action filters, newest first;
// a row opens to its before and after; the filtered rows export to CSV.
class ActivityScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Activity");
    static inline const QString kFrom = QStringLiteral("From");
    static inline const QString kTo = QStringLiteral("To");
    static inline const QString kEveryone = QStringLiteral("Everyone");
    static inline const QString kEveryAction = QStringLiteral("Every action");
    static inline const QString kExport = QStringLiteral("Export CSV");
    static inline const QString kExportTitle = QStringLiteral("Export the activity log");
    static inline const QString kCsvFilter = QStringLiteral("CSV files (*.csv)");
    static inline const QString kExported = QStringLiteral("%1 rows exported.");
    static inline const QString kRowCount = QStringLiteral("%1 rows");
    // Ends in a colon and a space because the error text is appended directly.
    static inline const QString kLoadFailed = QStringLiteral("Could not read the activity log: ");
    static inline const QString kExportFailed = QStringLiteral("Could not export: ");
    static inline const QString kBroken = AuditLog::kBrokenText;
    // The leading space separates it from kBroken, which it follows in the same message.
    static inline const QString kBrokenAt = QStringLiteral(" First changed row: %1.");

    explicit ActivityScreen(QWidget* parent = nullptr);

    ActivityModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }
    bool isLoading() const { return m_loading; }
    void reload();
    // Ignores a row outside the model, and any call while an entry is being fetched or shown.
    void openRow(int row);
    void exportCsv();

private:
    AuditFilter filter() const;

    ActivityModel* m_model;
    QTableView* m_table;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_person;
    QComboBox* m_action;
    QPushButton* m_export;
    QLabel* m_count;
    ErrorBox* m_error;
    // Set when reload starts and cleared by its result or its failure.
    bool m_loading = false;
    // True only while reload refills the person and action boxes.
    bool m_filling = false;
    bool m_opening = false;
};

} // namespace tavrin
