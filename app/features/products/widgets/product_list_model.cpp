/*
 * Holds the listed products together with the set of ticked ids, and serves both to Qt's item
 * views. Ticks are kept by product id rather than by row, so they survive a reload that reorders
 * the list. Every change to the ticks ends in selectionChanged, which tells listeners to read the
 * selection again.
 */
#include "product_list_model.h"

namespace tavrin {

void ProductListModel::setProducts(const QList<Product>& products)
{
    beginResetModel();
    m_products = products;
    endResetModel();
    if (m_selection.isEmpty()) {
        m_selection.reserve(m_products.size());
        for (const Product& p : std::as_const(m_products))
            if (p.id)
                m_selection.insert(*p.id);
    } else {
        // With ids 1 and 2 ticked and a new list of 2 and 3, only 2 stays ticked and 3 arrives
        // unticked. If no ticked id is listed any more, the result is empty and the next reload
        // ticks everything that has an id.
        QSet<qint64> kept;
        kept.reserve(qMin<qsizetype>(m_selection.size(), m_products.size()));
        for (const Product& p : std::as_const(m_products))
            if (p.id && m_selection.contains(*p.id))
                kept.insert(*p.id);
        m_selection = std::move(kept);
    }
    Q_EMIT selectionChanged();
}

int ProductListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_products.size())
        return {};
    const Product& p = m_products.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return p.name;
    case Qt::CheckStateRole:
        return isSelected(index.row()) ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

int ProductListModel::rowOfId(qint64 id) const
{
    for (int i = 0; i < m_products.size(); ++i)
        if (m_products.at(i).id == id)
            return i;
    return -1;
}

bool ProductListModel::isSelected(int row) const
{
    // The row must be in range, as at() accepts no other; a product without an id is never ticked.
    const auto& id = m_products.at(row).id;
    return id && m_selection.contains(*id);
}

void ProductListModel::toggle(int row)
{
    if (row < 0 || row >= m_products.size() || !m_products.at(row).id)
        return;
    const qint64 id = *m_products.at(row).id;
    // remove() reports whether the id was there, which decides between unticking and ticking.
    if (!m_selection.remove(id))
        m_selection.insert(id);
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
    Q_EMIT selectionChanged();
}

bool ProductListModel::allSelected() const
{
    // Every reload keeps only listed ids and a toggle only touches listed rows, so the
    // selection is a subset of the list: equal sizes mean every row is ticked.
    return !m_products.isEmpty() && m_selection.size() == m_products.size();
}

void ProductListModel::toggleAll()
{
    if (allSelected()) {
        m_selection.clear();
    } else {
        m_selection.clear();
        m_selection.reserve(m_products.size());
        for (const Product& p : std::as_const(m_products))
            if (p.id)
                m_selection.insert(*p.id);
    }
    // An empty list has no first or last index to report, so only selectionChanged goes out.
    if (!m_products.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_products.size()) - 1), {Qt::CheckStateRole});
    Q_EMIT selectionChanged();
}

} // namespace tavrin
