#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace tavrin {

// Paints a product picture into `box`: the picture from the file at the trimmed path, else the
// packaged image of that name, cropped to cover the box and clipped to `radius`; otherwise (no
// path, blank path, nothing decodable, or still decoding) the placeholder with `fallback` at
// `iconSize` in its centre. Never waits on a file. Returns true when a picture was drawn.
bool paintProductImage(QPainter& painter, const QRectF& box, const std::optional<QString>& imagePath,
                       qreal radius, const QIcon& fallback, qreal iconSize = 24);

// The light grey-blue square with the fallback icon.
void paintProductImagePlaceholder(QPainter& painter, const QRectF& box, qreal radius,
                                  const QIcon& fallback, qreal iconSize = 24);

// The product picture as a widget of `size` x `size` logical pixels.
class ProductImageWidget : public QWidget {
    Q_OBJECT
public:
    ProductImageWidget(const std::optional<QString>& imagePath, qreal size, qreal radius,
                       const QIcon& fallback, QWidget* parent = nullptr);

    void setImagePath(const std::optional<QString>& imagePath);
    std::optional<QString> imagePath() const { return m_path; }
    // True when the picture (not the placeholder) is what the next paint shows.
    bool showsPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_path;
    qreal m_size;
    qreal m_radius;
    QIcon m_fallback;
};

} // namespace tavrin
