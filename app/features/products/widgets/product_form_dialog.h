#pragma once

#include "core/widgets/kervo_dialog.h"
#include "features/products/models/product.h"

#include <functional>
#include <optional>

class QAbstractButton;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {

// Adds a product to the catalogue or edits one: proposes a code for a new product, shows the
// unit margin while prices are typed, takes a picture path from the file picker, validates,
// and saves through ProductRepository. `onSaved` runs after a successful save, once closed.
class ProductFormDialog : public KervoDialog {
    Q_OBJECT
public:
    static inline const QString kTitleAdd = QStringLiteral("Add New Product");
    static inline const QString kTitleEdit = QStringLiteral("Edit Product");
    static inline const QString kPhotoTitle = QStringLiteral("Product Photo (Optional)");
    static inline const QString kPhotoHint =
        QStringLiteral("Upload an image to display on POS buttons and item catalogs.");
    static inline const QString kRemoveImage = QStringLiteral("Remove Image");
    static inline const QString kImageWord = QStringLiteral("Image");
    static inline const QString kCodeLabel = QStringLiteral("Product Code / Barcode *");
    static inline const QString kCodeHint = QStringLiteral("PRD-1001");
    static inline const QString kNameLabel = QStringLiteral("Product Name *");
    static inline const QString kNameHint = QStringLiteral("e.g. Premium Ice 5kg");
    static inline const QString kCategoryLabel = QStringLiteral("Category");
    static inline const QString kCategoryHint = QStringLiteral("e.g. Beverages, Ice, Grocery");
    static inline const QString kStockLabel = QStringLiteral("Initial Stock Qty");
    static inline const QString kStockHint = QStringLiteral("0");
    static inline const QString kCapitalLabel = QStringLiteral("Capital Cost (PHP) *");
    static inline const QString kSellingLabel = QStringLiteral("Selling Price (PHP) *");
    static inline const QString kPriceHint = QStringLiteral("0.00");
    static inline const QString kMarginLabel = QStringLiteral("Unit Profit Margin:");
    static inline const QString kCancel = QStringLiteral("Cancel");
    static inline const QString kSaveAdd = QStringLiteral("Save Product");
    static inline const QString kSaveEdit = QStringLiteral("Update Changes");
    static inline const QString kErrorRequired = QStringLiteral("Product Code and Name are required");
    static inline const QString kErrorCapital = QStringLiteral("Please provide a valid Capital Cost");
    static inline const QString kErrorSelling = QStringLiteral("Please provide a valid Selling Price");
    static inline const QString kSaveFailedPrefix = QStringLiteral("Failed to save product: ");
    static inline const QString kDefaultCategory = QStringLiteral("General");
    static inline const QString kPickerTitle = QStringLiteral("Choose a product photo");
    static inline const QString kPickerFilter =
        QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)");

    // "PHP <margin> (<percent with 1 decimal>%)" of the two texts as typed (0 when not a number).
    static QString marginText(const QString& capitalText, const QString& sellingText);
    static bool marginIsNegative(const QString& capitalText, const QString& sellingText);
    // The stock as typed: a whole number, else 0.
    static qint64 stockFromText(const QString& text);

    ProductFormDialog(std::optional<Product> product, std::function<void()> onSaved, QWidget* parent);

    std::optional<QString> picturePath() const { return m_picturePath; }
    bool isSaving() const { return isBusy(); }

    // Runs the save as the save button does.
    void save();
    // Opens the file picker as tapping the picture box does.
    void pickPicture();

private:
    void refreshMargin();
    void refreshPicture();

    std::optional<Product> m_product;
    std::function<void()> m_onSaved;
    std::optional<QString> m_picturePath;

    QAbstractButton* m_pictureBox = nullptr;
    QPushButton* m_removeImage = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_category = nullptr;
    QLineEdit* m_stock = nullptr;
    QLineEdit* m_capital = nullptr;
    QLineEdit* m_selling = nullptr;
    QFrame* m_marginBox = nullptr;
    QLabel* m_marginValue = nullptr;
    QLabel* m_marginCaption = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_saveButton = nullptr;
};

} // namespace tavrin
