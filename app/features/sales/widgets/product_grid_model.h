#pragma once

#include "features/products/models/product.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>

namespace tavrin {

// The products of the register grid and how many of each are in the cart. Holds the list the
// register state loaded (implicitly shared, so setting it copies nothing).
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setProducts(const QList<Product>& products);
    // The same rows with new figures: redrawn in place, the view keeps its place (a list of
    // another length is set anew).
    void updateProducts(const QList<Product>& products);
    void setCartQuantities(const QHash<QString, qint64>& quantities);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<Product>& products() const { return m_products; }
    const Product& productAt(int row) const { return m_products.at(row); }
    qint64 cartQuantity(int row) const;

private:
    QList<Product> m_products;
    QHash<QString, qint64> m_cart;
};

} // namespace tavrin
