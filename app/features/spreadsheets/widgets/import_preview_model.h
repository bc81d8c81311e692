#pragma once

#include "features/spreadsheets/models/catalog_import.h"

#include <QAbstractTableModel>

#include <memory>
#include <utility>
#include <vector>

namespace tavrin {

// Every row of an import preview, one table row each, the ones with errors in the error colour.
// The rows are read again from the file a block at a time as they come into view, and only a few
// blocks are kept: a file of any length is shown in the same memory.
class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { RowNumber, Status, Code, Name, Category, Capital, Price, Stock, Problem, ColumnCount };
    // True for rows that are skipped (the "only rows with problems" filter reads it).
    static constexpr int kSkippedRole = Qt::UserRole + 1;

    static inline const QString kNew = QStringLiteral("New");
    static inline const QString kUpdate = QStringLiteral("Update");
    static inline const QString kSkip = QStringLiteral("Skipped");
    static inline const QString kMadeCode = QStringLiteral("(new code)");
    static inline const QString kRowHeader = QStringLiteral("Row");
    static inline const QString kActionHeader = QStringLiteral("Action");
    static inline const QString kProblemHeader = QStringLiteral("Problem");

    explicit ImportPreviewModel(QObject* parent = nullptr);

    void setPreview(std::shared_ptr<const ImportPreview> preview);
    const ImportPreview* preview() const { return m_preview.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static constexpr qint64 kBlockRows = 128;
    static constexpr int kKeptBlocks = 8;
    const ImportRow* rowAt(qint64 row) const;

    std::shared_ptr<const ImportPreview> m_preview;
    // Blocks read lately, newest last; a file that cannot be read again shows empty rows.
    mutable std::vector<std::pair<qint64, std::vector<ImportRow>>> m_blocks;
};

} // namespace tavrin
