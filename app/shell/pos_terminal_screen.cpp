/*
 * Holds one shift's working frame: sidebar or drawer, header and a stack of section pages. A click
 * in either sidebar goes to selectSection(), which deals with approvals and PINs and then lets
 * showSection() swap the page. Kept pages are built once and live as long as the frame, while the
 * others exist only during a visit. The width decides between sidebar and drawer, and a filter on
 * the window's close event guards a cart that still has items.
 */
#include "pos_terminal_screen.h"

#include "features/staff/services/access_session.h"
#include "features/staff/widgets/access_guard.h"

#include "core/format.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/modal_overlay.h"
#include "features/sales/models/register_state.h"
#include "features/shifts/widgets/close_shift_dialog.h"
#include "shell/navigation_sidebar.h"
#include "shell/section_table.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int kHeaderHeight = 56;

} // namespace

// The filter is installed here and not in the constructor, because the window is known for certain
// only once the screen is part of it. If the screen is shown in another window later, the filter
// moves along and the old window is released.
void PosTerminalScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Closing the window must not silently drop a filled cart: watch the window's close.
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

// The first close with a filled cart is stopped and turned into a question. Ignoring the event
// keeps the window open, and returning true keeps it from the window's own handler. After a yes,
// m_discardConfirmed lets the second close pass although the cart is still full.
bool PosTerminalScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Close && !m_discardConfirmed
        && !m_state->cart().isEmpty()) {
        event->ignore();
        askToDiscardOrder();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Repeated attempts to close do not stack questions: while one is open the call returns. The
// answer may come after the screen or the window has gone, so both are held by guarded pointers.
void PosTerminalScreen::askToDiscardOrder()
{
    if (m_discardQuestion)
        return;
    QPointer<QWidget> window = m_watchedWindow;
    QPointer<PosTerminalScreen> self(this);
    auto* question = ConfirmDialog::ask(
        this,
        {.title = kDiscardOrderTitle, .text = kDiscardOrderQuestion, .cancelText = kKeepOrderButton,
         .confirmText = kDiscardOrderButton, .destructive = true},
        [self, window](bool discard) {
            if (!discard || !self)
                return;
            // Must be set before the window is closed again, or the filter would ask once more.
            self->m_discardConfirmed = true;
            // After the question has gone, so the window closes with nothing modal open.
            QTimer::singleShot(0, window, [window] {
                if (window)
                    window->close();
            });
        });
    question->setObjectName(QStringLiteral("discardOrderDialog"));
    question->confirmButton()->setObjectName(QStringLiteral("discardOrderButton"));
    question->cancelButton()->setObjectName(QStringLiteral("keepOrderButton"));
    // Enter keeps the order: discarding it takes a deliberate tap.
    question->cancelButton()->setDefault(true);
    m_discardQuestion = question;
}

// Builds the header and the stack, then the kept pages, which are given this screen and its state,
// and only then sets the layout and loads the products. Widgets made without a parent get one from
// their layout.
PosTerminalScreen::PosTerminalScreen(const Shift& shift, QWidget* parent)
    : QWidget(parent), m_shift(shift), m_state(new RegisterState(shift, this))
{
    setObjectName(QStringLiteral("posTerminalScreen"));
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, QStringLiteral("posTerminalScreen"));

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_sidebar = new NavigationSidebar(SectionTable::sections());
    m_sidebar->setFixedWidth(kSidebarWidth);
    root->addWidget(m_sidebar);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    root->addLayout(column, 1);

    // Header.
    m_header = new QFrame;
    m_header->setObjectName(QStringLiteral("frameHeader"));
    m_header->setFixedHeight(kHeaderHeight);
    KervoTheme::setRole(m_header, QStringLiteral("frameHeader"));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(16, 0, 20, 0);
    header->setSpacing(10);
    m_menuButton = new QToolButton;
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    m_menuButton->setToolTip(kMenuTooltip);
    m_menuButton->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Menu, kervoColor(KervoColors::topBarText), 24));
    m_menuButton->setIconSize(QSize(24, 24));
    m_menuButton->setFixedSize(40, 40);
    m_menuButton->setCursor(Qt::PointingHandCursor);
    auto* dot = new QFrame;
    dot->setObjectName(QStringLiteral("statusDot"));
    dot->setFixedSize(10, 10);
    m_shiftLabel = new QLabel;
    m_shiftLabel->setObjectName(QStringLiteral("shiftLabel"));
    m_cashierLabel = new ElidedLabel;
    m_cashierLabel->setObjectName(QStringLiteral("cashierLabel"));
    m_cashierLabel->setText(kCashierPrefix + shift.cashierName);
    m_cashierLabel->setToolTip(m_cashierLabel->text());
    m_cashierLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_floatLabel = new QLabel(kFloatPrefix + formatMoney(shift.startingCash));
    m_floatLabel->setObjectName(QStringLiteral("floatLabel"));
    header->addWidget(m_menuButton);
    header->addWidget(dot);
    header->addWidget(m_shiftLabel);
    header->addSpacing(14);
    header->addWidget(m_cashierLabel, 1);
    header->addWidget(m_floatLabel);
    column->addWidget(m_header);

    m_content = new QStackedWidget;
    m_content->setObjectName(QStringLiteral("frameContent"));
    column->addWidget(m_content, 1);
    const QList<Section>& sections = SectionTable::sections();
    const SectionContext context{m_shift, m_state, this};
    // m_kept is keyed by section index, which is not the position in the stack: if sections 0 and
    // 3 were kept, they would be pages 0 and 1. Pages are therefore looked up through m_kept and
    // never by stack index.
    for (int i = 0; i < sections.size(); ++i) {
        if (!sections.at(i).kept)
            continue;
        QWidget* page = sections.at(i).create(context);
        m_kept.insert(i, page);
        m_content->addWidget(page);
    }
    if (QWidget* first = m_kept.value(0))
        m_content->setCurrentWidget(first);

    connect(m_sidebar, &NavigationSidebar::sectionChosen, this, &PosTerminalScreen::selectSection);
    connect(m_sidebar, &NavigationSidebar::endShiftClicked, this, &PosTerminalScreen::endShift);
    connect(m_menuButton, &QToolButton::clicked, this, &PosTerminalScreen::openDrawer);

    // Comes after the kept pages exist, so a page that connected to layoutChanged while being
    // created gets the first layout too.
    applyWidth(width());
    m_state->loadProducts();

    // A back-office section opened with someone else's PIN closes after the idle time.
    if (AccessSession::instance().enabled()) {
        AccessGuard::watchInput();
        auto* lapse = new QTimer(this);
        lapse->setInterval(kLapseCheckMs);
        connect(lapse, &QTimer::timeout, this, &PosTerminalScreen::closeLapsedSection);
        lapse->start();
    }
}

