/*
 * Builds a row with a two-segment switch and a check box, and turns their state into the values an
 * export is made with. The constructor starts with the first segment chosen and the box ticked. No
 * copy of the choice is kept beside the widgets, so scope() and includeSettings() give the state
 * at the moment of the call.
 */
#include "transfer_scope_bar.h"

#include "core/theme/kervo_theme.h"
#include "features/data_transfer/widgets/transfer_parts.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace tavrin {

using namespace transfer_parts;

TransferScopeBar::TransferScopeBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("scopeBar"));
    KervoTheme::makeCard(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    row->addWidget(plain(kScopeLabel, this));
    m_scopeGroup = new QButtonGroup(this);
    // Exclusive checking unchecks one segment when the other is clicked, and a click on the
    // checked one leaves it checked, so one scope stays chosen.
    m_scopeGroup->setExclusive(true);
    // Runs parallel to labels: index 0 is the full scope, index 1 the catalogue.
    const QString names[] = {QStringLiteral("scopeFullButton"), QStringLiteral("scopeCatalogButton")};
    const QString labels[] = {kFullData, kCatalogOnly};
    // The theme's segmented switch: the chosen scope is the filled segment.
    auto* switchFrame = new QFrame(this);
    KervoTheme::setRole(switchFrame, QStringLiteral("segmentedSwitch"));
    auto* segments = new QHBoxLayout(switchFrame);
    segments->setContentsMargins(3, 3, 3, 3);
    segments->setSpacing(2);
    for (int i = 0; i < 2; ++i) {
        auto* segment = new QPushButton(labels[i], switchFrame);
        segment->setObjectName(names[i]);
        segment->setCheckable(true);
        segment->setChecked(i == 0);
        segment->setProperty("segment", i == 0 ? QStringLiteral("first") : QStringLiteral("last"));
        segment->setCursor(Qt::PointingHandCursor);
        KervoTheme::setRole(segment, QStringLiteral("segment"));
        // The loop index becomes the button's id, which scope() compares with 1. Reordering the
        // segments means changing scope() too.
        m_scopeGroup->addButton(segment, i);
        segments->addWidget(segment);
    }
    row->addWidget(switchFrame);
    m_settingsCheck = new QCheckBox(literal(kIncludeSettings), this);
    m_settingsCheck->setObjectName(QStringLiteral("includeSettingsCheck"));
    m_settingsCheck->setChecked(true);
    row->addWidget(m_settingsCheck);
    row->addStretch(1);
}

// Id 1 gives catalogOnly and every other id gives full.
TransferScope TransferScopeBar::scope() const
{
    return m_scopeGroup->checkedId() == 1 ? TransferScope::catalogOnly : TransferScope::full;
}

bool TransferScopeBar::includeSettings() const { return m_settingsCheck->isChecked(); }

} // namespace tavrin
