/*
 * Maps a transfer scope to its wire word and back, with every unknown word read as the full scope.
 */
#include "transfer_scope.h"

namespace tavrin {

namespace {
const QString kFullWire = QStringLiteral("full");
const QString kCatalogWire = QStringLiteral("catalog");
} // namespace

TransferScope TransferScope::fromWire(const QString& text)
{
    return text == kCatalogWire ? catalogOnly : full;
}

QString TransferScope::wire() const
{
    return m_value == catalogOnly ? kCatalogWire : kFullWire;
}

} // namespace tavrin
