/*
 * Walks the user through a spreadsheet import on three stacked pages: loading, column mapping and
 * preview. start() reads the file on the file lane and lands on the preview, or on the mapping
 * page when the columns are unsure and the user has chosen none. applyMapping() stores the chosen
 * columns and calls start() again, so a change of columns is a fresh read of the file. import()
 * then writes from the last finished preview, which the table model shares.
 */
#include "catalog_import_dialog.h"

#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "features/spreadsheets/services/catalog_import_service.h"
#include "features/spreadsheets/widgets/import_preview_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrin {

CatalogImportDialog::CatalogImportDialog(QString path, QWidget* parent)
    : KervoDialog({.title = kTitle, .icon = KervoIcon::Inventory}, parent), m_path(std::move(path))
{
    setObjectName(QStringLiteral("catalogImportDialog"));
    setSubtitle(QFileInfo(m_path).fileName());
    setWidthLimit(1100);
    setHeightLimit(0.9, 760);
    setBodyScrolls(false);

    m_pages = new QStackedWidget(this);
    body()->addWidget(m_pages, 1);

    // Loading.
    auto* loading = new QWidget(m_pages);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new BusySpinner(32, 2.8, loading), 0, Qt::AlignCenter);
    m_progress = DialogParts::label(kReading, QStringLiteral("caption"), loading);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    m_progress->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(m_progress);
    loadingLayout->addStretch(1);
    loading->setMinimumHeight(200);
    m_pages->addWidget(loading);

    // Mapping.
    auto* mapping = new QWidget(m_pages);
    auto* mappingLayout = new QVBoxLayout(mapping);
    mappingLayout->setContentsMargins(0, 0, 0, 0);
    auto* line = DialogParts::label(kMappingLine, QStringLiteral("caption"), mapping);
    line->setWordWrap(true);
    mappingLayout->addWidget(line);
    auto* grid = new QGridLayout();
    for (int f = 0; f < kImportFieldCount; ++f) {
        grid->addWidget(DialogParts::label(CatalogImportService::fieldHeader(ImportField(f)), QString(),
                                           mapping),
                        f, 0);
        auto* box = new QComboBox(mapping);
        box->setObjectName(QStringLiteral("columnFor%1").arg(CatalogImportService::fieldHeader(ImportField(f))));
        grid->addWidget(box, f, 1);
        // The boxes are kept in field order: later code takes m_boxes.at(f) as the box of
        // ImportField(f).
        m_boxes << box;
    }
    grid->setColumnStretch(1, 1);
    mappingLayout->addLayout(grid);
    mappingLayout->addStretch(1);
    m_pages->addWidget(mapping);

    // Preview.
    auto* preview = new QWidget(m_pages);
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    m_summary = DialogParts::label(QString(), QString(), preview);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    previewLayout->addWidget(m_summary);
    m_ignored = DialogParts::label(QString(), QStringLiteral("caption"), preview);
    m_ignored->setObjectName(QStringLiteral("importIgnored"));
    m_ignored->setWordWrap(true);
    previewLayout->addWidget(m_ignored);
    m_onlyProblems = new QCheckBox(kOnlyProblems, preview);
    m_onlyProblems->setObjectName(QStringLiteral("onlyProblems"));
    previewLayout->addWidget(m_onlyProblems);
    m_model = new ImportPreviewModel(this);
    m_filter = new QSortFilterProxyModel(this);
    m_filter->setSourceModel(m_model);
    m_filter->setFilterRole(ImportPreviewModel::kSkippedRole);
    m_table = new QTableView(preview);
    m_table->setObjectName(QStringLiteral("importTable"));
    m_table->setModel(m_filter);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(28);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Fixed widths: fitting columns to their contents would read all 100,000 rows.
    const int widths[] = {64, 80, 110, 220, 110, 90, 90, 70};
    // Eight widths for the columns from row number to stock; the ninth, the problem text,
    // stretches over what is left.
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->setMinimumHeight(280);
    previewLayout->addWidget(m_table, 1);
    m_pages->addWidget(preview);

    connect(m_onlyProblems, &QCheckBox::toggled, this, [this](bool only) {
        // The proxy compares the role's bool as text, so "true" keeps the skipped rows, and an
        // empty pattern lets every row through.
        m_filter->setFilterFixedString(only ? QStringLiteral("true") : QString());
    });

    m_cancel = addAction(kCancel, QStringLiteral("cancelButton"), ActionRole::Text);
    m_columns = addAction(kChangeColumns, QStringLiteral("changeColumnsButton"), ActionRole::Outlined);
    m_useColumns = addAction(kUseColumns, QStringLiteral("useColumnsButton"), ActionRole::Primary);
    m_import = addAction(kImport.arg(0), QStringLiteral("importButton"), ActionRole::Primary);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_columns, &QPushButton::clicked, this, &CatalogImportDialog::showMapping);
    connect(m_useColumns, &QPushButton::clicked, this, &CatalogImportDialog::applyMapping);
    connect(m_import, &QPushButton::clicked, this, &CatalogImportDialog::import);
    // finished comes on accept and reject alike, so a read still running is told to stop however
    // the dialog closes.
    connect(this, &QDialog::finished, this, [this] { m_token.cancel(); });
    m_columns->hide();
    m_useColumns->hide();
    m_import->hide();
}

