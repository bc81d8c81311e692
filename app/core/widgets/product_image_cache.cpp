/*
 * Two caches work in sequence: m_sources holds the reduced pictures by path, and m_scaled holds
 * the cropped, rounded pixmaps cut from them. A lookup goes through status(), which queues a
 * missing or stale path; the worker stamps the file and decodes it if needed, then store() or
 * confirm() takes the result in. m_pending admits one job per path at a time, and an entry whose
 * generation is below m_generation is due for a new check.
 */
#include "product_image_cache.h"

#include "core/platform/async.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace tavrin {

namespace {

// A 512 x 512 picture costs 1024, so a budget of 96 * 1024 holds 96 of them. The product is taken
// in 64 bits so that large sides cannot overflow it, and the floor of 1 keeps tiny pixmaps from
// counting as free.
int pixmapCost(const QPixmap& pm)
{
    // Cost in KiB, so the caches' limits are memory budgets.
    return qMax(1, int(qint64(pm.width()) * pm.height() * 4 / 1024));
}

QImage readImage(const QString& path, int maxSide)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // The limit is a square, so it also holds for a picture that the auto-transform turns on its
    // side: 2000 x 1000 is read as 512 x 256 and may end as 256 x 512.
    if (full.isValid() && (full.width() > maxSide || full.height() > maxSide)) {
        // Lets JPEG decode at a reduced size straight away.
        reader.setScaledSize(full.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Still needed when the reader could not tell the size beforehand and so decoded at full size.
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

ProductImageCache::ProductImageCache(QObject* parent) : QObject(parent)
{
    m_sources.setMaxCost(96 * 1024);
    m_scaled.setMaxCost(64 * 1024);
}

ProductImageCache& ProductImageCache::instance()
{
    static ProductImageCache* cache = new ProductImageCache(qApp);
    return *cache;
}

QImage ProductImageCache::decode(const QString& path, int maxSide)
{
    const QFileInfo file(path);
    // An existing directory ends here with a null image; it does not fall through to the packaged
    // images.
    if (file.exists())
        return file.isFile() ? readImage(path, maxSide) : QImage();
    // Not a file: maybe an image packaged with the application ("assets/images/logo.png").
    QString resource = path;
    while (resource.startsWith(QLatin1Char('/')))
        resource.remove(0, 1);
    const QString packaged = QStringLiteral(":/") + resource;
    if (!QFileInfo::exists(packaged))
        return {};
    return readImage(packaged, maxSide);
}

ProductImageCache::Stamp ProductImageCache::stampOf(const QString& path)
{
    QFileInfo file(path);
    if (!file.exists()) {
        // Packaged images never change; only whether one is there matters.
        QString resource = path;
        while (resource.startsWith(QLatin1Char('/')))
            resource.remove(0, 1);
        return {QFileInfo::exists(QStringLiteral(":/") + resource), -1, 0};
    }
    return {true, file.isFile() ? file.size() : -1,
            file.lastModified().toMSecsSinceEpoch()};
}

void ProductImageCache::queue(const QString& path, const std::optional<Stamp>& known)
{
    if (m_pending.contains(path))
        return;
    m_pending.insert(path);
    // Taken now rather than on arrival: if refresh() runs during the decode, the result is stored
    // as already stale and is checked again on its next use.
    const quint64 generation = m_generation;
    struct Decoded {
        Stamp stamp;
        bool unchanged = false;
        QImage image;
    };
    async::run(
        Lane::Files, this,
        [path, known]() {
            Decoded d;
            // Stamped before decoding, so a file replaced in between is kept with the older stamp
            // and the next check sees a difference.
            d.stamp = stampOf(path);
            // Unchanged on disk: the cached picture stands, nothing to decode or repaint.
            d.unchanged = known && *known == d.stamp;
            if (!d.unchanged)
                d.image = decode(path, kMaxSourceSide);
            return d;
        },
        [this, path, generation](Decoded d) {
            if (d.unchanged)
                confirm(path, generation);
            else
                store(path, d.image, d.stamp, generation);
        },
        // An unreadable picture is drawn as "no picture".
        [this, path, generation](const QString&) { store(path, QImage(), Stamp{}, generation); });
}

void ProductImageCache::store(const QString& path, const QImage& image, const Stamp& stamp,
                              quint64 generation)
{
    if (!m_pending.remove(path))
        return; // cleared meanwhile
    auto* source = new Source;
    source->generation = generation;
    // The version is part of the key in m_scaled, so pixmaps cut from the replaced picture are no
    // longer found and simply age out.
    source->version = m_nextVersion++;
    source->stamp = stamp;
    if (image.isNull())
        source->failed = true;
    else
        source->pixmap = QPixmap::fromImage(image);
    m_sources.insert(path, source, source->failed ? 1 : pixmapCost(source->pixmap));
    Q_EMIT pictureReady(path);
}

void ProductImageCache::confirm(const QString& path, quint64 generation)
{
    if (!m_pending.remove(path))
        return; // cleared meanwhile
    // The entry may have been evicted during the check; then the next lookup decodes it afresh. No
    // pictureReady() here, since what is drawn has not changed.
    if (Source* source = m_sources.object(path))
        source->generation = qMax(source->generation, generation);
}

ProductImageCache::Status ProductImageCache::status(const QString& path)
{
    Source* source = m_sources.object(path);
    if (!source) {
        queue(path);
        return Status::Pending;
    }
    // Repeated lookups land here until the check is done; queue() ignores them while the path is
    // pending.
    if (source->generation < m_generation)
        queue(path, source->stamp);
    return source->failed ? Status::Failed : Status::Ready;
}

QPixmap ProductImageCache::picture(const QString& path, const QSize& size, qreal radius,
                                   qreal devicePixelRatio, Status* status)
{
    const Status st = this->status(path);
    if (status)
        *status = st;
    if (st != Status::Ready || size.isEmpty())
        return {};
    Source* source = m_sources.object(path);
    const QString key = QStringLiteral("%1|%2|%3x%4|%5|%6")
                            .arg(source->version)
                            .arg(path)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(devicePixelRatio);
    if (QPixmap* hit = m_scaled.object(key))
        return *hit;

    // Cover the box: scale to fill, crop the overflow evenly, clip the corners.
    const QSize px = size * devicePixelRatio;
    const QPixmap& src = source->pixmap;
    const QSizeF scaled = QSizeF(src.size()).scaled(QSizeF(px), Qt::KeepAspectRatioByExpanding);
    const qreal fx = src.width() / scaled.width();
    const qreal fy = src.height() / scaled.height();
    // The crop is worked out at the scaled size and mapped back to source pixels. For a 400 x 200
    // source and a 100 x 100 box, the scaled size is 200 x 100 and both factors are 2, so the
    // middle 200 x 200 starting at x = 100 is drawn.
    const QRectF sourceRect((scaled.width() - px.width()) / 2 * fx,
                            (scaled.height() - px.height()) / 2 * fy, px.width() * fx,
                            px.height() * fy);
    QPixmap out(px);
    out.fill(Qt::transparent);
    {
        // The inner block ends this painter before the pixmap is changed and copied below.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(px)), radius * devicePixelRatio,
                            radius * devicePixelRatio);
        p.setClipPath(clip);
        p.drawPixmap(QRectF(QPointF(0, 0), QSizeF(px)), src, sourceRect);
    }
    // Set only after painting, so that the coordinates above were plain device pixels.
    out.setDevicePixelRatio(devicePixelRatio);
    m_scaled.insert(key, new QPixmap(out), pixmapCost(out));
    return out;
}

void ProductImageCache::refresh()
{
    // Entries stored so far fall behind the new number, so none has to be visited.
    ++m_generation;
}

void ProductImageCache::refresh(const QString& path)
{
    // m_generation starts at 1 and only grows, so 0 marks the entry as stale.
    if (Source* source = m_sources.object(path))
        source->generation = 0;
}

void ProductImageCache::waitForIdle()
{
    // A path leaves m_pending only when its result is handled on this side, so waiting for the
    // lane is not enough: events are delivered too. A pictureReady() receiver may queue more work,
    // hence the loop.
    while (!m_pending.isEmpty()) {
        async::waitForIdle(Lane::Files);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void ProductImageCache::clear()
{
    // With the lane idle and m_pending emptied, results still on their way are dropped by store()
    // and confirm().
    async::waitForIdle(Lane::Files);
    m_pending.clear();
    m_sources.clear();
    m_scaled.clear();
}

} // namespace tavrin
