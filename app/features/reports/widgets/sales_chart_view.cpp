/*
 * Draws net sales and gross profit as two lines over a date axis and marks the point nearest the
 * mouse. setData() stores the data, clears the hovered index, refills both series and refits both
 * axes. A mouse move goes from PlotView through pointAt() to onHover, which records the index,
 * updates the tooltip and asks for a repaint; the foreground pass then calls drawMarker. Points,
 * labels, marker and hit test all get their x from axisMs(), so they line up. Both callbacks must
 * be set before the plot receives events, because PlotView calls them without testing them.
 */
#include "sales_chart_view.h"

#include "core/format.h"
#include "core/theme/kervo_theme.h"

#include <QtCharts/QChartView>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QLocale>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tavrin {

namespace {

// Noon exists even on days when a clock change skips midnight. It also lies in the middle of an
// ordinary day, so the half-day padding in setData() spans that day from midnight to midnight.
qreal axisMs(const QDate& d) { return qreal(QDateTime(d, QTime(12, 0)).toMSecsSinceEpoch()); }

// A round upper bound for the value axis (1, 2, 2.5 or 5 times a power of ten).
double niceCeiling(double v)
{
    // The logarithm below has no finite result for 0 or less, and a chart without any amounts
    // still needs an axis of some height.
    if (v <= 0)
        return 100.0;
    // p is the power of ten at or below v. For 3400 it is 1000; 1000, 2000 and 2500 are too small,
    // so the result is 5000. The factor 10 serves values above 5 * p: 7200 gives 10000.
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= v)
            return m * p;
    return 10.0 * p;
}

} // namespace

// The chart itself; reports the mouse to its owner and draws the hover marker.
class PlotView : public QChartView {
public:
    // Without tracking, Qt reports mouse moves only while a button is held, and hovering would go
    // unnoticed.
    explicit PlotView(SalesChartView* owner) : m_owner(owner) { setMouseTracking(true); }
    std::function<void(int, QPoint)> onHover;
    int hovered = -1;
    std::function<void(QPainter*)> drawMarker;

protected:
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The local position finds the point; the global one places the tooltip, which is
        // positioned on the screen.
        onHover(m_owner->pointAt(event->position().toPoint()), event->globalPosition().toPoint());
        QChartView::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        // Takes the same path as a position outside the plot, so marker and tooltip vanish
        // together.
        onHover(-1, {});
        QChartView::leaveEvent(event);
    }
    void drawForeground(QPainter* painter, const QRectF& rect) override
    {
        // The marker comes after the base call and lies above the chart. The painter uses scene
        // coordinates here, which is why drawMarker maps its positions to the scene.
        QChartView::drawForeground(painter, rect);
        drawMarker(painter);
    }

private:
    SalesChartView* m_owner;
};

// Plain pointers, because Qt owns the objects: the view is a child of the widget, the chart
// belongs to the view, and the chart owns its series and axes. Destroying Impl deletes none of
// them.
struct SalesChartView::Impl {
    PlotView* view = nullptr;
    QChart* chart = nullptr;
    QLineSeries* net = nullptr;
    QLineSeries* profit = nullptr;
    QCategoryAxis* x = nullptr;
    QValueAxis* y = nullptr;
};

