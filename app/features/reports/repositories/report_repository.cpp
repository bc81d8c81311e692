#include "report_repository.h"

#include "core/database/database_helper.h"
#include "core/errors.h"

namespace tavrin {

ReportRepository::ReportRepository() = default;
ReportRepository::ReportRepository(SqliteDatabase& db) : m_db(&db) {}
SqliteDatabase& ReportRepository::db() { return m_db ? *m_db : DatabaseHelper::instance().database(); }

OverallReportData ReportRepository::getOverallSalesReport(const QDateTime&, const QDateTime&) { throw AppError(QStringLiteral("not implemented")); }
QList<ShiftReportData> ReportRepository::getShiftReportsList(const QDateTime&, const QDateTime&) { throw AppError(QStringLiteral("not implemented")); }
ShiftReportData ReportRepository::getShiftReport(qint64) { throw AppError(QStringLiteral("not implemented")); }
QString ReportRepository::startBound(const QDateTime&) { throw AppError(QStringLiteral("not implemented")); }
QString ReportRepository::endBound(const QDateTime&) { throw AppError(QStringLiteral("not implemented")); }

} // namespace tavrin
