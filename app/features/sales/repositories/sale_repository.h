#pragma once

#include "features/sales/models/sale.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrin {

class SqliteDatabase;

// A sale with the name of the cashier of its shift.
struct SaleWithShiftInfo {
    Sale sale;
    QString cashierName; // "Cashier" when the shift has none
};

// Records, reads and corrects sales. Every multi-row change runs in one transaction and
// keeps product stock and the shift's expected cash in step. Synchronous and thread-safe.
class SaleRepository {
public:
    // A sale asked for on a shift that is not open (closed meanwhile, or unknown).
    static inline const QString kShiftClosedError =
        QStringLiteral("This shift is closed. Open a new shift to continue.");
    static inline const QString kSaleNeedsItemError = QStringLiteral("A sale needs at least one item. Void it instead.");
    static inline const QString kSaleNotFoundError = QStringLiteral("Sale not found");
    static inline const QString kOnlyCompletedEditableError = QStringLiteral("Only completed sales can be edited");

    SaleRepository(); // the shared connection of DatabaseHelper
    explicit SaleRepository(SqliteDatabase& db);

    // "INV-" + yyyyMMdd of today + "-" + the sequence after the day's most recently inserted
    // sale, at least four digits.
    QString generateInvoiceNumber();
    // The invoice number of the day's most recently inserted sale, given the day's prefix
    // ("INV-yyyyMMdd-") and the same text with its last '-' raised to '.': a range of the
    // unique index on the invoice number, then the highest id among those entries.
    static inline const QString kLastInvoiceOfDaySql = QStringLiteral(
        "SELECT invoice_number FROM sales WHERE id = "
        "(SELECT MAX(id) FROM sales WHERE invoice_number >= ? AND invoice_number < ?)");

    // Records a paid cart: header, lines, stock decrease and (for cash) the expected cash rise,
    // all or nothing. Returns the new sale id.
    qint64 processSale(const std::optional<QString>& customerName, const QList<SaleItem>& items,
                       const QString& paymentMethod, std::optional<qint64> priorityNumber,
                       qint64 shiftId, double amountTendered, double discountAmount);

    std::optional<Sale> getSaleById(qint64 id);
    // None also when the sale's shift row is missing.
    std::optional<SaleWithShiftInfo> getSaleWithShiftInfo(qint64 id);

    // Replaces the lines and amounts of a completed sale, moving stock and expected cash by the
    // difference. Throws AppError with kSaleNeedsItemError, kSaleNotFoundError or
    // kOnlyCompletedEditableError.
    void updateSale(const std::optional<QString>& customerName, const QList<SaleItem>& items,
                    const QString& paymentMethod, std::optional<qint64> priorityNumber, qint64 saleId,
                    double discountAmount);

    // Voids a completed sale: stock back, cash taken out of the expected cash. A missing or
    // already voided sale is left alone without error.
    void voidSale(qint64 saleId);

private:
    SqliteDatabase& db();
    SqliteDatabase* m_db = nullptr;
};

} // namespace tavrin
