#pragma once

#include "features/products/models/product.h"
#include "features/sales/models/sale.h"
#include "features/shifts/models/shift.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QStringList>

namespace tavrin {

// The register of one shift: the cart, the products and categories the grid shows, and the
// selected category. Owned by the register frame so the cart survives switching sections.
// Cart lines are replaced, never edited in place; every change emits a signal the views
// redraw from.
class RegisterState : public QObject {
    Q_OBJECT
public:
    static inline const QString kCategoryAll = QStringLiteral("All");

    explicit RegisterState(const Shift& shift, QObject* parent = nullptr);

    const Shift& currentShift() const { return m_shift; }
    const QList<SaleItem>& cart() const { return m_cart; }
    const QList<Product>& products() const { return m_products; }
    const QStringList& categories() const { return m_categories; }
    const QString& selectedCategory() const { return m_selectedCategory; }
    bool isLoading() const { return m_loading; }
    const QString& codeEntry() const { return m_codeEntry; }

    // Derived, unrounded.
    double cartSubtotal() const;
    qint64 itemCount() const;
    qint64 quantityInCart(const QString& productCode) const;
    // Quantity per product code, for painting many tiles without walking the cart each time.
    QHash<QString, qint64> quantitiesByCode() const;

    void addToCart(const Product& product);
    // Adds `change` to the line's quantity; 0 or less removes the line.
    void updateQuantity(int index, int change);
    // 0 or less removes the line.
    void setQuantity(int index, qint64 quantity);
    // A negative price is ignored; the catalogue price is not touched.
    void setUnitPrice(int index, double price);
    void clearCart();

    void setCodeEntry(const QString& text);
    // Looks the trimmed code up and adds the product; the code entry is cleared when found.
    // When `shownGuard` is given and has been destroyed by the time the answer arrives
    // (the register is no longer shown), nothing happens.
    void handleBarcodeSubmitted(const QString& text, QObject* shownGuard = nullptr);

    // Stores the category and reloads the products.
    void selectCategory(const QString& category);
    // Reloads the products of the selected category and the category list.
    void loadProducts();
    // Brings the shown products up to what is stored, quietly (no loading state, the cart and
    // the list's place kept), after writes elsewhere (a void, a correction, a product edit, a
    // merge): nothing when nothing was written since the last load, the stock alone when only
    // stock changed, else the category's products again. All reading is on the database lane.
    void refreshProducts();

Q_SIGNALS:
    void cartChanged();
    // Products, categories, selected category or the loading flag changed.
    void productsChanged();
    void codeEntryChanged(const QString& text);
    // A submitted code found no active product; `typed` is the text as it was entered.
    void codeNotFound(const QString& typed);
    // The code lookup itself failed (database error).
    void lookupFailed(const QString& message);
    // The shown products were brought up to date by refreshProducts(), in the same order when
    // `sameRows` (only figures changed).
    void productsRefreshed(bool sameRows);
    // A product or category load failed; the loading flag stays set.
    void loadFailed(const QString& message);

private:
    bool validIndex(int index) const { return index >= 0 && index < m_cart.size(); }
    struct ShownMark;
    struct Loaded;
    struct Refreshed;
    // Reads what a load shows, on the database lane.
    static void readShown(Loaded& loaded, const QString& category);
    void takeLoaded(Loaded&& loaded);
    void replaceQuantity(int index, qint64 quantity);

    Shift m_shift;
    QList<SaleItem> m_cart;
    QList<Product> m_products;
    QStringList m_categories{kCategoryAll};
    QString m_selectedCategory = kCategoryAll;
    bool m_loading = true;
    QString m_codeEntry;
    quint64 m_loadGeneration = 0;
    // What the shown products were read from: the database's change stamp and the list's mark.
    struct ShownMark {
        QPair<qint64, qint64> stamp{-1, -1};
        qint64 count = -1;
        QString lastEdit;
    };
    ShownMark m_shown;
};

} // namespace tavrin
