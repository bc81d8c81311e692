#pragma once

#include "features/products/models/product.h"

#include <functional>

class QWidget;

namespace tavrin {

// What the products screen opens of other features: a product's partner shares and the catalogue
// import. The shell installs these (FeatureHooks); while one is empty its action does nothing.
struct ProductsHooks {
    // Opens the partner shares of `product` over `screen`; `changed` runs after each change.
    static inline std::function<void(QWidget* screen, const Product& product, std::function<void()> changed)>
        openProfitSharing;
    // Asks for a spreadsheet and imports it into the catalogue; `imported` runs after an import.
    static inline std::function<void(QWidget* screen, std::function<void()> imported)> importCatalog;
};

} // namespace tavrin
