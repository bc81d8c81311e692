#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace tavrin {

// Small line icons used by the payment, scanner and close-shift dialogs, drawn with QPainter on
// a 24-unit grid.
enum class DialogIcon {
    Close,
    Banknotes,
    Wallet,
    Card,
    Check,
    Print,
    Scanner,
    CameraOff,
    Keyboard,
    Clipboard,
    ArrowRight,
    Person,
    Receipt,
};

// Pieces shared by the register dialogs: icons, the inline error box, the small spinner and the
// dialog stylesheet.
class DialogKit {
public:
    // Colours of the dialogs (ARGB), the app theme's where it has one.
    static QColor brandBlue();
    static QColor lightBlue();
    static QColor border();
    static QColor primaryText();
    static QColor secondaryText();
    static QColor errorText();        // dark red, also a negative cash difference
    static QColor errorBackground();  // pale red
    static QColor positiveText();     // dark green of a change or an exact / over count
    static QColor positiveBackground();
    static QColor paleYellow();

    static QPixmap iconPixmap(DialogIcon icon, const QColor& color, int size);
    static QIcon icon(DialogIcon icon, const QColor& color, int size = 20);
    // The icon centred on a rounded square of `background`.
    static QLabel* iconTile(DialogIcon icon, const QColor& color, const QColor& background,
                            int side, QWidget* parent);

    // Dark red text on pale red; hidden while empty.
    static QLabel* errorBox(QWidget* parent);
    static void showError(QLabel* box, const QString& message);

    // Close (x) button for a dialog header.
    static QPushButton* closeButton(QWidget* parent);

    // The stylesheet every one of these dialogs carries, so it looks the same with or without
    // the application theme.
    static QString styleSheet();
};

// A small rotating arc, the busy indicator inside buttons and inputs.
class SpinnerWidget : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerWidget(const QColor& color, int side = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    int m_side;
    int m_angle = 0;
    QTimer* m_timer;
};

// An on/off switch (checkable button) drawn as a pill with a knob.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrin
