/*
 * Paints each product of the list as a table row or as a card, and answers where its buttons and
 * checkbox lie. The painting here and the view's hit testing call the same geometry functions, so
 * pictures and click areas agree. paint() fetches the product straight from ProductListModel and
 * hands it to paintWide or paintNarrow, which share the helpers for checkbox, code line, figures
 * and buttons. The hovered row and button come from the view through setHover and only affect the
 * drawing.
 */
#include "product_row_delegate.h"

#include "core/format.h"
#include "core/theme/back_office_icons.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/product_image_widget.h"
#include "features/products/widgets/product_list_model.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace tavrin {

namespace {

constexpr int kPad = 16;
constexpr int kCheckbox = 20;
constexpr int kImage = 48;
constexpr int kActionSide = 34;
constexpr int kActionGap = 2;
constexpr int kColumnGap = 14;

QColor color(QRgb rgb) { return kervoColor(rgb); }

// Up to `maxLines` lines of `text` wrapped into `width`, the last one cut with an ellipsis.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QFontMetrics fm(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just its own share, so an
        // ellipsis appears when more would follow. With maxLines 2, line one is a normal wrap and
        // line two is everything after it, cut to the width.
        if (lines.size() == maxLines - 1) {
            lines << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Makes `font` smaller (not below 8 px) until `text` fits `width`. Hinted glyph widths do not
// scale in proportion, so the size is lowered step by step after the first estimate.
void fitFont(QFont& font, const QString& text, int width)
{
    if (width <= 0)
        return;
    int advance = QFontMetrics(font).horizontalAdvance(text);
    if (advance <= width)
        return;
    // A 14 px font whose text measures 120 in a width of 90 gives 14 * 90 / 120 = 10.5, cut to 10.
    // The loop then takes off one pixel at a time while the text is still too wide, and stops at
    // 8, where the callers' elidedText cuts what does not fit.
    int size = qMax(8, int(font.pixelSize() * qreal(width) / advance));
    font.setPixelSize(size);
    while (size > 8 && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPixelSize(--size);
}

} // namespace

ProductRowDelegate::ProductRowDelegate(QObject* parent) : QAbstractItemDelegate(parent)
{
    m_nameFont = KervoTheme::font(14, QFont::Bold);
    m_badgeFont = KervoTheme::font(11, QFont::DemiBold);
    m_smallFont = KervoTheme::font(12);
    m_captionFont = KervoTheme::font(11, QFont::Medium);
    m_valueFont = KervoTheme::font(13, QFont::DemiBold);
    m_priceFont = KervoTheme::font(14, QFont::Bold);
    m_marginFont = KervoTheme::font(11, QFont::DemiBold);
    m_fallback = kervoIcon(KervoIcon::ShoppingBag, color(KervoColors::hintText), 24);
    const QColor grey = color(KervoColors::secondaryText);
    // The order has to follow the Action values, because paintActions picks a pixmap by button
    // number and the view casts the same number to an Action.
    m_actionIcons = {kervoIconPixmap(KervoIcon::PieChart, color(KervoColors::brandBlue), 20),
                     kervoIconPixmap(KervoIcon::QrCode, grey, 20),
                     kervoIconPixmap(KervoIcon::Edit, grey, 20),
                     backOfficeIconPixmap(BackOfficeIcon::Delete, color(KervoColors::danger), 20)};
    m_tick = kervoIconPixmap(KervoIcon::BoldTick, color(KervoColors::surface), 14);
}

QString ProductRowDelegate::stockText(qint64 stock)
{
    return QString::number(stock) + QStringLiteral(" units");
}

QString ProductRowDelegate::marginText(double capital, double price)
{
    const double difference = price - capital;
    // The percentage is taken of the selling price, not of the cost: capital 80 and price 100 give
    // a difference of 20 and 20 percent, where the cost as base would give 25. A price of 0 yields
    // 0 percent instead of a division by zero.
    const double percent = price > 0 ? difference / price * 100.0 : 0.0;
    return QStringLiteral("+PHP ") + formatAmount(difference) + QStringLiteral(" (")
        + formatAmount(percent, 0) + QStringLiteral("%)");
}

QString ProductRowDelegate::actionTooltip(Action action)
{
    switch (action) {
    case Action::ProfitSharing: return kTipProfitSharing;
    case Action::QrCode: return kTipQr;
    case Action::Edit: return kTipEdit;
    case Action::Delete: return kTipDelete;
    }
    return {};
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The gap between cards is part of the item's height, so paintNarrow must leave the last
    // kCardGap pixels bare.
    return {option.rect.width(), m_mode == Mode::Wide ? kWideRowHeight : kCardHeight + kCardGap};
}

std::array<QRect, ProductRowDelegate::kActionCount> ProductRowDelegate::actionRects(const QRect& item) const
{
    std::array<QRect, kActionCount> rects;
    int right;
    int top;
    if (m_mode == Mode::Wide) {
        right = item.right() + 1 - 12;
        top = item.top() + (item.height() - kActionSide) / 2;
    } else {
        right = item.right() + 1 - 12;
        top = item.top() + kCardHeight - 10 - kActionSide;
    }
    // Buttons are placed from the right edge inwards. In a row 800 wide starting at 0, right
    // begins at 788, so the last button starts at 754 and the others at 718, 682 and 646, each 34
    // plus a gap of 2 apart.
    for (int i = kActionCount - 1; i >= 0; --i) {
        rects[i] = QRect(right - kActionSide, top, kActionSide, kActionSide);
        right -= kActionSide + kActionGap;
    }
    return rects;
}

QRect ProductRowDelegate::checkboxRect(const QRect& item) const
{
    if (m_mode == Mode::Wide)
        return {item.left() + kPad, item.top() + (item.height() - kCheckbox) / 2, kCheckbox, kCheckbox};
    // Centred on the picture, which starts 14 below the item's top: 14 + (48 - 20) / 2 = 28.
    return {item.left() + 14, item.top() + 14 + (kImage - kCheckbox) / 2, kCheckbox, kCheckbox};
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // The product is read from the model itself, not through data(), so the index has to belong to
    // a ProductListModel directly; under a proxy model the cast gives null and nothing is painted.
    const auto* model = qobject_cast<const ProductListModel*>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const Product& product = model->productAt(index.row());
    const bool hover = index.row() == m_hoverRow;
    const int hoverAction = hover ? m_hoverAction : -1;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    if (m_mode == Mode::Wide)
        paintWide(painter, option.rect, product, model->isSelected(index.row()), hover, hoverAction);
    else
        paintNarrow(painter, option.rect, product, model->isSelected(index.row()), hover, hoverAction);
    painter->restore();
}

void ProductRowDelegate::paintCheckbox(QPainter* p, const QRect& r, bool checked) const
{
    const QRectF box = QRectF(r).adjusted(1, 1, -1, -1);
    if (checked) {
        p->setPen(Qt::NoPen);
        p->setBrush(color(KervoColors::brandBlue));
        p->drawRoundedRect(box, 4, 4);
        p->drawPixmap(r.left() + (r.width() - 14) / 2, r.top() + (r.height() - 14) / 2, m_tick);
    } else {
        p->setPen(QPen(color(KervoColors::secondaryText), 2));
        p->setBrush(color(KervoColors::surface));
        // The 2 px pen is centred on the path, so the rectangle is drawn 1 px further in; the
        // outline then covers the same 18 px square as the ticked box.
        p->drawRoundedRect(box.adjusted(1, 1, -1, -1), 3.5, 3.5);
    }
}

void ProductRowDelegate::paintActions(QPainter* p, const QRect& item, int hoverAction) const
{
    const auto rects = actionRects(item);
    for (int i = 0; i < kActionCount; ++i) {
        if (i == hoverAction) {
            p->setPen(Qt::NoPen);
            p->setBrush(color(KervoColors::iconButtonHover));
            p->drawEllipse(rects[i]);
        }
        p->drawPixmap(rects[i].left() + (kActionSide - 20) / 2, rects[i].top() + (kActionSide - 20) / 2,
                      m_actionIcons[i]);
    }
}

void ProductRowDelegate::paintCodeLine(QPainter* p, const QRect& r, const Product& product) const
{
    p->setFont(m_badgeFont);
    const QFontMetrics fm(m_badgeFont);
    // The badge may take two thirds of the line, padding included: in 240 px it is at most 160
    // wide, with 148 for its text. A shorter code gets a narrower badge, which leaves more room
    // for the category.
    const int maxBadge = qMax(30, r.width() * 2 / 3);
    const QString code = fm.elidedText(product.code, Qt::ElideRight, maxBadge - 12);
    const QRect badge(r.left(), r.top() + (r.height() - 20) / 2, fm.horizontalAdvance(code) + 12, 20);
    p->setPen(Qt::NoPen);
    p->setBrush(color(KervoColors::lightBlue));
    p->drawRoundedRect(badge, 6, 6);
    p->setPen(color(KervoColors::brandBlue));
    p->drawText(badge, Qt::AlignCenter, code);
    const QRect category(badge.right() + 9, r.top(), r.right() - badge.right() - 9, r.height());
    if (category.width() > 12) {
        p->setFont(m_smallFont);
        p->setPen(color(KervoColors::secondaryText));
        p->drawText(category, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(m_smallFont).elidedText(product.category, Qt::ElideRight, category.width()));
    }
}

void ProductRowDelegate::paintFigure(QPainter* p, const QRect& r, const QString& caption,
                                     const QString& value, const QColor& valueColor, Qt::Alignment align,
                                     const QString& margin) const
{
    const int captionH = 15;
    const int valueH = 19;
    // Caption, value and margin line add up to 50 px, or 34 without a margin line, and the block
    // is centred in the rectangle.
    const int marginH = margin.isEmpty() ? 0 : 16;
    const int top = r.top() + (r.height() - captionH - valueH - marginH) / 2;
    p->setFont(m_captionFont);
    p->setPen(color(KervoColors::secondaryText));
    p->drawText(QRect(r.left(), top, r.width(), captionH), align | Qt::AlignVCenter,
                QFontMetrics(m_captionFont).elidedText(caption, Qt::ElideRight, r.width()));
    // A copy, since fitFont may shrink it for this one value while the member font serves every
    // row. A figure with a margin line gets the larger price font.
    QFont valueFont = margin.isEmpty() ? m_valueFont : m_priceFont;
    QFontMetrics fm(valueFont);
    fitFont(valueFont, value, r.width());
    fm = QFontMetrics(valueFont);
    p->setFont(valueFont);
    p->setPen(valueColor);
    p->drawText(QRect(r.left(), top + captionH, r.width(), valueH), align | Qt::AlignVCenter,
                fm.elidedText(value, Qt::ElideRight, r.width()));
    if (!margin.isEmpty()) {
        QFont marginFont = m_marginFont;
        QFontMetrics mfm(marginFont);
        fitFont(marginFont, margin, r.width());
        mfm = QFontMetrics(marginFont);
        p->setFont(marginFont);
        p->setPen(color(KervoColors::success));
        p->drawText(QRect(r.left(), top + captionH + valueH, r.width(), marginH), align | Qt::AlignVCenter,
                    mfm.elidedText(margin, Qt::ElideRight, r.width()));
    }
}

ProductRowDelegate::WideColumns ProductRowDelegate::wideColumns(const QRect& r) const
{
    // Follows the same steps as the checkbox and picture in paintWide: 16 + 20 + 14 + 48 + 14 puts
    // the name 112 px in. Change both together.
    const int left = r.left() + kPad + kCheckbox + 14 + kImage + 14;
    const int right = actionRects(r)[0].left() - 12;
    const int width = qMax(0, right - left - 3 * kColumnGap);
    // The name gets the room first: at least half the width, and all that the figures leave
    // once they have room for their usual texts (a four-digit stock, six-figure prices with their
    // margin line). Where that is less, the figures share the other half: the stock keeps room
    // for "9999 units", the prices split the rest, and a larger figure shrinks to fit its column.
    const QFontMetrics value(m_valueFont);
    const QFontMetrics caption(m_captionFont);
    const int stockNeed = qMax(value.horizontalAdvance(stockText(9999)), caption.horizontalAdvance(kStockCaption));
    const int moneyNeed = qMax(value.horizontalAdvance(formatMoney(999999.99)),
                               caption.horizontalAdvance(kSellingCaption));
    const int sellingNeed = qMax(moneyNeed, QFontMetrics(m_marginFont).horizontalAdvance(marginText(0, 999999.99)));
    int stockWidth = stockNeed, capitalWidth = moneyNeed;
    int nameWidth = width - stockNeed - moneyNeed - sellingNeed;
    // For a row 800 wide the space is 634 - 112 - 42 = 480. If the figures needed 90, 90 and 120,
    // the name would be left 180, less than half, so it gets 240. Of the other 240 the stock takes
    // at most a third, 80, and capital half of the remainder, 80.
    if (nameWidth < width / 2) {
        nameWidth = width / 2;
        const int figures = width - nameWidth;
        stockWidth = qMin(stockNeed, figures / 3);
        capitalWidth = (figures - stockWidth) / 2;
    }
    WideColumns c;
    c.name = QRect(left, r.top(), nameWidth, r.height());
    c.stock = QRect(c.name.right() + 1 + kColumnGap, r.top(), stockWidth, r.height());
    c.capital = QRect(c.stock.right() + 1 + kColumnGap, r.top(), capitalWidth, r.height());
    // Selling runs to the right limit instead of using a computed width, so it takes up the pixels
    // lost to integer division.
    c.selling = QRect(c.capital.right() + 1 + kColumnGap, r.top(), qMax(0, right - c.capital.right() - 1 - kColumnGap),
                      r.height());
    return c;
}

void ProductRowDelegate::paintWide(QPainter* p, const QRect& r, const Product& product, bool selected,
                                   bool hover, int hoverAction) const
{
    p->fillRect(r, color(hover ? KervoColors::hoverFill : KervoColors::surface));
    // Thin divider under every row.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color(KervoColors::border));

    paintCheckbox(p, checkboxRect(r), selected);
    const QRect image(r.left() + kPad + kCheckbox + 14, r.top() + (r.height() - kImage) / 2, kImage, kImage);
    paintProductImage(*p, QRectF(image), product.imagePath, 10, m_fallback);

    // These bind by the order of the fields in WideColumns, not by their names, so reordering the
    // struct would swap columns silently.
    const auto [name, stock, capital, selling] = wideColumns(r);

    const QFontMetrics nfm(m_nameFont);
    const int blockTop = r.top() + (r.height() - (nfm.height() + 4 + 20)) / 2;
    p->setFont(m_nameFont);
    p->setPen(color(KervoColors::primaryText));
    p->drawText(QRect(name.left(), blockTop, name.width(), nfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nfm.elidedText(product.name, Qt::ElideRight, name.width()));
    paintCodeLine(p, QRect(name.left(), blockTop + nfm.height() + 4, name.width(), 20), product);

    paintFigure(p, stock, kStockCaption, stockText(product.stockQuantity),
                color(stockIsLow(product.stockQuantity) ? KervoColors::danger : KervoColors::primaryText),
                Qt::AlignLeft, QString());
    paintFigure(p, capital, kCapitalCaption, formatMoney(product.capitalPrice),
                color(KervoColors::primaryText), Qt::AlignRight, QString());
    paintFigure(p, selling, kSellingCaption, formatMoney(product.sellingPrice),
                color(KervoColors::primaryText), Qt::AlignRight,
                marginText(product.capitalPrice, product.sellingPrice));
    paintActions(p, r, hoverAction);
}

void ProductRowDelegate::paintNarrow(QPainter* p, const QRect& r, const Product& product, bool selected,
                                     bool hover, int hoverAction) const
{
    const QRect card(r.left() + 1, r.top() + 1, r.width() - 2, kCardHeight - 2);
    p->setPen(QPen(color(selected ? KervoColors::outlinedBorder : KervoColors::border), 1));
    p->setBrush(color(hover ? KervoColors::hoverFill : KervoColors::surface));
    // The half pixel inset puts the 1 px outline on whole pixels, so antialiasing does not blur
    // it.
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

    paintCheckbox(p, checkboxRect(r), selected);
    const QRect image(r.left() + 14 + kCheckbox + 10, r.top() + 14, kImage, kImage);
    paintProductImage(*p, QRectF(image), product.imagePath, 10, m_fallback);

    const int textLeft = image.right() + 1 + 12;
    const int textWidth = qMax(0, card.right() - 14 - textLeft);
    const QFontMetrics nfm(m_nameFont);
    const QStringList lines = wrappedLines(product.name, m_nameFont, textWidth, 2);
    p->setFont(m_nameFont);
    p->setPen(color(KervoColors::primaryText));
    int y = r.top() + 12;
    for (const QString& line : lines) {
        p->drawText(QRect(textLeft, y, textWidth, nfm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += nfm.height();
    }
    // The code line follows the name lines actually drawn, so it moves up under a one-line name.
    // The box below does not: its top always allows for two lines, which keeps it level in every
    // card and at least 9 px clear of the code line.
    paintCodeLine(p, QRect(textLeft, y + 3, textWidth, 20), product);

    // Shaded figures box: Stock 2, Capital Cost 3, Selling Price 3.
    const QRect shaded(card.left() + 12, r.top() + 14 + 2 * nfm.height() + 30, card.width() - 24, 58);
    p->setPen(Qt::NoPen);
    p->setBrush(color(KervoColors::fieldFill));
    p->drawRoundedRect(shaded, 10, 10);
    // Leaves 58 - 8 = 50 px of height, just what paintFigure needs for a figure with a margin
    // line.
    const QRect inner = shaded.adjusted(12, 4, -12, -4);
    // An item 400 wide gives a card of 398 and an inner width of 350; less two gaps of 10 that is
    // 330, and 330 / 8 = 41. Stock gets 82 and capital 123, while selling ends at the inner edge
    // with 125, including the remainder of the division.
    const int unit = qMax(0, inner.width() - 2 * 10) / 8;
    const QRect stock(inner.left(), inner.top(), unit * 2, inner.height());
    const QRect capital(stock.right() + 11, inner.top(), unit * 3, inner.height());
    const QRect selling(capital.right() + 11, inner.top(), inner.right() - capital.right() - 10, inner.height());
    paintFigure(p, stock, kStockCaption, stockText(product.stockQuantity),
                color(stockIsLow(product.stockQuantity) ? KervoColors::danger : KervoColors::primaryText),
                Qt::AlignLeft, QString());
    paintFigure(p, capital, kCapitalCaption, formatMoney(product.capitalPrice),
                color(KervoColors::primaryText), Qt::AlignLeft, QString());
    paintFigure(p, selling, kSellingCaption, formatMoney(product.sellingPrice),
                color(KervoColors::primaryText), Qt::AlignRight,
                marginText(product.capitalPrice, product.sellingPrice));
    paintActions(p, r, hoverAction);
}

} // namespace tavrin
