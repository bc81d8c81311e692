#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace tavrin {

// The pale red box dialogs and forms show an error in: an error icon and the message in dark
// red. Hidden until setMessage(); clear() hides it again. objectName "errorBox"; the text is
// the child QLabel "errorMessage".
class ErrorBox : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBox(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    void clear();
    QString message() const;
    bool hasMessage() const { return !message().isEmpty(); }

private:
    QLabel* m_icon;
    QLabel* m_text;
};

} // namespace tavrin
