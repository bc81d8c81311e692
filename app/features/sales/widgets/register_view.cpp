/*
 * Lays out the code entry, category chips and product grid beside a cart panel, or above a bottom
 * bar in narrow windows, and ties them to one shared RegisterState. Clicks, typed codes and chip
 * choices call methods on the state, and its signals bring grid, chips and totals up to date. The
 * widgets must be built before the signals are connected, and the first refresh comes after that.
 * Checkout, scanner, price and quantity dialogs and the cart sheet open from here, and focus
 * returns to the code entry when they close, so a handheld scanner can go on typing.
 */
#include "register_view.h"

#include "core/format.h"
#include "core/theme/kervo_icons.h"
#include "core/theme/kervo_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/state_pages.h"
#include "core/widgets/product_image_cache.h"
#include "core/widgets/snack_bar.h"
#include "features/sales/models/register_state.h"
#include "features/sales/widgets/barcode_scanner_modal.h"
#include "features/sales/widgets/cart_line_dialogs.h"
#include "features/sales/widgets/cart_panel.h"
#include "features/sales/widgets/checkout_dialog.h"
#include "core/widgets/modal_overlay.h"
#include "features/sales/widgets/product_grid_model.h"
#include "features/sales/widgets/product_grid_view.h"
#include "features/sales/widgets/product_tile_delegate.h"


#include <QAction>
#include <QApplication>
#include <QWheelEvent>
#include <QButtonGroup>
#include <QDialog>
#include <QTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavrin {

