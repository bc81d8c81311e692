/*
 * A row of checkable buttons acts as a single choice, with m_current as the selected index. Clicks
 * and callers both go through setCurrentIndex(), which sets the checked state of every button, but
 * only a click that changes the index emits currentChanged().
 */
#include "segmented_switch.h"

#include "core/theme/kervo_theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSizePolicy>

namespace tavrin {

SegmentedSwitch::SegmentedSwitch(const QStringList& options, QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("segmentedSwitch"));
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, QStringLiteral("segmentedSwitch"));
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(4);
    for (int i = 0; i < options.size(); ++i) {
        // A single ampersand would be taken as a shortcut mark, so "A & B" is passed as "A && B".
        auto* b = new QPushButton(QString(options.at(i)).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        KervoTheme::setRole(b, QStringLiteral("segment"));
        connect(b, &QPushButton::clicked, this, [this, i] {
            // Compared before setCurrentIndex() overwrites m_current. The call is needed even
            // without a change, because clicking the selected button has just unchecked it.
            const bool changed = i != m_current;
            setCurrentIndex(i);
            if (changed)
                Q_EMIT currentChanged(i);
        });
        m_buttons.append(b);
        m_layout->addWidget(b);
    }
    setCurrentIndex(0);
    // Naming the switch "filter" names its buttons "filterOption0", "filterOption1" and so on.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        for (int i = 0; i < m_buttons.size(); ++i)
            m_buttons.at(i)->setObjectName(name + QStringLiteral("Option") + QString::number(i));
    });
    setStretched(false);
}

void SegmentedSwitch::setCurrentIndex(int index)
{
    // An index out of range keeps the present selection; with no options, even 0 ends here.
    if (index < 0 || index >= m_buttons.size())
        return;
    m_current = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == index);
}

QPushButton* SegmentedSwitch::option(int index) const { return m_buttons.value(index); }

void SegmentedSwitch::setStretched(bool stretched)
{
    for (QPushButton* b : m_buttons) {
        b->setSizePolicy(stretched ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Equal factors share the spare width evenly; 0 leaves it to the size policies.
        m_layout->setStretchFactor(b, stretched ? 1 : 0);
    }
    setSizePolicy(stretched ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace tavrin
