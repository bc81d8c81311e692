#include "import_preview_model.h"

#include "core/format.h"
#include "core/theme/palette/kervo_colors.h"
#include "features/spreadsheets/services/catalog_import_service.h"

#include <QLocale>

namespace tavrin {

ImportPreviewModel::ImportPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void ImportPreviewModel::setPreview(std::shared_ptr<const ImportPreview> preview)
{
    beginResetModel();
    m_preview = std::move(preview);
    endResetModel();
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_preview ? 0 : int(m_preview->rows.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!m_preview || !index.isValid() || index.row() >= rowCount())
        return {};
    const ImportRow& r = m_preview->rows[size_t(index.row())];
    const bool skipped = r.action == ImportRow::Action::Skip;
    if (role == kSkippedRole)
        return skipped;
    if (role == Qt::ForegroundRole) {
        if (skipped)
            return kervoColor(KervoColors::errorText);
        if (index.column() == Code && r.code.isEmpty())
            return kervoColor(KervoColors::hintText);
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == RowNumber || (index.column() >= Capital && index.column() <= Stock))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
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