namespace {

const QString kLoadFailedPrefix = QStringLiteral("Could not load products: ");

// The left part of the bottom bar opens the sheet like the button.
class ClickableFrame : public QWidget {
public:
    explicit ClickableFrame(std::function<void()> onClick) : m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A press that is dragged off the frame before release does nothing. Clicks on the labels
        // inside arrive here too, because QLabel passes on mouse events it does not use.
        if (rect().contains(e->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

QString noProductFoundText(const QString& typed)
{
    return QStringLiteral("No product found for code \"") + typed + QStringLiteral("\"");
}

QString currentOrderSummary(qint64 itemCount)
{
    // Only a count of one takes the singular: "(1 item)", but "(0 items)".
    return CartPanel::kCurrentOrderTitle + QStringLiteral(" (") + QString::number(itemCount)
           + (itemCount == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
           + QStringLiteral(")");
}

RegisterView::RegisterView(RegisterState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("registerView"));
    setAttribute(Qt::WA_StyledBackground);
    KervoTheme::setRole(this, QStringLiteral("registerView"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    root->addLayout(body, 1);

    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("productArea"));
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(16, 16, 16, 0);
    areaLayout->setSpacing(10);
    areaLayout->addLayout(buildCodeRow());
    areaLayout->addWidget(buildChipRow());
    areaLayout->addWidget(buildProductStack(), 1);
    body->addWidget(area, 1);

    m_sidePanel = new CartPanel(state, false);
    m_sidePanel->setFixedWidth(kCartPanelWidth);
    body->addWidget(m_sidePanel);
    connectPanel(m_sidePanel);
    // Connected here and not in connectPanel(), because the sheet has to close itself before
    // checkout opens.
    connect(m_sidePanel, &CartPanel::checkoutRequested, this, &RegisterView::openCheckout);

    root->addWidget(buildBottomBar());

    connectInputs();
    connectState();
    // Signals sent before the connections were made are lost, so the current products and cart are
    // pulled once by hand.
    onProductsChanged();
    onCartChanged();
    // A starting layout, in force until setLayoutMode() is called with other values.
    setLayoutMode(true, 1280);
}

QLayout* RegisterView::buildCodeRow()
{
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(10);
    m_codeEntry = new QLineEdit;
    m_codeEntry->setObjectName(QStringLiteral("codeEntry"));
    m_codeEntry->addAction(kervoIconFadedWhenDisabled(KervoIcon::QrScanner, kervoColor(KervoColors::secondaryText), 20),
                           QLineEdit::LeadingPosition);
    m_codeEntry->setClearButtonEnabled(true);
    m_scanButton = new QPushButton;
    m_scanButton->setObjectName(QStringLiteral("scanButton"));
    m_scanButton->setIcon(kervoIconFadedWhenDisabled(KervoIcon::QrScanner, kervoColor(KervoColors::onAccent), 20));
    m_scanButton->setIconSize(QSize(20, 20));
    m_scanButton->setToolTip(RegisterView::kScanButtonText);
    m_scanButton->setCursor(Qt::PointingHandCursor);
    // Without a focus policy a click on the button leaves the focus in the code entry. The chips
    // and the View Cart button do the same.
    m_scanButton->setFocusPolicy(Qt::NoFocus);
    codeRow->addWidget(m_codeEntry, 1);
    codeRow->addWidget(m_scanButton);
    return codeRow;
}

QWidget* RegisterView::buildChipRow()
{
    m_chipScroll = new QScrollArea;
    m_chipScroll->setObjectName(QStringLiteral("categoryChips"));
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setFocusPolicy(Qt::NoFocus);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the scroll position, which eventFilter() moves.
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setFixedHeight(40);
    m_chipHost = new QWidget;
    m_chipHost->setObjectName(QStringLiteral("categoryChipHost"));
    m_chipLayout = new QHBoxLayout(m_chipHost);
    m_chipLayout->setContentsMargins(0, 2, 0, 2);
    m_chipLayout->setSpacing(8);
    m_chipScroll->setWidget(m_chipHost);
    // A mouse wheel scrolls the chip row sideways.
    m_chipScroll->viewport()->installEventFilter(this);
    m_chipGroup = new QButtonGroup(this);
    // Exclusive means one chip at a time. It also stops the checked chip from being unchecked
    // directly, which syncChipSelection() has to work around.
    m_chipGroup->setExclusive(true);
    return m_chipScroll;
}

QWidget* RegisterView::buildProductStack()
{
    m_productStack = new StatePages(nullptr, 40, 4.0);
    m_productStack->setObjectName(QStringLiteral("productStack"));
    m_productStack->spinner()->setObjectName(QStringLiteral("busyIndicator"));
    m_emptyLabel = new QLabel(RegisterView::kNoProductsText);
    m_emptyLabel->setObjectName(QStringLiteral("productsEmpty"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_grid = new ProductGridView;
    m_model = new ProductGridModel(this);
    m_grid->setModel(m_model);
    auto* delegate = new ProductTileDelegate(m_grid);
    m_grid->setItemDelegate(delegate);
    // The delegate that paints the tiles also sets their minimum width, so a change to its price
    // font carries over to the grid.
    m_grid->setMinimumTileWidth(delegate->minimumTileWidth());
    m_productStack->setEmptyPage(m_emptyLabel);
    m_productStack->setContentPage(m_grid);
    return m_productStack;
}

QWidget* RegisterView::buildBottomBar()
{
    // Narrow windows: the order summary and "View Cart" under the products.
    m_bottomBar = new QFrame;
    m_bottomBar->setObjectName(QStringLiteral("bottomBar"));
    auto* barLayout = new QHBoxLayout(m_bottomBar);
    barLayout->setContentsMargins(16, 10, 16, 10);
    auto* summary = new ClickableFrame([this] { openCartSheet(); });
    summary->setObjectName(QStringLiteral("bottomBarOpen"));
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(0);
    m_bottomSummary = new QLabel;
    m_bottomSummary->setObjectName(QStringLiteral("bottomBarSummary"));
    m_bottomTotal = new QLabel;
    m_bottomTotal->setObjectName(QStringLiteral("bottomBarTotal"));
    summaryLayout->addWidget(m_bottomSummary);
    summaryLayout->addWidget(m_bottomTotal);
    m_viewCart = new QPushButton(RegisterView::kViewCartText);
    m_viewCart->setObjectName(QStringLiteral("viewCartButton"));
    m_viewCart->setIcon(kervoIconFadedWhenDisabled(KervoIcon::Cart, kervoColor(KervoColors::onAccent), 20));
    m_viewCart->setIconSize(QSize(20, 20));
    m_viewCart->setCursor(Qt::PointingHandCursor);
    m_viewCart->setFocusPolicy(Qt::NoFocus);
    barLayout->addWidget(summary, 1);
    barLayout->addWidget(m_viewCart);
    return m_bottomBar;
}

void RegisterView::connectInputs()
{
    connect(m_viewCart, &QPushButton::clicked, this, &RegisterView::openCartSheet);
    connect(m_scanButton, &QPushButton::clicked, this, &RegisterView::openScanner);
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (m_state && index.isValid())
            m_state->addToCart(m_model->productAt(index.row()));
        focusCodeEntry();
    });
    // textEdited is sent for typing but not for setText(), so a text put in by the
    // codeEntryChanged handler is not echoed back to the state from here.
    connect(m_codeEntry, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_state)
            m_state->setCodeEntry(text);
    });
    connect(m_codeEntry, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The clear button changes the text without an edit signal.
        if (m_state && text.isEmpty())
            m_state->setCodeEntry(text);
    });
    connect(m_codeEntry, &QLineEdit::returnPressed, this, [this] {
        if (m_state)
            m_state->handleBarcodeSubmitted(m_codeEntry->text(), this);
    });
    connect(m_chipGroup, &QButtonGroup::idClicked, this, [this](int id) {
        // The button id is the position in m_chipCategories, as given out in rebuildChips().
        if (m_state && id >= 0 && id < m_chipCategories.size())
            m_state->selectCategory(m_chipCategories.at(id));
        focusCodeEntry();
    });
    // The viewport is the context object, so the connection ends with it. A finished picture
    // repaints all visible tiles, not just its own.
    connect(&ProductImageCache::instance(), &ProductImageCache::pictureReady, m_grid->viewport(),
            [this] { m_grid->viewport()->update(); });
}

void RegisterView::connectState()
{
    if (!m_state)
        return;
    // Set before codeEntryChanged is connected. Inputs are connected already, but their
    // textChanged handler passes on nothing but an empty text.
    m_codeEntry->setText(m_state->codeEntry());
    connect(m_state, &RegisterState::productsChanged, this, &RegisterView::onProductsChanged);
    connect(m_state, &RegisterState::productsRefreshed, this, [this](bool sameRows) {
        // Brought up to date while away: the tiles change in place, the grid keeps its place.
        if (sameRows) {
            // The model gets the new list before onProductsChanged() runs. Its comparison can then
            // find the same list on both sides and skip the reset that would scroll to the top.
            m_model->updateProducts(m_state->products());
        } else {
            m_model->setProducts(m_state->products());
            ProductImageCache::instance().refresh();
        }
        onProductsChanged();
    });
    connect(m_state, &RegisterState::cartChanged, this, &RegisterView::onCartChanged);
    connect(m_state, &RegisterState::codeEntryChanged, this, [this](const QString& text) {
        // setText() moves the cursor to the end and drops the undo history even for equal text,
        // which would disturb someone correcting the middle of a code.
        if (m_codeEntry->text() != text)
            m_codeEntry->setText(text);
    });
    connect(m_state, &RegisterState::codeNotFound, this, [this](const QString& typed) {
        // The failed code stays visible but selected: the next scan replaces it instead of
        // being appended to it.
        if (m_codeEntry->text() == typed)
            m_codeEntry->selectAll();
        SnackBar::show(this, noProductFoundText(typed));
    });
    connect(m_state, &RegisterState::lookupFailed, this, [this](const QString& message) {
        m_codeEntry->selectAll();
        SnackBar::show(this, message);
    });
    connect(m_state, &RegisterState::loadFailed, this, [this](const QString& message) {
        SnackBar::show(this, kLoadFailedPrefix + message);
    });
}

bool RegisterView::focusCodeEntry()
{
    // Only while the register is what the cashier sees: not behind a dialog or an overlay.
    if (!isVisible() || QApplication::activeModalWidget())
        return false;
    // The search starts at the window, so overlays opened by other widgets in it count as well.
    // One that is already closing does not block.
    for (const ModalOverlay* overlay : window()->findChildren<ModalOverlay*>())
        if (!overlay->isClosing() && overlay->isVisible())
            return false;
    m_codeEntry->setFocus(Qt::OtherFocusReason);
    // A dialog that just closed may leave no window active; the register's takes the keys back.
    if (!QApplication::activeWindow())
        window()->activateWindow();
    return true;
}

// Call this before the dialog or overlay is opened, so that its closing signal cannot be missed.
// An object that is neither a QDialog nor a ModalOverlay gets no connection.
void RegisterView::refocusWhenClosed(QObject* closing)
{
    // Deferred: the closing dialog or overlay is still on screen while its signal runs.
    QPointer<RegisterView> self(this);
    auto refocus = [self] {
        // The view is also the context of the timer, so a view destroyed in the meantime is not
        // called.
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->focusCodeEntry();
        });
    };
    if (auto* dialog = qobject_cast<QDialog*>(closing))
        connect(dialog, &QDialog::finished, this, refocus);
    else if (auto* overlay = qobject_cast<ModalOverlay*>(closing))
        connect(overlay, &ModalOverlay::closed, this, refocus);
}

