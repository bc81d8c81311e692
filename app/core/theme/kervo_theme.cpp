#include "kervo_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace tavrin {

namespace {

QString hex(QRgb c)
{
    // Stylesheets take #RRGGBB; alpha is always opaque for these colours.
    return QColor::fromRgba(c).name(QColor::HexRgb);
}

// Font family, size and text colour come from the application font and palette, not from
// here, so that a widget's own setFont() and palette keep working.
QString buildStyleSheet()
{
    using C = KervoColors;
    QString css = QStringLiteral(R"(
QMainWindow, QDialog { background: %SURFACE%; }
QToolTip { background: %TOPBAR%; color: %TOPBARTEXT%; border: none; padding: 6px 8px; border-radius: 6px; }

QFrame[kervoCard="true"] { background: %SURFACE%; border: 1px solid %BORDER%; border-radius: 20px; }
QFrame[kervoCard="true"] QLabel { background: transparent; border: none; }

QLabel[kervoRole="title"] { font-size: 22px; font-weight: 700; }
QLabel[kervoRole="subtitle"] { font-size: 13px; color: %SECONDARY%; }
QLabel[kervoRole="fieldLabel"] { font-size: 13px; font-weight: 600; color: %SECONDARY%; }
QLabel[kervoRole="caption"] { font-size: 12px; color: %HINT%; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit {
    background: %FIELD%; border: 1px solid %BORDER%; border-radius: 10px;
    padding: 9px 12px; font-size: 14px; color: %TEXT%;
    selection-background-color: %BLUE%; selection-color: white;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus, QDateEdit:focus {
    border: 2px solid %BLUE%; padding: 8px 11px;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: %HINT%; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox QAbstractItemView { background: %SURFACE%; border: 1px solid %BORDER%; selection-background-color: %LIGHTBLUE%; selection-color: %TEXT%; outline: 0; }

QPushButton {
    background: %BLUE%; color: white; border: none; border-radius: 12px;
    padding: 11px 20px; font-size: 14px; font-weight: 600;
}
QPushButton:hover { background: %BLUEHOVER%; }
QPushButton:pressed { background: %BLUEPRESSED%; }
QPushButton:disabled { background: %DISABLED%; color: #F5F8FC; }
QPushButton[kervoStyle="outlined"] {
    background: transparent; color: %BLUE%; border: 1px solid %BORDER%;
    font-size: 13.5px; font-weight: 600; padding: 10px 18px;
}
QPushButton[kervoStyle="outlined"]:hover { background: #F3F6FC; }
QPushButton[kervoStyle="outlined"]:pressed { background: %LIGHTBLUE%; }
QPushButton[kervoStyle="outlined"]:disabled { color: %HINT%; }
QPushButton[kervoStyle="text"] { background: transparent; color: %BLUE%; padding: 8px 12px; }
QPushButton[kervoStyle="text"]:hover { background: #EEF3FC; }
QPushButton[kervoStyle="text"]:disabled { color: %HINT%; }
QPushButton[kervoStyle="danger"] { background: %DANGER%; }
QPushButton[kervoStyle="danger"]:hover { background: #9C1F19; }

QFrame[kervoRole="topBar"] { background: %TOPBAR%; border: none; }
QFrame[kervoRole="topBar"] QLabel { color: %TOPBARTEXT%; background: transparent; }
QLabel[kervoRole="topBarTitle"] { font-size: 18px; font-weight: 700; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: #C9CED6; border-radius: 3px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: #C9CED6; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QTabBar::tab { background: transparent; color: %SECONDARY%; padding: 10px 18px; border: none; border-bottom: 2px solid transparent; font-weight: 600; }
QTabBar::tab:selected { color: %BLUE%; border-bottom: 2px solid %BLUE%; }
QTabWidget::pane { border: none; }

QCheckBox, QRadioButton { spacing: 8px; background: transparent; }
QTableView, QListView, QTreeView { background: %SURFACE%; border: 1px solid %BORDER%; border-radius: 12px; gridline-color: %BORDER%; selection-background-color: %LIGHTBLUE%; selection-color: %TEXT%; }
QHeaderView::section { background: %FIELD%; color: %SECONDARY%; border: none; border-bottom: 1px solid %BORDER%; padding: 8px; font-weight: 600; }
QProgressBar { background: %LIGHTBLUE%; border: none; border-radius: 3px; height: 6px; text-align: center; }
QProgressBar::chunk { background: %BLUE%; border-radius: 3px; }
QMenu { background: %SURFACE%; border: 1px solid %BORDER%; padding: 4px; }
QMenu::item { padding: 8px 20px; border-radius: 6px; }
QMenu::item:selected { background: %LIGHTBLUE%; }
)");
    css.replace(QStringLiteral("%TEXT%"), hex(C::primaryText));
    css.replace(QStringLiteral("%SURFACE%"), hex(C::surface));
    css.replace(QStringLiteral("%BORDER%"), hex(C::border));
    css.replace(QStringLiteral("%FIELD%"), hex(C::fieldFill));
    css.replace(QStringLiteral("%SECONDARY%"), hex(C::secondaryText));
    css.replace(QStringLiteral("%HINT%"), hex(C::hintText));
    css.replace(QStringLiteral("%BLUEHOVER%"), hex(C::brandBlueHover));
    css.replace(QStringLiteral("%BLUEPRESSED%"), hex(C::brandBluePressed));
    css.replace(QStringLiteral("%BLUE%"), hex(C::brandBlue));
    css.replace(QStringLiteral("%LIGHTBLUE%"), hex(C::lightBlue));
    css.replace(QStringLiteral("%DISABLED%"), hex(C::disabledFill));
    css.replace(QStringLiteral("%DANGER%"), hex(C::danger));
    css.replace(QStringLiteral("%TOPBARTEXT%"), hex(C::topBarText));
    css.replace(QStringLiteral("%TOPBAR%"), hex(C::topBar));
    return css;
}

QPalette buildPalette()
{
    using C = KervoColors;
    QPalette p;
    const QColor text = kervoColor(C::primaryText);
    p.setColor(QPalette::Window, kervoColor(C::screenBackground));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, kervoColor(C::surface));
    p.setColor(QPalette::AlternateBase, kervoColor(C::fieldFill));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, kervoColor(C::hintText));
    p.setColor(QPalette::Button, kervoColor(C::surface));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, kervoColor(C::brandBlue));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, kervoColor(C::brandBlue));
    p.setColor(QPalette::ToolTipBase, kervoColor(C::topBar));
    p.setColor(QPalette::ToolTipText, kervoColor(C::topBarText));
    p.setColor(QPalette::Disabled, QPalette::Text, kervoColor(C::hintText));
    p.setColor(QPalette::Disabled, QPalette::WindowText, kervoColor(C::hintText));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, kervoColor(C::hintText));
    return p;
}

void setStyleProperty(QWidget* w, const char* name, const QVariant& value)
{
    w->setProperty(name, value);
    KervoTheme::repolish(w);
}

} // namespace

QStringList KervoTheme::fontFamilies()
{
    return {QStringLiteral("Segoe UI"), QStringLiteral("Inter"), QStringLiteral("Noto Sans"),
            QStringLiteral("Helvetica Neue"), QStringLiteral("Arial"),
            QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
            QStringLiteral("DejaVu Sans")};
}

QFont KervoTheme::font(int pixelSize, QFont::Weight weight)
{
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

KervoTheme::Theme KervoTheme::lightTheme()
{
    return Theme{buildPalette(), font(14), buildStyleSheet()};
}

void KervoTheme::install(QApplication& app)
{
    // Fusion draws the same on every platform, so the stylesheet looks the same everywhere.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    const Theme theme = lightTheme();
    app.setPalette(theme.palette);
    app.setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
}

void KervoTheme::makeCard(QWidget* w) { setStyleProperty(w, "kervoCard", true); }
void KervoTheme::makeOutlined(QPushButton* b) { setStyleProperty(b, "kervoStyle", QStringLiteral("outlined")); }
void KervoTheme::makeTextButton(QPushButton* b) { setStyleProperty(b, "kervoStyle", QStringLiteral("text")); }
void KervoTheme::makeDanger(QPushButton* b) { setStyleProperty(b, "kervoStyle", QStringLiteral("danger")); }

void KervoTheme::addSoftShadow(QWidget* w, qreal blur, qreal dy, int alpha)
{
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(blur);
    shadow->setOffset(0, dy);
    shadow->setColor(QColor(0, 0, 0, alpha));
    w->setGraphicsEffect(shadow);
}

void KervoTheme::repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

} // namespace tavrin
