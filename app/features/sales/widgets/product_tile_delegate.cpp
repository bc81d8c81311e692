/*
 * Paints a product tile straight from ProductGridModel, without any child widgets. The constructor
 * prepares the fonts and pixmaps once, and both the painting and the width calculation use them,
 * so measured and drawn text agree. Painting works inwards from the edges: the frame first, then
 * the top row from the right, then price and name from the bottom up, and the picture takes
 * whatever height remains. Nothing is stored between calls; cart state and hover are read afresh
 * for each tile.
 */
#include "product_tile_delegate.h"

#include "core/format.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/product_image_widget.h"
#include "features/sales/widgets/product_grid_model.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace tavrin {

namespace {
constexpr int kPadding = 10;
constexpr qreal kRadius = 16;
const QColor kInCartTint = kervoColor(KervoColors::inCartTint);
const QColor kBadgeText = kervoColor(KervoColors::accentText);
} // namespace

ProductTileDelegate::ProductTileDelegate(QObject* parent) : QAbstractItemDelegate(parent)
{
    m_badgeFont = KervoTheme::font(11, QFont::DemiBold);
    m_stockFont = KervoTheme::font(12, QFont::Medium);
    m_nameFont = KervoTheme::font(14, QFont::DemiBold);
    m_priceFont = KervoTheme::font(15, QFont::Bold);
    m_fallback = kervoIconFadedWhenDisabled(KervoIcon::Fastfood, kervoColor(KervoColors::hintText), 24);
    // The 12 here must match the 12 in paint(), which centres the tick in the badge row.
    m_tick = kervoIconPixmap(KervoIcon::BoldTick, kervoColor(KervoColors::onAccent), 12);
}

QString ProductTileDelegate::cartBadgeText(qint64 quantity)
{
    return QStringLiteral("x") + QString::number(quantity);
}

int ProductTileDelegate::minimumTileWidth() const
{
    // Below about this width the picture shrinks to a sliver at the register's tile shape.
    constexpr int kNarrowest = 160;
    // Measured at the full price font, so a price up to 99999.99 needs no shrinking at this width.
    // The padding is counted twice because paint() insets both sides.
    const QFontMetrics priceFm(m_priceFont);
    return qMax(kNarrowest, priceFm.horizontalAdvance(formatMoney(99999.99)) + 2 * kPadding);
}

