#include "navigation_sidebar.h"

#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "features/splash/screens/splash_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QColor kEntryGrey = QColor::fromRgba(0xFF94A3B8);
const QColor kEndShiftPink = QColor::fromRgba(0xFFFCA5A5);

QString css()
{
    return QStringLiteral(R"(
QFrame#navigationSidebar { background: #1E293B; border: none; }
QFrame#brandLogo { background: #FFFFFF; border-radius: 10px; }
QLabel#brandName { color: #F8FAFC; font-size: 18px; font-weight: 800; background: transparent; }
QLabel#brandTagline { color: #94A3B8; font-size: 11px; background: transparent; }
QFrame#sidebarDivider { background: #334155; border: none; }
QPushButton[navEntry="true"] { background: transparent; color: #CBD5E1; text-align: left;
  padding: 0px 14px; min-height: 44px; max-height: 44px; border-radius: 10px; font-size: 13px;
  font-weight: 500; }
QPushButton[navEntry="true"]:hover { background: #273549; }
QPushButton[navEntry="true"][selected="true"] { background: #0B57D0; color: #FFFFFF; font-weight: 600; }
QPushButton#endShiftButton { background: transparent; color: #FCA5A5; border: 1px solid #EF4444;
  border-radius: 12px; min-height: 40px; max-height: 40px; padding: 0px; font-size: 13px;
  font-weight: 600; }
QPushButton#endShiftButton:hover { background: rgba(239, 68, 68, 0.12); }
)");
}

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
    setStyleSheet(css());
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
        QPixmap scaled = pm.scaled(QSize(32, 32) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(dpr);
        logo->setPixmap(scaled);
    } else {
        logo->setPixmap(kervoIconPixmap(KervoIcon::PointOfSale, kervoColor(KervoColors::brandBlue), 26));
    }
    logoLayout->addWidget(logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* name = new QLabel(SplashScreen::kProductName);
    name->setObjectName(QStringLiteral("brandName"));
    auto* tagline = new QLabel(SplashScreen::kTagline);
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
        entry->setFocusPolicy(Qt::NoFocus);
        connect(entry, &QPushButton::clicked, this, [this, i] { Q_EMIT sectionChosen(i); });
        m_icons.append(sections.at(i).icon);
        m_entries.append(entry);
        root->addWidget(entry);
    }

    root->addStretch(1);
    root->addWidget(divider());
    root->addSpacing(10);
    m_endShift = new QPushButton(kEndShiftText);
    m_endShift->setObjectName(QStringLiteral("endShiftButton"));
    m_endShift->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Logout, kEndShiftPink, 18));
    m_endShift->setIconSize(QSize(18, 18));
    m_endShift->setCursor(Qt::PointingHandCursor);
    connect(m_endShift, &QPushButton::clicked, this, &NavigationSidebar::endShiftClicked);
    root->addWidget(m_endShift);

    restyle();
}

void NavigationSidebar::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    restyle();
}

void NavigationSidebar::restyle()
{
    for (int i = 0; i < m_entries.size(); ++i) {
        QPushButton* entry = m_entries.at(i);
        const bool selected = i == m_selected;
        entry->setProperty("selected", selected);
        entry->setIcon(kervoIconFadedWhenDisabled(m_icons.at(i), selected ? QColor(Qt::white) : kEntryGrey, 20));
        KervoTheme::repolish(entry);
    }
}

} // namespace tavrin
