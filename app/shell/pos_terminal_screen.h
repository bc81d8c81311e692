#pragma once

#include "core/widgets/modal_overlay.h"
#include "features/shifts/models/shift.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrin {


class NavigationSidebar;
class RegisterState;

// The working frame of a shift: sidebar (or drawer below 900 wide), the header with the
// shift's identity and the sections of the SectionTable. Owns the register state, so the cart
// survives switching sections; kept sections are built once, the others afresh on each visit.
// Knows nothing of what comes after the shift: it signals shiftClosed and the shell moves on.
class PosTerminalScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideBreakpoint = 900;
    static constexpr int kSidebarWidth = 220;
    static constexpr int kLapseCheckMs = 5000;
    static inline const QString kMenuTooltip = QStringLiteral("Menu");
    static inline const QString kCashierPrefix = QStringLiteral("Cashier: ");
    static inline const QString kFloatPrefix = QStringLiteral("Starting Float: ");

    explicit PosTerminalScreen(const Shift& shift, QWidget* parent = nullptr);
    ~PosTerminalScreen() override;

    const Shift& shift() const { return m_shift; }
    RegisterState* registerState() const { return m_state; }
    // The page of a kept section (built with the frame), or null.
    QWidget* keptPage(int index) const { return m_kept.value(index); }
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

Q_SIGNALS:
    // The layout follows the window: wide shows the sidebar, narrow the menu button and drawer.
    void layoutChanged(bool wide, int windowWidth);
    // The shift was closed and its slip handled; the frame is done.
    void shiftClosed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askToDiscardOrder();
    void showSection(int index);
    void closeLapsedSection();
    void applyWidth(int width);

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
    QHash<int, QWidget*> m_kept;
    QPointer<QWidget> m_sectionPage;
    QPointer<ModalOverlay> m_drawer;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QWidget> m_discardQuestion;
    bool m_discardConfirmed = false;
};

} // namespace tavrin
