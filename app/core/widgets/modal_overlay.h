#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QVBoxLayout;
class QVariantAnimation;

namespace tavrin {

// A modal layer inside the window: a dimmed scrim over everything and one white panel, centred
// (small dialogs), along the bottom (the cart sheet) or along the left edge (the drawer).
// Tapping the scrim dismisses it when it is dismissible. Closing deletes it.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement { Center, Bottom, Left };

    // Covers the window of `anchor`.
    ModalOverlay(QWidget* anchor, Placement placement);

    // The panel's layout; put the content here.
    QVBoxLayout* contentLayout() const { return m_layout; }
    QFrame* panel() const { return m_panel; }

    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    // Center: the panel's largest width. Left: the drawer's width.
    void setPanelWidth(int width);
    // Bottom: the share of the window's height the panel takes.
    void setHeightFactor(qreal factor);
    // The widget that gets the keyboard focus when the overlay opens.
    void setInitialFocus(QWidget* w) { m_initialFocus = w; }

    void open();
    bool isClosing() const { return m_closing; }

public Q_SLOTS:
    // Closes without animation; emits closed() and deletes the overlay.
    void close();

Q_SIGNALS:
    void closed();
    // The scrim was tapped (or Escape pressed) on a dismissible overlay; close() follows.
    void dismissed();

protected:
    // After the panel's content changed size (an error line appeared).
    void relayoutLater();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QRect panelRect() const;

    Placement m_placement;
    QFrame* m_panel;
    QVBoxLayout* m_layout;
    bool m_dismissible = true;
    bool m_closing = false;
    int m_panelWidth = 420;
    qreal m_heightFactor = 0.85;
    qreal m_progress = 1.0; // slide-in position, 0 = hidden, 1 = in place
    QVariantAnimation* m_animation = nullptr;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_previousFocus;
};

} // namespace tavrin
