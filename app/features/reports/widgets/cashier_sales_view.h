#pragma once

#include "features/reports/models/report_data.h"

#include <QWidget>

class QGridLayout;

namespace tavrin {

// The period's sales by cashier: one line per cashier with sales, voids, corrections and net.
class CashierSalesView : public QWidget {
    Q_OBJECT
public:
    explicit CashierSalesView(QWidget* parent = nullptr);
    void setRows(const QList<CashierSales>& rows);

private:
    QGridLayout* m_grid;
};

} // namespace tavrin
