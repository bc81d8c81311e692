#pragma once

#include "features/products/models/product.h"

#include "core/widgets/kervo_dialog.h"
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace tavrin {


class CameraQrScanner;

// Adds a product by its QR code from the webcam, a handheld scanner typing into the code
// input, or a typed code. Closes itself after the first product found.
class BarcodeScannerModal : public KervoDialog {
    Q_OBJECT
public:
    explicit BarcodeScannerModal(std::function<void(const Product&)> onProduct,
                                 QWidget* parent = nullptr);
    ~BarcodeScannerModal() override;

    // Scan period of the camera, in milliseconds.
    static constexpr int kScanIntervalMs = 500;

    bool isActivating() const { return m_activating; }
    bool isCameraReady() const;
    bool isClosed() const { return m_closed; }
    QString cameraMessage() const { return m_cameraMessage; }
    QString errorMessage() const { return m_error; }
    // Frames taken since opening (each one decoded once).
    int framesProcessed() const;

    // Looks up a code as typed or scanned.
    void handleCode(const QString& code);

    // Shown when the camera support of the host is not linked (second paragraph).
    static const QString& scannerStillActiveText();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void startCamera();
    void cameraOpened();
    void cameraFailed(const QString& error);
    void startScanning();
    void stopScanning();
    void lookUp(const QString& code, bool resumeScanning);
    void setError(const QString& message);
    void setHandling(bool on);
    void shutDown();
    void refreshCameraArea();

    std::function<void(const Product&)> m_onProduct;

    CameraQrScanner* m_scanner = nullptr;
    bool m_activating = true;
    QString m_cameraMessage;
    bool m_handling = false;
    bool m_closed = false;
    bool m_watchingOutside = false;
    QString m_error;

    QStackedWidget* m_cameraStack = nullptr;
    QWidget* m_previewHolder = nullptr;
    QWidget* m_preview = nullptr;
    QLabel* m_cameraMessageLabel = nullptr;
    QLineEdit* m_codeInput = nullptr;
    QPushButton* m_arrowButton = nullptr;
    QWidget* m_handlingSpinner = nullptr;
    QPushButton* m_addButton = nullptr;
};

} // namespace tavrin
