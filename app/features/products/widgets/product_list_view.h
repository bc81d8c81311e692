#pragma once

#include "features/products/widgets/product_row_delegate.h"

#include <QListView>

namespace tavrin {

class ProductListModel;

// The products of the products screen, painted by ProductRowDelegate: one framed table on wide
// screens, cards on narrow ones. A click on a row's button reports the action; a click anywhere
// else on the row toggles its tick.
class ProductListView : public QListView {
    Q_OBJECT
public:
    explicit ProductListView(QWidget* parent = nullptr);

    void setMode(ProductRowDelegate::Mode mode);
    ProductRowDelegate::Mode mode() const { return m_delegate->mode(); }
    ProductRowDelegate* rowDelegate() const { return m_delegate; }

    // Viewport coordinates of a row's button / checkbox (empty when the row is not laid out).
    QRect actionRect(int row, ProductRowDelegate::Action action) const;
    QRect checkboxRect(int row) const;

    // Paints what the viewport shows now into `painter` (benchmarks render this).
    void paintRows(QPainter& painter);

Q_SIGNALS:
    void actionTriggered(int row, ProductRowDelegate::Action action);
    void toggleRequested(int row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Row and button (-1 none) at a viewport point; row -1 when no row.
    std::pair<int, int> hitTest(const QPoint& pos) const;
    void setHover(int row, int action);

    ProductRowDelegate* m_delegate;
    int m_hoverRow = -1;
    int m_hoverAction = -1;
    int m_pressRow = -1;
};

} // namespace tavrin
