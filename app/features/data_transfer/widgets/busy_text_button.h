#pragma once

#include <QPushButton>

namespace tavrin {

class BusySpinner;

// A button that, while its operation runs, reads a busy text beside a spinner and is disabled.
class BusyTextButton : public QPushButton {
    Q_OBJECT
public:
    BusyTextButton(const QString& text, const QString& busyText, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Disabled for a reason other than its own operation (another one blocks it).
    void setBlocked(bool blocked);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    QString m_idleText;
    QString m_busyText;
    BusySpinner* m_spinner;
    bool m_busy = false;
    bool m_blocked = false;
};

} // namespace tavrin
