#pragma once

#include <QWidget>

namespace tavrin {

// The page of a section whose screen is not written yet: its title on the screen background.
class SectionTitlePage : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitlePage(const QString& title, QWidget* parent = nullptr);
};

} // namespace tavrin
