#pragma once

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

#include <optional>

namespace tavrin {

// Product pictures decoded and reduced off the user-interface thread, then kept as pixmaps.
// A lookup never touches the file system: a miss queues the decode on the files lane (not the
// database lane) and answers "pending"; pictureReady() tells when to repaint.
class ProductImageCache : public QObject {
    Q_OBJECT
public:
    enum class Status { Pending, Ready, Failed };

    // Pictures are reduced to this side at most before they are cached.
    static constexpr int kMaxSourceSide = 512;

    static ProductImageCache& instance();

    // The picture of `path` (already trimmed, not blank) cropped to cover `size` logical pixels
    // and clipped to `radius`, ready to draw 1:1. Null unless the status is Ready.
    QPixmap picture(const QString& path, const QSize& size, qreal radius, qreal devicePixelRatio,
                    Status* status = nullptr);
    Status status(const QString& path);

    // Files may have changed: every cached picture is checked again on its next use; until the
    // new answer arrives the old picture is still drawn.
    void refresh();
    // The same for one path.
    void refresh(const QString& path);

    // Blocks until queued decodes have finished and their results are stored (tests, benchmarks).
    void waitForIdle();
    // Forgets everything (tests).
    void clear();

    // Decodes `path` as a file, else as a packaged image; a null image when neither works.
    static QImage decode(const QString& path, int maxSide = kMaxSourceSide);

Q_SIGNALS:
    void pictureReady(const QString& path);

private:
    explicit ProductImageCache(QObject* parent = nullptr);
    // What the file looked like when it was decoded: a re-check that finds it unchanged keeps
    // the picture instead of decoding it again.
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        qint64 modifiedMs = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Source {
        QPixmap pixmap; // null when decoding failed
        bool failed = false;
        quint64 generation = 0;
        quint64 version = 0;
        Stamp stamp;
    };
    static Stamp stampOf(const QString& path);
    // `known` is the stamp of the cached picture being re-checked, if any.
    void queue(const QString& path, const std::optional<Stamp>& known = std::nullopt);
    void store(const QString& path, const QImage& image, const Stamp& stamp, quint64 generation);
    void confirm(const QString& path, quint64 generation);

    QCache<QString, Source> m_sources;
    QCache<QString, QPixmap> m_scaled;
    QSet<QString> m_pending;
    quint64 m_generation = 1;
    quint64 m_nextVersion = 1;
};

} // namespace tavrin
