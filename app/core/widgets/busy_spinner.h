#pragma once

#include <QColor>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace tavrin {

// An indeterminate circular progress indicator: an arc that grows, shrinks and turns.
// objectName "busySpinner" unless changed.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(int diameter = 32, qreal stroke = 2.8, QWidget* parent = nullptr);
    // In `color`; the stroke follows the size (an eighth of it, at least 2).
    BusySpinner(int diameter, const QColor& color, QWidget* parent);

    void setColor(const QColor& color);
    QSize sizeHint() const override;

    // Paints one frame at `phase` (0..1 over one 1.4 s turn cycle) into `rect`; also used by
    // screens that paint their own content.
    static void paintSpinner(QPainter& p, const QRectF& rect, qreal phase, const QColor& color, qreal stroke);
    // The phase for the current time, so separately painted spinners stay in step.
    static qreal currentPhase();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    QVariantAnimation* m_anim;
};

} // namespace tavrin
