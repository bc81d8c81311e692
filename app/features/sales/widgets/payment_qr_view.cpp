/*
 * Encodes a payment text once, when it is set, and keeps either the matrix or the error text.
 * Painting only chooses between them, with a notice taking precedence over both. Each setter that
 * changes something also refreshes the accessible description and asks for a repaint.
 */
#include "payment_qr_view.h"

#include "core/errors.h"
#include "core/theme/kervo_theme.h"

#include <QPainter>

#include <exception>

namespace tavrin {

PaymentQrView::PaymentQrView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paymentQr"));
    setFixedSize(150, 150);
}

void PaymentQrView::setPayload(const QString& payload)
{
    if (payload == m_payload)
        return;
    m_payload = payload;
    // The old error and matrix go first, so a failed encoding leaves a null matrix and cannot
    // leave the previous payment's code on screen.
    m_encodeError.clear();
    m_matrix = QrMatrix();
    if (!payload.isEmpty()) {
        try {
            m_matrix = QrEncoder::encode(payload, QrErrorCorrection::M);
        } catch (const std::exception& e) {
            m_encodeError = errorText(e);
        }
    }
    setAccessibleDescription(reason());
    update();
}

void PaymentQrView::setNotice(const QString& notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    setAccessibleDescription(reason());
    update();
}

QString PaymentQrView::reason() const
{
    return m_notice.isEmpty() ? m_encodeError : m_notice;
}

void PaymentQrView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kervoColor(KervoColors::surface));
    if (hasCode()) {
        QrStyle style;
        style.quietZone = 6;
        QrEncoder::paint(p, QRectF(rect()), m_matrix, style);
        return;
    }
    const QString why = reason();
    // With neither payload nor notice, the plain background is all that shows.
    if (why.isEmpty())
        return;
    p.setPen(kervoColor(KervoColors::errorText));
    p.setFont(KervoTheme::font(13, QFont::DemiBold));
    p.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, why);
}

} // namespace tavrin
