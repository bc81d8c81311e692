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
    // Danger: pale red with dark red text, for a refused action.
    enum class Tone { Neutral, Danger };

    // Shows `text` at the bottom of anchor's window; returns the snack bar (owned by the window).
    static SnackBar* show(QWidget* anchor, const QString& text, int durationMs = kDefaultDurationMs,
                          Tone tone = Tone::Neutral);

    Tone tone() const { return m_tone; }

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, Tone tone);
    void place();

    QLabel* m_label;
    Tone m_tone;
};

} // namespace tavrin
