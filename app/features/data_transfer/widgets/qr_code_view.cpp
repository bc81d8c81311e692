/*
 * Draws a text as a QR code on a rounded panel of fixed size. Setting the text only stores it and
 * schedules a repaint; the symbol is encoded anew in each paint, and an empty text leaves the bare
 * panel.
 */
#include "qr_code_view.h"

#include "core/qr/qr_encoder.h"
#include "core/theme/kervo_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrin {

namespace {
constexpr int kPanelPadding = 12;
}

QrCodeView::QrCodeView(int side, QWidget* parent) : QWidget(parent), m_side(side)
{
    // Padding is added on both sides: a side of 200 gives a 224 pixel widget.
    setFixedSize(side + 2 * kPanelPadding, side + 2 * kPanelPadding);
}

void QrCodeView::setText(const QString& text)
{
    m_text = text;
    update();
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The half-pixel inset centres the one-pixel border on the pixel grid.
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(panel, kervoColor(KervoColors::surface));
    p.setPen(QPen(kervoColor(KervoColors::border), 1));
    p.drawPath(panel);
    if (m_text.isEmpty())
        return;
    try {
        const QrMatrix matrix = QrEncoder::encode(m_text, QrErrorCorrection::M);
        // Smoothing is off for the symbol, so module edges stay sharp for cameras.
        p.setRenderHint(QPainter::Antialiasing, false);
        QrEncoder::paint(p, QRectF(kPanelPadding, kPanelPadding, m_side, m_side), matrix);
    } catch (...) {
        // A text too long for a symbol leaves the panel empty; the rows beside it still show it.
    }
}

} // namespace tavrin
