/*
 * Serves an import preview to a table view while keeping little of the file in memory. Whether a
 * row is skipped comes straight from the preview; the cell texts come through rowAt(), which reads
 * the file again in blocks and caches them. setPreview() swaps the preview and empties that cache,
 * so later answers belong to the new one.
 */
#include "import_preview_model.h"

#include "core/format.h"
#include "core/theme/palette/kervo_colors.h"
#include "features/spreadsheets/services/catalog_import_service.h"

#include <QLocale>

#include <algorithm>
#include <iterator>

namespace tavrin {

ImportPreviewModel::ImportPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void ImportPreviewModel::setPreview(std::shared_ptr<const ImportPreview> preview)
{
    beginResetModel();
    m_preview = std::move(preview);
    // Blocks are keyed by number alone, so old ones would pass for rows of the new preview.
    m_blocks.clear();
    endResetModel();
}

// Finds the row's block, reading it if needed: row 300 is in block 2, which starts at 256, so it
// is item 44. The pointer is good only until the next call, which may drop its block. Null when
// the block failed to load or is too short.
const ImportRow* ImportPreviewModel::rowAt(qint64 row) const
{
    const qint64 block = row / kBlockRows;
    auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [block](const auto& b) { return b.first == block; });
    if (it == m_blocks.end()) {
        std::vector<ImportRow> rows;
        try {
            rows = CatalogImportService::rows(*m_preview, block * kBlockRows, kBlockRows);
        } catch (const std::exception&) {
            // Changed or gone since it was read: the import says so; the rows stay blank.
        }
        // Drops the block read longest ago, even if it was used since, so at most 8 blocks or
        // 1,024 rows are held. A failed read is kept as an empty block, which saves trying the
        // file again for each cell.
        if (int(m_blocks.size()) >= kKeptBlocks)
            m_blocks.erase(m_blocks.begin());
        m_blocks.emplace_back(block, std::move(rows));
        it = std::prev(m_blocks.end());
    }
    const qint64 at = row - block * kBlockRows;
    return at < qint64(it->second.size()) ? &it->second[size_t(at)] : nullptr;
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_preview ? 0 : int(m_preview->rowCount());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!m_preview || !index.isValid() || index.row() >= rowCount())
        return {};
    // The filter and the colours need only what the preview kept; the text is read again.
    const bool skipped = m_preview->action(index.row()) == ImportRow::Action::Skip;
    // Answered before rowAt(), as the filter asks this for every row and would otherwise read the
    // whole file.
    if (role == kSkippedRole)
        return skipped;
    if (role == Qt::TextAlignmentRole) {
        // Relies on Capital, Price and Stock standing together in the Column enum.
        if (index.column() == RowNumber || (index.column() >= Capital && index.column() <= Stock))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::ForegroundRole && skipped)
        return kervoColor(KervoColors::errorText);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole)
        return {};
    const ImportRow* row = rowAt(index.row());
    if (!row)
        return {};
    const ImportRow& r = *row;
    // An empty code is shown as a placeholder text, so it gets the hint colour; other cells keep
    // the view's own.
    if (role == Qt::ForegroundRole)
        return index.column() == Code && r.code.isEmpty() ? QVariant(kervoColor(KervoColors::hintText)) : QVariant();
    // No value gives a blank cell, not a zero amount.
    const auto money = [](const std::optional<double>& v) { return v ? formatAmount(*v) : QString(); };
    switch (index.column()) {
    case RowNumber: return QLocale().toString(r.record);
    case Status: return skipped ? kSkip : r.action == ImportRow::Action::Add ? kNew : kUpdate;
    case Code: return r.code.isEmpty() ? kMadeCode : r.code;
    case Name: return r.name;
    case Category: return r.category;
    case Capital: return money(r.cost);
    case Price: return money(r.price);
    case Stock: return r.stock ? QLocale().toString(*r.stock) : QString();
    case Problem: return r.error;
    default: return {};
    }
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case RowNumber: return kRowHeader;
    case Status: return kActionHeader;
    case Code: return CatalogImportService::fieldHeader(ImportField::Code);
    case Name: return CatalogImportService::fieldHeader(ImportField::Name);
    case Category: return CatalogImportService::fieldHeader(ImportField::Category);
    case Capital: return CatalogImportService::fieldHeader(ImportField::Cost);
    case Price: return CatalogImportService::fieldHeader(ImportField::Price);
    case Stock: return CatalogImportService::fieldHeader(ImportField::Stock);
    case Problem: return kProblemHeader;
    default: return {};
    }
}

} // namespace tavrin
