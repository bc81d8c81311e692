#pragma once

#include <QString>
#include <QWidget>

namespace tavrin {

// A QR code of a text on a white rounded panel, `side` logical pixels square.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeView(int side, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_side;
};

} // namespace tavrin
