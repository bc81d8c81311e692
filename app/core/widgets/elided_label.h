#pragma once

#include <QLabel>

namespace tavrin {

// A label that keeps its whole text (text() and the tooltip) but draws only what fits,
// ending in an ellipsis.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrin
