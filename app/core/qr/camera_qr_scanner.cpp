/*
 * Opens a camera and turns timed stills into the text of a QR code. open() ends in sessionOpened()
 * or openFailed() through callbacks; after opened(), start() runs the timer, whose ticks call
 * step() to take a picture and decode() to read it on a worker. start() does nothing until a
 * session exists, so callers wait for opened(). The m_opening, m_capturing and m_closed flags keep
 * overlapping and late work out, and the camera callbacks hold a QPointer because the scanner may
 * be destroyed while they wait.
 */
#include "camera_qr_scanner.h"

#include "core/errors.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace tavrin {

namespace {
void removeQuietly(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}
} // namespace

CameraQrScanner::CameraQrScanner(int intervalMs, Decoder decode, QObject* parent)
    : QObject(parent), m_intervalMs(intervalMs), m_decode(std::move(decode))
{
    m_timer = new QTimer(this);
    m_timer->setInterval(intervalMs);
    connect(m_timer, &QTimer::timeout, this, &CameraQrScanner::step);
}

CameraQrScanner::~CameraQrScanner()
{
    close();
}

bool CameraQrScanner::isScanning() const
{
    return m_timer->isActive();
}

void CameraQrScanner::open()
{
    // A repeated call while one attempt is under way, or while a session is held, is ignored, so
    // two cameras are not opened side by side.
    if (m_closed || m_opening || m_session)
        return;
    QList<CameraDescription> cameras;
    try {
        // Without a camera plugin the list stays empty and the call ends in noCamera(), not in
        // failed().
        if (plugins().hasCamera())
            cameras = plugins().camera().availableCameras();
    } catch (const std::exception& e) {
        openFailed(errorText(e));
        return;
    }
    if (cameras.isEmpty()) {
        Q_EMIT noCamera();
        return;
    }
    m_opening = true;
    CameraDescription camera = cameras.first();
    if (m_preferBack) {
        // The first camera stays chosen when no listed one faces back, so the preference cannot
        // make opening fail.
        const auto back = std::find_if(cameras.cbegin(), cameras.cend(),
                                       [](const CameraDescription& c) { return c.facesBack; });
        if (back != cameras.cend())
            camera = *back;
    }
    QPointer<CameraQrScanner> self(this);
    // The second attempt captures the camera by value, as the locals of open() may be gone when it
    // runs. Its failure is final and is the one reported.
    auto openMedium = [self, camera] {
        try {
            plugins().camera().open(camera, CameraPlugin::Resolution::Medium,
                                    [self](std::unique_ptr<CameraSession> session, QString error) {
                                        if (!self)
                                            return; // the session is released right here
                                        if (session)
                                            self->sessionOpened(std::move(session));
                                        else
                                            self->openFailed(error);
                                    });
        } catch (const std::exception& e) {
            if (self)
                self->openFailed(errorText(e));
        }
    };
    try {
        plugins().camera().open(camera, CameraPlugin::Resolution::High,
                                [self, openMedium](std::unique_ptr<CameraSession> session, QString) {
                                    if (!self)
                                        return;
                                    if (session) {
                                        self->sessionOpened(std::move(session));
                                        return;
                                    }
                                    // The failed high-resolution session is already gone.
                                    if (self->m_closed)
                                        return;
                                    // The error of the first attempt is dropped, and m_opening
                                    // stays true so that open() cannot be entered between the two
                                    // attempts.
                                    openMedium();
                                });
    } catch (const std::exception& e) {
        openFailed(errorText(e));
    }
}

void CameraQrScanner::sessionOpened(std::unique_ptr<CameraSession> session)
{
    m_opening = false;
    if (m_closed)
        return; // `session` goes out of scope: the late camera is released
    // Stored before the signal, so a slot on opened() can already call start() or session().
    m_session = std::move(session);
    Q_EMIT opened();
}

void CameraQrScanner::openFailed(const QString& error)
{
    // Cleared before the signal, so a slot on failed() may call open() again.
    m_opening = false;
    if (m_closed)
        return;
    Q_EMIT failed(error);
}

void CameraQrScanner::start()
{
    if (m_closed || !m_session)
        return;
    m_timer->start(); // restarting cancels the previous period
}

void CameraQrScanner::stop()
{
    m_timer->stop();
}

void CameraQrScanner::close()
{
    if (m_closed)
        return;
    // Nothing sets this back, so a closed scanner cannot be reopened; a new one is needed.
    m_closed = true;
    m_timer->stop();
    m_session.reset();
}

void CameraQrScanner::step()
{
    // m_capturing covers both the picture and its decoding. With a 300 ms interval and 700 ms of
    // work, the ticks in between are dropped, not queued.
    if (m_closed || m_capturing || m_held || !m_session)
        return;
    m_capturing = true;
    QPointer<CameraQrScanner> self(this);
    m_session->takePicture([self](std::optional<QString> path, QString) {
        if (!self || self->m_closed || !path) {
            // A still that failed (or came too late) is skipped; the next period tries again.
            if (path)
                removeQuietly(*path);
            if (self)
                self->m_capturing = false;
            return;
        }
        // m_capturing stays set here; finish() in decode() clears it.
        self->decode(*path);
    });
}

void CameraQrScanner::decode(const QString& path)
{
    // Read, delete and decode off the interface thread; one still at a time (m_capturing).
    auto finish = [this](const std::optional<QString>& result) {
        m_capturing = false;
        ++m_framesProcessed;
        if (m_closed || !result)
            return;
        const QString code = result->trimmed();
        if (code.isEmpty())
            return;
        // Stopped before the signal, so a slot that calls start() to go on scanning is not undone.
        stop();
        Q_EMIT codeFound(code);
    };
    // The worker gets its own copies of the path and the decoder and does not touch the scanner's
    // members; the flags change in finish().
    async::run(
        Lane::Files, this,
        [path, decoder = m_decode]() -> std::optional<QString> {
            QByteArray bytes;
            {
                // The inner block closes the file before it is deleted, which Windows requires. A
                // file that cannot be opened leaves the bytes empty, and they still go to the
                // decoder.
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    bytes = file.readAll();
            }
            // Deleted before decoding, so a decoder that throws leaves no picture behind.
            removeQuietly(path);
            try {
                return decoder(bytes);
            } catch (...) {
                return std::nullopt; // an unreadable picture is just a still without a code
            }
        },
        [finish](std::optional<QString> result) { finish(result); },
        [finish](const QString&) { finish(std::nullopt); });
}

} // namespace tavrin
