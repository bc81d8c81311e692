#include "barcode_scanner_modal.h"

#include "core/errors.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/qr/qr_decoder.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/error_box.h"
#include "core/texts.h"
#include "features/products/repositories/product_repository.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace tavrin {

namespace {
const QString kTitle = QStringLiteral("Live Camera QR / Barcode Scanner");
const QString kActivating = QStringLiteral("Activating live webcam feed...");
const QString kNoWebcam = QStringLiteral("No webcam available");
const QString kNoCameraHardware = QStringLiteral("No camera hardware detected on this machine.");
const QString kRestartForDrivers = QStringLiteral(
    "Camera support is not linked yet. Please restart the application so the native camera "
    "drivers are linked.");
const QString kScannerStillActive =
    QStringLiteral("Hardware barcode scanner & manual code entry below are fully active!");
const QString kWebcamUnavailable = QStringLiteral("Webcam feed unavailable: ");
const QString kUseHandheld =
    QStringLiteral("\n\nYou can use your handheld USB/Bluetooth scanner or type the code below.");
const QString kCodeHint = QStringLiteral("Or enter barcode / code and press Enter...");
const QString kFooterHint = QStringLiteral("Align QR/Barcode in box or use scanner");
const QString kCancel = CommonTexts::kCancel;
const QString kAddItem = QStringLiteral("Add Item");

QString notFoundText(const QString& code)
{
    return QStringLiteral("No product found with code \"") + code + QStringLiteral("\"");
}

// The aiming frame drawn over the camera area.
class AimOverlay : public QWidget {
public:
    explicit AimOverlay(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(QPointF((width() - 200) / 2.0, (height() - 130) / 2.0), QSizeF(200, 130));
        p.setPen(QPen(kervoColor(KervoColors::brandBlue), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 10, 10);
        // Brighter corners so the box reads on a dark picture.
        QPen corner(kervoColor(KervoColors::cameraAccent), 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(corner);
        const qreal l = 18;
        const QPointF tl = frame.topLeft(), tr = frame.topRight(), bl = frame.bottomLeft(), br = frame.bottomRight();
        p.drawLine(tl, tl + QPointF(l, 0));
        p.drawLine(tl, tl + QPointF(0, l));
        p.drawLine(tr, tr + QPointF(-l, 0));
        p.drawLine(tr, tr + QPointF(0, l));
        p.drawLine(bl, bl + QPointF(l, 0));
        p.drawLine(bl, bl + QPointF(0, -l));
        p.drawLine(br, br + QPointF(-l, 0));
        p.drawLine(br, br + QPointF(0, -l));
    }
};

// The black rounded camera area; keeps the aiming overlay on top of whatever it holds.
class CameraArea : public QFrame {
public:
    explicit CameraArea(QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("cameraArea"));
        setFixedHeight(250);
        KervoTheme::setRole(this, QStringLiteral("cameraArea"));
        overlay = new AimOverlay(this);
    }
    AimOverlay* overlay;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        overlay->setGeometry(rect());
    }
};

void removeQuietly(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace

const QString& BarcodeScannerModal::scannerStillActiveText() { return kScannerStillActive; }

BarcodeScannerModal::BarcodeScannerModal(std::function<void(const Product&)> onProduct, QWidget* parent)
    : KervoDialog(parent), m_onProduct(std::move(onProduct))
{
    setObjectName(QStringLiteral("barcodeScannerModal"));
    setWindowTitle(kTitle);
    setModal(true);
    m_scanTimer = new QTimer(this);
    m_scanTimer->setInterval(kScanIntervalMs);
    connect(m_scanTimer, &QTimer::timeout, this, &BarcodeScannerModal::frameStep);
    buildUi();
    refreshCameraArea();
    startCamera();
}

BarcodeScannerModal::~BarcodeScannerModal()
{
    shutDown();
}

void BarcodeScannerModal::buildUi()
{
    setFixedWidth(480);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 14, 18);
    root->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(DialogParts::iconTile(KervoIcon::Scanner, kervoColor(KervoColors::brandBlue), kervoColor(KervoColors::lightBlue), 36, this));
    auto* title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setProperty("dialogRole", QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 17px;"));
    header->addWidget(title, 1);
    auto* close = DialogParts::closeButton(this);
    connect(close, &QPushButton::clicked, this, &BarcodeScannerModal::reject);
    header->addWidget(close);
    root->addLayout(header);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(0, 0, 6, 0);
    body->setSpacing(12);
    root->addLayout(body);

    auto* area = new CameraArea(this);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_cameraStack = new QStackedWidget(area);
    m_cameraStack->setStyleSheet(QStringLiteral("background: transparent;"));
    areaLayout->addWidget(m_cameraStack);

    // 0: activating.
    auto* activating = new QWidget(m_cameraStack);
    auto* al = new QVBoxLayout(activating);
    al->addStretch(1);
    al->addWidget(new BusySpinner(30, kervoColor(KervoColors::cameraAccent), activating), 0, Qt::AlignHCenter);
    auto* activatingText = new QLabel(kActivating, activating);
    activatingText->setObjectName(QStringLiteral("activatingLabel"));
    activatingText->setAlignment(Qt::AlignCenter);
    KervoTheme::setRole(activatingText, QStringLiteral("cameraCaption"));
    al->addSpacing(8);
    al->addWidget(activatingText);
    al->addStretch(1);
    m_cameraStack->addWidget(activating);

    // 1: no picture, with the reason.
    auto* off = new QWidget(m_cameraStack);
    auto* ol = new QVBoxLayout(off);
    ol->setContentsMargins(28, 12, 28, 12);
    ol->addStretch(1);
    auto* offIcon = new QLabel(off);
    offIcon->setPixmap(kervoIconPixmap(KervoIcon::CameraOff, kervoColor(KervoColors::hintText), 40));
    ol->addWidget(offIcon, 0, Qt::AlignHCenter);
    m_cameraMessageLabel = new QLabel(off);
    m_cameraMessageLabel->setObjectName(QStringLiteral("cameraMessage"));
    m_cameraMessageLabel->setAlignment(Qt::AlignCenter);
    m_cameraMessageLabel->setWordWrap(true);
    // The aiming frame runs behind the message; a black backing keeps the text clean.
    KervoTheme::setRole(m_cameraMessageLabel, QStringLiteral("cameraMessage"));
    KervoTheme::setRole(offIcon, QStringLiteral("cameraOffIcon"));
    ol->addSpacing(6);
    ol->addWidget(m_cameraMessageLabel);
    ol->addStretch(1);
    m_cameraStack->addWidget(off);

    // 2: the live picture.
    m_previewHolder = new QWidget(m_cameraStack);
    auto* pl = new QVBoxLayout(m_previewHolder);
    pl->setContentsMargins(0, 0, 0, 0);
    m_cameraStack->addWidget(m_previewHolder);
    body->addWidget(area);

    m_errorBox = new ErrorBox(this);
    body->addWidget(m_errorBox);

    auto* inputRow = new QWidget(this);
    auto* il = new QHBoxLayout(inputRow);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    m_codeInput = new QLineEdit(inputRow);
    m_codeInput->setObjectName(QStringLiteral("codeInput"));
    m_codeInput->setPlaceholderText(kCodeHint);
    m_codeInput->addAction(kervoIcon(KervoIcon::Keyboard, kervoColor(KervoColors::secondaryText), 18, true),
                           QLineEdit::LeadingPosition);
    m_codeInput->setStyleSheet(QStringLiteral("QLineEdit { padding-right: 44px; }"));
    m_codeInput->setMinimumHeight(42);
    il->addWidget(m_codeInput);
    m_arrowButton = new QPushButton(m_codeInput);
    m_arrowButton->setObjectName(QStringLiteral("submitCodeButton"));
    m_arrowButton->setIcon(kervoIcon(KervoIcon::ArrowRight, kervoColor(KervoColors::brandBlue), 20, true));
    m_arrowButton->setProperty("dialogRole", QStringLiteral("iconButton"));
    m_arrowButton->setFixedSize(34, 34);
    m_arrowButton->setAutoDefault(false);
    m_arrowButton->setCursor(Qt::PointingHandCursor);
    m_handlingSpinner = new BusySpinner(18, kervoColor(KervoColors::brandBlue), m_codeInput);
    m_handlingSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_handlingSpinner->setObjectName(QStringLiteral("handlingIndicator"));
    m_handlingSpinner->hide();
    body->addWidget(inputRow);

    auto* footer = new QHBoxLayout();
    footer->setSpacing(10);
    auto* hint = new QLabel(kFooterHint, this);
    hint->setProperty("dialogRole", QStringLiteral("caption"));
    hint->setWordWrap(true);
    footer->addWidget(hint, 1);
    auto* cancel = new QPushButton(kCancel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("dialogRole", QStringLiteral("outlined"));
    cancel->setAutoDefault(false);
    cancel->setCursor(Qt::PointingHandCursor);
    m_addButton = new QPushButton(kAddItem, this);
    m_addButton->setObjectName(QStringLiteral("addItemButton"));
    m_addButton->setAutoDefault(false);
    m_addButton->setCursor(Qt::PointingHandCursor);
    footer->addWidget(cancel);
    footer->addWidget(m_addButton);
    body->addLayout(footer);

    connect(cancel, &QPushButton::clicked, this, &BarcodeScannerModal::reject);
    auto submit = [this] { handleCode(m_codeInput->text()); };
    connect(m_codeInput, &QLineEdit::returnPressed, this, submit);
    connect(m_arrowButton, &QPushButton::clicked, this, submit);
    connect(m_addButton, &QPushButton::clicked, this, submit);
}

void BarcodeScannerModal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const auto place = [this] {
        const int h = m_codeInput->height();
        m_arrowButton->move(m_codeInput->width() - 38, (h - 34) / 2);
        m_handlingSpinner->move(m_codeInput->width() - 30, (h - 18) / 2);
    };
    place();
    // Once the dialog is drawn the code input takes the keyboard, so a handheld scanner works.
    QTimer::singleShot(0, this, [this, place] {
        place();
        if (!m_closed && m_codeInput)
            m_codeInput->setFocus(Qt::OtherFocusReason);
    });
}

void BarcodeScannerModal::refreshCameraArea()
{
    // Over a live picture the aiming frame is on top; over a message it runs behind the text.
    if (auto* area = findChild<QFrame*>(QStringLiteral("cameraArea"))) {
        auto* overlay = static_cast<CameraArea*>(area)->overlay;
        if (m_camera && !m_activating)
            overlay->raise();
        else
            overlay->stackUnder(m_cameraStack);
    }
    if (m_activating) {
        m_cameraStack->setCurrentIndex(0);
    } else if (m_camera) {
        m_cameraStack->setCurrentIndex(2);
    } else {
        m_cameraMessageLabel->setText(m_cameraMessage.isEmpty() ? kNoWebcam : m_cameraMessage);
        m_cameraStack->setCurrentIndex(1);
    }
}

void BarcodeScannerModal::startCamera()
{
    QList<CameraDescription> cameras;
    try {
        if (plugins().hasCamera())
            cameras = plugins().camera().availableCameras();
    } catch (const std::exception& e) {
        cameraFailed(errorText(e));
        return;
    }
    if (cameras.isEmpty()) {
        m_activating = false;
        m_cameraMessage = kNoCameraHardware;
        refreshCameraArea();
        return;
    }

    const CameraDescription camera = cameras.first();
    QPointer<BarcodeScannerModal> self(this);
    auto openMedium = [self, camera] {
        try {
            plugins().camera().open(camera, CameraPlugin::Resolution::Medium,
                                    [self](std::unique_ptr<CameraSession> session, QString error) {
                                        if (!self)
                                            return; // the session is released right here
                                        if (session)
                                            self->cameraOpened(std::move(session));
                                        else
                                            self->cameraFailed(error);
                                    });
        } catch (const std::exception& e) {
            if (self)
                self->cameraFailed(errorText(e));
        }
    };
    try {
        plugins().camera().open(camera, CameraPlugin::Resolution::High,
                                [self, openMedium](std::unique_ptr<CameraSession> session, QString) {
                                    if (!self)
                                        return;
                                    if (session) {
                                        self->cameraOpened(std::move(session));
                                        return;
                                    }
                                    // The failed high-resolution session is already gone.
                                    if (self->m_closed)
                                        return;
                                    openMedium();
                                });
    } catch (const std::exception& e) {
        cameraFailed(errorText(e));
    }
}

void BarcodeScannerModal::cameraOpened(std::unique_ptr<CameraSession> session)
{
    if (m_closed)
        return; // `session` goes out of scope: the late camera is released
    m_camera = std::move(session);
    m_activating = false;
    m_preview = m_camera->createPreview(m_previewHolder);
    if (m_preview)
        m_previewHolder->layout()->addWidget(m_preview);
    refreshCameraArea();
    startScanning();
}

void BarcodeScannerModal::cameraFailed(const QString& error)
{
    if (m_closed)
        return;
    m_activating = false;
    if (error.contains(CameraPlugin::kChannelError) || error.contains(CameraPlugin::kHostInterfaceName))
        m_cameraMessage = kRestartForDrivers + QStringLiteral("\n\n") + kScannerStillActive;
    else
        m_cameraMessage = kWebcamUnavailable + error + kUseHandheld;
    refreshCameraArea();
}

void BarcodeScannerModal::startScanning()
{
    if (m_closed || !m_camera)
        return;
    m_scanTimer->start(); // restarting cancels the previous period
}

void BarcodeScannerModal::stopScanning()
{
    m_scanTimer->stop();
}

void BarcodeScannerModal::frameStep()
{
    if (m_closed || m_capturing || m_handling || !m_camera)
        return;
    m_capturing = true;
    QPointer<BarcodeScannerModal> self(this);
    m_camera->takePicture([self](std::optional<QString> path, QString) {
        if (!self || self->m_closed || !path) {
            if (path)
                removeQuietly(*path);
            if (self)
                self->m_capturing = false;
            return;
        }
        self->decodeFrame(*path);
    });
}

void BarcodeScannerModal::decodeFrame(const QString& path)
{
    // A short-lived worker reads, deletes and decodes the picture; the interface never waits.
    auto result = std::make_shared<std::optional<QString>>();
    QThread* worker = QThread::create([path, result] {
        QByteArray bytes;
        {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        removeQuietly(path);
        try {
            *result = QrDecoder::decodeImageBytes(bytes);
        } catch (...) {
            // an unreadable picture is just a frame without a code
        }
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, result] {
        m_capturing = false;
        ++m_framesProcessed;
        if (m_closed || !*result)
            return;
        const QString code = (*result)->trimmed();
        if (code.isEmpty())
            return;
        stopScanning();
        lookUp(code, true);
    });
    worker->start();
}

void BarcodeScannerModal::handleCode(const QString& code)
{
    lookUp(code, false);
}

void BarcodeScannerModal::lookUp(const QString& rawCode, bool resumeScanning)
{
    const QString code = rawCode.trimmed();
    if (code.isEmpty() || m_closed || m_handling) {
        if (resumeScanning)
            startScanning();
        return;
    }
    setHandling(true);
    setError(QString());

    auto resume = [this, resumeScanning] {
        if (resumeScanning && !m_closed)
            startScanning();
    };
    runAsync(
        this, [code] { return ProductRepository().getProductByCode(code); },
        [this, code, resume](std::optional<Product> product) {
            if (m_closed)
                return;
            if (!product) {
                setHandling(false);
                setError(notFoundText(code));
                m_codeInput->clear();
                m_codeInput->setFocus(Qt::OtherFocusReason);
                resume();
                return;
            }
            // First product found: nothing after this adds another.
            m_closed = true;
            stopScanning();
            auto action = m_onProduct;
            const Product found = *product;
            done(QDialog::Accepted);
            if (action)
                action(found);
        },
        [this, resume](const QString& error) {
            if (m_closed)
                return;
            setHandling(false);
            setError(error);
            m_codeInput->setFocus(Qt::OtherFocusReason);
            resume();
        });
}

void BarcodeScannerModal::setError(const QString& message)
{
    m_error = message;
    m_errorBox->setMessage(message);
}

void BarcodeScannerModal::setHandling(bool on)
{
    m_handling = on;
    m_arrowButton->setVisible(!on);
    m_handlingSpinner->setVisible(on);
    m_addButton->setEnabled(!on);
}

void BarcodeScannerModal::shutDown()
{
    m_closed = true;
    if (m_scanTimer)
        m_scanTimer->stop();
    // The camera goes first so it never draws into a deleted preview.
    m_camera.reset();
    if (m_preview) {
        delete m_preview;
        m_preview = nullptr;
    }
    if (m_codeInput)
        m_codeInput->clearFocus();
}

void BarcodeScannerModal::done(int result)
{
    shutDown();
    QDialog::done(result);
}

} // namespace tavrin