PosTerminalScreen::~PosTerminalScreen() = default;

QWidget* PosTerminalScreen::currentSectionWidget() const
{
    return m_content->currentWidget();
}

void PosTerminalScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Runs once from the constructor and again on each resize. At or above kWideBreakpoint the sidebar
// and the float are shown, below it the menu button. Shift 12 reads "Shift #12 Active" when wide
// and "Shift #12" when narrow; a shift without an id leaves the number out.
void PosTerminalScreen::applyWidth(int width)
{
    const bool wide = width >= kWideBreakpoint;
    m_wide = wide;
    m_sidebar->setVisible(wide);
    m_menuButton->setVisible(!wide);
    m_floatLabel->setVisible(wide);
    const QString id = m_shift.id ? QString::number(*m_shift.id) : QString();
    m_shiftLabel->setText(QStringLiteral("Shift #") + id + (wide ? QStringLiteral(" Active") : QString()));
    Q_EMIT layoutChanged(wide, width);
    // The permanent sidebar is back, so an open drawer would show the same entries twice.
    if (wide && m_drawer)
        m_drawer->close();
}

// The way into a section from a click or a lapsed approval. Nothing is switched before the right
// is settled: if the PIN is not given, showSection() is not called and m_selected and the page
// stay as they are. An index outside the table is ignored.
void PosTerminalScreen::selectSection(int index)
{
    const QList<Section>& sections = SectionTable::sections();
    if (index < 0 || index >= sections.size())
        return;
    if (m_drawer)
        m_drawer->close();
    // The register ends a manager's or owner's approval; a section that needs a right the
    // person lacks asks for a PIN first (with staff off both change nothing).
    if (sections.at(index).kept)
        AccessSession::instance().endApproval();
    if (const std::optional<Right> right = sections.at(index).right) {
        m_sidebar->setSelected(m_selected); // stays on the current section until the PIN is in
        QPointer<PosTerminalScreen> self(this);
        // The callback may run later, once a PIN has been entered, so it holds the index and a
        // guarded pointer and does nothing if the frame has gone by then.
        AccessGuard::require(this, *right, [self, index] {
            if (self)
                self->showSection(index);
        });
        return;
    }
    showSection(index);
}

