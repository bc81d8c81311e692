#pragma once

#include "features/products/models/product.h"
#include "core/texts.h"

#include "core/widgets/kervo_dialog.h"
#include <QImage>

class QLabel;

namespace tavrin {

// "QR label for <code> ready to scan/print!"
QString qrLabelReadyText(const QString& code);

// The on-screen QR label of one product: its code as a QR symbol (level L, near-black modules,
// dark-blue finder patterns, a 10 px quiet zone inside 200 px), name, code and selling price.
class ProductQrDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kProductQrTitle = QStringLiteral("Product QR Code");
    static inline const QString kSellingPricePrefix = QStringLiteral("Selling Price: ");
    static inline const QString kProductQrClose = CommonTexts::kClose;

    static constexpr int kQrSide = 200;
    static constexpr int kQuietZone = 10;

    explicit ProductQrDialog(const Product& product, QWidget* parent = nullptr);

    // The symbol as shown (null when the code cannot be encoded).
    QImage qrImage() const { return m_qr; }
    static QImage renderQr(const QString& code, qreal devicePixelRatio = 1.0);

private:
    Product m_product;
    QImage m_qr;
};

} // namespace tavrin
