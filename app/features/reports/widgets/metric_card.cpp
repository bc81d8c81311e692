/*
 * Builds one report figure as a framed card and arranges several such cards in a grid. A card
 * creates its labels once in the constructor and later only has their texts replaced, so its
 * getters read straight from the labels. The row keeps its own ordered list beside the grid
 * layout, and that list decides where a card goes whenever the column count changes or a card is
 * added.
 */
#include "metric_card.h"

#include "core/theme/kervo_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrin {

MetricCard::MetricCard(const QString& title, std::optional<KervoIcon> icon, QWidget* parent) : QFrame(parent)
{
    KervoTheme::makeCard(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(4);
    if (icon) {
        auto* tile = new QLabel(this);
        tile->setFixedSize(38, 38);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(kervoIconPixmap(*icon, kervoColor(KervoColors::brandBlue), 22));
        KervoTheme::setRole(tile, QStringLiteral("iconTile"));
        v->addWidget(tile);
        v->addSpacing(6);
    }
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("metricValue"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setWordWrap(true);
    KervoTheme::setRole(m_value, QStringLiteral("metricValue"));
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("metricTitle"));
    m_title->setWordWrap(true);
    KervoTheme::setRole(m_title, QStringLiteral("metricTitle"));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("metricSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    KervoTheme::setRole(m_subtitle, QStringLiteral("metricSubtitle"));
    v->addWidget(m_value);
    v->addWidget(m_title);
    v->addWidget(m_subtitle);
    v->addStretch(1);
}

void MetricCard::setValue(const QString& value, const QString& subtitle)
{
    m_value->setText(value);
    m_subtitle->setText(subtitle);
}

QString MetricCard::value() const { return m_value->text(); }
QString MetricCard::title() const { return m_title->text(); }
QString MetricCard::subtitle() const { return m_subtitle->text(); }

MetricCardRow::MetricCardRow(QWidget* parent) : QWidget(parent), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(14);
}

void MetricCardRow::addCard(MetricCard* card)
{
    card->setParent(this);
    m_cards.append(card);
    // setColumns() returns early when the count is unchanged, so the count is cleared first to
    // force a new layout that includes the added card. The first card finds 0 here and gets the
    // default of 4.
    const int columns = m_columns;
    m_columns = 0;
    setColumns(columns > 0 ? columns : 4);
}

void MetricCardRow::setColumns(int columns)
{
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (MetricCard* c : m_cards)
        m_grid->removeWidget(c);
    // Fills row by row: with 2 columns, the card at index 3 goes to row 1, column 1. The count is
    // the divisor, so it must not be 0 once there are cards.
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards.at(i), i / columns, i % columns);
    // Columns left over from a wider arrangement go back to stretch 0, or they would keep taking
    // width.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    // Rows of equal height: every row takes the same share.
    for (int r = 0; r < 4; ++r)
        m_grid->setRowStretch(r, r * columns < m_cards.size() ? 1 : 0);
}

} // namespace tavrin
