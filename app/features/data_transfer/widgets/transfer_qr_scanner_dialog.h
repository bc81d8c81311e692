#pragma once

#include "features/data_transfer/models/transfer_connection_info.h"

#include "core/widgets/kervo_dialog.h"

#include <functional>
#include <optional>

class QLabel;

namespace tavrin {

class CameraQrScanner;
class StatePages;

// Reads the QR code a sending device shows with the camera (one facing away from the user when
// there is one) and returns the text once the dialog's parser accepts it. The camera, the pace of
// the stills and their decoding off the interface thread are CameraQrScanner's.
class TransferQrScannerDialog : public KervoDialog {
    Q_OBJECT
public:
    static constexpr int kScanIntervalMs = 550;
    static inline const QString kTitle = QStringLiteral("Scan Sender QR Code");
    static inline const QString kNoCamera = QStringLiteral("No camera detected. Use manual IP & PIN entry.");
    static inline const QString kCameraUnavailablePrefix = QStringLiteral("Camera unavailable: ");
    static inline const QString kMismatch = QStringLiteral(
        "QR detected, but it does not match this transfer tab. Make sure you are on the matching tab.");
    static inline const QString kHint = QStringLiteral("Hold steady with the QR code centered inside the box.");

    // Whether a scanned text is a payload of the kind the caller wants.
    using Accepts = std::function<bool(const QString& text)>;

    // Without `accepts` it takes data-transfer payloads.
    explicit TransferQrScannerDialog(Accepts accepts = {}, QWidget* parent = nullptr);
    ~TransferQrScannerDialog() override;

    // The accepted text once the dialog has finished; nullopt when the user closed it.
    std::optional<QString> result() const { return m_result; }
    bool isInitialising() const { return m_initialising; }
    bool isClosed() const { return m_closed; }
    bool isScanning() const;
    QString cameraMessage() const { return m_cameraMessage; }
    QString mismatchMessage() const { return m_mismatch; }
    // Stills decoded since the camera opened.
    int framesProcessed() const;

    // Handles a decoded text as the camera would (also used by tests).
    void handlePayload(const QString& text);

    void done(int result) override;

private:
    void buildUi();
    void cameraOpened();
    void showCameraMessage(const QString& text);
    void refresh();

    Accepts m_accepts;
    CameraQrScanner* m_scanner = nullptr;
    StatePages* m_viewport = nullptr;
    QWidget* m_previewHolder = nullptr;
    QLabel* m_cameraMessageLabel = nullptr;
    QLabel* m_mismatchLabel = nullptr;
    QWidget* m_frameOverlay = nullptr;
    bool m_initialising = true;
    bool m_closed = false;
    QString m_cameraMessage;
    QString m_mismatch;
    std::optional<QString> m_result;
};

} // namespace tavrin
