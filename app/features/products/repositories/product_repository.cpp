#include "product_repository.h"

#include "core/database/database_helper.h"
#include "core/errors.h"

namespace tavrin {

ProductRepository::ProductRepository() = default;
ProductRepository::ProductRepository(SqliteDatabase& db) : m_db(&db) {}
SqliteDatabase& ProductRepository::db() { return m_db ? *m_db : DatabaseHelper::instance().database(); }

QList<Product> ProductRepository::getProducts(const QString&, const QString&) { throw AppError(QStringLiteral("not implemented")); }
QStringList ProductRepository::getCategories() { throw AppError(QStringLiteral("not implemented")); }
std::optional<Product> ProductRepository::getProductByCode(const QString&) { throw AppError(QStringLiteral("not implemented")); }
QString ProductRepository::getNextProductCode() { throw AppError(QStringLiteral("not implemented")); }
qint64 ProductRepository::insertProduct(const Product&) { throw AppError(QStringLiteral("not implemented")); }
int ProductRepository::updateProduct(const Product&) { throw AppError(QStringLiteral("not implemented")); }
int ProductRepository::deleteProduct(qint64) { throw AppError(QStringLiteral("not implemented")); }

} // namespace tavrin
