#pragma once

#include <QString>
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace tavrin {

class LocalTransferClient;

// Small pieces the data transfer page is built from, shared by its source files.
namespace transfer_parts {

// Buttons, boxes and tabs read "&" as a shortcut marker; the texts mean the character.
QString literal(const QString& text);
// A label showing `text` as plain text, never as markup.
QLabel* plain(const QString& text, QWidget* parent, const QString& objectName = {});
// A fresh file name in the temporary folder for a bundle made for `purpose`.
QString tempBundlePath(const QString& purpose);
LocalTransferClient& sharedClient();
// `content` in a frameless vertical scroll area.
QWidget* scrolling(QWidget* content, QWidget* parent);

// Lays its two cards side by side from a width on, stacked (first on top) below it.
class CardsRow : public QWidget {
public:
    CardsRow(int breakpoint, QWidget* parent);
    void add(QWidget* card);
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_breakpoint;
    QBoxLayout* m_layout;
};

} // namespace transfer_parts

} // namespace tavrin
