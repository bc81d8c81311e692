/*
 * Shows sales transactions as painted rows and reports which sale the user picks. The view
 * connects a list model to a delegate; a click or the Enter key reads the sale id from the model
 * and emits saleTapped. To paint, the delegate takes the row from the model's typed list, turns it
 * into finished strings with texts() and lays them out in a wide or a compact form. Row height
 * depends only on that form, and the view's uniform sizes and preferredHeight() both build on
 * this.
 */
#include "sales_transaction_row.h"

#include "core/format.h"
#include "core/theme/kervo_theme.h"
#include "features/sales/models/sale.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavrin {

namespace {

const QString kTotalLabel = QStringLiteral("Total");
const QString kCostLabel = QStringLiteral("Cost");
const QString kProfitLabel = QStringLiteral("Profit");
const QString kCashierPrefix = QStringLiteral("Cashier: ");
const QString kCustomerPrefix = QStringLiteral("Customer: ");

QFont rowFont(int px, QFont::Weight weight = QFont::Normal) { return KervoTheme::font(px, weight); }

// A rounded label of `text` ending at `right` (or starting at `left` when right < 0); returns
// its rectangle.
QRect drawBadge(QPainter* p, const QString& text, int left, int centerY, const QColor& fill, const QColor& ink)
{
    const QFont f = rowFont(11, QFont::Bold);
    const QFontMetrics fm(f);
    // Font and padding must stay equal to those in badgeWidth(), which other code uses to reserve
    // the space for this badge. The 14 leaves 7 pixels on each side of the text.
    const int w = fm.horizontalAdvance(text) + 14;
    const int h = fm.height() + 4;
    const QRect r(left, centerY - h / 2, w, h);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(r, 7, 7);
    p->setPen(ink);
    p->setFont(f);
    p->drawText(r, Qt::AlignCenter, text);
    p->restore();
    return r;
}

int badgeWidth(const QString& text)
{
    return QFontMetrics(rowFont(11, QFont::Bold)).horizontalAdvance(text) + 14;
}

// Leaves its font and pen set on the painter, so code that draws afterwards has to set its own.
void drawElided(QPainter* p, const QRect& r, const QString& text, const QFont& f, const QColor& c,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    // On a narrow row the width can reach zero or less once badges and gaps are subtracted;
    // nothing is drawn then.
    if (text.isEmpty() || r.width() <= 0)
        return;
    p->setFont(f);
    p->setPen(c);
    const QString shown = QFontMetrics(f).elidedText(text, Qt::ElideRight, r.width());
    p->drawText(r, int(align) | Qt::TextSingleLine, shown);
}

// The invoice and, right after it, the priority badge.
void drawInvoiceLine(QPainter* p, const QRect& r, const SalesTransactionRow::Texts& t)
{
    const QFont f = rowFont(14, QFont::Bold);
    // The badge's space is set aside first, so a long invoice number is shortened instead of
    // pushing the badge out. With 200 pixels and a badge of 30, the text gets at most 200 - 38 =
    // 162 and the badge starts 8 pixels after it.
    const int badge = t.priority.isEmpty() ? 0 : badgeWidth(t.priority) + 8;
    const int textW = qMin(QFontMetrics(f).horizontalAdvance(t.invoice), r.width() - badge);
    drawElided(p, QRect(r.left(), r.top(), textW, r.height()), t.invoice, f, kervoColor(KervoColors::primaryText));
    if (!t.priority.isEmpty())
        drawBadge(p, t.priority, r.left() + textW + 8, r.center().y(), kervoColor(KervoColors::warningBackground),
                  kervoColor(KervoColors::warningText));
}

// "Total: PHP 12.00" on one line when it fits, else the label above the amount.
void drawAmount(QPainter* p, const QRect& r, const QString& text)
{
    const QFont valueFont = rowFont(13, QFont::Bold);
    const QFontMetrics fm(valueFont);
    const QColor ink = kervoColor(KervoColors::primaryText);
    if (fm.horizontalAdvance(text) <= r.width()) {
        drawElided(p, r, text, valueFont, ink, Qt::AlignRight | Qt::AlignVCenter);
        return;
    }
    // Splits at the separator that texts() writes in the wide form. In "Total: PHP 12.00" cut is
    // 5, so the label becomes "Total:" and the value "PHP 12.00".
    const qsizetype cut = text.indexOf(QStringLiteral(": "));
    const QString label = text.left(cut + 1);
    const QString value = text.mid(cut + 2);
    // The label sits at the bottom of the upper half and the amount at the top of the lower one,
    // so the two stay close together.
    const int half = r.height() / 2;
    drawElided(p, QRect(r.left(), r.top(), r.width(), half), label, rowFont(11),
               kervoColor(KervoColors::secondaryText), Qt::AlignRight | Qt::AlignBottom);
    drawElided(p, QRect(r.left(), r.top() + half, r.width(), half), value, valueFont, ink,
               Qt::AlignRight | Qt::AlignTop);
}

} // namespace

// --- model ---------------------------------------------------------------------------------

