/*
 * Replaces the camera plugin with one that needs no hardware: opening gives a session whose stills
 * are files holding preset bytes. Both steps answer through callbacks from 5 ms timers, so a test
 * has to run the event loop before it sees a result. Plugin and sessions write to one shared log
 * that the test can read.
 */
#pragma once

#include "core/platform/plugins.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace tavrin::test {

struct TransferCameraLog {
    QStringList opened;     // camera ids, in order
    int pictures = 0;
    int sessionsAlive = 0;
};

// A camera whose stills are a given picture file (PNG bytes).
class FakeTransferCamera : public CameraPlugin {
public:
    QList<CameraDescription> cameras{{QStringLiteral("front0"), QStringLiteral("Front webcam"), false}};
    QByteArray picture;
    // Empty means that open succeeds; any other text reaches the callback with a null session.
    QString failWith;
    std::shared_ptr<TransferCameraLog> log = std::make_shared<TransferCameraLog>();

    QList<CameraDescription> availableCameras() override { return cameras; }

    void open(const CameraDescription& camera, Resolution,
              std::function<void(std::unique_ptr<CameraSession>, QString)> done) override
    {
        // Logged before the outcome is known, so failed opens appear as well.
        log->opened << camera.id;
        const QString error = failWith;
        // Copied, along with the log pointer, because the timer lambda does not capture this and
        // may run after the plugin is gone. Later changes to the picture affect only later opens.
        auto picture = std::make_shared<QByteArray>(this->picture);
        auto log = this->log;
        QTimer::singleShot(5, [done, error, picture, log] {
            if (!error.isEmpty())
                done(nullptr, error);
            else
                done(std::make_unique<Session>(picture, log), QString());
        });
    }

private:
    class Session : public CameraSession {
    public:
        Session(std::shared_ptr<QByteArray> picture, std::shared_ptr<TransferCameraLog> log)
            : m_picture(std::move(picture)), m_log(std::move(log))
        {
            ++m_log->sessionsAlive;
        }
        ~Session() override { --m_log->sessionsAlive; }
        QWidget* createPreview(QWidget*) override { return nullptr; }
        void takePicture(std::function<void(std::optional<QString>, QString)> done) override
        {
            ++m_log->pictures;
            // A fresh UUID keeps one still from overwriting another.
            const QString path = QDir::temp().filePath(
                QStringLiteral("still_%1.png").arg(QUuid::createUuid().toString(QUuid::Id128)));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(*m_picture);
            file.close();
            // With this as context, destroying the session first drops the callback.
            QTimer::singleShot(5, this, [done, path] { done(path, QString()); });
        }

    private:
        std::shared_ptr<QByteArray> m_picture;
        std::shared_ptr<TransferCameraLog> m_log;
    };
};

} // namespace tavrin::test