void RegisterView::setLayoutMode(bool wide, int windowWidth)
{
    m_wide = wide;
    m_windowWidth = windowWidth;
    m_codeEntry->setPlaceholderText(wide ? RegisterView::kCodeEntryHintWide : RegisterView::kCodeEntryHintNarrow);
    // Between the sidebar and the cart the product area of a window under 1100 wide is too
    // narrow for the code entry and the worded button side by side: the field comes first.
    const bool wordedButton = wide && windowWidth >= kWordedScanButtonMinWidth;
    m_scanButton->setText(wordedButton ? RegisterView::kScanButtonText : QString());
    m_scanButton->setProperty("iconOnly", !wordedButton);
    // Changing a dynamic property does not restyle a widget by itself; style rules that depend on
    // iconOnly apply after a repolish.
    KervoTheme::repolish(m_scanButton);
    // Three columns for the wide layout at any width and for narrow windows from 600 up: a narrow
    // 700 gives 3, a narrow 560 gives 2.
    m_grid->setColumns(wide || windowWidth >= 600 ? 3 : 2);
    m_grid->setTileAspect(wide ? 1.15 : 0.92);
    m_sidePanel->setVisible(wide);
    m_bottomBar->setVisible(!wide);
    // The side panel now shows the same cart, so an open sheet is no longer needed.
    if (wide && m_sheet)
        m_sheet->close();
}