QFont ProductTileDelegate::priceFontFor(const QString& text, int width) const
{
    QFont font = m_priceFont;
    // Tries one pixel less at a time and stops at the first size that fits. The last size tried is
    // 7, so a text too wide even then comes back at 7 pixels, and paint() draws it with
    // TextDontClip.
    for (int px = font.pixelSize(); px > 6; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {220, 190};
}

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // The row is used directly on ProductGridModel, so an index from a proxy model fails the cast
    // and its tile stays blank.
    const auto* model = qobject_cast<const ProductGridModel*>(index.model());
    if (!model)
        return;
    const Product& product = model->productAt(index.row());
    const qint64 inCart = model->cartQuantity(index.row());
    const bool hover = option.state & QStyle::State_MouseOver;
    const QColor blue = kervoColor(KervoColors::brandBlue);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    // Frame.
    const QRectF frame = QRectF(option.rect).adjusted(1, 1, -1, -1);
    // Being in the cart takes precedence over hover. The 2-pixel pen is centred on the path, so
    // the 1-pixel inset keeps the whole border inside the tile.
    if (inCart > 0) {
        painter->setPen(QPen(blue, 2));
        painter->setBrush(kInCartTint);
    } else {
        painter->setPen(QPen(kervoColor(hover ? KervoColors::tileHoverBorder : KervoColors::border), 1));
        painter->setBrush(kervoColor(hover ? KervoColors::tileHoverFill : KervoColors::surface));
    }
    painter->drawRoundedRect(frame, kRadius, kRadius);

    const QRect inner = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);

    // Top row: code badge, stock, and the in-cart badge at the right.
    const int rowH = 22;
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge
    // itself.
    int right = inner.right() + 1;
    if (inCart > 0) {
        painter->setFont(m_badgeFont);
        const QString text = cartBadgeText(inCart);
        const int textW = painter->fontMetrics().horizontalAdvance(text);
        // The extra 30 is 24 for the tick side plus 6 at the right, the same margins the text
        // rectangle removes below. A 16-pixel text gives a 46-pixel badge and gets exactly 16
        // back.
        const QRect badge(right - (textW + 30), inner.top(), textW + 30, rowH);
        painter->setPen(Qt::NoPen);
        painter->setBrush(blue);
        painter->drawRoundedRect(badge, rowH / 2.0, rowH / 2.0);
        painter->drawPixmap(badge.left() + 9, badge.top() + (rowH - 12) / 2, m_tick);
        painter->setPen(kervoColor(KervoColors::onAccent));
        painter->drawText(badge.adjusted(24, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        right = badge.left() - 6;
    }
    painter->setFont(m_stockFont);
    const QString stock = QString::number(product.stockQuantity);
    const int stockW = painter->fontMetrics().horizontalAdvance(stock);
    painter->setFont(m_badgeFont);
    const QFontMetrics badgeFm = painter->fontMetrics();
    // Stock and gap are reserved before the code is elided. With 200 pixels free and a 20-pixel
    // stock text, the code badge may take 172, of which 14 is its own padding. The floor of 24 can
    // use up the room of the stock, which is then left out below.
    const int codeRoom = qMax(24, right - inner.left() - stockW - 8);
    const QString code = badgeFm.elidedText(product.code, Qt::ElideRight, codeRoom - 14);
    const QRect codeBadge(inner.left(), inner.top(), badgeFm.horizontalAdvance(code) + 14, rowH);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kervoColor(KervoColors::lightBlue));
    painter->drawRoundedRect(codeBadge, 6, 6);
    painter->setPen(kBadgeText);
    painter->drawText(codeBadge, Qt::AlignCenter, code);
    const QRect stockRect(codeBadge.right() + 8, inner.top(), stockW, rowH);
    if (stockRect.right() <= right) {
        painter->setFont(m_stockFont);
        painter->setPen(kervoColor(KervoColors::secondaryText));
        painter->drawText(stockRect, Qt::AlignVCenter | Qt::AlignLeft, stock);
    }

    // Bottom: name and price.
    painter->setFont(m_nameFont);
    const QFontMetrics nameFm = painter->fontMetrics();
    const QString price = formatMoney(product.sellingPrice);
    painter->setFont(m_priceFont);
    // The height comes from the full-size font, before shrinking, so a long price does not move
    // the name or the picture.
    const int priceH = painter->fontMetrics().height();
    painter->setFont(priceFontFor(price, inner.width()));
    const int nameH = nameFm.height();
    const QRect priceRect(inner.left(), inner.bottom() + 1 - priceH, inner.width(), priceH);
    const QRect nameRect(inner.left(), priceRect.top() - 2 - nameH, inner.width(), nameH);
    painter->setPen(blue);
    painter->drawText(priceRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, price);
    painter->setFont(m_nameFont);
    painter->setPen(kervoColor(KervoColors::primaryText));
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      nameFm.elidedText(product.name, Qt::ElideRight, inner.width()));

    // Middle: the picture across the whole width.
    const QRect picture(inner.left(), inner.top() + rowH + 8, inner.width(),
                        nameRect.top() - 8 - (inner.top() + rowH + 8));
    // Also covers a negative height on very low tiles. In a 190-pixel tile with text heights of 20
    // and 18, the picture runs from 40 to 132 and is 92 high.
    if (picture.height() >= 24)
        paintProductImage(*painter, QRectF(picture), product.imagePath, 10, m_fallback);

    painter->restore();
}

} // namespace tavrin
