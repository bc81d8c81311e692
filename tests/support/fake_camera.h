#pragma once

#include "core/platform/plugins.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace tavrin::test {

// A camera whose pictures are copies of one image file; counts opens, pictures and releases.
struct FakeCameraStats {
    int opens = 0;
    int pictures = 0;
    int sessionsAlive = 0;
    // Set after the camera opened: every picture fails with this text (the camera went away).
    QString pictureFailure;
};

class FakeCameraSession : public CameraSession {
public:
    FakeCameraSession(QString source, std::shared_ptr<FakeCameraStats> stats)
        : m_source(std::move(source)), m_stats(std::move(stats))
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
        QFile::copy(m_source, path);
        QTimer::singleShot(5, this, [done, path] { done(path, QString()); });
    }

private:
    QString m_source;
    std::shared_ptr<FakeCameraStats> m_stats;
};

class FakeCamera : public CameraPlugin {
public:
    QList<CameraDescription> cameras{{QStringLiteral("cam0"), QStringLiteral("Fake webcam")}};
    QString picture;          // the file every picture copies
    QString failWith;         // every open fails with this text
    int openDelayMs = 5;
    std::shared_ptr<FakeCameraStats> stats = std::make_shared<FakeCameraStats>();

    QList<CameraDescription> availableCameras() override { return cameras; }

    void open(const CameraDescription&, Resolution,
              std::function<void(std::unique_ptr<CameraSession>, QString)> done) override
    {
        ++stats->opens;
        const QString error = failWith;
        const QString source = picture;
        auto s = stats;
        QTimer::singleShot(openDelayMs, [done, error, source, s] {
            if (!error.isEmpty())
                done(nullptr, error);
            else
                done(std::make_unique<FakeCameraSession>(source, s), QString());
        });
    }
};

} // namespace tavrin::test
