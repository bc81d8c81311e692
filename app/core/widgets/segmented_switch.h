#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

namespace tavrin {

// A row of options of which exactly one is selected; the selected one is filled in the accent
// colour. Buttons are named objectName() + "Option" + index ("reportTabSwitchOption0").
class SegmentedSwitch : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedSwitch(const QStringList& options, QWidget* parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index); // no signal
    QPushButton* option(int index) const;
    int count() const { return int(m_buttons.size()); }
    // Options share the whole width (true) or take their natural width (false).
    void setStretched(bool stretched);

Q_SIGNALS:
    void currentChanged(int index);

private:
    QList<QPushButton*> m_buttons;
    QHBoxLayout* m_layout;
    int m_current = 0;
};

} // namespace tavrin
