/*
 * Finds a product by a code from the camera, the keyboard or a handheld scanner and hands at most
 * one product to the callback. Both kinds of input meet in lookUp, which takes one code at a time
 * and queries on the database lane; a miss or an error opens the input again, a hit closes the
 * dialog. m_handling turns away a second code meanwhile, and m_closed makes late results and
 * queued calls do nothing. Camera signals set the activating flag and the message, which
 * refreshCameraArea turns into the visible page.
 */
#include "barcode_scanner_modal.h"

#include "core/errors.h"
#include "core/platform/async.h"
#include "core/platform/plugins.h"
#include "core/qr/camera_qr_scanner.h"
#include "core/qr/qr_decoder.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "core/texts.h"
#include "features/products/repositories/product_repository.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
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
        // The overlay covers the whole camera area, so without this it would take the mouse events
        // meant for the widgets beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centres a 200 by 130 box: in an area of 440 by 250 its top left corner lies at 120, 60.
        const QRectF frame(QPointF((width() - 200) / 2.0, (height() - 130) / 2.0), QSizeF(200, 130));
        p.setPen(QPen(kervoColor(KervoColors::brandBlue), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 10, 10);
        // Brighter corners so the box reads on a dark picture.
        QPen corner(kervoColor(KervoColors::cameraAccent), 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(corner);
        // Each corner gets two arms of this length, and the signs below point them inwards along
        // the edges. QRectF corners are the exact edges, so no one-pixel correction is needed as
        // with QRect.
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
    // The overlay is in no layout, because it has to lie over the stacked pages instead of beside
    // them; its size must therefore follow the area by hand.
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        overlay->setGeometry(rect());
    }
};

} // namespace

const QString& BarcodeScannerModal::scannerStillActiveText() { return kScannerStillActive; }

// The order matters: the signals are connected first, then the widgets are built, and the camera
// is opened last, so that an outcome reported at once still finds its handlers and the labels they
// write to.
BarcodeScannerModal::BarcodeScannerModal(std::function<void(const Product&)> onProduct, QWidget* parent)
    : KervoDialog({.title = kTitle, .icon = KervoIcon::Scanner},
                  {.header = {20, 16, 14, 0}, .headerSpacing = 10, .body = {20, 12, 20, 0}, .footer = {20, 12, 20, 18}},
                  parent),
      m_onProduct(std::move(onProduct))
{
    setObjectName(QStringLiteral("barcodeScannerModal"));
    // Not window-modal: a blocked window never reports its clicks, and a click outside this
    // dialog must act as Cancel. The event filter keeps everything else inert meanwhile.
    setModal(false);
    setWindowModality(Qt::NonModal);
    m_scanner = new CameraQrScanner(
        kScanIntervalMs, [](const QByteArray& bytes) { return QrDecoder::decodeImageBytes(bytes); },
        this);
    connect(m_scanner, &CameraQrScanner::opened, this, &BarcodeScannerModal::cameraOpened);
    connect(m_scanner, &CameraQrScanner::failed, this, &BarcodeScannerModal::cameraFailed);
    connect(m_scanner, &CameraQrScanner::noCamera, this, [this] {
        m_activating = false;
        m_cameraMessage = kNoCameraHardware;
        refreshCameraArea();
    });
    // The scanner has stopped; the lookup resumes it when nothing was added.
    connect(m_scanner, &CameraQrScanner::codeFound, this,
            [this](const QString& code) { lookUp(code, true); });
    buildUi();
    refreshCameraArea();
    startCamera();
}

// Covers a dialog destroyed without passing through done(); after done() the repeated shutDown has
// little left to do.
BarcodeScannerModal::~BarcodeScannerModal()
{
    shutDown();
}

bool BarcodeScannerModal::isCameraReady() const
{
    return m_scanner->isCameraReady();
}

int BarcodeScannerModal::framesProcessed() const
{
    return m_scanner->framesProcessed();
}

