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

    // Shows `text` at the bottom of anchor's window; returns the snack bar (owned by the window).
    static SnackBar* show(QWidget* anchor, const QString& text, int durationMs = kDefaultDurationMs);

    // The same on the error colour (objectName "snackBar", property "error" true).
    static SnackBar* showError(QWidget* anchor, const QString& text, int durationMs = kDefaultDurationMs);

    QString text() const;
    bool isError() const { return m_error; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* window, const QString& text, bool error);
    static SnackBar* showIn(QWidget* anchor, const QString& text, int durationMs, bool error);
    void place();

    QLabel* m_label;
    bool m_error = false;
};

} // namespace tavrin
