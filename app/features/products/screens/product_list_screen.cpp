/*
 * Shows the product catalogue with its search, category filter, selection and row actions, and
 * reads and retires products through ProductRepository. A change of filter, or a finished edit,
 * import or retire, ends in reload(), which queues a read on the database lane. The answer goes to
 * apply(), which fills the category box and the model, then has refreshLabels() and refreshBody()
 * bring the buttons and the visible page in line. The serials m_requested and m_answered tell
 * which answers are stale and whether a load is still open. applyWidth() separately arranges the
 * same widgets for wide or narrow windows.
 */
#include "product_list_screen.h"

#include "core/platform/async.h"
#include "core/texts.h"
#include "core/theme/back_office_icons.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/state_pages.h"
#include "features/products/repositories/product_repository.h"
#include "features/products/screens/products_hooks.h"
#include "features/products/widgets/product_catalog_print_modal.h"
#include "features/products/widgets/product_form_dialog.h"
#include "features/products/widgets/product_list_model.h"
#include "features/products/widgets/product_list_view.h"
#include "features/products/widgets/product_qr_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin {

namespace {

QColor color(QRgb rgb) { return kervoColor(rgb); }

} // namespace

// With nothing ticked the button offers the catalogue; 3 ticked products give "Print (3)".
QString ProductListScreen::printLabel(int selected)
{
    return selected == 0 ? kPrintCatalog : QStringLiteral("Print (%1)").arg(selected);
}

QString ProductListScreen::selectAllLabel(int listed)
{
    return QStringLiteral("Select All (%1)").arg(listed);
}

// A product named Tea gives: Are you sure you want to delete "Tea"?
QString ProductListScreen::deleteQuestion(const QString& productName)
{
    return QStringLiteral("Are you sure you want to delete \"") + productName + QStringLiteral("\"?");
}

