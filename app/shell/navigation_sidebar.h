#pragma once

#include <QFrame>
#include <QList>

class QPushButton;

namespace tavrin {

// The dark sidebar of the register frame: brand row, the five sections and "End Shift".
// The same widget serves the permanent sidebar and the drawer.
class NavigationSidebar : public QFrame {
    Q_OBJECT
public:
    explicit NavigationSidebar(const QStringList& sections, QWidget* parent = nullptr);

    void setSelected(int index);
    int selected() const { return m_selected; }
    QPushButton* entry(int index) const { return m_entries.value(index); }
    QPushButton* endShiftButton() const { return m_endShift; }

Q_SIGNALS:
    void sectionChosen(int index);
    void endShiftClicked();

private:
    void restyle();

    QList<QPushButton*> m_entries;
    QPushButton* m_endShift;
    int m_selected = 0;
};

} // namespace tavrin