TransactionListModel::TransactionListModel(QObject* parent) : QAbstractListModel(parent) {}

void TransactionListModel::setRows(TransactionList rows)
{
    // The rows must be swapped between these two calls, because attached views hold indexes into
    // the old list. A reset makes them drop those, the current row included.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TransactionListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TransactionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const qsizetype i = index.row();
    switch (role) {
    case SaleIdRole:
        return m_rows.id(i);
    case CompletedRole:
        return m_rows.isCompleted(i);
    // paint() does not use this text, as it reads the rows directly; it serves those who ask the
    // model, such as screen readers.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_rows.invoiceNumber(i);
    default:
        return {};
    }
}

// --- delegate ------------------------------------------------------------------------------

SalesTransactionRow::Texts SalesTransactionRow::texts(const TransactionRow& row, bool compact)
{
    Texts t;
    // Any status other than completed is treated as voided: the invoice gets the suffix and
    // paint() draws the row at half opacity.
    const bool completed = row.status == SaleStatus::kCompleted;
    t.dimmed = !completed;
    t.invoice = row.invoiceNumber + (completed ? QString() : kVoidedSuffix);
    // An empty priority tells drawInvoiceLine() to leave out the badge. A number that is present
    // is shown even when it is 0, as "#0".
    if (row.priorityNumber)
        t.priority = QStringLiteral("#") + QString::number(*row.priorityNumber);
    const QDateTime at = row.createdAtTime();
    // An invalid time leaves the text empty, and drawElided() then skips it.
    if (at.isValid())
        t.time = formatReceiptDateTime(at);
    t.cashier = kCashierPrefix + row.cashierName;
    // A missing customer name and an empty one are treated alike, so the prefix never stands
    // alone.
    const QString customer = row.customerName.value_or(QString());
    if (!customer.isEmpty())
        t.customer = kCustomerPrefix + customer;
    t.payment = row.paymentMethod;
    const QString total = formatMoney(row.totalAmount);
    const QString cost = formatMoney(row.totalCost);
    const QString profit = formatMoney(row.netProfit);
    // The compact layout paints the labels as column heads, so the amounts go without them. The
    // wide one needs label and ": " in the text, where drawAmount() splits it.
    if (compact) {
        t.total = total;
        t.cost = cost;
        t.profit = profit;
    } else {
        t.total = kTotalLabel + QStringLiteral(": ") + total;
        t.cost = kCostLabel + QStringLiteral(": ") + cost;
        t.profit = kProfitLabel + QStringLiteral(": ") + profit;
    }
    return t;
}

SalesTransactionRow::SalesTransactionRow(QObject* parent) : QStyledItemDelegate(parent) {}

QSize SalesTransactionRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Must not depend on the index, because the view is set to uniform sizes and applies one row's
    // height to all.
    return QSize(option.rect.width(), m_compact ? kCompactHeight : kWideHeight);
}