void CatalogImportDialog::start()
{
    // Stops an earlier read first, then takes a new token: the cancelled one would end the new
    // read as well.
    m_token.cancel();
    m_token = CancelToken();
    m_reading = true;
    showError(QString());
    m_progress->setText(kReading);
    m_pages->setCurrentIndex(Loading);
    m_columns->hide();
    m_useColumns->hide();
    m_import->hide();
    // The worker gets copies of the path and the mapping, so it never touches the dialog's members
    // from its own lane.
    const QString path = m_path;
    const std::optional<ColumnMapping> mapping = m_mapping;
    async::task(
        Lane::Files, this, m_token,
        [path, mapping](TaskControl& control) {
            auto preview = std::make_shared<ImportPreview>(
                CatalogImportService().preview(path, mapping, [&control](qint64 records) {
                    // Cancelling takes effect here, at the reader's next progress call: the
                    // exception leaves preview() before there is a result.
                    control.throwIfCancelled();
                    control.setProgress(records, 0);
                }));
            return std::shared_ptr<const ImportPreview>(std::move(preview));
        },
        [this](qint64 done, qint64) { m_progress->setText(kReadingRows.arg(QLocale().toString(done))); },
        [this](std::shared_ptr<const ImportPreview> preview) {
            m_reading = false;
            m_preview = std::move(preview);
            // Columns the user chose are not questioned again: without the second test an unsure
            // file could lead back to the mapping page after each choice.
            if (m_preview->mappingUnsure && !m_mapping)
                showMapping();
            else
                showPreview();
        },
        [this](const QString& message) {
            m_reading = false;
            showError(message);
            // With an earlier preview its headers can fill the mapping page, so the user may try
            // other columns while the error is shown. A first read that fails has no headers to
            // offer.
            if (m_preview)
                showMapping();
        });
}

void CatalogImportDialog::showMapping()
{
    if (!m_preview)
        return;
    for (int f = 0; f < kImportFieldCount; ++f) {
        QComboBox* box = m_boxes.at(f);
        box->clear();
        box->addItem(kNotInFile, -1);
        for (int c = 0; c < m_preview->headers.size(); ++c)
            box->addItem(kColumnItem.arg(c + 1).arg(m_preview->headers.at(c)), c);
        // An item's data is the column's index from 0, while its label counts from 1. A field
        // mapped to column 2 finds item 3, labelled "Column 3", as item 0 is "(not in the file)".
        // When no item matches, findData gives -1, which max turns into item 0.
        box->setCurrentIndex(std::max(0, box->findData(m_preview->mapping.column[size_t(f)])));
    }
    m_pages->setCurrentIndex(Mapping);
    m_columns->hide();
    m_import->hide();
    m_useColumns->show();
    refit();
}

void CatalogImportDialog::applyMapping()
{
    ColumnMapping m;
    for (int f = 0; f < kImportFieldCount; ++f)
        m.column[size_t(f)] = m_boxes.at(f)->currentData().toInt();
    // Either a name or a code column is enough; price and stock alone are turned back. m_mapping
    // is set only after this test, so a refused choice leaves the last one in force.
    if (!m.has(ImportField::Name) && !m.has(ImportField::Code)) {
        showError(kNoName);
        return;
    }
    m_mapping = m;
    start();
}

void CatalogImportDialog::showPreview()
{
    const QLocale locale;
    m_summary->setText(kSummary.arg(locale.toString(m_preview->adds), locale.toString(m_preview->updates),
                                    locale.toString(m_preview->skips)));
    m_ignored->setText(kIgnored.arg(m_preview->ignoredColumns.join(QStringLiteral(", "))));
    m_ignored->setVisible(!m_preview->ignoredColumns.isEmpty());
    m_model->setPreview(m_preview);
    m_pages->setCurrentIndex(Preview);
    m_useColumns->hide();
    m_columns->show();
    // 12 new, 3 to update and 5 skipped give "Import 15 Products"; with nothing to write the
    // button is disabled.
    const int writes = m_preview->adds + m_preview->updates;
    m_import->setText(kImport.arg(locale.toString(writes)));
    m_import->setEnabled(writes > 0);
    m_import->show();
    refit();
}

void CatalogImportDialog::import()
{
    // During a new read m_preview still holds the rows of the old columns, which must not be
    // written.
    if (!m_preview || m_reading)
        return;
    // The job holds its own share of the preview, so the rows outlive the dialog and any later
    // read.
    const std::shared_ptr<const ImportPreview> preview = m_preview;
    // The signal outlives the dialog's close: its receivers hear of the import after it closed.
    QPointer<CatalogImportDialog> self(this);
    submit(m_import, [preview] { return CatalogImportService().apply(*preview); },
           [self](const ImportResult& result) {
               if (self)
                   Q_EMIT self->imported(result);
           });
}

} // namespace tavrin