bool RegisterView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chipScroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // Takes the axis with the larger movement, so sideways wheels and touchpads work too. A
        // common wheel notch of 120 moves the row by 60 pixels; turning the wheel up is positive
        // and scrolls left. The bar itself limits the value at both ends.
        const int step = qAbs(delta.y()) > qAbs(delta.x()) ? delta.y() : delta.x();
        QScrollBar* bar = m_chipScroll->horizontalScrollBar();
        bar->setValue(bar->value() - step / 2);
        // The event is consumed here, so the scroll area does not handle the same turn again.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A handheld scanner types into whatever has the focus: start in the code entry.
    focusCodeEntry();
    // Back from another section: what was written there (a void, a product edit) shows.
    if (m_state && !event->spontaneous())
        m_state->refreshProducts();
}

CartPanel* RegisterView::sheetPanel() const
{
    // A sheet counts as gone while it is closing, even though its panel may still exist.
    return m_sheet && !m_sheet->isClosing() ? m_sheetPanel.data() : nullptr;
}

// Shared by the side panel and the sheet, so editing a cart line works the same in both.
void RegisterView::connectPanel(CartPanel* panel)
{
    connect(panel, &CartPanel::editPriceRequested, this, &RegisterView::openEditPrice);
    connect(panel, &CartPanel::editQuantityRequested, this, &RegisterView::openEditQuantity);
}

void RegisterView::onProductsChanged()
{
    if (!m_state)
        return;
    // Compares the address and size of the two lists instead of every product. Qt lists share
    // their data until one is changed, so the same buffer means the same content. A signal that
    // brings no new list, such as a change of the loading state, then keeps the model and the
    // scroll position.
    if (m_model->products().constData() != m_state->products().constData()
        || m_model->products().size() != m_state->products().size()) {
        m_model->setProducts(m_state->products());
        m_grid->verticalScrollBar()->setValue(0);
        // The files behind the pictures may have changed since they were cached.
        ProductImageCache::instance().refresh();
    }
    // Rebuilding must come before syncChipSelection(), which looks up chips by their position in
    // the new category list.
    if (m_chipCategories != m_state->categories())
        rebuildChips();
    syncChipSelection();
    // Loading is checked first, so a list that is still empty during a load shows the spinner and
    // not the "no products" page.
    if (m_state->isLoading())
        m_productStack->showLoading();
    else
        m_productStack->showContentOrEmpty(m_state->products().isEmpty());
}

