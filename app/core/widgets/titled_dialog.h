#pragma once

#include <QDialog>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {

class BusySpinner;
class ErrorBox;

// A modal dialog of the back office: a title with a close button, an error box, a scrolling
// body and a row of actions at the right. It keeps `inset` from the window's sides (40, or 16
// on windows narrower than 600) and grows with its body up to the height it is given.
class TitledDialog : public QDialog {
    Q_OBJECT
public:
    enum class ActionRole { Primary, Outlined, Text, Danger };

    TitledDialog(const QString& title, int maxWidth, QWidget* parent);

    QLabel* titleLabel() const { return m_title; }
    // Under the title (hidden until set).
    void setSubtitle(const QString& text);
    QLabel* subtitleLabel() const { return m_subtitle; }
    ErrorBox* errorBox() const { return m_errorBox; }
    QVBoxLayout* bodyLayout() const { return m_body; }
    QHBoxLayout* actionsLayout() const { return m_actions; }

    QPushButton* addAction(const QString& text, const QString& objectName, ActionRole role);
    // Disables every action and shows a spinner on `button` in place of its text.
    void setBusy(QPushButton* button, bool busy);
    bool isBusy() const { return m_busy; }

    // The largest height: a share of the window's height, capped at `maxHeight` when given.
    void setHeightLimit(qreal windowShare, int maxHeight = 0);
    // For a body that keeps one size (a list that scrolls by itself): the body never scrolls.
    void setBodyScrolls(bool scrolls);

    // After the body changed (a field appeared): grow or shrink to it, within the limits.
    void refit();

    // 40 on windows at least 600 wide, 16 on narrower ones.
    static int insetFor(int windowWidth);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToWindow();

    int m_maxWidth;
    qreal m_heightShare = 0.9;
    int m_maxHeight = 0;
    bool m_busy = false;
    bool m_refitQueued = false;
    QLabel* m_title;
    QLabel* m_subtitle;
    ErrorBox* m_errorBox;
    QScrollArea* m_scroll;
    QVBoxLayout* m_body;
    QHBoxLayout* m_actions;
};

} // namespace tavrin
