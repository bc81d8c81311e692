#pragma once

#include "core/widgets/kervo_dialog.h"
#include "features/products/models/product.h"
#include "features/profit_sharing/models/partner.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;


namespace tavrin {

class StatePages;

// The products of the assignment dialog, filtered by a search text, with the working selection
// of product ids (in the order they entered it; ids of hidden and retired products included).
class AssignProductsModel : public QAbstractListModel {
    Q_OBJECT
public:
    AssignProductsModel(QList<Product> products, const QSet<qint64>& linked, QObject* parent = nullptr);

    // Trimmed and lower-cased; contained in the lower-cased name, code or category.
    void setFilter(const QString& text);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Product& productAt(int row) const { return m_products.at(m_visible.at(row)); }
    int rowOfCode(const QString& code) const;
    void toggle(int row);
    // Adds every product of the filtered list; hidden ones are not added.
    void selectAllVisible();
    // Empties the whole selection, hidden and retired ids included.
    void clearSelection();
    const QList<qint64>& selection() const { return m_order; }

Q_SIGNALS:
    void selectionChanged();

private:
    void add(qint64 id);
    void remove(qint64 id);

    QList<Product> m_products;
    QStringList m_haystacks; // lower-cased "name\ncode\ncategory"
    QList<int> m_visible;
    QList<qint64> m_order;
    QSet<qint64> m_selected;
};

// Paints a checkbox row: the name over "category  •  PHP price".
class AssignProductDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "Assign Products: <partner>": tick the products that belong to the partner and save them as
// the partner's links (the whole set is replaced).
class AssignProductsDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitlePrefix = QStringLiteral("Assign Products: ");
    static inline const QString kSearchHint = QStringLiteral("Search products by name, code, or category...");
    static inline const QString kSelectedSuffix = QStringLiteral(" selected");
    static inline const QString kSelectAll = QStringLiteral("Select All");
    static inline const QString kClear = QStringLiteral("Clear");
    static inline const QString kNoProducts = QStringLiteral("No products found.");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kSave = QStringLiteral("Save Products");

    AssignProductsDialog(const Partner& partner, const QList<Product>& products, const QSet<qint64>& linked,
                         std::function<void()> onSaved, QWidget* parent);

    AssignProductsModel* model() const { return m_model; }
    QListView* listView() const { return m_list; }
    void save();

private:
    void refresh();

    Partner m_partner;
    std::function<void()> m_onSaved;
    AssignProductsModel* m_model;
    QLineEdit* m_search;
    QLabel* m_count;
    StatePages* m_stack;
    QListView* m_list;
    QPushButton* m_saveButton;
};

} // namespace tavrin
