#pragma once

#include <QString>

namespace tavrin {

// Texts that several features show, each defined once here. A text of one class lives at that
// class's scope; a text of one feature in that feature's own texts header.
struct CommonTexts {
    static inline const QString kProductName = QStringLiteral("Tavrin");
    static inline const QString kTagline = QStringLiteral("by Kervo Tech");
    static inline const QString kFullName = QStringLiteral("Tavrin by Kervo Tech");
    static inline const QString kCurrencyPrefix = QStringLiteral("PHP ");
    static inline const QString kCancel = QStringLiteral("Cancel");
    // The products screen's button and the import dialog's title.
    static inline const QString kImportCatalog = QStringLiteral("Import from Spreadsheet");
    static inline const QString kClose = QStringLiteral("Close");
};

} // namespace tavrin
