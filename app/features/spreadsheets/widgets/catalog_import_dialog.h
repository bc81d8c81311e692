/*
 * Holds one file path for the dialog's life and takes it through loading, mapping and preview
 * pages. The caller constructs the dialog, calls start() to read the file, and listens to
 * imported() for the result. The chosen columns and the last finished preview are kept as members,
 * so a change of columns can read the same file again.
 */
#pragma once

#include "core/platform/async.h"
#include "core/texts.h"
#include "core/widgets/kervo_dialog.h"
#include "features/spreadsheets/models/catalog_import.h"

#include <QList>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QSortFilterProxyModel;
class QStackedWidget;
class QTableView;

namespace tavrin {

class ImportPreviewModel;

// "Import from Spreadsheet": reads the chosen file in the background, asks for the columns when
// the headers do not settle them, lists every row with what will happen to it and why a row is
// skipped, and only then writes the good rows in one transaction.
class CatalogImportDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = CommonTexts::kImportCatalog;
    static inline const QString kPickTitle = QStringLiteral("Choose a Spreadsheet (CSV or TSV)");
    static inline const QString kFilter = QStringLiteral("Spreadsheet text (*.csv *.tsv *.txt);;All files (*)");
    static inline const QString kReading = QStringLiteral("Reading the file...");
    static inline const QString kReadingRows = QStringLiteral("Reading the file... %1 rows");
    static inline const QString kMappingLine = QStringLiteral(
        "Which column of the file holds each product field? Fields left out keep their value on products "
        "that exist and take the default on new ones.");
    static inline const QString kNotInFile = QStringLiteral("(not in the file)");
    static inline const QString kColumnItem = QStringLiteral("Column %1: %2");
    static inline const QString kSummary = QStringLiteral("%1 new, %2 to update, %3 skipped");
    static inline const QString kIgnored = QStringLiteral("Columns not imported: %1");
    static inline const QString kOnlyProblems = QStringLiteral("Show only rows with problems");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kChangeColumns = QStringLiteral("Change Columns");
    static inline const QString kUseColumns = QStringLiteral("Use These Columns");
    static inline const QString kImport = QStringLiteral("Import %1 Products");
    static inline const QString kNoName = QStringLiteral("Choose the column with the product names.");

    CatalogImportDialog(QString path, QWidget* parent = nullptr);

    // Reads the file (with the columns the user chose, once chosen).
    void start();
    // Writes the previewed rows.
    void import();

    bool isReading() const { return m_reading; }
    // Null until a read has succeeded. The pointer is good only while this preview is the current
    // one, as the next successful read replaces it.
    const ImportPreview* preview() const { return m_preview.get(); }
    ImportPreviewModel* model() const { return m_model; }
    QSortFilterProxyModel* filter() const { return m_filter; }
    QStackedWidget* pages() const { return m_pages; }
    // One box per import field, in field order; they are filled each time the mapping page is
    // shown.
    QList<QComboBox*> columnBoxes() const { return m_boxes; }

Q_SIGNALS:
    // Sent after the rows are written, and only if the dialog object still exists then.
    void imported(const ImportResult& result);

private:
    // The values are page indexes of m_pages and must match the order in which the constructor
    // adds the pages.
    enum Page { Loading, Mapping, Preview };
    void showMapping();
    void showPreview();
    void applyMapping();

    QString m_path;
    // Empty until the user confirms columns; each later read is then given these.
    std::optional<ColumnMapping> m_mapping;
    // Shared and const because the table model and the import job hold it too.
    std::shared_ptr<const ImportPreview> m_preview;
    CancelToken m_token;
    // Set from start() until the read succeeds or fails; import() does nothing meanwhile.
    bool m_reading = false;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_progress = nullptr;
    QList<QComboBox*> m_boxes;
    QLabel* m_summary = nullptr;
    QLabel* m_ignored = nullptr;
    QCheckBox* m_onlyProblems = nullptr;
    QTableView* m_table = nullptr;
    ImportPreviewModel* m_model = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_columns = nullptr;
    QPushButton* m_useColumns = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace tavrin
