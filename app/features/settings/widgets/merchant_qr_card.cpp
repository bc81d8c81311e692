/*
 * Lays out three input fields above a preview and keeps the two in step. A change in any field
 * runs refreshPreview, which reads all the fields again, encodes the payload and redraws the code,
 * name and number. The fields themselves are the only store of the entered values; m_previewed and
 * m_valid record just the outcome of the last encoding.
 */
#include "merchant_qr_card.h"

#include "core/qr/qr_encoder.h"
#include "core/theme/kervo_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavrin {

namespace {
QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setProperty("kervoRole", QStringLiteral("fieldLabel"));
    return l;
}
} // namespace

MerchantQrCard::MerchantQrCard(const QString& title, const QString& note, const QString& prefix, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(prefix + QStringLiteral("MerchantCard"));
    KervoTheme::makeCard(this);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 18, 20, 18);
    v->setSpacing(8);
    auto* t = new QLabel(title, this);
    KervoTheme::setRole(t, QStringLiteral("sectionTitle"));
    v->addWidget(t);
    v->addWidget(fieldLabel(kNameField, this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(prefix + QStringLiteral("NameInput"));
    m_name->setPlaceholderText(kNameHint);
    v->addWidget(m_name);
    v->addWidget(fieldLabel(kNumberField, this));
    m_number = new QLineEdit(this);
    m_number->setObjectName(prefix + QStringLiteral("NumberInput"));
    m_number->setPlaceholderText(kNumberHint);
    v->addWidget(m_number);
    v->addWidget(fieldLabel(kPayloadField, this));
    m_payload = new QPlainTextEdit(this);
    m_payload->setObjectName(prefix + QStringLiteral("PayloadInput"));
    m_payload->setPlaceholderText(kPayloadHint);
    // Without this, Tab would type a tab character into the payload instead of moving to the next
    // field.
    m_payload->setTabChangesFocus(true);
    // Leaves room for two lines of text plus 26 px: a line spacing of 16 gives 58.
    m_payload->setFixedHeight(QFontMetrics(m_payload->font()).lineSpacing() * 2 + 26);
    v->addWidget(m_payload);
    auto* n = new QLabel(note, this);
    n->setWordWrap(true);
    n->setProperty("kervoRole", QStringLiteral("caption"));
    v->addWidget(n);
    v->addSpacing(6);

    m_qr = new QLabel(this);
    m_qr->setObjectName(prefix + QStringLiteral("QrPreview"));
    // The square is 176 px wide, which leaves 8 px around the 160 px code. Its fixed size also
    // keeps the card from jumping when the error text replaces the code.
    m_qr->setFixedSize(kPreviewSide + 16, kPreviewSide + 16);
    m_qr->setAlignment(Qt::AlignCenter);
    m_qr->setWordWrap(true);
    v->addWidget(m_qr, 0, Qt::AlignHCenter);
    m_previewName = new QLabel(this);
    m_previewName->setObjectName(prefix + QStringLiteral("PreviewName"));
    m_previewName->setTextFormat(Qt::PlainText);
    m_previewName->setAlignment(Qt::AlignCenter);
    m_previewName->setWordWrap(true);
    QFont bold = m_previewName->font();
    bold.setBold(true);
    m_previewName->setFont(bold);
    m_previewNumber = new QLabel(this);
    m_previewNumber->setObjectName(prefix + QStringLiteral("PreviewNumber"));
    m_previewNumber->setTextFormat(Qt::PlainText);
    m_previewNumber->setAlignment(Qt::AlignCenter);
    m_previewNumber->setProperty("kervoRole", QStringLiteral("subtitle"));
    v->addWidget(m_previewName);
    v->addWidget(m_previewNumber);
    v->addStretch(1);

    // Connected only after every widget exists, since refreshPreview touches them all. The direct
    // call at the end draws the first preview, because no field has changed yet.
    connect(m_name, &QLineEdit::textChanged, this, &MerchantQrCard::refreshPreview);
    connect(m_number, &QLineEdit::textChanged, this, &MerchantQrCard::refreshPreview);
    connect(m_payload, &QPlainTextEdit::textChanged, this, &MerchantQrCard::refreshPreview);
    refreshPreview();
}

// Changing a field already refreshes the preview through its signal, at times with old and new
// values mixed; the closing call draws it with all three in place.
void MerchantQrCard::setValues(const QString& name, const QString& number, const QString& payload)
{
    m_name->setText(name);
    m_number->setText(number);
    m_payload->setPlainText(payload);
    refreshPreview();
}

QString MerchantQrCard::name() const { return m_name->text(); }
QString MerchantQrCard::number() const { return m_number->text(); }
QString MerchantQrCard::payload() const { return m_payload->toPlainText(); }

void MerchantQrCard::refreshPreview()
{
    // The text is taken as typed, without trimming, so a payload of spaces counts as data and not
    // as empty.
    const QString payload = m_payload->toPlainText();
    m_previewed = payload.isEmpty() ? kNoData : payload;
    try {
        const qreal dpr = devicePixelRatioF();
        // Rendered in device pixels to stay sharp: at a ratio of 1.5 it asks for 240 px, and
        // setting the ratio on the image brings it back to 160 logical px.
        QImage image = QrEncoder::render(QrEncoder::encode(m_previewed), int(kPreviewSide * dpr));
        image.setDevicePixelRatio(dpr);
        m_qr->setPixmap(QPixmap::fromImage(image));
        m_qr->setText(QString());
        m_valid = true;
        KervoTheme::setRole(m_qr, QStringLiteral("qrPreview"));
    } catch (const std::exception&) {
        // Drops the previous code, so that a stale one cannot be scanned while the payload is
        // invalid.
        m_qr->setPixmap(QPixmap());
        m_qr->setText(kInvalid);
        m_valid = false;
        KervoTheme::setRole(m_qr, QStringLiteral("qrInvalid"));
    }
    m_previewName->setText(m_name->text().isEmpty() ? kNamePlaceholder : m_name->text());
    m_previewNumber->setText(m_number->text());
    m_previewNumber->setVisible(!m_number->text().isEmpty());
}

} // namespace tavrin
