/*
 * Lists the system's cameras and opens one as a session that offers a live preview and saves
 * pictures as JPEG files. Opening is asynchronous: the new session starts its camera and is handed
 * to the caller only once the camera runs, fails or exceeds the time limit. Pictures are matched
 * to their callers by capture id, and releasing a session answers the ones still waiting.
 */
#include "qt_camera_plugin.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QDir>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QVideoWidget>

#include <map>

namespace tavrin {

namespace {

// How long opening may take before it counts as failed.
constexpr int kOpenTimeoutMs = 10000;


// High: the largest picture up to 1920 x 1080; medium: the largest up to 640 x 480.
QCameraFormat pickFormat(const QCameraDevice& device, CameraPlugin::Resolution resolution)
{
    // Width and height are each held to the limit, so 3840 x 2160 is skipped for High and 1920 x
    // 1080 wins over 1280 x 720. A portrait 1080 x 1920 is skipped too, as its height exceeds
    // 1080.
    const QSize limit = resolution == CameraPlugin::Resolution::High ? QSize(1920, 1080) : QSize(640, 480);
    QCameraFormat best;
    // Starts below any real area, so the first format that fits is taken without comparing it to
    // the empty `best`.
    qint64 bestArea = -1;
    for (const QCameraFormat& f : device.videoFormats()) {
        const QSize s = f.resolution();
        if (s.width() > limit.width() || s.height() > limit.height())
            continue;
        const qint64 area = qint64(s.width()) * s.height();
        // At equal size the higher frame rate wins, for example 60 over 30.
        if (area > bestArea || (area == bestArea && f.maxFrameRate() > best.maxFrameRate())) {
            best = f;
            bestArea = area;
        }
    }
    return best;
}

class QtCameraSession : public CameraSession {
public:
    QtCameraSession(const QCameraDevice& device, CameraPlugin::Resolution resolution)
        : m_camera(device)
    {
        const QCameraFormat format = pickFormat(device, resolution);
        // A null format means none fitted the limit; the camera then keeps its own default.
        if (!format.isNull())
            m_camera.setCameraFormat(format);
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        m_capture.setQuality(QImageCapture::HighQuality);
        m_capture.setFileFormat(QImageCapture::JPEG);

        QObject::connect(&m_capture, &QImageCapture::imageSaved, this, [this](int id, const QString& file) {
            finish(id, file, QString());
        });
        QObject::connect(&m_capture, &QImageCapture::errorOccurred, this,
                         [this](int id, QImageCapture::Error, const QString& text) { finish(id, {}, text); });
    }

    ~QtCameraSession() override
    {
        // The preview belongs to its parent widget and may already be gone; the QPointer is null
        // in that case.
        if (m_preview)
            m_session.setVideoOutput(nullptr);
        m_camera.stop();
        // Pending pictures are answered so no caller waits for ever.
        auto pending = std::move(m_pending);
        for (auto& [id, done] : pending)
            done(std::nullopt, QStringLiteral("Camera released"));
    }

    // Starts the camera; `ready` gets an empty text once it runs, or the error.
    void start(std::function<void(QString)> ready)
    {
        // Shared by all the callbacks below. Activation, an error and the time limit can each come
        // first, and `ready` must hear only one of them; camera errors after a good start are
        // dropped here as well.
        auto answered = std::make_shared<bool>(false);
        auto answer = [answered, ready](const QString& error) {
            if (*answered)
                return;
            *answered = true;
            ready(error);
        };
        QObject::connect(&m_camera, &QCamera::activeChanged, this, [answer](bool active) {
            if (active)
                answer(QString());
        });
        QObject::connect(&m_camera, &QCamera::errorOccurred, this,
                         [answer](QCamera::Error, const QString& text) {
                             // An empty text means success to `ready`, so an error without a text
                             // gets one.
                             answer(text.isEmpty() ? QStringLiteral("Camera error") : text);
                         });
        QTimer::singleShot(kOpenTimeoutMs, this, [answer] {
            answer(QStringLiteral("The camera did not start in time"));
        });
        m_camera.start();
        // Covers a camera that is active as soon as start returns; if the signal has already
        // answered, this does nothing.
        if (m_camera.isActive())
            answer(QString());
    }