// Called by the timer. Section 0 is where a lapsed visit ends, so there is nothing to do while it
// is selected. With section 3 open and its right no longer allowed, selectSection(0) is called,
// which also closes the drawer; a section without a right stays open.
void PosTerminalScreen::closeLapsedSection()
{
    const QList<Section>& sections = SectionTable::sections();
    if (m_selected <= 0 || m_selected >= sections.size())
        return;
    const std::optional<Right> right = sections.at(m_selected).right;
    if (right && !AccessSession::instance().allows(*right))
        selectSection(0);
}

// Switches without asking for anything, so callers must have settled the right first.
void PosTerminalScreen::showSection(int index)
{
    const QList<Section>& sections = SectionTable::sections();
    m_selected = index;
    m_sidebar->setSelected(index);
    // Pages of sections that are not kept are made anew on each visit.
    if (m_sectionPage) {
        m_content->removeWidget(m_sectionPage);
        // Deleted later and not at once, since the call may come from a signal of that very page.
        // It leaves the stack first and the pointer is cleared, so the old page is not reached
        // again.
        m_sectionPage->deleteLater();
        m_sectionPage = nullptr;
    }
    if (QWidget* kept = m_kept.value(index)) {
        m_content->setCurrentWidget(kept);
        return;
    }
    m_sectionPage = sections.at(index).create(SectionContext{m_shift, m_state, this});
    m_content->addWidget(m_sectionPage);
    // Adding a page to a stack that already shows one does not bring it to the front.
    m_content->setCurrentWidget(m_sectionPage);
}

// Does nothing if a drawer is already open. The drawer gets a sidebar of its own, with its own
// selection starting at 0, so the current section has to be set on it; its signals go to the same
// slots as those of the permanent one.
void PosTerminalScreen::openDrawer()
{
    if (drawer())
        return;
    auto* drawer = new ModalOverlay(this, ModalOverlay::Placement::Left);
    drawer->setObjectName(QStringLiteral("navigationDrawer"));
    drawer->setPanelWidth(280);
    auto* sidebar = new NavigationSidebar(SectionTable::sections());
    sidebar->setSelected(m_selected);
    drawer->contentLayout()->addWidget(sidebar);
    connect(sidebar, &NavigationSidebar::sectionChosen, this, &PosTerminalScreen::selectSection);
    connect(sidebar, &NavigationSidebar::endShiftClicked, this, &PosTerminalScreen::endShift);
    m_drawer = drawer;
    drawer->open();
}

// Only opens the dialog; shiftClosed is sent from its callback, so leaving the dialog without that
// callback keeps the frame as it is. The guarded pointer covers a frame that has gone before the
// callback runs.
void PosTerminalScreen::endShift()
{
    if (m_drawer)
        m_drawer->close();
    QPointer<PosTerminalScreen> self(this);
    auto* dialog = new CloseShiftDialog(
        m_shift,
        [self] {
            if (self)
                Q_EMIT self->shiftClosed();
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace tavrin
