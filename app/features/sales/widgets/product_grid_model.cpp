/*
 * Serves a flat product list to a view and keeps the cart quantities beside it, keyed by product
 * code. New lists arrive by a full reset or in place, and quantity changes only announce changed
 * data.
 */
#include "product_grid_model.h"

namespace tavrin {

void ProductGridModel::setProducts(const QList<Product>& products)
{
    beginResetModel();
    m_products = products;
    endResetModel();
}

void ProductGridModel::updateProducts(const QList<Product>& products)
{
    // Without a reset the view is not told of a new row count, so only a list of equal length may
    // be swapped in place.
    if (products.size() != m_products.size()) {
        setProducts(products);
        return;
    }
    m_products = products;
    if (!m_products.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_products.size()) - 1));
}

void ProductGridModel::setCartQuantities(const QHash<QString, qint64>& quantities)
{
    if (quantities == m_cart)
        return;
    m_cart = quantities;
    if (!m_products.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_products.size()) - 1));
}

int ProductGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_products.size());
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_products.size())
        return {};
    const Product& p = m_products.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return p.name;
    case Qt::ToolTipRole:
        return QStringLiteral("%1 (%2)").arg(p.name, p.code);
    default:
        return {};
    }
}

qint64 ProductGridModel::cartQuantity(int row) const
{
    // The row must exist; a code missing from the cart counts as 0.
    return m_cart.value(m_products.at(row).code, 0);
}

} // namespace tavrin
