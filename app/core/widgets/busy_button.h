#pragma once

#include "core/theme/kervo_icons.h"

#include <QPushButton>

namespace tavrin {

class BusySpinner;

// A filled button whose icon gives way to a spinner while its work runs; it is disabled
// meanwhile so the work cannot start twice.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(KervoIcon icon, const QString& text, QWidget* parent = nullptr, int iconSize = 18);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();

    QIcon m_icon;
    BusySpinner* m_spinner;
    bool m_busy = false;
};

} // namespace tavrin
