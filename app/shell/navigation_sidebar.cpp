/*
 * Builds a column of brand, section buttons and the button that ends the shift, and only reports
 * clicks: choosing a button does not select it, the owner does that through setSelected(). The
 * position in `sections` is the one key shared by m_entries, m_icons, the signal and the
 * selection.
 */
#include "navigation_sidebar.h"

#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/texts.h"
#include "features/staff/services/access_session.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

// Made without a parent; the layout it is added to gives it one.
QFrame* divider()
{
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("sidebarDivider"));
    line->setFixedHeight(1);
    return line;
}

} // namespace

NavigationSidebar::NavigationSidebar(const QList<Section>& sections, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("navigationSidebar"));
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, QStringLiteral("navigationSidebar"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 18, 14, 18);
    root->setSpacing(6);

    // Brand row: logo in a white rounded square (or the register icon), name and tagline.
    auto* brand = new QHBoxLayout;
    brand->setSpacing(10);
    auto* logoBox = new QFrame;
    logoBox->setObjectName(QStringLiteral("brandLogo"));
    logoBox->setFixedSize(40, 40);
    auto* logoLayout = new QVBoxLayout(logoBox);
    logoLayout->setContentsMargins(4, 4, 4, 4);
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("brandLogoImage"));
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap pm(QStringLiteral(":/assets/images/logo.png"));
    const qreal dpr = devicePixelRatioF();
    if (!pm.isNull()) {
        // Scaled in device pixels and then marked with the ratio, so it stays sharp: at a ratio of
        // 2 the picture is fitted into 64 by 64 pixels and drawn as 32 by 32.
        QPixmap scaled = pm.scaled(QSize(32, 32) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(dpr);
        logo->setPixmap(scaled);
    } else {
        logo->setPixmap(kervoIconPixmap(KervoIcon::PointOfSale, kervoColor(KervoColors::brandBlue), 26));
    }
    logoLayout->addWidget(logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* name = new QLabel(CommonTexts::kProductName);
    name->setObjectName(QStringLiteral("brandName"));
    auto* tagline = new QLabel(CommonTexts::kTagline);
    tagline->setObjectName(QStringLiteral("brandTagline"));
    names->addWidget(name);
    names->addWidget(tagline);
    brand->addWidget(logoBox);
    brand->addLayout(names, 1);
    root->addLayout(brand);
    root->addSpacing(12);
    root->addWidget(divider());
    root->addSpacing(10);

    for (int i = 0; i < sections.size(); ++i) {
        // "&" would be read as a keyboard mnemonic.
        auto* entry = new QPushButton(QString(sections.at(i).label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        entry->setObjectName(QStringLiteral("navEntry%1").arg(i));
        entry->setProperty("navEntry", true);
        entry->setIconSize(QSize(20, 20));
        entry->setCursor(Qt::PointingHandCursor);
        // A click leaves the keyboard focus where it was.
        entry->setFocusPolicy(Qt::NoFocus);
        connect(entry, &QPushButton::clicked, this, [this, i] { Q_EMIT sectionChosen(i); });
        m_icons.append(sections.at(i).icon);
        m_entries.append(entry);
        root->addWidget(entry);
        // Set after the button is in the layout, as showing a widget without a parent would open
        // it as a window of its own. A hidden entry is still created, so the indexes match the
        // sections. The session is asked only here: turning staff on or off later does not change
        // a sidebar already built.
        entry->setVisible(!sections.at(i).staffOnly || AccessSession::instance().enabled());
    }

    root->addStretch(1);
    root->addWidget(divider());
    root->addSpacing(10);
    m_endShift = new QPushButton(kEndShiftText);
    m_endShift->setObjectName(QStringLiteral("endShiftButton"));
    m_endShift->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Logout, kervoColor(KervoColors::endShiftText), 18));
    m_endShift->setIconSize(QSize(18, 18));
    m_endShift->setCursor(Qt::PointingHandCursor);
    connect(m_endShift, &QPushButton::clicked, this, &NavigationSidebar::endShiftClicked);
    root->addWidget(m_endShift);

    // Needed here because setSelected(0) on a new sidebar returns early, 0 being the starting
    // value. Without this call the entries would have no icons.
    restyle();
}

// An index outside the list is accepted and leaves no entry marked. Emits nothing, so the frame
// can call it while handling sectionChosen without a loop.
void NavigationSidebar::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    restyle();
}

// Goes over all entries, so the old selection is unmarked in the same pass that marks the new one.
void NavigationSidebar::restyle()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        QPushButton* entry = m_entries.at(i);
        const bool selected = i == m_selected;
        entry->setProperty("selected", selected);
        entry->setIcon(kervoIconFadedWhenDisabled(m_icons.at(i), kervoColor(selected ? KervoColors::onAccent : KervoColors::navMuted), 20));
        // A style sheet rule that depends on a property is not applied again when the property
        // changes, so each entry has to be polished anew.
        KervoTheme::repolish(entry);
    }
}

} // namespace tavrin
