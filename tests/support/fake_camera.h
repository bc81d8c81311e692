#pragma once

#include "core/platform/plugins.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace tavrin::test {

// The one fake camera of the tests: its pictures are copies of one image file or of given
// bytes; it counts opens (and which camera), pictures and releases.
struct FakeCameraStats {
    int opens = 0;
    QStringList opened; // camera ids, in order
    int pictures = 0;
    int sessionsAlive = 0;
    // Set after the camera opened: every picture fails with this text (the camera went away).
    QString pictureFailure;
};

class FakeCameraSession : public CameraSession {
public:
    FakeCameraSession(QString source, QByteArray bytes, std::shared_ptr<FakeCameraStats> stats)
        : m_source(std::move(source)), m_bytes(std::move(bytes)), m_stats(std::move(stats))
    {
        ++m_stats->sessionsAlive;
    }
    ~FakeCameraSession() override { --m_stats->sessionsAlive; }

    QWidget* createPreview(QWidget*) override { return nullptr; }

    void takePicture(std::function<void(std::optional<QString>, QString)> done) override
    {
        ++m_stats->pictures;
        if (!m_stats->pictureFailure.isEmpty()) {
            const QString error = m_stats->pictureFailure;
            QTimer::singleShot(5, this, [done, error] { done(std::nullopt, error); });
            return;
        }
        const QString path = QDir::temp().filePath(
            QStringLiteral("fake_frame_%1.png").arg(QUuid::createUuid().toString(QUuid::Id128)));
        if (m_bytes.isEmpty()) {
            QFile::copy(m_source, path);
        } else {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(m_bytes);
        }
        QTimer::singleShot(5, this, [done, path] { done(path, QString()); });
    }

private:
    QString m_source;
    QByteArray m_bytes;
    std::shared_ptr<FakeCameraStats> m_stats;
};

class FakeCamera : public CameraPlugin {
public:
    QList<CameraDescription> cameras{{QStringLiteral("cam0"), QStringLiteral("Fake webcam")}};
    QString picture;          // the file every picture copies
    QByteArray pictureBytes;  // or, when set, the bytes every picture holds
    QString failWith;         // every open fails with this text
    int openDelayMs = 5;
    std::shared_ptr<FakeCameraStats> stats = std::make_shared<FakeCameraStats>();

    QList<CameraDescription> availableCameras() override { return cameras; }

    void open(const CameraDescription& camera, Resolution,
              std::function<void(std::unique_ptr<CameraSession>, QString)> done) override
    {
        ++stats->opens;
        stats->opened << camera.id;
        const QString error = failWith;
        const QString source = picture;
        const QByteArray bytes = pictureBytes;
        auto s = stats;
        QTimer::singleShot(openDelayMs, [done, error, source, bytes, s] {
            if (!error.isEmpty())
                done(nullptr, error);
            else
                done(std::make_unique<FakeCameraSession>(source, bytes, s), QString());
        });
    }
};

} // namespace tavrin::test
