#include "transfer_qr_scanner_dialog.h"

#include "core/errors.h"
#include "core/platform/async.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "features/data_transfer/services/transfer_qr_decoder.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrin {

namespace {

constexpr int kFrameSide = 210;

// The aiming square drawn over the live picture.
class AimFrame : public QWidget {
public:
    explicit AimFrame(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kervoColor(KervoColors::brandBlue), 3));
        p.setBrush(Qt::NoBrush);
        const QRectF frame((width() - kFrameSide) / 2.0, (height() - kFrameSide) / 2.0, kFrameSide, kFrameSide);
        p.drawRoundedRect(frame, 14, 14);
    }
};

// The black viewport; keeps the aiming frame sized to it.
class Viewport : public QFrame {
public:
    explicit Viewport(QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("scannerViewport"));
        setAttribute(Qt::WA_StyledBackground);
        KervoTheme::setRole(this, QStringLiteral("scannerViewport"));
        setMinimumHeight(300);
        frame = new AimFrame(this);
    }
    AimFrame* frame;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        frame->setGeometry(rect());
    }
};

} // namespace

TransferQrScannerDialog::TransferQrScannerDialog(Accepts accepts, QWidget* parent)
    : KervoDialog({.title = kTitle, .icon = KervoIcon::Scanner},
                  {.header = {20, 16, 14, 0}, .headerSpacing = 10, .body = {20, 12, 14, 18}}, parent),
      m_accepts(std::move(accepts))
{
    if (!m_accepts)
        m_accepts = [](const QString& text) { return TransferConnectionInfo::tryParseQr(text).has_value(); };
    setObjectName(QStringLiteral("transferQrScannerDialog"));
    setModal(true);
    m_timer = new QTimer(this);
    m_timer->setInterval(kScanIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TransferQrScannerDialog::scanStep);
    buildUi();
    refresh();
    // Start once the event loop runs, so a caller can still connect or exec() first.
    QTimer::singleShot(0, this, &TransferQrScannerDialog::startCamera);
}

TransferQrScannerDialog::~TransferQrScannerDialog()
{
    m_closed = true;
    m_timer->stop();
    m_camera.reset();
}

std::optional<QString> TransferQrScannerDialog::scan(QWidget* parent, Accepts accepts)
{
    TransferQrScannerDialog dialog(std::move(accepts), parent);
    dialog.exec();
    return dialog.result();
}

std::optional<TransferConnectionInfo> TransferQrScannerDialog::scanTransfer(QWidget* parent)
{
    const std::optional<QString> text = scan(parent);
    return text ? TransferConnectionInfo::tryParseQr(*text) : std::nullopt;
}

bool TransferQrScannerDialog::isScanning() const { return m_timer->isActive(); }

