#pragma once

#include "shell/section_table.h"

#include <QFrame>
#include <QList>

class QPushButton;

namespace tavrin {

// The dark sidebar of the register frame: brand row, the sections and "End Shift".
// The same widget serves the permanent sidebar and the drawer.
class NavigationSidebar : public QFrame {
    Q_OBJECT
public:
    static inline const QString kEndShiftText = QStringLiteral("End Shift");

    explicit NavigationSidebar(const QList<Section>& sections, QWidget* parent = nullptr);

    void setSelected(int index);
    int selected() const { return m_selected; }
    QPushButton* entry(int index) const { return m_entries.value(index); }
    QPushButton* endShiftButton() const { return m_endShift; }

Q_SIGNALS:
    void sectionChosen(int index);
    void endShiftClicked();

private:
    void restyle();

    QList<KervoIcon> m_icons;
    QList<QPushButton*> m_entries;
    QPushButton* m_endShift;
    int m_selected = 0;
};

} // namespace tavrin
