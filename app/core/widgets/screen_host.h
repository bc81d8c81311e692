#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

namespace tavrin {

// The root of the window's content. Screens replace each other here (never pushed: there is
// no way back); the old screen is deleted once the optional cross-fade has finished.
class ScreenHost : public QWidget {
    Q_OBJECT
public:
    explicit ScreenHost(QWidget* parent = nullptr);

    // Shows `next` in place of the current screen, taking ownership. fadeMs 0: at once.
    void replace(QWidget* next, int fadeMs = 0);
    QWidget* current() const { return m_current; }

    // The host that shows `w` (walks up the parents); null when none.
    static ScreenHost* of(const QWidget* w);

Q_SIGNALS:
    void screenChanged(QWidget* current);

private:
    QStackedWidget* m_stack;
    QPointer<QWidget> m_current;
};

} // namespace tavrin
