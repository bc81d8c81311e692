#pragma once

#include "features/reports/services/sales_chart_data.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <utility>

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
    // The days (or months) named under the chart, each at its own point: every one while at
    // most kMaxAxisLabels, else every k-th from the first.
    static constexpr int kMaxAxisLabels = 8;
    static QList<std::pair<QDate, QString>> axisLabels(const SalesChartData& data);
    // The labels the chart's axis shows now.
    QStringList shownAxisLabels() const;
    // The widget that draws the chart and takes the mouse.
    QWidget* plotWidget() const;

    struct Impl;

private:
    SalesChartData m_data;
    std::unique_ptr<Impl> d;
};

} // namespace tavrin
