#include "product_repository.h"

#include "core/audit/audit_log.h"
#include "core/database/database_helper.h"
#include "core/format.h"
#include "core/platform/clock.h"

#include <sqlite3.h>

#include <mutex>
#include <QJsonObject>

namespace tavrin {

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kAllCategories = QStringLiteral("All");
const QString kCodePrefix = QStringLiteral("PRD-");
const QString kFirstCode = QStringLiteral("PRD-1001");

// The filter of getProducts for a category alone.
QString categoryFilter(const QString& category, QVariantList& args)
{
    if (category != kAllCategories && !category.trimmed().isEmpty()) {
        args << category;
        return QStringLiteral("is_active = 1 AND category = ?");
    }
    return QStringLiteral("is_active = 1");
}

} // namespace

ProductRepository::ProductRepository() = default;
ProductRepository::ProductRepository(SqliteDatabase& db) : m_db(&db) {}

SqliteDatabase& ProductRepository::db()
{
    return m_db ? *m_db : DatabaseHelper::instance().database();
}

QList<Product> ProductRepository::getProducts(const QString& category, ListMark& mark)
{
    return readProducts(category, QString(), &mark);
}

QList<Product> ProductRepository::getProducts(const QString& category, const QString& search)
{
    return readProducts(category, search, nullptr);
}

QList<Product> ProductRepository::readProducts(const QString& category, const QString& search, ListMark* mark)
{
    QVariantList args;
    QString where = categoryFilter(category, args);
    // Room for the whole list at once: a list of many thousands grown step by step is moved,
    // product by product, at every step. The category's count (read from its index alone) is
    // exact without a search and the most a search can find; room never touched costs nothing.
    QList<Product> products;
    db().read(QStringLiteral("SELECT count(*) FROM products WHERE %1").arg(where), args, [&](Cursor& c) {
        if (c.next())
            products.reserve(qsizetype(c.integer(0)));
    });
    if (!search.trimmed().isEmpty()) {
        // Bound untrimmed: a leading blank is part of what the user looks for.
        where += QStringLiteral(" AND (name LIKE ? OR code LIKE ?)");
        const QString pattern = QStringLiteral("%") + search + QStringLiteral("%");
        args << pattern << pattern;
    }
    // Read column by column straight into products: a catalogue of many thousands is never
    // held twice, and no row map is built per product.
    std::string latest; // max(updated_at) as SQL takes it: bytes compared as they are, NULLs left out
    bool any = false;
    db().read(QStringLiteral("SELECT %1 FROM products WHERE %2 ORDER BY name ASC").arg(Product::kColumns, where), args,
              [&](Cursor& c) {
                  while (c.next()) {
                      if (mark && !c.isNull(11)) {
                          const std::string_view edit = c.bytes(11);
                          if (!any || edit > std::string_view(latest))
                              latest.assign(edit);
                          any = true;
                      }
                      products.append(Product::fromCursor(c));
                  }
              });
    // The list is kept as long as the register shows it: give back the room a search left
    // unused, unless it is little (squeezing moves every product once more).
    if (products.capacity() - products.size() > products.capacity() / 8)
        products.squeeze();
    if (mark) {
        mark->count = products.size();
        mark->lastEdit = QString::fromUtf8(latest.data(), qsizetype(latest.size()));
    }
    return products;
}

ProductRepository::ListMark ProductRepository::listMark(const QString& category)
{
    QVariantList args;
    const QString where = categoryFilter(category, args);
    ListMark mark;
    db().read(QStringLiteral("SELECT count(*), max(updated_at) FROM products WHERE %1").arg(where), args,
              [&mark](Cursor& c) {
                  if (c.next()) {
                      mark.count = c.integer(0);
                      mark.lastEdit = c.text(1);
                  }
              });
    return mark;
}

QPair<qint64, qint64> ProductRepository::writeStamp()
{
    SqliteDatabase& d = db();
    std::lock_guard lock(d.mutex());
    return {sqlite3_total_changes64(d.handle()), d.scalar(QStringLiteral("PRAGMA data_version")).toLongLong()};
}

QHash<qint64, qint64> ProductRepository::stockLevels(const QString& category)
{
    QVariantList args;
    const QString where = categoryFilter(category, args);
    QHash<qint64, qint64> stock;
    db().read(QStringLiteral("SELECT id, stock_quantity FROM products WHERE %1").arg(where), args,
              [&stock](Cursor& c) {
                  while (c.next())
                      stock.insert(c.integer(0), c.integer(1));
              });
    return stock;
}

