#pragma once

#include "features/products/models/product.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

namespace tavrin {

// The listed products of the products screen and the ids ticked for printing. The list is the
// one the store returned (implicitly shared: setting it copies nothing).
class ProductListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the list, then applies the reload rule to the ticks: an empty selection ticks
    // every listed product, otherwise only the ids still listed stay ticked.
    void setProducts(const QList<Product>& products);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<Product>& products() const { return m_products; }
    const Product& productAt(int row) const { return m_products.at(row); }
    int rowOfId(qint64 id) const;

    const QSet<qint64>& selection() const { return m_selection; }
    bool isSelected(int row) const;
    void toggle(int row);
    // Empties the selection when every listed product is ticked, else ticks exactly the list.
    void toggleAll();
    // The list is not empty and every listed product is ticked.
    bool allSelected() const;

Q_SIGNALS:
    void selectionChanged();

private:
    QList<Product> m_products;
    QSet<qint64> m_selection;
};

} // namespace tavrin
