#pragma once

#include <QAbstractItemDelegate>
#include <QFont>
#include <QIcon>
#include <QPixmap>

namespace tavrin {

// Paints one product tile of the register grid: code badge, stock, in-cart badge, picture,
// name and price; tinted with a blue border while the product is in the cart.
class ProductTileDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    explicit ProductTileDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The in-cart badge text for a quantity ("x3").
    static QString cartBadgeText(qint64 quantity);
    // Narrowest tile that still shows its picture and a five-digit price whole.
    int minimumTileWidth() const;
    // The price font, made smaller until `text` fits `width` (a price is never cut).
    QFont priceFontFor(const QString& text, int width) const;

private:
    QFont m_badgeFont;
    QFont m_stockFont;
    QFont m_nameFont;
    QFont m_priceFont;
    QIcon m_fallback;
    QPixmap m_tick;
};

} // namespace tavrin
