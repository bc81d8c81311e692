/*
 * Holds a register's cart in memory and keeps the shown products in step with the database. Cart
 * edits happen at once and emit cartChanged, while code lookups, loads and refreshes read on the
 * database lane and change members only in their callbacks. Each load raises a generation number,
 * so an answer overtaken by a newer load is dropped. The mark kept from the last applied read lets
 * a refresh decide how much has to be read again.
 */
#include "register_state.h"

#include "core/platform/async.h"
#include "features/products/repositories/product_repository.h"

#include <QPointer>

#include <optional>
#include <utility>

namespace tavrin {

RegisterState::RegisterState(const Shift& shift, QObject* parent)
    : QObject(parent), m_shift(shift)
{
}

double RegisterState::cartSubtotal() const
{
    double sum = 0.0;
    for (const SaleItem& line : m_cart)
        sum += line.lineSubtotal;
    return sum;
}

// Counts pieces, not lines: a line of 3 and a line of 2 give 5.
qint64 RegisterState::itemCount() const
{
    qint64 count = 0;
    for (const SaleItem& line : m_cart)
        count += line.quantity;
    return count;
}

// Codes are compared exactly, case included; a code that is not in the cart gives 0.
qint64 RegisterState::quantityInCart(const QString& productCode) const
{
    qint64 count = 0;
    for (const SaleItem& line : m_cart) {
        if (line.productCode == productCode)
            count += line.quantity;
    }
    return count;
}

QHash<QString, qint64> RegisterState::quantitiesByCode() const
{
    QHash<QString, qint64> map;
    for (const SaleItem& line : m_cart)
        map[line.productCode] += line.quantity;
    return map;
}

// Keeps one line per product code. A code already in the cart gains one piece and keeps its
// position; a new code is appended with quantity 1 at the catalogue's selling price.
void RegisterState::addToCart(const Product& product)
{
    for (qsizetype i = 0; i < m_cart.size(); ++i) {
        // This reference points into the cart, so the replacement must be fully built by
        // SaleItem::line before the assignment overwrites the old line.
        const SaleItem& old = m_cart[i];
        if (old.productCode != product.code)
            continue;
        // A price set by hand stays; the cost follows the catalogue.
        m_cart[i] = SaleItem::line(product.id, product.code, product.name, product.capitalPrice,
                                   old.unitPrice, old.quantity + 1);
        Q_EMIT cartChanged();
        return;
    }
    m_cart.append(SaleItem::line(product.id, product.code, product.name, product.capitalPrice,
                                 product.sellingPrice, 1));
    Q_EMIT cartChanged();
}

// Shared last step of updateQuantity and setQuantity, which check the index first. Unit price and
// cost carry over: going from 2 to 5 pieces at 10.00 moves the subtotal from 20.00 to 50.00.
void RegisterState::replaceQuantity(int index, qint64 quantity)
{
    if (quantity <= 0) {
        m_cart.removeAt(index);
    } else {
        const SaleItem& old = m_cart[index];
        m_cart[index] = SaleItem::line(old.productId, old.productCode, old.productName,
                                       old.unitCapital, old.unitPrice, quantity);
    }
    Q_EMIT cartChanged();
}

void RegisterState::updateQuantity(int index, int change)
{
    if (!validIndex(index))
        return;
    replaceQuantity(index, m_cart[index].quantity + change);
}

void RegisterState::setQuantity(int index, qint64 quantity)
{
    if (!validIndex(index))
        return;
    replaceQuantity(index, quantity);
}

// Rebuilds the line so that subtotal and profit follow the new price; zero is accepted. Later
// additions of the same code through addToCart keep this price.
void RegisterState::setUnitPrice(int index, double price)
{
    if (!validIndex(index) || !(price >= 0.0)) // NaN is refused too
        return;
    const SaleItem& old = m_cart[index];
    m_cart[index] = SaleItem::line(old.productId, old.productCode, old.productName,
                                   old.unitCapital, price, old.quantity);
    Q_EMIT cartChanged();
}

void RegisterState::clearCart()
{
    if (m_cart.isEmpty())
        return;
    m_cart.clear();
    Q_EMIT cartChanged();
}

void RegisterState::setCodeEntry(const QString& text)
{
    // Unchanged text emits nothing, so a view that writes its text back on codeEntryChanged does
    // not start a loop.
    if (text == m_codeEntry)
        return;
    m_codeEntry = text;
    Q_EMIT codeEntryChanged(m_codeEntry);
}

void RegisterState::handleBarcodeSubmitted(const QString& text, QObject* shownGuard)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return;
    // A null QPointer alone cannot tell "no guard was given" from "the guard was destroyed", so
    // the first case is remembered separately.
    const bool guarded = shownGuard != nullptr;
    QPointer<QObject> guard(shownGuard);
    async::run(Lane::Database, this, [code] { return ProductRepository().getProductByCode(code); },
        [this, text, guard, guarded](std::optional<Product> product) {
            if (guarded && !guard)
                return;
            if (!product) {
                Q_EMIT codeNotFound(text);
                return;
            }
            addToCart(*product);
            setCodeEntry(QString());
        },
        [this, guard, guarded](const QString& message) {
            if (guarded && !guard)
                return;
            Q_EMIT lookupFailed(message);
        });
}

