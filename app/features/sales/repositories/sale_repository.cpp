#include "sale_repository.h"

#include "core/database/database_helper.h"
#include "core/errors.h"

namespace tavrin {

SaleRepository::SaleRepository() = default;
SaleRepository::SaleRepository(SqliteDatabase& db) : m_db(&db) {}
SqliteDatabase& SaleRepository::db() { return m_db ? *m_db : DatabaseHelper::instance().database(); }

QString SaleRepository::generateInvoiceNumber() { throw AppError(QStringLiteral("not implemented")); }
qint64 SaleRepository::processSale(const std::optional<QString>&, const QList<SaleItem>&, const QString&,
                                   std::optional<qint64>, qint64, double, double)
{ throw AppError(QStringLiteral("not implemented")); }
std::optional<Sale> SaleRepository::getSaleById(qint64) { throw AppError(QStringLiteral("not implemented")); }
std::optional<SaleWithShiftInfo> SaleRepository::getSaleWithShiftInfo(qint64) { throw AppError(QStringLiteral("not implemented")); }
void SaleRepository::updateSale(const std::optional<QString>&, const QList<SaleItem>&, const QString&,
                                std::optional<qint64>, qint64, double)
{ throw AppError(QStringLiteral("not implemented")); }
void SaleRepository::voidSale(qint64) { throw AppError(QStringLiteral("not implemented")); }

} // namespace tavrin
