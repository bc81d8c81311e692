#pragma once

#include "features/reports/services/sales_chart_data.h"

#include <QWidget>

#include <memory>

namespace tavrin {

inline const QString kChartNetSales = QStringLiteral("Net Sales");
inline const QString kChartGrossProfit = QStringLiteral("Gross Profit");

// Net sales and gross profit per day (or month) of a report's range. Moving the mouse over the
// chart marks the nearest day and shows it with its two amounts. (Qt Charts stays inside the
// .cpp: only that file is compiled against it.)
class SalesChartView : public QWidget {
    Q_OBJECT
public:
    explicit SalesChartView(QWidget* parent = nullptr);
    ~SalesChartView() override;

    void setData(const SalesChartData& data);
    const SalesChartData& chartData() const { return m_data; }

    // "Dec 15, 2026" (or "Dec 2026" per month), then "Net Sales: PHP …" and "Gross Profit: PHP …".
    QString hoverText(int pointIndex) const;
    // The point nearest to a position in the view, or -1 outside the plot.
    int pointAt(const QPoint& viewPos) const;
    // The point the mouse is on, or -1.
    int hoveredPoint() const;
    QString currentHoverText() const;
    // The widget that draws the chart and takes the mouse.
    QWidget* plotWidget() const;

    struct Impl;

private:
    SalesChartData m_data;
    std::unique_ptr<Impl> d;
};

} // namespace tavrin
