#pragma once

#include "features/data_transfer/models/transfer_scope.h"

#include <QFrame>

class QButtonGroup;
class QCheckBox;

namespace tavrin {

// The bar above the transfer tabs: what a share, Bluetooth send or export takes (everything or
// the catalogue) and whether the store and payment settings go with it.
class TransferScopeBar : public QFrame {
    Q_OBJECT
public:
    static inline const QString kScopeLabel = QStringLiteral("Export Scope:");
    static inline const QString kFullData = QStringLiteral("Full Data");
    static inline const QString kCatalogOnly = QStringLiteral("Catalog Only");
    static inline const QString kIncludeSettings = QStringLiteral("Include Store & Payment QR Settings");

    explicit TransferScopeBar(QWidget* parent = nullptr);

    TransferScope scope() const;
    bool includeSettings() const;

private:
    QButtonGroup* m_scopeGroup;
    QCheckBox* m_settingsCheck;
};

} // namespace tavrin
