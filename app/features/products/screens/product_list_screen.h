#pragma once

#include "features/products/models/product.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class StatePages;

class BusySpinner;
class ProductListModel;
class ProductListView;

// The catalogue section: the active products with prices, margin and stock, filtered by search
// text and category, ticked for printing, and the entry to every per-product action.
class ProductListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 780;

    static inline const QString kTitle = QStringLiteral("Products & Pricing");
    static inline const QString kSubtitle =
        QStringLiteral("Manage capital cost, selling prices, stock, and QR codes");
    static inline const QString kAddProduct = QStringLiteral("Add Product");
    static inline const QString kPrintCatalog = QStringLiteral("Print Catalog");
    static inline const QString kSearchHint = QStringLiteral("Search product by name or barcode...");
    static inline const QString kCategoryAll = QStringLiteral("All");
    static inline const QString kDeselectAll = QStringLiteral("Deselect All");
    static inline const QString kEmptyTitle = QStringLiteral("No Products Found");
    static inline const QString kEmptyText =
        QStringLiteral("Tap \"Add Product\" to create your first inventory item with capital and pricing.");
    static inline const QString kNothingToPrint =
        QStringLiteral("Please select at least one product using the checkboxes below before printing.");
    static inline const QString kDeleteTitle = QStringLiteral("Delete Product");
    static inline const QString kDeleteConfirm = QStringLiteral("Delete");

    // "Print (n)" or "Print Catalog"; "Select All (n)".
    static QString printLabel(int selected);
    static QString selectAllLabel(int listed);
    static QString deleteQuestion(const QString& productName);

    explicit ProductListScreen(QWidget* parent = nullptr);
    ~ProductListScreen() override;

    // Loads the list with the current filters (the dialogs' callbacks call this too).
    void reload();

    bool isLoading() const { return m_loading; }
    bool isNarrow() const { return m_narrow; }
    // Loads asked for whose answer (or a newer one's) has not arrived yet.
    int pendingLoads() const { return m_requested - m_answered; }
    // How many answers were applied to the list (each is the newest asked at its time).
    int appliedLoads() const { return m_applied; }
    ProductListModel* model() const { return m_model; }
    ProductListView* listView() const { return m_list; }
    QStringList categories() const { return m_categories; }

    // The row actions, as the list's buttons run them.
    void openProfitSharing(const Product& product);
    void openQrLabel(const Product& product);
    void openEditor(const std::optional<Product>& product);
    void confirmRetire(const Product& product);
    void printCatalog();
    // Chooses a CSV or TSV file and opens the import preview for it.
    void importSpreadsheet();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Loaded {
        QList<Product> products;
        QStringList categories;
    };
    void apply(Loaded loaded);
    void applyWidth(int width);
    void refreshLabels();
    void refreshBody();
    void onAction(int row, int action);

    QStringList m_categories{kCategoryAll};
    QString m_category = kCategoryAll;
    QString m_search;
    bool m_loading = true;
    bool m_everLoaded = false;
    bool m_narrow = false;
    bool m_layoutKnown = false;
    int m_requested = 0; // serial of the newest load asked for
    int m_answered = 0;  // serial of the newest load answered (applied or failed)
    int m_applied = 0;

    ProductListModel* m_model;
    QWidget* m_titles = nullptr;
    QGridLayout* m_header = nullptr;
    QGridLayout* m_filters = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QLineEdit* m_searchField = nullptr;
    QComboBox* m_categoryBox = nullptr;
    QPushButton* m_selectAllButton = nullptr;
    StatePages* m_body = nullptr;
    BusySpinner* m_reloadSpinner = nullptr;
    QWidget* m_emptyState = nullptr;
    ProductListView* m_list = nullptr;
};

} // namespace tavrin