void RegisterView::rebuildChips()
{
    const auto buttons = m_chipGroup->buttons();
    for (QAbstractButton* b : buttons) {
        // Leaves the group at once, because the new chips reuse the same ids. The button itself is
        // deleted later, since this can run inside the click of that very chip, when selecting a
        // category changes the products.
        m_chipGroup->removeButton(b);
        b->deleteLater();
    }
    // takeAt() hands over the layout item, including the final stretch, and deleting it does not
    // delete the chip it held.
    while (QLayoutItem* item = m_chipLayout->takeAt(0))
        delete item;
    m_chipCategories = m_state->categories();
    for (int i = 0; i < m_chipCategories.size(); ++i) {
        // "&" would be read as a keyboard mnemonic ("Ice & Frozen").
        auto* chip = new QPushButton(QString(m_chipCategories.at(i)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        chip->setObjectName(QStringLiteral("categoryChip"));
        chip->setProperty("category", m_chipCategories.at(i));
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::NoFocus);
        m_chipGroup->addButton(chip, i);
        m_chipLayout->addWidget(chip);
    }
    // Takes up the spare width, so a few chips stay together at the left.
    m_chipLayout->addStretch();
}

void RegisterView::syncChipSelection()
{
    // Gives -1 when the selected category has no chip. No button has that id, so the lookup fails
    // and the second branch clears the selection. setChecked() does not send idClicked, so this
    // never selects a category in the state.
    const int selected = int(m_chipCategories.indexOf(m_state->selectedCategory()));
    if (QAbstractButton* b = m_chipGroup->button(selected)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = m_chipGroup->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so the rule is lifted for that
        // one call.
        m_chipGroup->setExclusive(false);
        checked->setChecked(false);
        m_chipGroup->setExclusive(true);
    }
}

void RegisterView::onCartChanged()
{
    if (!m_state)
        return;
    m_model->setCartQuantities(m_state->quantitiesByCode());
    // The bottom bar is updated even while hidden, so it is correct as soon as the layout turns
    // narrow.
    m_bottomSummary->setText(currentOrderSummary(m_state->itemCount()));
    m_bottomTotal->setText(formatMoney(m_state->cartSubtotal()));
}

void RegisterView::openCartSheet()
{
    // A second click while the sheet is open does nothing, but a sheet on its way out does not
    // hold up a new one.
    if ((m_sheet && !m_sheet->isClosing()) || !m_state)
        return;
    auto* sheet = new ModalOverlay(this, ModalOverlay::Placement::Bottom);
    sheet->setObjectName(QStringLiteral("cartSheet"));
    sheet->setHeightFactor(0.85);
    auto* panel = new CartPanel(m_state, true);
    sheet->contentLayout()->addWidget(panel);
    connectPanel(panel);
    connect(panel, &CartPanel::checkoutRequested, this, [this, sheet] {
        // The sheet's closing also schedules a refocus. If that runs while checkout is open,
        // focusCodeEntry() sees the modal dialog and leaves the focus there.
        sheet->close();
        openCheckout();
    });
    m_sheet = sheet;
    m_sheetPanel = panel;
    refocusWhenClosed(sheet);
    sheet->open();
}

void RegisterView::openCheckout()
{
    if (!m_state || m_state->cart().isEmpty())
        return;
    // The callback below may run after the view or the state has gone, so it holds guarded
    // pointers instead of capturing this.
    QPointer<RegisterState> state = m_state;
    QPointer<RegisterView> self(this);
    const Shift& shift = m_state->currentShift();
    // A shift without an id is passed on as 0.
    auto* dialog = new CheckoutDialog(m_state->cart(), shift.id.value_or(0), shift.cashierName,
                                      [state, self] {
                                          if (state) {
                                              // The cart is emptied first, then the products are
                                              // loaded again.
                                              state->clearCart();
                                              state->loadProducts();
                                          }
                                          // The completion dialog is gone by the next turn.
                                          QTimer::singleShot(0, self, [self] {
                                              if (self)
                                                  self->focusCodeEntry();
                                          });
                                      },
                                      this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    refocusWhenClosed(dialog);
    dialog->open();
}

void RegisterView::openScanner()
{
    QPointer<RegisterState> state = m_state;
    auto* modal = new BarcodeScannerModal(
        [state](const Product& product) {
            if (state)
                state->addToCart(product);
        },
        this);
    modal->setAttribute(Qt::WA_DeleteOnClose);
    refocusWhenClosed(modal);
    // Shown, not opened window-modal: the modal itself turns a click outside into Cancel.
    modal->show();
    modal->raise();
    modal->activateWindow();
}

void RegisterView::openEditPrice(int index)
{
    // The index is a cart row reported by a panel and is checked against the cart as it is now:
    // with 3 lines, 0 to 2 are accepted. Other values open nothing.
    if (!m_state || index < 0 || index >= m_state->cart().size())
        return;
    auto* dialog = new EditPriceDialog(this, m_state, index);
    refocusWhenClosed(dialog);
    dialog->open();
}

void RegisterView::openEditQuantity(int index)
{
    // Same range check as for the price, since the dialog receives the bare row number.
    if (!m_state || index < 0 || index >= m_state->cart().size())
        return;
    auto* dialog = new EditQuantityDialog(this, m_state, index);
    refocusWhenClosed(dialog);
    dialog->open();
}

} // namespace tavrin
