/*
 * Builds a dialog that shows one product's code as a QR image, with its name, code and selling
 * price below. The constructor renders the symbol once at the screen's pixel ratio, stacks the
 * labels and wires the close button. If rendering the symbol throws, an error text takes its place
 * and the rest of the dialog is still built.
 */
#include "product_qr_dialog.h"

#include "core/errors.h"
#include "core/format.h"
#include "core/qr/qr_encoder.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrin {

namespace {

} // namespace

QString qrLabelReadyText(const QString& code)
{
    return QStringLiteral("QR label for ") + code + QStringLiteral(" ready to scan/print!");
}

QImage ProductQrDialog::renderQr(const QString& code, qreal devicePixelRatio)
{
    QrStyle style;
    style.moduleColor = kervoColor(KervoColors::qrModule);
    style.finderColor = kervoColor(KervoColors::qrFinder);
    style.background = kervoColor(KervoColors::paper);
    // Quiet zone and side are scaled to device pixels: at a ratio of 2 the image is 400 pixels
    // wide with a 20 pixel margin. Tagging it with the ratio afterwards makes Qt draw it at 200
    // logical pixels, sharp on a dense screen.
    style.quietZone = kQuietZone * devicePixelRatio;
    // Level L adds the least redundancy, so a long code needs fewer modules and each is drawn
    // larger.
    const QrMatrix matrix = QrEncoder::encode(code, QrErrorCorrection::L);
    QImage image = QrEncoder::render(matrix, qRound(kQrSide * devicePixelRatio), style);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

ProductQrDialog::ProductQrDialog(const Product& product, QWidget* parent)
    : KervoDialog({.title = kProductQrTitle},
                  {.header = {24, 18, 24, 0}, .body = {24, 12, 24, 0}, .footer = {24, 12, 24, 20}}, parent),
      m_product(product)
{
    setObjectName(QStringLiteral("productQrDialog"));
    // The frame's look with the QR card's own parts.
    KervoTheme::setRole(this, QStringLiteral("productQrDialog"));
    setMaximumWidth(380);
    titleLabel()->setObjectName(QStringLiteral("qrTitle"));
    QVBoxLayout* root = body();

    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("qrFrame"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(14, 14, 14, 14);
    auto* qr = new QLabel;
    qr->setObjectName(QStringLiteral("productQr"));
    qr->setFixedSize(kQrSide, kQrSide);
    qr->setAlignment(Qt::AlignCenter);
    try {
        // If this throws, m_qr keeps its null image and the label, still 200 by 200, carries the
        // message instead.
        m_qr = renderQr(product.code, devicePixelRatioF());
        qr->setPixmap(QPixmap::fromImage(m_qr));
    } catch (const std::exception& e) {
        qr->setObjectName(QStringLiteral("qrError"));
        qr->setWordWrap(true);
        qr->setText(errorText(e));
    }
    frameLayout->addWidget(qr, 0, Qt::AlignCenter);
    root->addWidget(frame, 0, Qt::AlignHCenter);

    auto* name = new QLabel;
    // Keeps Qt from reading tags in a product name as markup.
    name->setTextFormat(Qt::PlainText);
    name->setText(product.name);
    name->setObjectName(QStringLiteral("qrProductName"));
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    root->addWidget(name);
    auto* code = new QLabel(this); // styled by the dialog before it is measured
    code->setObjectName(QStringLiteral("qrProductCode"));
    code->setTextFormat(Qt::PlainText);
    // A long code is shortened in the middle (the whole code is in the tooltip and the QR), so
    // the dialog keeps its width.
    code->ensurePolished();
    // Comes to 380 - 48 - 20 - 8 = 304 pixels. It relies on the maximum width set above, and the
    // 24 repeats the body's side margin, so these must change together.
    const int codeRoom = maximumWidth() - 2 * 24 - 2 * 10 - 8;
    code->setText(code->fontMetrics().elidedText(product.code, Qt::ElideMiddle, codeRoom));
    code->setToolTip(product.code);
    root->addWidget(code, 0, Qt::AlignHCenter);
    auto* price = new QLabel(ProductQrDialog::kSellingPricePrefix + formatMoney(product.sellingPrice));
    price->setObjectName(QStringLiteral("qrSellingPrice"));
    price->setAlignment(Qt::AlignCenter);
    root->addWidget(price);

    auto* close = new QPushButton(ProductQrDialog::kProductQrClose);
    close->setObjectName(QStringLiteral("qrCloseButton"));
    close->setAutoDefault(false);
    close->setCursor(Qt::PointingHandCursor);
    footer()->addWidget(close);

    connect(close, &QPushButton::clicked, this, [this] {
        // The snack bar belongs to the window below, which stays after this dialog closes.
        QWidget* anchor = parentWidget() ? parentWidget() : this;
        SnackBar::show(anchor, qrLabelReadyText(m_product.code));
        accept();
    });
}

} // namespace tavrin
