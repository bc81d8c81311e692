#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tavrin {

// One merchant's name, number and QR payload with a live preview of the QR code customers scan:
// the payload's code, the code of "NO-DATA" while it is empty, or "Invalid QR Data" when the
// text cannot be encoded. objectNames start with the given prefix ("gcash", "maya").
class MerchantQrCard : public QFrame {
    Q_OBJECT
public:
    static inline const QString kNameField = QStringLiteral("Merchant / Account Name");
    static inline const QString kNameHint = QStringLiteral("e.g. Tavrin Store");
    static inline const QString kNumberField = QStringLiteral("Account / Mobile Number");
    static inline const QString kNumberHint = QStringLiteral("e.g. 09171234567");
    static inline const QString kPayloadField = QStringLiteral("QR Payload / Payment Link / QRPH Data");
    static inline const QString kPayloadHint = QStringLiteral("URL or QR content scanned by payment app...");
    static inline const QString kNoData = QStringLiteral("NO-DATA");
    static inline const QString kInvalid = QStringLiteral("Invalid QR Data");
    static inline const QString kNamePlaceholder = QStringLiteral("Merchant Name");
    static constexpr int kPreviewSide = 160;

    MerchantQrCard(const QString& title, const QString& note, const QString& prefix, QWidget* parent = nullptr);

    void setValues(const QString& name, const QString& number, const QString& payload);
    QString name() const;
    QString number() const;
    QString payload() const;

    // The text the preview encodes ("NO-DATA" for an empty payload), and whether it could.
    QString previewedText() const { return m_previewed; }
    bool previewValid() const { return m_valid; }

private:
    void refreshPreview();

    QLineEdit* m_name;
    QLineEdit* m_number;
    QPlainTextEdit* m_payload;
    QLabel* m_qr;
    QLabel* m_previewName;
    QLabel* m_previewNumber;
    QString m_previewed;
    bool m_valid = false;
};

} // namespace tavrin
