/*
 * Scans with the camera until a code passes the caller's test, then closes as accepted with that
 * text as its result. The scanner's signals drive everything: opening shows the preview and starts
 * scanning, a failure replaces the picture with a message, and a found code is either taken or
 * answered with a mismatch note and another scan. Handlers change the state fields and call
 * refresh(), which alone maps them to widgets. Once the closed flag is set, late signals are
 * ignored.
 */
#include "transfer_qr_scanner_dialog.h"

#include "core/platform/plugins.h"
#include "core/qr/camera_qr_scanner.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/state_pages.h"
#include "features/data_transfer/services/transfer_qr_decoder.h"

#include <QLabel>
#include <QPainter>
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
        // Clicks pass through to the widgets below, and no background is painted, so the picture
        // shows around the square.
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
        // Centred in the widget; dividing by 2.0 keeps the half pixel, so a width of 401 starts
        // the square at 95.5.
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
        // Asks Qt to paint the style sheet's background for this widget.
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
        // The frame is in no layout, because it must lie over the pages rather than beside them,
        // so its size is set by hand on each resize.
        frame->setGeometry(rect());
    }
};

} // namespace

TransferQrScannerDialog::TransferQrScannerDialog(Accepts accepts, QWidget* parent)
    : KervoDialog({.title = kTitle, .icon = KervoIcon::Scanner},
                  {.header = {20, 16, 14, 0}, .headerSpacing = 10, .body = {20, 12, 14, 18}}, parent),
      m_accepts(std::move(accepts))
{
    // Without a test from the caller, only texts that parse as transfer connection details are
    // accepted. After this the function can be called without checking it for empty.
    if (!m_accepts)
        m_accepts = [](const QString& text) { return TransferConnectionInfo::tryParseQr(text).has_value(); };
    setObjectName(QStringLiteral("transferQrScannerDialog"));
    setModal(true);
    m_scanner = new CameraQrScanner(
        kScanIntervalMs, [](const QByteArray& bytes) { return TransferQrDecoder::decode(bytes); }, this);
    // A tablet's main camera faces away from the user, towards the other device's screen.
    m_scanner->setPreferBackCamera(true);
    // Connected before the camera is opened, so its first answer, good or bad, is not missed.
    connect(m_scanner, &CameraQrScanner::opened, this, &TransferQrScannerDialog::cameraOpened);
    connect(m_scanner, &CameraQrScanner::noCamera, this, [this] { showCameraMessage(kNoCamera); });
    connect(m_scanner, &CameraQrScanner::failed, this,
            [this](const QString& error) { showCameraMessage(kCameraUnavailablePrefix + error); });
    connect(m_scanner, &CameraQrScanner::codeFound, this, &TransferQrScannerDialog::handlePayload);
    buildUi();
    refresh();
    // Start once the event loop runs, so a caller can still connect and open() first.
    QTimer::singleShot(0, m_scanner, &CameraQrScanner::open);
}

TransferQrScannerDialog::~TransferQrScannerDialog()
{
    // Covers a dialog destroyed without passing through done(), for example along with its parent.
    // The scanner is a child object and still exists at this point; the flag goes first, so
    // signals raised by closing it find the handlers inactive.
    m_closed = true;
    m_scanner->close();
}

bool TransferQrScannerDialog::isScanning() const { return m_scanner->isScanning(); }

int TransferQrScannerDialog::framesProcessed() const { return m_scanner->framesProcessed(); }

void TransferQrScannerDialog::buildUi()
{
    setMaximumSize(460, 540);
    setMinimumWidth(380);
    QVBoxLayout* root = body();

    // The viewport's layout holds the state pages: a spinner while the camera opens, the message
    // page, and the holder for the live picture.
    auto* viewport = new Viewport(this);
    auto* vl = new QVBoxLayout(viewport);
    vl->setContentsMargins(0, 0, 0, 0);
    m_viewport = new StatePages(viewport);
    vl->addWidget(m_viewport);
    m_frameOverlay = viewport->frame;
    m_viewport->spinner()->setColor(kervoColor(KervoColors::cameraAccent));
    m_viewport->spinner()->setObjectName(QStringLiteral("initialisingSpinner"));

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
    m_viewport->setErrorPage(messagePage);

    // Stays empty until cameraOpened() puts the preview in it.
    m_previewHolder = new QWidget(m_viewport);
    auto* pl = new QVBoxLayout(m_previewHolder);
    pl->setContentsMargins(0, 0, 0, 0);
    m_viewport->setContentPage(m_previewHolder);
    root->addWidget(viewport, 1);

    // Placed below the viewport rather than among its pages, so the picture stays visible while
    // the note is shown and the user can aim again.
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
    // Loading takes precedence over a camera message, and a message over the picture, so exactly
    // one page is chosen from any combination of state.
    m_cameraMessageLabel->setText(m_cameraMessage);
    if (m_initialising)
        m_viewport->showLoading();
    else if (!m_cameraMessage.isEmpty())
        m_viewport->showError(m_cameraMessage);
    else
        m_viewport->showContent();
    m_frameOverlay->setVisible(!m_initialising && m_cameraMessage.isEmpty());
    // The pages were created after the frame and so stack above it; without raising, the square
    // would be hidden behind the picture.
    m_frameOverlay->raise();
    m_mismatchLabel->setText(m_mismatch);
    m_mismatchLabel->setVisible(!m_mismatch.isEmpty());
}

void TransferQrScannerDialog::showCameraMessage(const QString& text)
{
    if (m_closed)
        return;
    // Loading must end here too, or the spinner would keep covering the message.
    m_initialising = false;
    m_cameraMessage = text;
    refresh();
}

void TransferQrScannerDialog::cameraOpened()
{
    if (m_closed)
        return;
    m_initialising = false;
    // Both the session and its preview may be null; the content page is then blank, but scanning
    // still starts.
    if (CameraSession* camera = m_scanner->session()) {
        if (QWidget* preview = camera->createPreview(m_previewHolder))
            m_previewHolder->layout()->addWidget(preview);
    }
    refresh();
    m_scanner->start();
}

void TransferQrScannerDialog::handlePayload(const QString& text)
{
    if (m_closed)
        return;
    // The result is stored before accept(), because that call runs done() and notifies listeners,
    // who may read the text straight away.
    if (m_accepts(text)) {
        m_result = text;
        accept();
        return;
    }
    // Nothing clears this note on a later scan; it stays until the dialog closes.
    m_mismatch = kMismatch;
    refresh();
    // A code of another kind stopped the scanner; the next still may hold the right one.
    m_scanner->start();
}

void TransferQrScannerDialog::done(int result)
{
    // Every way out: no further scans, and the camera is released.
    m_closed = true;
    // Closed after the flag is set, so a code or error that still arrives can't restart scanning
    // or change the result.
    m_scanner->close();
    // Runs last because it hides the dialog and emits finished; by then the scanner has already
    // been told to close.
    QDialog::done(result);
}

} // namespace tavrin
