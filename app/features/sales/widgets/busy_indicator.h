#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace tavrin {

// A small circular progress indicator; it spins only while it is visible.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size = 36, qreal stroke = 3.5, QWidget* parent = nullptr);
    void setColor(const QColor& color) { m_color = color; update(); }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    qreal m_stroke;
    int m_angle = 0;
    QColor m_color = QColor::fromRgba(0xFF0B57D0);
    QTimer* m_timer;
};

} // namespace tavrin