void TransferQrScannerDialog::buildUi()
{
    setMaximumSize(460, 540);
    setMinimumWidth(380);
    QVBoxLayout* root = body();

    auto* viewport = new Viewport(this);
    auto* vl = new QVBoxLayout(viewport);
    vl->setContentsMargins(0, 0, 0, 0);
    m_viewport = new QStackedWidget(viewport);
    vl->addWidget(m_viewport);
    m_frameOverlay = viewport->frame;

    auto* spinnerPage = new QWidget(m_viewport);
    auto* sl = new QVBoxLayout(spinnerPage);
    sl->addStretch(1);
    auto* spinner = new BusySpinner(32, kervoColor(KervoColors::cameraAccent), spinnerPage);
    spinner->setObjectName(QStringLiteral("initialisingSpinner"));
    sl->addWidget(spinner, 0, Qt::AlignHCenter);
    sl->addStretch(1);
    m_viewport->addWidget(spinnerPage);

    auto* messagePage = new QWidget(m_viewport);
    auto* ml = new QVBoxLayout(messagePage);
    ml->setContentsMargins(28, 12, 28, 12);
    m_cameraMessageLabel = new QLabel(messagePage);
    m_cameraMessageLabel->setObjectName(QStringLiteral("cameraMessage"));
    m_cameraMessageLabel->setTextFormat(Qt::PlainText);
    m_cameraMessageLabel->setWordWrap(true);
    m_cameraMessageLabel->setAlignment(Qt::AlignCenter);
    KervoTheme::setRole(m_cameraMessageLabel, QStringLiteral("scannerMessage"));
    ml->addWidget(m_cameraMessageLabel);
    m_viewport->addWidget(messagePage);

    m_previewHolder = new QWidget(m_viewport);
    auto* pl = new QVBoxLayout(m_previewHolder);
    pl->setContentsMargins(0, 0, 0, 0);
    m_viewport->addWidget(m_previewHolder);
    root->addWidget(viewport, 1);

    m_mismatchLabel = new QLabel(this);
    m_mismatchLabel->setObjectName(QStringLiteral("mismatchMessage"));
    m_mismatchLabel->setTextFormat(Qt::PlainText);
    m_mismatchLabel->setWordWrap(true);
    KervoTheme::setRole(m_mismatchLabel, QStringLiteral("scannerMismatch"));
    root->addWidget(m_mismatchLabel);

    auto* hint = DialogParts::label(kHint, QStringLiteral("caption"), this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    root->addWidget(hint);
}

void TransferQrScannerDialog::refresh()
{
    if (m_initialising)
        m_viewport->setCurrentIndex(0);
    else if (!m_cameraMessage.isEmpty())
        m_viewport->setCurrentIndex(1);
    else
        m_viewport->setCurrentIndex(2);
    m_cameraMessageLabel->setText(m_cameraMessage);
    m_frameOverlay->setVisible(!m_initialising && m_cameraMessage.isEmpty());
    m_frameOverlay->raise();
    m_mismatchLabel->setText(m_mismatch);
    m_mismatchLabel->setVisible(!m_mismatch.isEmpty());
}

void TransferQrScannerDialog::showCameraMessage(const QString& text)
{
    if (m_closed)
        return;
    m_initialising = false;
    m_cameraMessage = text;
    refresh();
}

void TransferQrScannerDialog::startCamera()
{
    if (m_closed)
        return;
    QList<CameraDescription> cameras;
    try {
        if (plugins().hasCamera())
            cameras = plugins().camera().availableCameras();
    } catch (const std::exception& e) {
        showCameraMessage(kCameraUnavailablePrefix + errorText(e));
        return;
    }
    if (m_closed)
        return;
    if (cameras.isEmpty()) {
        showCameraMessage(kNoCamera);
        return;
    }
    // A tablet's main camera faces away from the user, towards the other device's screen.
    CameraDescription chosen = cameras.first();
    for (const CameraDescription& camera : cameras) {
        if (camera.facesBack) {
            chosen = camera;
            break;
        }
    }
    QPointer<TransferQrScannerDialog> self(this);
    try {
        plugins().camera().open(chosen, CameraPlugin::Resolution::High,
                                [self](std::unique_ptr<CameraSession> session, QString error) {
                                    if (!self || self->m_closed)
                                        return; // a late session is released here
                                    if (!session)
                                        self->showCameraMessage(kCameraUnavailablePrefix + error);
                                    else
                                        self->cameraOpened(std::move(session));
                                });
    } catch (const std::exception& e) {
        showCameraMessage(kCameraUnavailablePrefix + errorText(e));
    }
}

void TransferQrScannerDialog::cameraOpened(std::unique_ptr<CameraSession> session)
{
    m_camera = std::move(session);
    m_initialising = false;
    if (QWidget* preview = m_camera->createPreview(m_previewHolder))
        m_previewHolder->layout()->addWidget(preview);
    refresh();
    m_timer->start();
}

void TransferQrScannerDialog::scanStep()
{
    if (m_closed || m_busy || !m_camera)
        return;
    m_busy = true;
    ++m_scansStarted;
    QPointer<TransferQrScannerDialog> self(this);
    m_camera->takePicture([self](std::optional<QString> path, QString) {
        if (!self) {
            if (path)
                QFile::remove(*path);
            return;
        }
        if (self->m_closed || !path) {
            if (path)
                QFile::remove(*path);
            self->m_busy = false;
            return;
        }
        const QString file = *path;
        // Reading, deleting and decoding the still happen off the user-interface thread.
        async::run(Lane::Files, self.data(),
            [file]() -> std::optional<QString> {
                QFile picture(file);
                QByteArray bytes;
                if (picture.open(QIODevice::ReadOnly))
                    bytes = picture.readAll();
                picture.close();
                QFile::remove(file);
                return TransferQrDecoder::decode(bytes);
            },
            [self](std::optional<QString> text) {
                if (!self)
                    return;
                self->m_busy = false;
                if (self->m_closed)
                    return;
                if (text && !text->isEmpty())
                    self->handlePayload(*text);
            },
            [self](const QString&) {
                if (self)
                    self->m_busy = false;
            });
    });
}

void TransferQrScannerDialog::handlePayload(const QString& text)
{
    if (m_closed)
        return;
    if (m_accepts(text)) {
        m_result = text;
        accept();
        return;
    }
    m_mismatch = kMismatch;
    refresh();
}

void TransferQrScannerDialog::done(int result)
{
    // Every way out: no further scans, and the camera is released.
    m_closed = true;
    m_timer->stop();
    m_camera.reset();
    QDialog::done(result);
}

} // namespace tavrin
