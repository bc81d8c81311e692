#pragma once

#include "core/qr/qr_encoder.h"

#include <QString>
#include <QWidget>

namespace tavrin {

// The e-wallet payment QR at checkout, painted from the payload text. When there is no code
// to scan (the text cannot be encoded, or the merchant is not set up) it shows why instead of
// an empty white square.
class PaymentQrView : public QWidget {
public:
    explicit PaymentQrView(QWidget* parent = nullptr);

    void setPayload(const QString& payload);
    // Shown in place of the code; an empty text brings the code back.
    void setNotice(const QString& notice);

    QString payload() const { return m_payload; }
    // True when a scannable code is shown.
    bool hasCode() const { return m_notice.isEmpty() && !m_matrix.isNull(); }
    // What is shown instead of a code (the notice or the encoding error); empty with a code.
    QString reason() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_payload;
    QString m_encodeError;
    QString m_notice;
    QrMatrix m_matrix;
};

} // namespace tavrin