    QWidget* createPreview(QWidget* parent) override
    {
        auto* widget = new QVideoWidget(parent);
        // Fills the whole widget and crops what sticks out, rather than leaving bars at the sides.
        widget->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        m_preview = widget;
        m_session.setVideoOutput(widget);
        return widget;
    }

    void takePicture(std::function<void(std::optional<QString>, QString)> done) override
    {
        if (!m_capture.isReadyForCapture()) {
            done(std::nullopt, QStringLiteral("Camera not ready"));
            return;
        }
        // A random name for each picture, so quick successive shots do not overwrite one another.
        const QString path = QDir::temp().filePath(
            QStringLiteral("tavrin_scan_%1.jpg").arg(QUuid::createUuid().toString(QUuid::Id128)));
        const int id = m_capture.captureToFile(path);
        // A negative id means the capture never began. It is answered here and not stored, so
        // finish ignores an error signal carrying that id.
        if (id < 0) {
            done(std::nullopt, m_capture.errorString());
            return;
        }
        m_pending.emplace(id, std::move(done));
    }

private:
    // Answers the caller waiting for this capture id, once: an id that is unknown or already
    // answered is ignored. An empty file name marks failure.
    void finish(int id, const QString& file, const QString& error)
    {
        auto it = m_pending.find(id);
        if (it == m_pending.end())
            return;
        // The entry is removed before the callback runs, so the callback can take another picture
        // without disturbing the map entry in use.
        auto done = std::move(it->second);
        m_pending.erase(it);
        if (file.isEmpty())
            done(std::nullopt, error);
        else
            done(file, QString());
    }

    // Declared before m_session, which points to it, so the camera is destroyed after the session.
    QCamera m_camera;
    QMediaCaptureSession m_session;
    QImageCapture m_capture;
    QPointer<QWidget> m_preview;
    std::map<int, std::function<void(std::optional<QString>, QString)>> m_pending;
};

} // namespace

QList<CameraDescription> QtCameraPlugin::availableCameras()
{
    // The system's default camera first: scanners take the first one unless asked otherwise.
    const QCameraDevice preferred = QMediaDevices::defaultVideoInput();
    QList<CameraDescription> result;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        const CameraDescription camera{QString::fromUtf8(device.id()), device.description(),
                                       device.position() == QCameraDevice::BackFace};
        // With cameras A, B and C and B as the default, the result is B, A, C.
        if (device == preferred)
            result.prepend(camera);
        else
            result.append(camera);
    }
    return result;
}

void QtCameraPlugin::open(const CameraDescription& camera, Resolution resolution,
                          std::function<void(std::unique_ptr<CameraSession>, QString error)> done)
{
    // Looked up again by id, because the camera may have been unplugged since it was listed;
    // `device` then stays null and the caller gets an error.
    QCameraDevice device;
    for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
        if (QString::fromUtf8(d.id()) == camera.id)
            device = d;
    }
    if (device.isNull()) {
        done(nullptr, QStringLiteral("Camera not found: ") + camera.name);
        return;
    }
    auto session = std::make_unique<QtCameraSession>(device, resolution);
    QtCameraSession* raw = session.get();
    // The session is kept alive by the start callback until the camera answers.
    auto holder = std::make_shared<std::unique_ptr<QtCameraSession>>(std::move(session));
    // The session's own connections hold this callback, which holds the session. The time limit in
    // start guarantees an answer, and moving the session out of the holder then ends that loop.
    raw->start([holder, done](const QString& error) {
        // Answer after the signal has returned, so the session is not released inside it.
        QTimer::singleShot(0, [holder, done, error] {
            if (!*holder)
                return;
            // On success ownership passes to the caller. On failure the session is destroyed when
            // this function ends, which stops the camera.
            std::unique_ptr<QtCameraSession> s = std::move(*holder);
            if (error.isEmpty())
                done(std::move(s), QString());
            else
                done(nullptr, error);
        });
    });
}

} // namespace tavrin