// When the category changes, productsChanged goes out while the old products are still held, so
// views can mark the new choice at once. Choosing the same category again still reloads.
void RegisterState::selectCategory(const QString& category)
{
    if (category != m_selectedCategory) {
        m_selectedCategory = category;
        Q_EMIT productsChanged();
    }
    loadProducts();
}

struct RegisterState::Loaded {
    QList<Product> products;
    QStringList categories;
    ShownMark mark;
};

// When sameRows is set, only the products and the mark are filled in. The category list stays
// empty then, so such a result must not go through takeLoaded, which would shrink the shown
// categories to kCategoryAll.
struct RegisterState::Refreshed {
    Loaded loaded;
    bool sameRows = false;
};

// Static and free of member access, because it runs on the database lane while the interface
// thread may be changing the state.
void RegisterState::readShown(Loaded& loaded, const QString& category)
{
    ProductRepository repo;
    // Stamped before reading: a write that slips in between is seen by the next refresh.
    loaded.mark.stamp = repo.writeStamp();
    // The list's mark comes from the same rows, read once.
    ProductRepository::ListMark list;
    loaded.products = repo.getProducts(category, list);
    loaded.mark.count = list.count;
    loaded.mark.lastEdit = list.lastEdit;
    loaded.categories = repo.getCategories();
}

// Puts kCategoryAll first and skips a stored category of the same name, so it appears once: stored
// "All" and "Drinks" become "All", "Drinks".
void RegisterState::takeLoaded(Loaded&& loaded)
{
    m_products = std::move(loaded.products);
    QStringList categories{RegisterState::kCategoryAll};
    for (const QString& c : std::as_const(loaded.categories)) {
        if (c != RegisterState::kCategoryAll)
            categories.append(c);
    }
    m_categories = std::move(categories);
    m_shown = loaded.mark;
}

void RegisterState::refreshProducts()
{
    // A load on its way brings the stored state anyway.
    if (m_loading)
        return;
    // The worker gets copies of the state instead of reading members from another thread. Copying
    // the product list is cheap, since QList shares its data until one side writes.
    const quint64 generation = m_loadGeneration;
    const QString category = m_selectedCategory;
    const ShownMark shown = m_shown;
    const QList<Product> current = m_products;
    async::run(Lane::Database, this,
        [category, shown, current]() -> std::optional<Refreshed> {
            ProductRepository repo;
            const auto stamp = repo.writeStamp();
            if (stamp == shown.stamp)
                return std::nullopt;
            const ProductRepository::ListMark list = repo.listMark(category);
            Refreshed r;
            if (list.count != shown.count || list.lastEdit != shown.lastEdit) {
                // Products were added, edited or retired: the category again, as a load reads it.
                readShown(r.loaded, category);
                return r;
            }
            r.sameRows = true;
            r.loaded.mark = {stamp, list.count, list.lastEdit};
            const QHash<qint64, qint64> stock = repo.stockLevels(category);
            r.loaded.products = current;
            for (qsizetype i = 0; i < current.size(); ++i) {
                const Product& p = current.at(i);
                // A product without an id or without a stock figure keeps what is shown. Writing
                // only figures that differ also means the shared list is not copied when no stock
                // changed.
                const auto it = p.id ? stock.constFind(*p.id) : stock.constEnd();
                if (it != stock.constEnd() && *it != p.stockQuantity)
                    r.loaded.products[i].stockQuantity = *it; // the copy is made here, off the interface thread
            }
            return r;
        },
        [this, generation](std::optional<Refreshed> r) {
            // Nothing written, or a load (another chip, a sale) replaced what was refreshed.
            if (!r || generation != m_loadGeneration || m_loading)
                return;
            if (r->sameRows) {
                m_products = std::move(r->loaded.products);
                m_shown = r->loaded.mark;
            } else {
                takeLoaded(std::move(r->loaded));
            }
            Q_EMIT productsRefreshed(r->sameRows);
        },
        async::ignoreErrors(QStringLiteral("A quiet refresh of the shown stock; the next one or a load tries again")));
}

// Each call starts its own read, even while another is running. If two overlap as generations 1
// and 2, the answer for 1 is dropped and only 2 is applied. The loading flag starts out true, so
// the first load emits no productsChanged until its answer arrives.
void RegisterState::loadProducts()
{
    const quint64 generation = ++m_loadGeneration;
    if (!m_loading) {
        m_loading = true;
        Q_EMIT productsChanged();
    }
    const QString category = m_selectedCategory;
    async::run(Lane::Database, this,
        [category] {
            Loaded loaded;
            readShown(loaded, category);
            return loaded;
        },
        [this, generation](Loaded loaded) {
            // A newer load (another chip) is on its way; its answer arrives after this one.
            if (generation != m_loadGeneration)
                return;
            takeLoaded(std::move(loaded));
            m_loading = false;
            Q_EMIT productsChanged();
        },
        [this, generation](const QString& message) {
            // The failure of an overtaken load is not reported, because the newer load decides
            // what is shown.
            if (generation == m_loadGeneration)
                Q_EMIT loadFailed(message);
        });
}

} // namespace tavrin