SalesChartView::SalesChartView(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    setObjectName(QStringLiteral("salesChart"));
    setMinimumHeight(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->view = new PlotView(this);
    d->view->setObjectName(QStringLiteral("salesChartPlot"));
    d->view->setRenderHint(QPainter::Antialiasing);
    d->view->setFrameShape(QFrame::NoFrame);
    d->view->setBackgroundBrush(Qt::NoBrush);
    layout->addWidget(d->view);

    d->chart = new QChart;
    d->chart->setBackgroundVisible(false);
    d->chart->setMargins(QMargins(4, 4, 4, 4));
    d->chart->legend()->setAlignment(Qt::AlignTop);
    d->chart->legend()->setFont(KervoTheme::font(12));
    d->net = new QLineSeries;
    d->profit = new QLineSeries;
    d->net->setName(kChartNetSales);
    d->profit->setName(kChartGrossProfit);
    d->net->setPen(QPen(kervoColor(KervoColors::brandBlue), 2.4));
    d->profit->setPen(QPen(kervoColor(KervoColors::success), 2.4));
    d->chart->addSeries(d->net);
    d->chart->addSeries(d->profit);
    d->x = new QCategoryAxis;
    // Labels sit on the days (or months) they name, never between them.
    d->x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    d->y = new QValueAxis;
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(d->x), static_cast<QAbstractAxis*>(d->y)}) {
        axis->setLabelsFont(KervoTheme::font(11));
        axis->setLabelsColor(kervoColor(KervoColors::secondaryText));
        axis->setGridLineColor(kervoColor(KervoColors::border));
        axis->setLinePenColor(kervoColor(KervoColors::border));
    }
    d->y->setLabelFormat(QStringLiteral("%.0f"));
    d->chart->addAxis(d->x, Qt::AlignBottom);
    d->chart->addAxis(d->y, Qt::AlignLeft);
    // Order matters: series and axes must already be in the chart before they can be attached to
    // each other.
    for (QLineSeries* s : {d->net, d->profit}) {
        s->attachAxis(d->x);
        s->attachAxis(d->y);
    }
    // The view made a chart of its own, which setChart() releases without deleting.
    QChart* own = d->view->chart();
    d->view->setChart(d->chart);
    delete own;

    d->view->onHover = [this](int index, QPoint globalPos) {
        // Moves that stay nearest to the same point end here, so the tooltip and the repaint are
        // renewed only when the point changes.
        if (index == d->view->hovered)
            return;
        d->view->hovered = index;
        if (index < 0)
            QToolTip::hideText();
        else
            QToolTip::showText(globalPos + QPoint(12, 12), hoverText(index), d->view);
        // The marker is painted by hand and is no scene item, so a changed index would not cause a
        // repaint by itself.
        d->view->scene()->update();
        d->view->viewport()->update();
    };
    d->view->drawMarker = [this](QPainter* painter) {
        const int i = d->view->hovered;
        if (i < 0 || i >= m_data.points.size())
            return;
        // A dashed line through the hovered day and a dot on each series.
        const SalesChartPoint& p = m_data.points.at(i);
        // Only x is used, so the value 0 has no effect. mapToPosition() answers in chart
        // coordinates, hence the further mapToScene() when drawing.
        const qreal x = d->chart->mapToPosition(QPointF(axisMs(p.start), 0), d->net).x();
        const QRectF plot = d->chart->plotArea();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(kervoColor(KervoColors::hintText), 1, Qt::DashLine));
        painter->drawLine(d->chart->mapToScene(QPointF(x, plot.top())), d->chart->mapToScene(QPointF(x, plot.bottom())));
        painter->setPen(Qt::NoPen);
        painter->setBrush(kervoColor(KervoColors::brandBlue));
        painter->drawEllipse(d->chart->mapToScene(d->chart->mapToPosition(QPointF(axisMs(p.start), p.netSales), d->net)), 4.5, 4.5);
        painter->setBrush(kervoColor(KervoColors::success));
        painter->drawEllipse(d->chart->mapToScene(d->chart->mapToPosition(QPointF(axisMs(p.start), p.grossProfit), d->profit)), 4.5, 4.5);
        painter->restore();
    };
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
SalesChartView::~SalesChartView() = default;

QWidget* SalesChartView::plotWidget() const { return d->view; }
int SalesChartView::hoveredPoint() const { return d->view->hovered; }
// Gives an empty string while nothing is hovered, since hoverText() rejects -1.
QString SalesChartView::currentHoverText() const { return hoverText(d->view->hovered); }