// Builds the widgets, wires them, then lays them out and starts the first load. The header buttons
// and filter widgets are made without a parent; they gain one when applyWidth() puts them into the
// grids, so that call must come after all of them exist.
ProductListScreen::ProductListScreen(QWidget* parent)
    : QWidget(parent), m_model(new ProductListModel(this))
{
    setObjectName(QStringLiteral("productListScreen"));
    // A plain child widget does not paint its own Window colour unless this is set, so the palette
    // below would have no effect.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color(KervoColors::screenBackground));
    setPalette(pal);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(16);

    // Header: the title block, then the two buttons at its right (wide) or below it (narrow).
    m_titles = new QWidget;
    auto* titles = new QVBoxLayout(m_titles);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    auto* title = new QLabel(kTitle);
    title->setObjectName(QStringLiteral("screenTitle"));
    title->setProperty("kervoRole", QStringLiteral("title"));
    auto* subtitle = new QLabel(kSubtitle);
    subtitle->setObjectName(QStringLiteral("screenSubtitle"));
    subtitle->setProperty("kervoRole", QStringLiteral("subtitle"));
    subtitle->setWordWrap(true);
    // Later loads keep the list on screen; this small spinner beside the title says one runs.
    m_reloadSpinner = new BusySpinner(18, color(KervoColors::brandBlue), m_titles);
    m_reloadSpinner->setObjectName(QStringLiteral("reloadSpinner"));
    m_reloadSpinner->hide();
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(title);
    titleRow->addWidget(m_reloadSpinner, 0, Qt::AlignVCenter);
    // Takes the spare width, so the spinner stays next to the title instead of drifting to the
    // right edge.
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    titles->addWidget(subtitle);
    // Left empty here; applyWidth() decides which cell each header widget takes.
    m_header = new QGridLayout;
    m_header->setHorizontalSpacing(10);
    m_header->setVerticalSpacing(12);
    root->addLayout(m_header);

    m_printButton = new QPushButton(kPrintCatalog);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    // The faded form is needed because refreshLabels() disables this button while the list is
    // empty.
    m_printButton->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Print, color(KervoColors::brandBlue), 18));
    KervoTheme::makeOutlined(m_printButton);
    m_printButton->setCursor(Qt::PointingHandCursor);
    m_importButton = new QPushButton(CommonTexts::kImportCatalog);
    m_importButton->setObjectName(QStringLiteral("importSpreadsheetButton"));
    m_importButton->setIcon(kervoIcon(KervoIcon::Inventory, color(KervoColors::brandBlue), 18));
    KervoTheme::makeOutlined(m_importButton);
    m_importButton->setCursor(Qt::PointingHandCursor);
    m_addButton = new QPushButton(kAddProduct);
    m_addButton->setObjectName(QStringLiteral("addProductButton"));
    m_addButton->setIcon(kervoIcon(KervoIcon::Add, color(KervoColors::surface), 18, true));
    m_addButton->setCursor(Qt::PointingHandCursor);

    // Filter bar: one row (wide), or the search on its own line above the other two (narrow).
    m_filters = new QGridLayout;
    m_filters->setHorizontalSpacing(10);
    m_filters->setVerticalSpacing(10);
    root->addLayout(m_filters);

    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("productSearch"));
    m_searchField->setPlaceholderText(kSearchHint);
    m_searchField->addAction(backOfficeIcon(BackOfficeIcon::Search, color(KervoColors::secondaryText), 18),
                             QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(true);
    m_categoryBox = new QComboBox;
    m_categoryBox->setObjectName(QStringLiteral("categoryFilter"));
    // The one entry until the first answer brings the real categories.
    m_categoryBox->addItem(kCategoryAll);
    m_categoryBox->setMinimumWidth(170);
    m_selectAllButton = new QPushButton(selectAllLabel(0));
    m_selectAllButton->setObjectName(QStringLiteral("selectAllButton"));
    KervoTheme::makeOutlined(m_selectAllButton);
    m_selectAllButton->setCursor(Qt::PointingHandCursor);

    // Body.
    m_body = new StatePages(nullptr, 40);
    m_body->setObjectName(QStringLiteral("productBody"));
    m_emptyState = new QWidget;
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    auto* emptyLayout = new QVBoxLayout(m_emptyState);
    emptyLayout->addStretch();
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(kervoIconPixmap(KervoIcon::Inventory, color(KervoColors::hintText), 64));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = new QLabel(kEmptyTitle);
    emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setFont(KervoTheme::font(18, QFont::Bold));
    auto* emptyText = new QLabel(kEmptyText);
    emptyText->setObjectName(QStringLiteral("emptyText"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyText->setProperty("kervoRole", QStringLiteral("subtitle"));
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch();
    m_list = new ProductListView;
    m_list->setModel(m_model);
    m_body->setEmptyPage(m_emptyState);
    m_body->setContentPage(m_list);
    // The body is the one stretched row, so it takes the height the header and filters leave.
    root->addWidget(m_body, 1);

    // Fires on each keystroke and on the clear button. No timer is needed here, because reload()
    // merges a burst by itself.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        reload();
    });
    // The activated signal comes from a user's choice, not from setCurrentIndex(), so apply() can
    // restore the selection without starting another load. Picking the current entry again does
    // reload.
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        m_category = m_categoryBox->itemText(index);
        reload();
    });
    connect(m_selectAllButton, &QPushButton::clicked, m_model, &ProductListModel::toggleAll);
    // Ticking rows changes the count on the print button and may flip the select-all button, so
    // both are redrawn from the model.
    connect(m_model, &ProductListModel::selectionChanged, this, &ProductListScreen::refreshLabels);
    connect(m_list, &ProductListView::toggleRequested, m_model, &ProductListModel::toggle);
    connect(m_list, &ProductListView::actionTriggered, this,
            [this](int row, ProductRowDelegate::Action action) { onAction(row, int(action)); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    connect(m_printButton, &QPushButton::clicked, this, &ProductListScreen::printCatalog);
    connect(m_importButton, &QPushButton::clicked, this, &ProductListScreen::importSpreadsheet);

    // Needs every widget above, m_list included, since it also sets the list's mode. Later calls
    // come from resizeEvent().
    applyWidth(width());
    refreshLabels();
    refreshBody();
    reload();
}

ProductListScreen::~ProductListScreen() = default;

// Starts a fresh read for the current search and category. It returns at once; the list changes
// later, in apply(), if the read succeeds.
void ProductListScreen::reload()
{
    m_loading = true;
    // Each request gets the next number, and its answer carries it back for comparison with
    // m_answered.
    const int serial = ++m_requested;
    refreshBody();
    // Copies for the job, so it works with the filters as they were at the request and does not
    // read the screen's members.
    const QString search = m_search;
    const QString category = m_category;
    // A burst of keystrokes coalesces: a newer load replaces one still queued (it never runs)
    // and drops the answer of one already running, so only the latest text's answer is shown.
    async::latest(
        Lane::Database, this, QStringLiteral("products"),
        [search, category] {
            ProductRepository products;
            Loaded loaded;
            // The search goes in untrimmed; the repository ignores one that is blank, but keeps a
            // leading space as part of the text to match.
            loaded.products = products.getProducts(category, search);
            loaded.categories = products.getCategories();
            return loaded;
        },
        [this, serial](Loaded loaded) {
            // An answer no newer than the last one handled is dropped: once 5 has been handled, a
            // late 4 must not put an older list back.
            if (serial <= m_answered)
                return;
            m_answered = serial;
            apply(std::move(loaded));
        },
        [this, serial](const QString&) {
            // The list and the spinner stay until a later load succeeds.
            m_answered = std::max(m_answered, serial);
            refreshBody();
        });
}

// Puts one successful answer on screen: first the category box, then the model, then the labels
// and body that read the model.
void ProductListScreen::apply(Loaded loaded)
{
    QStringList categories{kCategoryAll};
    for (const QString& c : std::as_const(loaded.categories))
        if (c != kCategoryAll)
            categories << c;
    m_categories = categories;

    // Clearing and refilling the box would announce index changes that no user made.
    m_categoryBox->blockSignals(true);
    QStringList items = categories;
    // A chosen category whose last product went away stays chosen (and shown) until changed.
    if (!items.contains(m_category))
        items << m_category;
    // The box is rebuilt just when its entries differ. With 2 entries shown and 3 wanted, the
    // counts already differ, so the loop is skipped and the box refilled.
    bool same = m_categoryBox->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = m_categoryBox->itemText(i) == items.at(i);
    if (!same) {
        m_categoryBox->clear();
        m_categoryBox->addItems(items);
    }
    // The index is found in every case, because a missing m_category was appended to items above.
    m_categoryBox->setCurrentIndex(int(items.indexOf(m_category)));
    m_categoryBox->blockSignals(false);

    // Must come before the two refresh calls, which take their row count from the model.
    m_model->setProducts(loaded.products);
    m_everLoaded = true;
    ++m_applied;
    // If request 7 is already out when answer 6 is applied, 6 < 7 keeps the spinner turning.
    m_loading = m_answered < m_requested;
    refreshLabels();
    refreshBody();
}

// Derives the text, icon and enabled state of the print and select-all buttons from the model, so
// it has to run after any change of rows or selection.
void ProductListScreen::refreshLabels()
{
    const int listed = m_model->rowCount();
    m_printButton->setText(printLabel(int(m_model->selection().size())));
    // Depends on listed rows, not ticked ones: the button stays usable with nothing ticked.
    m_printButton->setEnabled(listed > 0);
    const bool all = m_model->allSelected();
    m_selectAllButton->setText(all ? kDeselectAll : selectAllLabel(listed));
    m_selectAllButton->setIcon(backOfficeIconFadedWhenDisabled(all ? BackOfficeIcon::CheckBoxOn : BackOfficeIcon::CheckBoxOff,
                                                          color(KervoColors::brandBlue), 18));
    m_selectAllButton->setEnabled(listed > 0);
}

void ProductListScreen::refreshBody()
{
    // Before the first answer the whole body waits; later loads keep the list on screen and
    // turn a small spinner in the filter bar instead, so typing does not flash the list.
    if (!m_everLoaded) {
        m_body->showLoading();
        // The loading page already shows the wait, so the small spinner would be a second sign of
        // it.
        m_reloadSpinner->hide();
        return;
    }
    m_reloadSpinner->setVisible(m_loading);
    m_body->showContentOrEmpty(m_model->rowCount() == 0);
}

void ProductListScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

// Moves the same widgets between two grid arrangements, so typed text and the chosen category
// survive. A width equal to kNarrowBelow counts as wide.
void ProductListScreen::applyWidth(int width)
{
    const bool narrow = width < kNarrowBelow;
    // Resizing sends many events; the grids are rebuilt just when the threshold is crossed, or on
    // the first call.
    if (m_layoutKnown && narrow == m_narrow)
        return;
    m_layoutKnown = true;
    m_narrow = narrow;
    // Takes the widgets out of their old cells but does not delete or hide them. Without this the
    // grid would hold old and new cells for one widget.
    for (QWidget* w : {m_titles, static_cast<QWidget*>(m_printButton), static_cast<QWidget*>(m_addButton),
                       static_cast<QWidget*>(m_importButton)})
        m_header->removeWidget(w);
    for (QWidget* w : {static_cast<QWidget*>(m_searchField), static_cast<QWidget*>(m_categoryBox),
                       static_cast<QWidget*>(m_selectAllButton)})
        m_filters->removeWidget(w);
    // A grid keeps its stretch factors after its widgets leave. Without the reset, going from
    // narrow to wide would leave header column 3 stretching beside column 0. Four columns cover
    // the wider of the two arrangements.
    for (int c = 0; c < 4; ++c) {
        m_header->setColumnStretch(c, 0);
        m_filters->setColumnStretch(c, 0);
    }
    if (narrow) {
        // Buttons wrap below the title, "Add Product" first.
        m_header->addWidget(m_titles, 0, 0, 1, 4);
        m_header->addWidget(m_addButton, 1, 0);
        m_header->addWidget(m_printButton, 1, 1);
        m_header->addWidget(m_importButton, 1, 2);
        // Column 3 holds no button; it takes the spare width so the three buttons keep their size
        // at the left.
        m_header->setColumnStretch(3, 1);
        m_filters->addWidget(m_searchField, 0, 0, 1, 2);
        m_filters->addWidget(m_categoryBox, 1, 0);
        m_filters->addWidget(m_selectAllButton, 1, 1);
        m_filters->setColumnStretch(0, 1);
    } else {
        m_header->addWidget(m_titles, 0, 0);
        m_header->addWidget(m_importButton, 0, 1, Qt::AlignVCenter);
        m_header->addWidget(m_printButton, 0, 2, Qt::AlignVCenter);
        m_header->addWidget(m_addButton, 0, 3, Qt::AlignVCenter);
        m_header->setColumnStretch(0, 1);
        m_filters->addWidget(m_searchField, 0, 0);
        m_filters->addWidget(m_categoryBox, 0, 1);
        m_filters->addWidget(m_selectAllButton, 0, 2);
        m_filters->setColumnStretch(0, 1);
    }
    // The rows switch at the same threshold as the header and filters.
    m_list->setMode(narrow ? ProductRowDelegate::Mode::Narrow : ProductRowDelegate::Mode::Wide);
}

void ProductListScreen::onAction(int row, int action)
{
    // Ignores a row the model does not hold, since productAt() is about to be asked for it.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Held by value, so the calls below keep a whole product even if a reload replaces the model's
    // list meanwhile.
    const Product product = m_model->productAt(row);
    switch (ProductRowDelegate::Action(action)) {
    case ProductRowDelegate::Action::ProfitSharing:
        openProfitSharing(product);
        break;
    case ProductRowDelegate::Action::QrCode:
        openQrLabel(product);
        break;
    case ProductRowDelegate::Action::Edit:
        openEditor(product);
        break;
    case ProductRowDelegate::Action::Delete:
        confirmRetire(product);
        break;
    }
}

void ProductListScreen::openProfitSharing(const Product& product)
{
    // The hook may be unset; the action then does nothing.
    if (!ProductsHooks::openProfitSharing)
        return;
    // Becomes null when the screen is destroyed, so a callback arriving later does not touch a
    // dead object.
    QPointer<ProductListScreen> self(this);
    ProductsHooks::openProfitSharing(this, product, [self] {
        if (self)
            self->reload();
    });
}

// open() returns at once, so the dialog lives on the heap and deletes itself on closing; as a
// child of the screen it also goes when the screen does.
void ProductListScreen::openQrLabel(const Product& product)
{
    auto* dialog = new ProductQrDialog(product, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Serves both adding (no product) and editing (the row's product). The callback handed to the
// dialog reloads the list.
void ProductListScreen::openEditor(const std::optional<Product>& product)
{
    QPointer<ProductListScreen> self(this);
    auto* dialog = new ProductFormDialog(product, [self] {
        if (self)
            self->reload();
    }, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void ProductListScreen::confirmRetire(const Product& product)
{
    // A product without an id has no row to retire, so no question is asked.
    if (!product.id)
        return;
    // Copied out because the answer may come after onAction() has returned and its product is
    // gone.
    const qint64 id = *product.id;
    QPointer<ProductListScreen> self(this);
    ConfirmDialog::Options options;
    options.title = kDeleteTitle;
    options.text = deleteQuestion(product.name);
    options.confirmText = kDeleteConfirm;
    options.destructive = true;
    ConfirmDialog::ask(this, options, [self, id](bool yes) {
        // The screen may have closed while the question was open, so self is checked before it is
        // used as the job's owner.
        if (!yes || !self)
            return;
        // Uses run() rather than latest(), where a second confirmed delete could replace a first
        // one still queued. The repository marks the product inactive, so it drops out of the next
        // load.
        async::run(Lane::Database, self.data(), [id] { return ProductRepository().deleteProduct(id); },
            [self](int) {
                // Reloads whatever row count came back, so a product already gone from the
                // database leaves the list too.
                if (self)
                    self->reload();
            },
            // A failed retire leaves the list as it was.
            [](const QString&) {});
    });
}

// Prints from the products already in the model, without a new read; a choice that comes out empty
// gives a message instead of an empty dialog.
void ProductListScreen::printCatalog()
{
    const QList<Product> ticked = ProductCatalogPrintModal::selectTicked(m_model->products(), m_model->selection());
    if (ticked.isEmpty()) {
        SnackBar::show(this, kNothingToPrint, SnackBar::Kind::Error);
        return;
    }
    auto* dialog = new ProductCatalogPrintModal(ticked, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Hands the import to a hook, if one is set. The reload afterwards keeps the current search and
// category, so imported products outside them do not show until the filters change.
void ProductListScreen::importSpreadsheet()
{
    if (!ProductsHooks::importCatalog)
        return;
    QPointer<ProductListScreen> self(this);
    ProductsHooks::importCatalog(this, [self] {
        if (self)
            self->reload();
    });
}

} // namespace tavrin
