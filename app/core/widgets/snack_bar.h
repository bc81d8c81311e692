#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class QLabel;

namespace tavrin {

// A transient message at the bottom of a window (objectName "snackBar"). A new one replaces
// the one already shown in the same window.
class SnackBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 4000;
    // Plain: neutral dark; Info: brand blue; Error: dark red.
    enum class Kind { Plain, Info, Error };

    // Shows `text` at the bottom of anchor's window; returns the snack bar (owned by the window).
    static SnackBar* show(QWidget* anchor, const QString& text, int durationMs = kDefaultDurationMs);
    static SnackBar* show(QWidget* anchor, const QString& text, Kind kind, int durationMs = kDefaultDurationMs);
    Kind kind() const { return m_kind; }

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, Kind kind);
    void place();

    QLabel* m_label;
    Kind m_kind;
};

} // namespace tavrin
