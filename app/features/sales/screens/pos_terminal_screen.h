/*
 * Frames the work on one shift: a copy of the Shift arrives at construction, an index names the
 * current section, and the width decides how navigation is offered. The shift, the register state
 * and the register view are members here, so the accessors answer straight from them, without
 * asking the shown section. Objects that may go away before the screen does are held through
 * QPointer, which turns null when they are destroyed; the raw pointers give no such notice.
 */
#pragma once

#include "features/sales/widgets/modal_overlay.h"
#include "features/shifts/models/shift.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrin {


class NavigationSidebar;
class RegisterState;
class RegisterView;

// Inline gives the whole program one copy of each text, but the order of start-up initialisation
// across source files is not fixed, so a static object elsewhere must not read them in its
// constructor.
inline const QString kSectionRegister = QStringLiteral("Register (POS)");
inline const QString kSectionProducts = QStringLiteral("Products & Pricing");
inline const QString kSectionProfitSharing = QStringLiteral("Profit Sharing");
inline const QString kSectionReports = QStringLiteral("Sales & Audit Reports");
inline const QString kSectionSettings = QStringLiteral("Store & QR Settings");
inline const QString kEndShiftText = QStringLiteral("End Shift");
inline const QString kMenuTooltip = QStringLiteral("Menu");
inline const QString kBrandName = QStringLiteral("Tavrin");
inline const QString kBrandTagline = QStringLiteral("by Kervo Tech");

// The working frame of a shift: sidebar (or drawer below 900 wide), the header with the
// shift's identity and the five sections. Owns the register state, so the cart survives
// switching sections; the screens of sections 1 to 4 are created afresh each time.
class PosTerminalScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideBreakpoint = 900;
    static constexpr int kSidebarWidth = 220;

    explicit PosTerminalScreen(const Shift& shift, QWidget* parent = nullptr);
    ~PosTerminalScreen() override;

    static QStringList sectionLabels();

    const Shift& shift() const { return m_shift; }
    // Still owned by the screen: callers must neither delete it nor keep it beyond the screen's
    // life.
    RegisterState* registerState() const { return m_state; }
    RegisterView* registerView() const { return m_registerView; }
    int selectedSection() const { return m_selected; }
    bool isWide() const { return m_wide; }
    // The page shown for the selected section.
    QWidget* currentSectionWidget() const;
    // The open drawer, or null.
    ModalOverlay* drawer() const { return m_drawer && !m_drawer->isClosing() ? m_drawer.data() : nullptr; }

    void selectSection(int index);
    void openDrawer();
    void endShift();

    static inline const QString kDiscardOrderTitle = QStringLiteral("Discard Order");
    static inline const QString kDiscardOrderQuestion = QStringLiteral("Discard the current order?");
    static inline const QString kDiscardOrderButton = QStringLiteral("Discard Order");
    static inline const QString kKeepOrderButton = QStringLiteral("Keep Order");

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askToDiscardOrder();
    void applyWidth(int width);
    QWidget* createSectionPage(int index);
    void onShiftClosed();

    // Held by value, so later changes to the caller's object do not show here.
    Shift m_shift;
    RegisterState* m_state;
    bool m_wide = true;
    int m_selected = 0;

    NavigationSidebar* m_sidebar;
    QFrame* m_header;
    QToolButton* m_menuButton;
    QLabel* m_shiftLabel;
    QLabel* m_cashierLabel;
    QLabel* m_floatLabel;
    QStackedWidget* m_content;
    RegisterView* m_registerView;
    QPointer<QWidget> m_sectionPage;
    // May still point at a drawer that is closing; drawer() hides that phase and returns null.
    QPointer<ModalOverlay> m_drawer;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWidget> m_discardQuestion;
    bool m_discardConfirmed = false;
};

} // namespace tavrin
