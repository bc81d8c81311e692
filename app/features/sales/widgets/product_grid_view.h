#pragma once

#include <QAbstractItemView>

namespace tavrin {

// A grid of equal tiles laid out arithmetically (no per-item layout pass), so a catalogue of
// 100,000 products costs nothing until it is painted; only the visible tiles are painted.
class ProductGridView : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int kSpacing = 12; // between tiles
    static constexpr int kMargin = 2;   // around the grid (room for the in-cart border)

    explicit ProductGridView(QWidget* parent = nullptr);

    // The most columns wanted; fewer are shown while a tile would be narrower than the
    // minimum tile width (a column is dropped, never part of a tile).
    void setColumns(int columns);
    int maximumColumns() const { return m_maxColumns; }
    // Columns shown at the current width.
    int columns() const { return m_columns; }
    void setMinimumTileWidth(int width);
    // Tile width divided by tile height.
    void setTileAspect(qreal aspect);
    qreal tileAspect() const { return m_aspect; }
    QSize tileSize() const;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Paints the viewport as it stands now (benchmarks render this into an image).
    void paintTiles(QPainter& painter, const QRect& exposed);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    QRect tileRect(int row) const; // in content coordinates
    int rowCountSafe() const;
    int contentHeight() const;
    void setHoverRow(int row);
    void fitColumns();

    int m_maxColumns = 3;
    int m_columns = 3;
    int m_minTileWidth = 0;
    qreal m_aspect = 1.15;
    int m_hoverRow = -1;
};

} // namespace tavrin