void SalesChartView::setData(const SalesChartData& data)
{
    m_data = data;
    // An index from the old data could name another day in the new data or lie past its end.
    d->view->hovered = -1;
    QList<QPointF> net, profit;
    net.reserve(data.points.size());
    profit.reserve(data.points.size());
    // Starting both at 0 keeps the zero line within the axis range; only a negative amount moves
    // the lower end.
    double low = 0, high = 0;
    for (const SalesChartPoint& p : data.points) {
        const qreal x = axisMs(p.start);
        net.append(QPointF(x, p.netSales));
        profit.append(QPointF(x, p.grossProfit));
        high = std::max({high, p.netSales, p.grossProfit});
        low = std::min({low, p.netSales, p.grossProfit});
    }
    d->net->replace(net);
    d->profit->replace(profit);
    // Dots only while they stay apart.
    const bool dots = data.points.size() <= 31;
    d->net->setPointsVisible(dots);
    d->profit->setPointsVisible(dots);
    // The labels come as a separate list, so removing categories does not disturb the loop. Old
    // ones must go first, since append() adds to those present and ignores a label that already
    // exists.
    for (const QString& label : d->x->categoriesLabels())
        d->x->remove(label);
    // first() and last() need a non-empty list. With one point both ends of the range would
    // coincide, which the padding prevents.
    if (!data.points.isEmpty()) {
        QDate first = data.points.first().start, last = data.points.last().start;
        // A single day sits in the middle, with half a day of room on each side.
        const qreal pad = first == last ? 12.0 * 3600 * 1000 : 0.0;
        d->x->setRange(axisMs(first) - pad, axisMs(last) + pad);
        d->x->setStartValue(axisMs(first) - pad);
        for (const auto& [date, label] : axisLabels(data))
            d->x->append(label, axisMs(date));
    }
    // niceCeiling() takes a magnitude, so a loss is negated on the way in and out: a low of -340
    // puts the lower end at -500. Without losses the axis starts at 0.
    d->y->setRange(low < 0 ? -niceCeiling(-low) : 0.0, niceCeiling(high));
    // Six ticks include both ends and make five equal steps: 0 to 5000 is labelled every 1000.
    d->y->setTickCount(6);
    d->view->viewport()->update();
}

QList<std::pair<QDate, QString>> SalesChartView::axisLabels(const SalesChartData& data)
{
    QList<std::pair<QDate, QString>> labels;
    const qsizetype n = data.points.size();
    if (n == 0)
        return labels;
    // Every day while they fit, else every k-th one from the first.
    const qsizetype step = (n + kMaxAxisLabels - 1) / kMaxAxisLabels;
    const QString format = data.monthly ? QStringLiteral("MMM yyyy") : QStringLiteral("MMM dd");
    // The step is n / kMaxAxisLabels rounded up, which keeps the count within the limit. With 30
    // points and a limit of 8 it is 37 / 8 = 4, giving the indexes 0, 4 and so on to 28, eight
    // labels. With 8 points it is 1.
    for (qsizetype i = 0; i < n; i += step) {
        const QDate date = data.points.at(i).start;
        // The C locale keeps month names in English whatever the system language is.
        labels.append({date, QLocale::c().toString(date, format)});
    }
    return labels;
}

QStringList SalesChartView::shownAxisLabels() const
{
    return d->x->categoriesLabels();
}

QString SalesChartView::hoverText(int i) const
{
    if (i < 0 || i >= m_data.points.size())
        return {};
    const SalesChartPoint& p = m_data.points.at(i);
    const QString when = m_data.monthly ? QLocale::c().toString(p.start, QStringLiteral("MMM yyyy"))
                                        : formatReportDate(p.start);
    return when + QStringLiteral("\n") + kChartNetSales + QStringLiteral(": ") + formatMoney(p.netSales)
           + QStringLiteral("\n") + kChartGrossProfit + QStringLiteral(": ") + formatMoney(p.grossProfit);
}

int SalesChartView::pointAt(const QPoint& viewPos) const
{
    if (m_data.points.isEmpty())
        return -1;
    const QPointF chartPos = d->chart->mapFromScene(d->view->mapToScene(viewPos));
    // The first and last of several points lie on the edges of the plot; 8 units of slack let the
    // mouse catch them from just outside.
    if (!d->chart->plotArea().adjusted(-8, -8, 8, 8).contains(chartPos))
        return -1;
    // Only the distance along the date axis counts, so the height of the mouse within the plot
    // makes no difference.
    const qreal x = d->chart->mapToValue(chartPos, d->net).x();
    int best = -1;
    qreal bestDistance = 0;
    for (int i = 0; i < m_data.points.size(); ++i) {
        const qreal dist = std::abs(axisMs(m_data.points.at(i).start) - x);
        // The strict comparison keeps the earlier point when two are equally near; best < 0
        // accepts the first one unconditionally.
        if (best < 0 || dist < bestDistance) {
            best = i;
            bestDistance = dist;
        }
    }
    return best;
}

} // namespace tavrin