QStringList ProductRepository::getCategories()
{
    const Rows rows = db().query(QStringLiteral(
        "SELECT DISTINCT category FROM products WHERE is_active = 1 AND category IS NOT NULL "
        "ORDER BY category ASC"));
    QStringList categories;
    categories.reserve(qsizetype(rows.size()) + 1);
    for (const Row& row : rows)
        categories.append(row.value(QStringLiteral("category")).toString());
    if (!categories.contains(kGeneral))
        categories.prepend(kGeneral);
    return categories;
}

std::optional<Product> ProductRepository::getProductByCode(const QString& code)
{
    const auto row = db().queryOne(
        QStringLiteral("SELECT * FROM products WHERE code = ? AND is_active = 1 LIMIT 1"), {code});
    if (!row)
        return std::nullopt;
    return Product::fromMap(*row);
}

QString ProductRepository::getNextProductCode()
{
    // The newest PRD- code, retired products included; not the largest number.
    const QVariant last = db().scalar(
        QStringLiteral("SELECT code FROM products WHERE code LIKE 'PRD-%' ORDER BY id DESC LIMIT 1"));
    if (last.isNull())
        return kFirstCode;
    QString digits;
    for (const QChar c : last.toString())
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    bool ok = false;
    qint64 number = digits.toLongLong(&ok);
    if (!ok)
        number = 0;
    return kCodePrefix + QStringLiteral("%1").arg(number + 1, 4, 10, QLatin1Char('0'));
}

namespace {

// What the activity log keeps of a product: the values a shop's money depends on.
QJsonObject productValues(const QString& name, double price, double cost, qint64 stock)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("selling_price"), price},
            {QStringLiteral("capital_price"), cost},
            {QStringLiteral("stock_quantity"), stock}};
}

std::optional<std::pair<QString, QJsonObject>> storedValues(SqliteDatabase& d, qint64 id)
{
    std::optional<std::pair<QString, QJsonObject>> out;
    d.read(QStringLiteral("SELECT code, name, selling_price, capital_price, stock_quantity FROM products WHERE id = ?"),
           {id}, [&](Cursor& c) {
               if (c.next())
                   out.emplace(c.text(0), productValues(c.text(1), c.real(2), c.real(3), c.integer(4)));
           });
    return out;
}

} // namespace

qint64 ProductRepository::insertProduct(const Product& product)
{
    SqliteDatabase& d = db();
    return d.transaction([&] {
        // A new record carries no id, so the database assigns the next one.
        const qint64 id = d.insert(QStringLiteral("products"), product.toMap());
        AuditLog::append(d, AuditAction::kProductAdded, product.code,
                         {{QStringLiteral("after"), productValues(product.name, product.sellingPrice,
                                                                  product.capitalPrice, product.stockQuantity)}});
        return id;
    });
}

int ProductRepository::updateProduct(const Product& product)
{
    SqliteDatabase& d = db();
    const QVariant id = product.id ? QVariant(*product.id) : QVariant();
    return d.transaction([&] {
        const auto before = product.id ? storedValues(d, *product.id) : std::nullopt;
        const int changed = d.update(QStringLiteral("products"), product.toMap(), QStringLiteral("id = ?"), {id});
        if (changed > 0 && before)
            AuditLog::append(d, AuditAction::kProductEdited, product.code,
                             {{QStringLiteral("before"), before->second},
                              {QStringLiteral("after"), productValues(product.name, product.sellingPrice,
                                                                      product.capitalPrice, product.stockQuantity)}});
        return changed;
    });
}

int ProductRepository::deleteProduct(qint64 id)
{
    SqliteDatabase& d = db();
    return d.transaction([&] {
        const auto before = storedValues(d, id);
        const int changed = d.execute(QStringLiteral("UPDATE products SET is_active = 0, updated_at = ? WHERE id = ?"),
                                      {toIsoLocal(tavrin::now()), id});
        if (changed > 0 && before)
            AuditLog::append(d, AuditAction::kProductRemoved, before->first, {{QStringLiteral("before"), before->second}});
        return changed;
    });
}

} // namespace tavrin