void BarcodeScannerModal::buildUi()
{
    setFixedWidth(480);
    KervoTheme::setRole(titleLabel(), QStringLiteral("scannerTitle"));
    QVBoxLayout* body = KervoDialog::body();

    auto* area = new CameraArea(this);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    // Page numbers follow the order of the addWidget calls below, and refreshCameraArea selects
    // pages by these numbers. A page inserted in between would shift the later ones.
    m_cameraStack = new QStackedWidget(area);
    KervoTheme::setRole(m_cameraStack, QStringLiteral("clearBackground"));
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
    // The error reads under the picture.
    body->insertWidget(0, area);

    auto* inputRow = new QWidget(this);
    auto* il = new QHBoxLayout(inputRow);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    m_codeInput = new QLineEdit(inputRow);
    m_codeInput->setObjectName(QStringLiteral("codeInput"));
    m_codeInput->setPlaceholderText(kCodeHint);
    m_codeInput->addAction(kervoIcon(KervoIcon::Keyboard, kervoColor(KervoColors::secondaryText), 18, true),
                           QLineEdit::LeadingPosition);
    KervoTheme::setRole(m_codeInput, QStringLiteral("codeInput"));
    m_codeInput->setMinimumHeight(42);
    il->addWidget(m_codeInput);
    // A child of the input itself and in no layout, so that it sits inside the field; showEvent
    // works out its position. The spinner below is placed the same way.
    m_arrowButton = new QPushButton(m_codeInput);
    m_arrowButton->setObjectName(QStringLiteral("submitCodeButton"));
    m_arrowButton->setIcon(kervoIcon(KervoIcon::ArrowRight, kervoColor(KervoColors::brandBlue), 20, true));
    KervoTheme::setRole(m_arrowButton, QStringLiteral("dialogIconButton"));
    m_arrowButton->setFixedSize(34, 34);
    // Push buttons in a QDialog are auto-default, so Enter in the input would also press one of
    // them. With this off on the buttons made here, Enter submits through returnPressed alone.
    m_arrowButton->setAutoDefault(false);
    m_arrowButton->setCursor(Qt::PointingHandCursor);
    m_handlingSpinner = new BusySpinner(18, kervoColor(KervoColors::brandBlue), m_codeInput);
    m_handlingSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_handlingSpinner->setObjectName(QStringLiteral("handlingIndicator"));
    m_handlingSpinner->hide();
    body->addWidget(inputRow);

    QHBoxLayout* footer = KervoDialog::footer();
    auto* hint = new QLabel(kFooterHint, this);
    KervoTheme::setRole(hint, QStringLiteral("dialogCaption"));
    hint->setWordWrap(true);
    footer->addWidget(hint, 1);
    auto* cancel = new QPushButton(kCancel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    KervoTheme::setRole(cancel, QStringLiteral("dialogOutlinedButton"));
    cancel->setAutoDefault(false);
    cancel->setCursor(Qt::PointingHandCursor);
    m_addButton = new QPushButton(kAddItem, this);
    m_addButton->setObjectName(QStringLiteral("addItemButton"));
    m_addButton->setAutoDefault(false);
    m_addButton->setCursor(Qt::PointingHandCursor);
    footer->addWidget(cancel);
    footer->addWidget(m_addButton);

    connect(cancel, &QPushButton::clicked, this, &BarcodeScannerModal::reject);
    // Reads the text when triggered, not when connected. Enter, the arrow and the add button share
    // it, so all three follow the same path.
    auto submit = [this] { handleCode(m_codeInput->text()); };
    connect(m_codeInput, &QLineEdit::returnPressed, this, submit);
    connect(m_arrowButton, &QPushButton::clicked, this, submit);
    connect(m_addButton, &QPushButton::clicked, this, submit);
}

void BarcodeScannerModal::showEvent(QShowEvent* event)
{
    KervoDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps one installation matched by one
    // removal. A closed dialog must not start swallowing the application's input again.
    if (!m_watchingOutside && !m_closed) {
        qApp->installEventFilter(this);
        m_watchingOutside = true;
    }
    const auto place = [this] {
        const int h = m_codeInput->height();
        // For an input of 440 by 42 the 34-pixel button lands at 402, 4 and the 18-pixel spinner
        // at 410, 12. Both are centred on x 419, so one replaces the other without a jump.
        m_arrowButton->move(m_codeInput->width() - 38, (h - 34) / 2);
        m_handlingSpinner->move(m_codeInput->width() - 30, (h - 18) / 2);
    };
    place();
    // Once the dialog is drawn the code input takes the keyboard, so a handheld scanner works.
    QTimer::singleShot(0, this, [this, place] {
        // Placed again because the layout may have resized the input since the first call.
        place();
        if (!m_closed && m_codeInput)
            m_codeInput->setFocus(Qt::OtherFocusReason);
    });
}

void BarcodeScannerModal::refreshCameraArea()
{
    // Over a live picture the aiming frame is on top; over a message it runs behind the text.
    if (auto* area = findChild<QFrame*>(QStringLiteral("cameraArea"))) {
        // The area is found by its object name, and the cast holds only while no other kind of
        // frame in this dialog carries that name.
        auto* overlay = static_cast<CameraArea*>(area)->overlay;
        // With no picture the reason is shown in its place; the frame would run across it.
        overlay->setVisible(m_activating || isCameraReady());
        if (isCameraReady() && !m_activating)
            overlay->raise();
        else
            overlay->stackUnder(m_cameraStack);
    }
    // Activating is tested before readiness, so the spinner page stays until one of the camera's
    // outcomes clears the flag, even if the scanner already reports ready.
    if (m_activating) {
        m_cameraStack->setCurrentIndex(0);
    } else if (isCameraReady()) {
        m_cameraStack->setCurrentIndex(2);
    } else {
        // The general text stands in when no camera signal has left a reason.
        m_cameraMessageLabel->setText(m_cameraMessage.isEmpty() ? kNoWebcam : m_cameraMessage);
        m_cameraStack->setCurrentIndex(1);
    }
}

// Gives no result itself: the outcome arrives through the opened, failed or noCamera signal.
void BarcodeScannerModal::startCamera()
{
    m_scanner->open();
}

void BarcodeScannerModal::cameraOpened()
{
    // The camera may finish opening after the dialog was closed; a preview created then would come
    // after shutDown had already cleared up.
    if (m_closed)
        return;
    m_activating = false;
    m_preview = m_scanner->session()->createPreview(m_previewHolder);
    // Without a preview widget the page stays empty, yet scanning still starts, since it does not
    // depend on the picture being shown.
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
    // The failure arrives as plain text, so its kind is recognised by searching for these two
    // markers. Other errors are shown word for word between the prefix and the advice to use a
    // handheld scanner or type.
    if (error.contains(CameraPlugin::kChannelError) || error.contains(CameraPlugin::kHostInterfaceName))
        m_cameraMessage = kRestartForDrivers + QStringLiteral("\n\n") + kScannerStillActive;
    else
        m_cameraMessage = kWebcamUnavailable + error + kUseHandheld;
    refreshCameraArea();
}

void BarcodeScannerModal::startScanning()
{
    // Callers need not check the camera first: a camera lookup that ends without a product may ask
    // for a restart at any time, and this turns it into a no-op when there is nothing to scan
    // with.
    if (m_closed || !isCameraReady())
        return;
    m_scanner->start(); // restarting cancels the previous period
}

void BarcodeScannerModal::stopScanning()
{
    m_scanner->stop();
}

// A typed code only holds the scanner and does not stop it, so there is nothing to restart
// afterwards and false is passed.
void BarcodeScannerModal::handleCode(const QString& code)
{
    lookUp(code, false);
}

// Runs one lookup from raw text to result. resumeScanning is true for camera codes, whose scanner
// stopped on finding them, and each path that adds nothing while the dialog is open has to start
// it again.
void BarcodeScannerModal::lookUp(const QString& rawCode, bool resumeScanning)
{
    const QString code = rawCode.trimmed();
    // A blank code, or one arriving during another lookup, is dropped without a message. A camera
    // code must still restart scanning here, or the camera would stay idle after it.
    if (code.isEmpty() || m_closed || m_handling) {
        if (resumeScanning)
            startScanning();
        return;
    }
    // Set before the query is queued, so a second Enter or a camera code arriving meanwhile is
    // turned away by the check above.
    setHandling(true);
    setError(QString());

    auto resume = [this, resumeScanning] {
        if (resumeScanning && !m_closed)
            startScanning();
    };
    // The query captures only its own copy of the code and touches no member of the dialog. The
    // two callbacks after it, for a result and for an error, do the work on the widgets.
    async::run(Lane::Database, this, [code] { return ProductRepository().getProductByCode(code); },
        [this, code, resume](std::optional<Product> product) {
            // Cancelled while the query ran: the result is dropped, so a product found too late is
            // not added.
            if (m_closed)
                return;
            if (!product) {
                // The hold is lifted before resume() restarts the scanner.
                setHandling(false);
                setError(notFoundText(code));
                // A handheld scanner types its code into this field, so leftover text would run
                // together with the next scan. After a database error the text is kept instead,
                // and Enter tries it again.
                m_codeInput->clear();
                m_codeInput->setFocus(Qt::OtherFocusReason);
                resume();
                return;
            }
            // First product found: nothing after this adds another.
            m_closed = true;
            stopScanning();
            // The callback and the product are copied to locals before done(), so the call below
            // needs nothing from the dialog even if closing destroys it. Calling it last also
            // means the dialog has finished closing before the product is handed over.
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
    showError(message);
}

// Switches the flag, the scanner hold and the buttons together, so they cannot disagree. The input
// itself stays enabled, and Enter during a lookup is stopped by the m_handling check in lookUp.
void BarcodeScannerModal::setHandling(bool on)
{
    m_handling = on;
    // No stills are taken while a code is being looked up.
    m_scanner->setHeld(on);
    m_arrowButton->setVisible(!on);
    m_handlingSpinner->setVisible(on);
    m_addButton->setEnabled(!on);
}

// Installed on the application, so it sees events for all its objects, this dialog's own included.
// Only user input is examined; painting, timers and the like go straight to the base class.
bool BarcodeScannerModal::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        break;
    default:
        return KervoDialog::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt delivers input to the native window object before the widget, and that object is not a
    // QWidget. It is let through here, and the event is judged when it reaches the widget.
    if (!widget || m_closed || !isVisible())
        return KervoDialog::eventFilter(watched, event);
    QWidget* top = widget->window();
    // Popups are separate windows, so the context menu of the code input would be dead without
    // this exception.
    if (top == this || (top->windowType() == Qt::Popup) || top->windowType() == Qt::ToolTip)
        return KervoDialog::eventFilter(watched, event);
    // Input meant for another window: a press there is a Cancel, the rest goes nowhere.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin)
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires: a lookup may have succeeded since, or a touch
            // and the mouse press made from it may both have queued a cancel. Only the first one
            // takes effect.
            if (!m_closed)
                reject();
        });
    // Stops the event before it reaches the other window. The cancel is deferred by a zero timer,
    // so this call finishes before shutDown removes the filter.
    return true;
}

// Runs from done() and again from the destructor, so its steps must bear repetition: the filter
// flag and the nulled preview pointer skip what was already undone. Closing the camera is simply
// asked for again.
void BarcodeScannerModal::shutDown()
{
    if (m_watchingOutside) {
        qApp->removeEventFilter(this);
        m_watchingOutside = false;
    }
    // Set before the camera is closed, so the handlers that test it ignore anything the scanner
    // reports on its way down.
    m_closed = true;
    // The camera goes first so it never draws into a deleted preview.
    if (m_scanner)
        m_scanner->close();
    if (m_preview) {
        // Deleted at once rather than left to the parent, because the preview belongs to a camera
        // session that has just been closed.
        delete m_preview;
        m_preview = nullptr;
    }
    if (m_codeInput)
        m_codeInput->clearFocus();
}

// Accepting after a hit comes through here directly, and QDialog's reject() calls this virtual as
// well, so cancelling releases the camera and the application filter too. The clean-up runs first,
// while the widgets still exist.
void BarcodeScannerModal::done(int result)
{
    shutDown();
    QDialog::done(result);
}

} // namespace tavrin