void SalesTransactionRow::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Needs the list model itself: with a proxy model in between the cast yields null and the row
    // stays blank.
    const auto* model = qobject_cast<const TransactionListModel*>(index.model());
    if (!model || index.row() >= model->rows().size())
        return;
    const Texts t = texts(model->rows().at(index.row()), m_compact);
    const QRect full = option.rect;
    p->save();
    // The focused row gets the same fill as the hovered one, which shows keyboard users where they
    // are, since selection is switched off.
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
        p->fillRect(full, kervoColor(KervoColors::hoverFill));
    // The thin rule between rows.
    if (index.row() + 1 < index.model()->rowCount())
        p->fillRect(QRect(full.left() + 12, full.bottom(), full.width() - 24, 1), kervoColor(KervoColors::border));
    // Set after the hover fill and the rule, so those keep full strength; everything painted from
    // here to the final restore() is dimmed.
    if (t.dimmed)
        p->setOpacity(0.5);

    const QColor ink = kervoColor(KervoColors::primaryText);
    const QColor grey = kervoColor(KervoColors::secondaryText);
    const QColor badgeFill = kervoColor(KervoColors::lightBlue);
    const QColor badgeInk = kervoColor(KervoColors::brandBlue);
    const QRect r = full.adjusted(16, 0, -16, 0);

    if (!m_compact) {
        // With 1000 pixels each amount gets 160, leaving 1000 - 480 - 36 = 484: 242 for the
        // details, 161 for the cashier and the remaining 81 for the badge. Taking the badge as the
        // remainder loses no pixel to integer division.
        const int amountW = qBound(110, int(r.width() * 0.16), 170);
        const int gap = 12;
        const int rest = r.width() - 3 * amountW - 3 * gap;
        const int detailsW = rest * 3 / 6, cashierW = rest * 2 / 6, badgeW = rest - detailsW - cashierW;
        const int top = r.top() + 12, lineH = 22;
        int x = r.left();
        drawInvoiceLine(p, QRect(x, top, detailsW - gap, lineH), t);
        drawElided(p, QRect(x, top + lineH, detailsW - gap, lineH), t.time, rowFont(12), grey);
        x += detailsW;
        drawElided(p, QRect(x, top, cashierW - gap, lineH), t.cashier, rowFont(13), ink);
        drawElided(p, QRect(x, top + lineH, cashierW - gap, lineH), t.customer, rowFont(12), grey);
        x += cashierW;
        // A column of 20 pixels or less gets no badge. The text is cut to the column minus the
        // badge's padding of 14, so the badge stays inside.
        if (badgeW > 20)
            drawBadge(p, QFontMetrics(rowFont(11, QFont::Bold)).elidedText(t.payment, Qt::ElideRight, badgeW - 14),
                      x, full.center().y(), badgeFill, badgeInk);
        x += badgeW + gap;
        const QString amounts[] = {t.total, t.cost, t.profit};
        for (const QString& a : amounts) {
            drawAmount(p, QRect(x, r.top() + 10, amountW, r.height() - 20), a);
            x += amountW + gap;
        }
    } else {
        const int lineH = 20;
        int y = r.top() + 10;
        // The payment badge keeps its full width here, and the invoice line makes do with what
        // remains.
        const int payW = badgeWidth(t.payment);
        drawInvoiceLine(p, QRect(r.left(), y, r.width() - payW - 10, lineH), t);
        drawBadge(p, t.payment, r.right() - payW, y + lineH / 2, badgeFill, badgeInk);
        y += lineH;
        drawElided(p, QRect(r.left(), y, r.width(), lineH), t.time, rowFont(12), grey);
        y += lineH;
        const QString who = t.customer.isEmpty() ? t.cashier : t.cashier + QStringLiteral("  •  ") + t.customer;
        drawElided(p, QRect(r.left(), y, r.width(), lineH), who, rowFont(12), grey);
        y += lineH + 6;
        const QRect strip(r.left(), y, r.width(), 44);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(kervoColor(KervoColors::border));
        p->setBrush(kervoColor(KervoColors::fieldFill));
        // Moving the outline in by half a pixel centres the one-pixel border on whole pixels; with
        // antialiasing it would otherwise blur across two.
        p->drawRoundedRect(QRectF(strip).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p->restore();
        const QString heads[] = {kTotalLabel, kCostLabel, kProfitLabel};
        const QString values[] = {t.total, t.cost, t.profit};
        // A strip of 300 gives three columns of 100, each with 88 for text. Head and value take 16
        // + 20 = 36, exactly the strip's 44 less its margins.
        const int colW = strip.width() / 3;
        for (int i = 0; i < 3; ++i) {
            const QRect col(strip.left() + i * colW + 6, strip.top() + 4, colW - 12, strip.height() - 8);
            drawElided(p, QRect(col.left(), col.top(), col.width(), 16), heads[i], rowFont(11), grey,
                       Qt::AlignHCenter | Qt::AlignVCenter);
            drawElided(p, QRect(col.left(), col.top() + 16, col.width(), 20), values[i], rowFont(13, QFont::Bold),
                       ink, Qt::AlignHCenter | Qt::AlignVCenter);
        }
    }
    p->restore();
}

// --- view ----------------------------------------------------------------------------------

TransactionListView::TransactionListView(QWidget* parent)
    : QListView(parent), m_model(new TransactionListModel(this)), m_delegate(new SalesTransactionRow(this))
{
    setObjectName(QStringLiteral("transactionList"));
    // The view does not take ownership of a model or delegate it is given; both are freed with it
    // because it is their parent.
    setModel(m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setMouseTracking(true);
    // Picking a row is an action, not a selection. The current index still moves, and
    // keyPressEvent() relies on it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setCursor(Qt::PointingHandCursor);
    KervoTheme::setRole(this, QStringLiteral("plainList"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        Q_EMIT saleTapped(index.data(TransactionListModel::SaleIdRole).toLongLong());
    });
}

void TransactionListView::keyPressEvent(QKeyEvent* event)
{
    // Return is the main key and Enter the one on the keypad. Handled keys stop here; without a
    // current row they go to the base class, like all other keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT saleTapped(currentIndex().data(TransactionListModel::SaleIdRole).toLongLong());
        return;
    }
    QListView::keyPressEvent(event);
}

void TransactionListView::setRows(TransactionList rows) { m_model->setRows(std::move(rows)); }

void TransactionListView::setCompact(bool compact)
{
    // An unchanged mode returns early, which spares the view a new layout.
    if (compact == m_delegate->isCompact())
        return;
    m_delegate->setCompact(compact);
    // Uniform sizes are cached by the view: make it measure again.
    setUniformItemSizes(false);
    setUniformItemSizes(true);
    scheduleDelayedItemsLayout();
}

int TransactionListView::preferredHeight(int maxHeight) const
{
    const int rowH = isCompact() ? SalesTransactionRow::kCompactHeight : SalesTransactionRow::kWideHeight;
    // Multiplied in 64 bits, so a long list cannot overflow before the cap brings the result back
    // into int range. An empty list needs only its frame.
    const qint64 all = qint64(m_model->rowCount()) * rowH + 2 * frameWidth();
    return int(qMin<qint64>(all, maxHeight));
}

} // namespace tavrin
