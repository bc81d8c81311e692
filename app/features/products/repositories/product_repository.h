#pragma once

#include "features/products/models/product.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

class SqliteDatabase;

// The catalogue in terms of Product records. Products are retired, never deleted.
// Synchronous and thread-safe; every call reads the database afresh.
class ProductRepository {
public:
    ProductRepository(); // the shared connection of DatabaseHelper
    explicit ProductRepository(SqliteDatabase& db);

    // Active products ordered by name. An empty or "All" category means no category filter;
    // a search that is blank after trimming means no search. The search text is matched
    // untrimmed against name and code with LIKE ("%" and "_" act as wildcards).
    QList<Product> getProducts(const QString& category = {}, const QString& search = {});

    // What a shown list of getProducts(category) needs to stay true: how many products it holds
    // and the latest catalogue edit among them. Stock changes alone leave both as they are.
    struct ListMark {
        qint64 count = -1;
        QString lastEdit;
        bool operator==(const ListMark&) const = default;
    };
    // getProducts(category) with its ListMark taken from the same rows in the same pass (no
    // second scan of the catalogue).
    QList<Product> getProducts(const QString& category, ListMark& mark);
    ListMark listMark(const QString& category = {});
    // Changes with every write to the database, through this connection (rows changed) or
    // another one (a commit by another process): equal stamps mean nothing was written between.
    QPair<qint64, qint64> writeStamp();
    // The stock of each active product of the category (all for an empty or "All"), by id.
    QHash<qint64, qint64> stockLevels(const QString& category = {});

    // Distinct categories of active products, sorted; "General" is always offered (at the front
    // unless some active product has it).
    QStringList getCategories();

    // The active product with exactly this code (case-sensitive), if any.
    std::optional<Product> getProductByCode(const QString& code);

    // "PRD-" + (digits of the newest "PRD-" code + 1), at least four digits; "PRD-1001" when none.
    QString getNextProductCode();

    // Returns the new row id; fails on a code that any product (retired ones too) holds.
    qint64 insertProduct(const Product& product);
    // Writes every column of the record; returns rows changed (0 for an unknown id).
    int updateProduct(const Product& product);
    // Retires the product (is_active = 0, updated_at = now); returns rows changed.
    int deleteProduct(qint64 id);

private:
    QList<Product> readProducts(const QString& category, const QString& search, ListMark* mark);
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
