#include "shift_gate_screen.h"

#include "core/format.h"
#include "core/platform/async.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/error_box.h"
#include "features/backup/widgets/backup_warning_banner.h"
#include "features/shifts/models/shift.h"
#include "features/shifts/repositories/shift_repository.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

namespace tavrin {

namespace {

constexpr int kCardMaxWidth = 480;

QLabel* roleLabel(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setProperty("kervoRole", QString::fromLatin1(role));
    return label;
}

QLineEdit* field(const QString& objectName, const QString& hint, KervoIcon icon, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->addAction(kervoIcon(icon, kervoColor(KervoColors::secondaryText), 18), QLineEdit::LeadingPosition);
    edit->setMinimumHeight(44);
    return edit;
}

} // namespace

ShiftGateScreen::ShiftGateScreen(QWidget* parent) : QWidget(parent), m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("shiftGateScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kervoColor(KervoColors::screenBackground));
    setPalette(pal);

    m_loadingPage = new QWidget(m_pages);
    m_loadingPage->setObjectName(QStringLiteral("gateLoading"));
    auto* loadingLayout = new QVBoxLayout(m_loadingPage);
    loadingLayout->addWidget(new BusySpinner(40, 3.5, m_loadingPage), 0, Qt::AlignCenter);

    m_formPage = buildForm();
    m_pages->addWidget(m_loadingPage);
    m_pages->addWidget(m_formPage);
    m_pages->setCurrentWidget(m_loadingPage);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

QWidget* ShiftGateScreen::buildForm()
{
    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("gateForm"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* canvas = new QWidget(scroll);
    auto* outer = new QVBoxLayout(canvas);
    outer->setContentsMargins(24, 32, 24, 32);
    outer->addStretch(1);

    auto* card = new QFrame(canvas);
    card->setObjectName(QStringLiteral("gateCard"));
    card->setMaximumWidth(kCardMaxWidth);
    card->setMinimumWidth(qMin(kCardMaxWidth, 360));
    KervoTheme::makeCard(card);
    KervoTheme::addSoftShadow(card, 32, 8, 18);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    scroll->setWidget(canvas);

    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(36, 36, 36, 28);
    col->setSpacing(0);

    auto* badge = new QLabel(card);
    badge->setObjectName(QStringLiteral("gateBadge"));
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(kervoIconPixmap(KervoIcon::ClockLock, kervoColor(KervoColors::brandBlue), 34));
    badge->setStyleSheet(QStringLiteral("QLabel#gateBadge { background: %1; border-radius: 18px; }")
                             .arg(kervoColor(KervoColors::lightBlue).name()));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    col->addSpacing(18);

    auto* title = roleLabel(kTitle, "title", card);
    title->setObjectName(QStringLiteral("gateTitle"));
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    col->addSpacing(6);
    auto* subtitle = roleLabel(kSubtitle, "subtitle", card);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    col->addWidget(subtitle);
    col->addSpacing(24);

    col->addWidget(new BackupWarningBanner(card));
    m_error = new ErrorBox(card);
    col->addWidget(m_error);
    // Keeps a gap under the error box only while it is shown.
    m_errorGap = new QWidget(card);
    m_errorGap->setFixedHeight(16);
    m_errorGap->hide();
    col->addWidget(m_errorGap);

    auto addField = [&](const QString& label, QLineEdit* edit, bool last) {
        col->addWidget(roleLabel(label, "fieldLabel", card));
        col->addSpacing(6);
        col->addWidget(edit);
        col->addSpacing(last ? 26 : 16);
    };
    m_name = field(QStringLiteral("cashierNameInput"), kCashierNameHint, KervoIcon::Person, card);
    m_cash = field(QStringLiteral("startingCashInput"), kStartingCashHint, KervoIcon::Cash, card);
    m_cash->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_notes = field(QStringLiteral("shiftNotesInput"), kNotesHint, KervoIcon::Notes, card);
    addField(kCashierNameLabel, m_name, false);
    addField(kStartingCashLabel, m_cash, false);
    addField(kNotesLabel, m_notes, true);

    // "&" would mark a shortcut letter on a button: double it to show it.
    m_openButton = new QPushButton(kervoIcon(KervoIcon::Login, kervoColor(KervoColors::onAccent), 20),
                                   QString(kOpenButton).replace(QLatin1Char('&'), QStringLiteral("&&")), card);
    m_openButton->setObjectName(QStringLiteral("openShiftButton"));
    m_openButton->setMinimumHeight(50);
    m_openButton->setCursor(Qt::PointingHandCursor);
    m_openButton->setAutoDefault(false);
    m_openButton->setDefault(false);
    col->addWidget(m_openButton);
    col->addSpacing(22);

    auto* footer = roleLabel(kFooter, "caption", card);
    footer->setObjectName(QStringLiteral("gateFooter"));
    footer->setAlignment(Qt::AlignHCenter);
    col->addWidget(footer);

    // Only the button submits: Enter in the inputs is deliberately left unconnected.
    connect(m_openButton, &QPushButton::clicked, this, &ShiftGateScreen::openShift);
    return scroll;
}

QString ShiftGateScreen::errorMessage() const { return m_error->message(); }

void ShiftGateScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_checkStarted) {
        m_checkStarted = true;
        checkForOpenShift();
    }
}

void ShiftGateScreen::checkForOpenShift()
{
    setLoading(true);
    async::run(Lane::Database, this, [] { return ShiftRepository().getActiveShift(); },
        [this](std::optional<Shift> shift) {
            if (shift) {
                enterRegister(*shift);
                return;
            }
            setLoading(false);
        },
        [this](const QString& error) { showError(kCheckFailed + error); });
}

void ShiftGateScreen::openShift()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showError(kNameRequired);
        return;
    }
    const std::optional<double> cash = parseDecimal(m_cash->text().trimmed());
    if (!cash || *cash < 0) {
        showError(kInvalidStartingCash);
        return;
    }
    const double startingCash = *cash == 0 ? 0.0 : *cash; // "-0" is stored as 0
    const QString notes = m_notes->text().trimmed();
    setLoading(true);
    m_error->clear();
    m_errorGap->hide();
    async::run(Lane::Database, this,
        [name, notes, startingCash] {
            ShiftRepository repo;
            return repo.getShiftById(repo.startShift(name, notes, startingCash));
        },
        [this](std::optional<Shift> shift) {
            if (!shift) {
                showError(kOpenFailed + kNotReadBack);
                return;
            }
            enterRegister(*shift);
        },
        [this](const QString& error) { showError(kOpenFailed + error); });
}

void ShiftGateScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_pages->setCurrentWidget(loading ? m_loadingPage : m_formPage);
    m_openButton->setEnabled(!loading);
}

void ShiftGateScreen::showError(const QString& message)
{
    setLoading(false);
    m_error->setMessage(message);
    m_errorGap->setVisible(!message.isEmpty());
}

void ShiftGateScreen::enterRegister(const Shift& shift)
{
    Q_EMIT shiftOpened(shift);
}

} // namespace tavrin
