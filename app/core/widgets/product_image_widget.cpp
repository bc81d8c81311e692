/*
 * Painting asks the shared cache for a pixmap that fits the box and falls back to the placeholder
 * when it gets none. That request also starts the decode, so the first paint of a new path usually
 * shows the placeholder; the widget then repaints when pictureReady() names its path. Paths are
 * trimmed before they reach the cache, and the same trimming is applied when the signal is
 * compared.
 */
#include "product_image_widget.h"

#include "product_image_cache.h"
#include "core/theme/kervo_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrin {

namespace {
const QColor kPlaceholderFill = kervoColor(KervoColors::placeholderFill);

std::optional<QString> usablePath(const std::optional<QString>& path)
{
    if (!path)
        return std::nullopt;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}
} // namespace

void paintProductImagePlaceholder(QPainter& painter, const QRectF& box, qreal radius,
                                  const QIcon& fallback, qreal iconSize)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPlaceholderFill);
    painter.drawRoundedRect(box, radius, radius);
    if (!fallback.isNull()) {
        // In a 100 x 100 box at the origin, a 24 pixel icon starts at 38, 38.
        const QRectF icon(box.center().x() - iconSize / 2, box.center().y() - iconSize / 2,
                          iconSize, iconSize);
        fallback.paint(&painter, icon.toAlignedRect());
    }
    painter.restore();
}

bool paintProductImage(QPainter& painter, const QRectF& box, const std::optional<QString>& imagePath,
                       qreal radius, const QIcon& fallback, qreal iconSize)
{
    if (const auto path = usablePath(imagePath)) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The cache is asked for whole pixels, rounded outwards: a box from 10.4 to 50.4 becomes
        // 10 to 51, 41 wide. Drawing at the top left of that same rectangle avoids a second
        // scaling.
        const QRect aligned = box.toAlignedRect();
        const QPixmap pm =
            ProductImageCache::instance().picture(*path, aligned.size(), radius, dpr);
        if (!pm.isNull()) {
            painter.drawPixmap(aligned.topLeft(), pm);
            return true;
        }
    }
    paintProductImagePlaceholder(painter, box, radius, fallback, iconSize);
    // Also the answer while the decode is still running, so a caller that paints by itself has to
    // repaint on pictureReady().
    return false;
}

ProductImageWidget::ProductImageWidget(const std::optional<QString>& imagePath, qreal size,
                                       qreal radius, const QIcon& fallback, QWidget* parent)
    : QWidget(parent), m_size(size), m_radius(radius), m_fallback(fallback)
{
    setObjectName(QStringLiteral("productImage"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    connect(&ProductImageCache::instance(), &ProductImageCache::pictureReady, this,
            [this](const QString& path) {
                // The signal goes out for every path in the cache; an unusable m_path gives
                // nullopt, which equals none of them.
                if (usablePath(m_path) == path)
                    update();
            });
    setImagePath(imagePath);
}

void ProductImageWidget::setImagePath(const std::optional<QString>& imagePath)
{
    m_path = imagePath;
    // A new widget looks at the file again: it may have been replaced or deleted since.
    if (const auto path = usablePath(m_path))
        ProductImageCache::instance().refresh(*path);
    update();
}

bool ProductImageWidget::showsPicture() const
{
    const auto path = usablePath(m_path);
    // Not a pure query: status() queues a decode when the path is missing or stale.
    return path && ProductImageCache::instance().status(*path) == ProductImageCache::Status::Ready;
}

QSize ProductImageWidget::sizeHint() const
{
    const int side = qRound(m_size);
    return {side, side};
}

void ProductImageWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintProductImage(p, QRectF(rect()), m_path, m_radius, m_fallback);
}

} // namespace tavrin
