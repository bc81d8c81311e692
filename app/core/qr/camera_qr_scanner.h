#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace tavrin {

class CameraSession;

// Reads QR codes from a camera: the first listed (the system's default), or with
// setPreferBackCamera() the first whose lens faces away from the user when there is one. Opens
// it (high resolution, else medium), takes a still
// every interval, and decodes one still at a time on the files lane with the given decoder.
// After every wait (camera opening, picture taken, decode done) a closed scanner does nothing
// more: a late camera is released and a late code is dropped.
class CameraQrScanner : public QObject {
    Q_OBJECT
public:
    // Bytes of a still picture -> the code in it, if any. Runs on a worker: it must not touch
    // widgets and may throw (the still then counts as one without a code).
    using Decoder = std::function<std::optional<QString>(const QByteArray& pictureBytes)>;

    CameraQrScanner(int intervalMs, Decoder decode, QObject* parent = nullptr);
    ~CameraQrScanner() override;

    // Before open(): take a camera facing away from the user (towards another device's screen)
    // when one is listed.
    void setPreferBackCamera(bool prefer) { m_preferBack = prefer; }
    // Looks for a camera and opens it; ends in opened(), noCamera() or failed().
    void open();
    // Periodic stills while the camera is open. Restarting restarts the period.
    void start();
    void stop();
    // While held the periods pass without a still (a code is being handled).
    void setHeld(bool held) { m_held = held; }
    // For good: stops, releases the camera, and ignores whatever arrives later.
    void close();

    bool isClosed() const { return m_closed; }
    bool isOpening() const { return m_opening; }
    bool isCameraReady() const { return bool(m_session); }
    bool isScanning() const;
    // The open camera (for its live preview), or null.
    CameraSession* session() const { return m_session.get(); }
    // Stills decoded since opening.
    int framesProcessed() const { return m_framesProcessed; }
    int intervalMs() const { return m_intervalMs; }

Q_SIGNALS:
    void opened();
    void noCamera();
    void failed(const QString& error);
    // A still held this code (trimmed, not empty). Scanning has stopped; start() resumes.
    void codeFound(const QString& code);

private:
    void sessionOpened(std::unique_ptr<CameraSession> session);
    void openFailed(const QString& error);
    void step();
    void decode(const QString& path);

    int m_intervalMs;
    Decoder m_decode;
    QTimer* m_timer = nullptr;
    std::unique_ptr<CameraSession> m_session;
    bool m_opening = false;
    bool m_capturing = false;
    bool m_held = false;
    bool m_closed = false;
    bool m_preferBack = false;
    int m_framesProcessed = 0;
};

} // namespace tavrin
