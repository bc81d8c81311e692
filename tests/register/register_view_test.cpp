/*
 * Runs the register screen in a shown window: its layout at several widths, the cart with its
 * dialogs, the category chips, the checkout and the end of a shift. Taps and keys go to the
 * widgets, and the checks read both the texts on screen and the state behind them, so a change
 * that reaches one side alone is noticed. Wide windows show the cart in a side panel, narrow ones
 * in a sheet opened from a bottom bar, and both work on the same cart. Loads, lookups and sales
 * answer later, so the tests wait for them before they compare.
 */
#include "register_view_fixture.h"

#include "features/products/repositories/product_repository.h"
#include "features/sales/repositories/sale_repository.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

TEST_F(RegisterViewTest, FrameLayoutFollowsTheWidth)
{
    // 899 and 900 lie on the two sides of the switch: 900 is already wide.
    const struct {
        int width;
        bool wide;
        const char* shift;
    } cases[] = {{899, false, "Shift #7"}, {900, true, "Shift #7 Active"}, {1280, true, "Shift #7 Active"}};
    // Looked up once before the loop, so both widgets have to survive the changes of width and may
    // only be shown or hidden.
    auto* menu = frame->findChild<QToolButton*>(QStringLiteral("menuButton"));
    auto* sidebar = frame->findChild<NavigationSidebar*>();
    ASSERT_TRUE(menu && sidebar);
    EXPECT_EQ(menu->toolTip(), "Menu");
    for (const auto& c : cases) {
        setWidth(c.width);
        EXPECT_EQ(frame->isWide(), c.wide) << c.width;
        EXPECT_EQ(menu->isVisible(), !c.wide) << c.width;
        EXPECT_EQ(sidebar->isVisible(), c.wide) << c.width;
        // Checked only while the sidebar is visible, since a hidden widget takes no part in the
        // layout and may keep an old width.
        if (c.wide) {
            EXPECT_EQ(sidebar->width(), 220);
        }
        EXPECT_EQ(labelText(frame.get(), "shiftLabel"), c.shift);
        EXPECT_EQ(frame->findChild<QLabel*>("floatLabel")->isVisible(), c.wide);
        // Read in the narrow layout as well: the label is hidden there but its text has to stay
        // right.
        EXPECT_EQ(labelText(frame.get(), "floatLabel"), "Starting Float: PHP 1500.00");
        EXPECT_EQ(labelText(frame.get(), "cashierLabel"), "Cashier: Maria Santos");
        EXPECT_EQ(view()->isWide(), c.wide);
    }
}

TEST_F(RegisterViewTest, DrawerChoosesASectionAndCloses)
{
    // The menu button that opens the drawer is visible only in the narrow layout.
    setWidth(899);
    QTest::mouseClick(frame->findChild<QToolButton*>(QStringLiteral("menuButton")), Qt::LeftButton);
    ModalOverlay* drawer = frame->drawer();
    ASSERT_TRUE(drawer);
    // Searched from the drawer and not from the frame, which has a sidebar of its own, hidden at
    // this width, that could be found instead.
    auto* drawerSidebar = drawer->findChild<NavigationSidebar*>();
    ASSERT_TRUE(drawerSidebar);
    QTest::mouseClick(drawerSidebar->entry(3), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return frame->drawer() == nullptr; }));
    EXPECT_EQ(frame->selectedSection(), 3);
    EXPECT_EQ(frame->currentSectionWidget()->objectName(), "salesReportScreen");
}

TEST_F(RegisterViewTest, SwitchingSectionsKeepsTheCartAndRebuildsOtherSections)
{
    tapTile("BEV-001");
    tapTile("SNK-001");
    ASSERT_EQ(state()->cart().size(), 2);
    auto* sidebar = frame->findChild<NavigationSidebar*>();
    QTest::mouseClick(sidebar->entry(1), Qt::LeftButton);
    // Guarded because this page is expected to be deleted when its section is opened again.
    QPointer<QWidget> firstPage = frame->currentSectionWidget();
    EXPECT_EQ(labelText(firstPage, "screenTitle"), "Products & Pricing");
    QTest::mouseClick(sidebar->entry(0), Qt::LeftButton);
    // The register comes back as the same object, while the page of section 1 is built anew on the
    // next visit.
    EXPECT_EQ(frame->currentSectionWidget(), view());
    QTest::mouseClick(sidebar->entry(1), Qt::LeftButton);
    EXPECT_TRUE(waitGone(firstPage)); // made afresh
    QTest::mouseClick(sidebar->entry(0), Qt::LeftButton);
    EXPECT_EQ(state()->cart().size(), 2);
    EXPECT_EQ(cartLines(view()->sidePanel()).size(), 2);
}

TEST_F(RegisterViewTest, BackFromAnotherSectionTheTilesShowTheStoredStock)
{
    tapTile("SNK-001");
    const QList<SaleItem> cart = state()->cart();
    auto* sidebar = frame->findChild<NavigationSidebar*>();
    auto stockShown = [&](const QString& code) {
        const int row = rowOf(code);
        // -1 stands for a product without a tile. No expected stock has that value, so a wait
        // simply goes on while the product is missing.
        return row < 0 ? qint64(-1) : view()->gridModel()->products().at(row).stockQuantity;
    };
    // The spy starts after the first load and has to stay at 0: the stock shown on return must be
    // refreshed without announcing a new product list.
    QSignalSpy loads(state(), &RegisterState::productsChanged);
    auto showRegister = [&] {
        // Leaving the register and coming back is what makes the tiles read the stored stock
        // again.
        QTest::mouseClick(sidebar->entry(1), Qt::LeftButton);
        QTest::mouseClick(sidebar->entry(0), Qt::LeftButton);
    };

    // A sale made and voided elsewhere (the reports section): 4 colas sold, then back in stock,
    // and a correction that keeps 2 of 5 snacks sold.
    SaleRepository sales;
    // BEV-001 starts at 24: selling 4 leaves 20, and voiding that sale brings back 24. SNK-001
    // starts at 30: selling 5 leaves 25, and the correction to 2 gives back 3, which makes 28.
    const qint64 colaSale = sales.processSale(std::nullopt, {SaleItem::line(cola.id, cola.code, cola.name, 15, 20, 4)},
                                              PaymentMethod::kCash, std::nullopt, 7, 80, 0);
    showRegister();
    // The 20 has to be seen before the sale is voided. Checked only at the end, 24 would also pass
    // if the tiles had never been refreshed.
    ASSERT_TRUE(waitUntil([&] { return stockShown("BEV-001") == 20; }));
    sales.voidSale(colaSale);
    const qint64 snackSale = sales.processSale(std::nullopt, {SaleItem::line(chips.id, chips.code, chips.name, 14, 18.5, 5)},
                                               PaymentMethod::kCash, std::nullopt, 7, 92.5, 0);
    sales.updateSale(std::nullopt, {SaleItem::line(chips.id, chips.code, chips.name, 14, 18.5, 2)},
                     PaymentMethod::kCash, std::nullopt, snackSale, 0);
    showRegister();
    ASSERT_TRUE(waitUntil([&] { return stockShown("BEV-001") == 24 && stockShown("SNK-001") == 28; }))
        << stockShown("BEV-001") << " " << stockShown("SNK-001");
    // Quietly: never a loading state, the cart as it was.
    EXPECT_FALSE(state()->isLoading());
    EXPECT_EQ(loads.count(), 0);
    EXPECT_EQ(state()->cart().size(), cart.size());
    EXPECT_EQ(cartLines(view()->sidePanel()).size(), 1);

    // A product edited on the products screen shows its new name and stock.
    Product edited = *ProductRepository().getProductByCode("BEV-001");
    ProductRepository().updateProduct(edited.copyWith({}, {}, {}, {}, QStringLiteral("Coke Mismo Zero"), {}, {}, 50));
    showRegister();
    // 50 differs from the 24 shown before, so the wait cannot end on the old list; the new name is
    // read after it.
    ASSERT_TRUE(waitUntil([&] { return stockShown("BEV-001") == 50; }));
    EXPECT_EQ(view()->gridModel()->products().at(rowOf("BEV-001")).name, "Coke Mismo Zero");
    EXPECT_TRUE(cartHas("SNK-001"));
}

// The largest amounts a shop enters stay whole in the cart at every width that shows it.
TEST_F(RegisterViewTest, AmountsUpToTenMillionStayWholeInTheCart)
{
    const Product big = storeProduct(makeProduct("BIG-001", "Lechon Feast Package", 5000000, 9999999.99, 50, "Meals"));
    state()->loadProducts();
    ASSERT_TRUE(waitUntil([&] { return !state()->isLoading() && rowOf("BIG-001") >= 0; }));
    state()->addToCart(big);
    state()->setQuantity(0, 9); // 89,999,999.91
    // A second, ordinary line brings the subtotal to 89,999,999.91 + 20.00 = 90,000,019.91, one
    // digit group as long as the big line itself.
    tapTile("BEV-001");
    for (int width : {900, 1000, 1150, 1280}) {
        setWidth(width);
        // Gives layout passes that follow the resize time to finish before widths are measured.
        QTest::qWait(20);
        CartPanel* panel = view()->sidePanel();
        ASSERT_TRUE(panel->isVisible()) << width;
        const auto lines = cartLines(panel);
        ASSERT_EQ(lines.size(), 2);
        QList<QWidget*> amounts{panel->findChild<QWidget*>("subtotalValue")};
        for (QFrame* line : lines)
            amounts << line->findChild<QWidget*>("priceButton") << line->findChild<QWidget*>("lineSubtotal");
        for (QWidget* w : amounts) {
            // The amounts are a mix of labels and buttons. Both kinds have a text property, so
            // they can share one list of plain widgets.
            const QString text = w->property("text").toString();
            EXPECT_TRUE(text.startsWith("PHP ")) << text.toStdString();
            // A widget narrower than its size hint would cut its text. Width alone is not enough,
            // as a wide widget could hang over the edge, so its rectangle is also mapped into the
            // panel and must lie inside it.
            EXPECT_GE(w->width(), w->sizeHint().width()) << width << " px: " << text.toStdString();
            const QRect inPanel(w->mapTo(panel, QPoint(0, 0)), w->size());
            EXPECT_TRUE(panel->rect().contains(inPanel)) << width << " px: " << text.toStdString();
        }
        EXPECT_EQ(lines.at(0)->findChild<QWidget*>("lineSubtotal")->property("text").toString(), "PHP 89999999.91");

        // The checkout dialog over the window of this width.
        QTest::mouseClick(view()->sidePanel()->checkoutButton(), Qt::LeftButton);
        QPointer<CheckoutDialog> checkout = frame->findChild<CheckoutDialog*>();
        ASSERT_TRUE(checkout);
        checkout->selectPaymentMethod(QStringLiteral("CASH"));
        QCoreApplication::processEvents();
        for (const char* name : {"subtotalValue", "totalValue", "changeValue"}) {
            auto* label = checkout->findChild<QLabel*>(name);
            ASSERT_TRUE(label) << name;
            // A label that is not on show is not laid out, so its width would say nothing.
            if (!label->isVisibleTo(checkout))
                continue;
            EXPECT_GE(label->width(), label->sizeHint().width()) << width << " px: " << label->text().toStdString();
        }
        auto* confirm = checkout->findChild<QPushButton*>("confirmButton");
        EXPECT_GE(confirm->width(), confirm->sizeHint().width()) << width << " px: " << confirm->text().toStdString();
        checkout->close();
        // The closed dialog has to be gone before the next round, or findChild could return it
        // instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(RegisterViewTest, RegisterLayoutFollowsTheWidth)
{
    // The rows cross three limits: the scan button loses its text between 1100 and 1000, the side
    // panel gives way to the bottom bar between 900 and 700, and the highest number of columns
    // falls from 3 to 2 between 600 and 500.
    const struct {
        int width;
        int columns; // at most; tiles never get narrower than they can be read
        double aspect;
        bool bar;
        const char* hint;
        const char* button;
    } cases[] = {
        {1280, 3, 1.15, false, "Scan Barcode or Enter Product Code (Press Enter)...", "Scan QR / Barcode"},
        {1100, 3, 1.15, false, "Scan Barcode or Enter Product Code (Press Enter)...", "Scan QR / Barcode"},
        // Between sidebar and cart the code entry keeps room to read what is typed.
        {1000, 3, 1.15, false, "Scan Barcode or Enter Product Code (Press Enter)...", ""},
        {900, 3, 1.15, false, "Scan Barcode or Enter Product Code (Press Enter)...", ""},
        {700, 3, 0.92, true, "Barcode or SKU...", ""},
        {600, 3, 0.92, true, "Barcode or SKU...", ""},
        {500, 2, 0.92, true, "Barcode or SKU...", ""},
    };
    auto* scan = view()->findChild<QPushButton*>(QStringLiteral("scanButton"));
    for (const auto& c : cases) {
        setWidth(c.width);
        EXPECT_EQ(view()->grid()->maximumColumns(), c.columns) << c.width;
        // The number of columns really shown is checked at the full width only; below it the grid
        // may show fewer than its maximum to keep the tiles readable.
        if (c.width == 1280) {
            EXPECT_EQ(view()->grid()->columns(), 3) << c.width;
        }
        EXPECT_DOUBLE_EQ(view()->grid()->tileAspect(), c.aspect) << c.width;
        EXPECT_EQ(view()->findChild<QFrame*>(QStringLiteral("bottomBar"))->isVisible(), c.bar);
        EXPECT_EQ(view()->sidePanel()->isVisible(), !c.bar);
        EXPECT_EQ(view()->codeEntry()->placeholderText(), c.hint);
        EXPECT_EQ(scan->text(), c.button) << c.width;
        // The tooltip still names the button at the widths where its text is empty.
        EXPECT_EQ(scan->toolTip(), "Scan QR / Barcode");
        EXPECT_GE(view()->codeEntry()->width(), 200) << c.width;
        // The panel has the same width whenever it is on show, so the rest of the page gives up
        // the room as the window shrinks.
        if (!c.bar) {
            EXPECT_EQ(view()->sidePanel()->width(), 360);
        }
    }
}

TEST_F(RegisterViewTest, BottomBarCountsUnits)
{
    // Below 900 the bottom bar takes the place of the side panel.
    setWidth(700);
    EXPECT_EQ(labelText(view(), "bottomBarSummary"), "Current Order (0 items)");
    tapTile("BEV-001");
    EXPECT_EQ(labelText(view(), "bottomBarSummary"), "Current Order (1 item)");
    EXPECT_EQ(labelText(view(), "bottomBarTotal"), "PHP 20.00");
    tapTile("BEV-001");
    tapTile("SNK-001");
    // Three units on two lines: 2 x 20.00 + 18.50 = 58.50. The summary counts units, so two of one
    // product already need the plural.
    EXPECT_EQ(labelText(view(), "bottomBarSummary"), "Current Order (3 items)");
    EXPECT_EQ(labelText(view(), "bottomBarTotal"), "PHP 58.50");
}

TEST_F(RegisterViewTest, EmptyCartPanel)
{
    CartPanel* panel = view()->sidePanel();
    auto* empty = panel->findChild<QLabel*>(QStringLiteral("cartEmpty"));
    EXPECT_FALSE(panel->checkoutButton()->isEnabled());
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "Cart is empty.\nTap a product or scan barcode.");
    EXPECT_FALSE(panel->clearButton()->isVisible());
    EXPECT_EQ(labelText(panel, "subtotalValue"), "PHP 0.00");

    tapTile("SNK-001");
    EXPECT_TRUE(panel->checkoutButton()->isEnabled());
    EXPECT_TRUE(panel->clearButton()->isVisible());
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(labelText(panel, "subtotalValue"), "PHP 18.50");
    QTest::mouseClick(panel->clearButton(), Qt::LeftButton);
    // Clearing acts at once: no question is asked and nothing needs to be waited for.
    EXPECT_TRUE(state()->cart().isEmpty());
    EXPECT_FALSE(panel->checkoutButton()->isEnabled());
}

TEST_F(RegisterViewTest, CartLineButtons)
{
    tapTile("BEV-001");
    CartPanel* panel = view()->sidePanel();
    QTest::mouseClick(cartLines(panel)[0]->findChild<QToolButton*>("plusButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Fetched again after each change, because the panel may build new frames for the cart and a
    // pointer from before could dangle.
    QFrame* line = cartLines(panel)[0];
    EXPECT_EQ(line->findChild<QToolButton*>("quantityButton")->text(), "2");
    EXPECT_EQ(line->findChild<QToolButton*>("priceButton")->text(), "PHP 20.00 each");
    EXPECT_EQ(line->findChild<QLabel*>("lineSubtotal")->text(), "PHP 40.00");
    QTest::mouseClick(line->findChild<QToolButton*>("minusButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The quantity is back at 1, so this minus takes the line out of the cart.
    QTest::mouseClick(cartLines(panel)[0]->findChild<QToolButton*>("minusButton"), Qt::LeftButton);
    EXPECT_TRUE(state()->cart().isEmpty());
}

TEST_F(RegisterViewTest, PriceDialogRefusesTextAndAcceptsZero)
{
    tapTile("BEV-001");
    QTest::mouseClick(cartLines(view()->sidePanel())[0]->findChild<QToolButton*>("priceButton"),
                      Qt::LeftButton);
    auto* dialog = overlay<EditPriceDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Price: Coke Mismo");
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogPrompt")->text(),
              "Type new unit price (PHP) and press Enter:");
    EXPECT_EQ(dialog->findChild<QLabel*>("pricePrefix")->text(), "PHP ");
    QLineEdit* input = dialog->input();
    EXPECT_EQ(input->text(), "20.00");
    EXPECT_EQ(input->selectedText(), "20.00");
    EXPECT_TRUE(input->hasFocus());

    QTest::keyClicks(input, "abc"); // replaces the selection
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(dialog->errorText(), "Enter a valid non-negative price.");
    EXPECT_FALSE(dialog->isClosing());
    QTest::keyClick(input, Qt::Key_Backspace);
    EXPECT_EQ(dialog->errorText(), ""); // gone at the next keystroke
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(dialog->errorText(), "Enter a valid non-negative price."); // "ab"
    // With everything selected the keys replace the text; otherwise -1 would be typed onto the
    // remaining "ab" and prove nothing about negative numbers.
    input->selectAll();
    QTest::keyClicks(input, "-1");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_FALSE(dialog->isClosing());
    // The refused entries, letters as well as the negative number, have not touched the price in
    // the cart.
    EXPECT_DOUBLE_EQ(state()->cart()[0].unitPrice, 20);

    // Taken before the price is accepted, since the dialog is deleted after that and the plain
    // pointer would dangle.
    QPointer<EditPriceDialog> guard(dialog);
    input->selectAll();
    // The blanks around the number do not matter, and zero is a price like any other.
    QTest::keyClicks(input, " 0 ");
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(waitGone(guard));
    EXPECT_DOUBLE_EQ(state()->cart()[0].unitPrice, 0);
    EXPECT_EQ(cartLines(view()->sidePanel())[0]->findChild<QToolButton*>("priceButton")->text(),
              "PHP 0.00 each");
}

TEST_F(RegisterViewTest, PriceDialogCancelAndTapOutsideChangeNothing)
{
    tapTile("BEV-001");
    for (int way = 0; way < 2; ++way) {
        QTest::mouseClick(cartLines(view()->sidePanel())[0]->findChild<QToolButton*>("priceButton"),
                          Qt::LeftButton);
        QPointer<EditPriceDialog> dialog = overlay<EditPriceDialog>();
        ASSERT_TRUE(dialog);
        // Changes the text first, so that leaving the dialog has something to lose. Round 0 leaves
        // with the Cancel button, round 1 with a click outside the panel, and the price must stay
        // at 20 both times.
        dialog->input()->setText("5");
        if (way == 0)
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); // the scrim
        EXPECT_TRUE(waitGone(dialog));
        EXPECT_DOUBLE_EQ(state()->cart()[0].unitPrice, 20);
    }
}

TEST_F(RegisterViewTest, QuantityDialogKeepsOnTextAndRemovesOnZero)
{
    tapTile("BEV-001");
    tapTile("SNK-001");
    // 4 differs from the 1 that a tap gives, so the text the dialog opens with shows that it read
    // the current quantity.
    state()->setQuantity(0, 4);
    auto openFor = [&](int index) {
        QTest::mouseClick(cartLines(view()->sidePanel())[index]->findChild<QToolButton*>("quantityButton"),
                          Qt::LeftButton);
        // Accepting deletes the dialog later, so the caller gets a guarded pointer. overlay passes
        // over dialogs that are closing, and so the next call finds the new one even if the last
        // has not been deleted yet.
        return QPointer<EditQuantityDialog>(overlay<EditQuantityDialog>());
    };
    QPointer<EditQuantityDialog> dialog = openFor(0);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Quantity: Coke Mismo");
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogPrompt")->text(), "Type new quantity and press Enter:");
    EXPECT_EQ(dialog->input()->selectedText(), "4");
    QTest::keyClicks(dialog->input(), "x");
    QTest::keyClick(dialog->input(), Qt::Key_Return);
    // Text that is no number closes this dialog and keeps the quantity, unlike the price dialog,
    // which stays open with an error.
    EXPECT_TRUE(waitGone(dialog));
    EXPECT_EQ(state()->cart()[0].quantity, 4);

    dialog = openFor(0);
    QTest::keyClicks(dialog->input(), "12");
    QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    EXPECT_EQ(state()->cart()[0].quantity, 12);
    // 12 x 20.00 = 240, so the subtotal follows the new quantity.
    EXPECT_DOUBLE_EQ(state()->cart()[0].lineSubtotal, 240);

    dialog = openFor(0);
    // Zero removes the line. SNK-001 then moves up to index 0, which is why the next dialog is
    // opened for 0 again.
    QTest::keyClicks(dialog->input(), "0");
    QTest::keyClick(dialog->input(), Qt::Key_Return);
    ASSERT_EQ(state()->cart().size(), 1);
    EXPECT_EQ(state()->cart()[0].productCode, "SNK-001");

    dialog = openFor(0);
    QTest::mouseClick(dialog->findChild<QPushButton*>("removeButton"), Qt::LeftButton);
    EXPECT_TRUE(state()->cart().isEmpty());
}

TEST_F(RegisterViewTest, TileBadgeShowsTheQuantityInCart)
{
    tapTile("BEV-002"); // no stock: still sold
    tapTile("BEV-002");
    tapTile("BEV-002");
    ProductGridModel* model = view()->gridModel();
    // The model answers by row, and a product that is not in the cart has 0.
    EXPECT_EQ(model->cartQuantity(rowOf("BEV-002")), 3);
    EXPECT_EQ(model->cartQuantity(rowOf("BEV-001")), 0);
    EXPECT_EQ(ProductTileDelegate::cartBadgeText(3), "x3");
    // Changed in the state and not by a tap: the badge has to follow the cart whatever changed it.
    state()->setQuantity(0, 7);
    EXPECT_EQ(model->cartQuantity(rowOf("BEV-002")), 7);
    // Paints without touching a file.
    const QImage shot = view()->grid()->viewport()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(RegisterViewTest, CodeEntryAddsOrExplains)
{
    QLineEdit* entry = view()->codeEntry();
    entry->setFocus();
    // The blanks on both sides must not keep the code from being found.
    QTest::keyClicks(entry, " SNK-001 ");
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return state()->cart().size() == 1; }));
    // A wait of its own, so it does not matter whether the cart or the entry changes first.
    EXPECT_TRUE(waitUntil([&] { return entry->text().isEmpty(); }));

    // Codes are compared with their case, so this is not SNK-001.
    QTest::keyClicks(entry, "snk-001");
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return frame->findChild<SnackBar*>() != nullptr; }));
    EXPECT_EQ(frame->findChild<SnackBar*>()->text(), "No product found for code \"snk-001\"");
    EXPECT_EQ(entry->text(), "snk-001");
    EXPECT_EQ(state()->cart().size(), 1);
    // Kept visible but selected: the next scan replaces it instead of being appended.
    EXPECT_EQ(entry->selectedText(), "snk-001");
    // Typed over the selection, so the entry holds BEV-001 alone. Appended, it would read
    // snk-001BEV-001 and find nothing.
    QTest::keyClicks(entry, "BEV-001");
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return state()->cart().size() == 2; }));
    EXPECT_EQ(state()->cart()[1].productCode, "BEV-001");
}

TEST_F(RegisterViewTest, CategoryChipFiltersTheGrid)
{
    QPushButton* snacks = nullptr;
    QStringList chips;
    for (auto* chip : view()->findChildren<QPushButton*>(QStringLiteral("categoryChip"))) {
        // The category is read from a property, so the check does not depend on how the chip
        // writes its text. The list is also compared in order.
        chips << chip->property("category").toString();
        if (chip->property("category").toString() == "Snacks")
            snacks = chip;
    }
    EXPECT_EQ(chips, (QStringList{"All", "General", "Beverages", "Snacks"}));
    ASSERT_TRUE(snacks);
    QTest::mouseClick(snacks, Qt::LeftButton);
    // The row count is part of the wait, so it cannot end before the filtered products have
    // reached the grid.
    ASSERT_TRUE(waitUntil([&] { return !state()->isLoading() && view()->gridModel()->rowCount() == 1; }));
    EXPECT_TRUE(snacks->isChecked());

    // A category with no products left shows the empty text.
    state()->selectCategory("General");
    // General is in the list although no active product uses it, so this load ends with an empty
    // grid.
    ASSERT_TRUE(waitUntil([&] { return !state()->isLoading(); }));
    auto* empty = view()->findChild<QLabel*>(QStringLiteral("productsEmpty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No products available. Add items in Products tab.");
}

TEST_F(RegisterViewTest, CartSheetFollowsEveryChange)
{
    // Narrow enough for the bottom bar, whose button opens the sheet.
    setWidth(500);
    tapTile("BEV-001");
    QTest::mouseClick(view()->findChild<QPushButton*>(QStringLiteral("viewCartButton")), Qt::LeftButton);
    CartPanel* sheetPanel = view()->sheetPanel();
    ASSERT_TRUE(sheetPanel);
    QPointer<ModalOverlay> sheet = frame->findChild<ModalOverlay*>(QStringLiteral("cartSheet"));
    ASSERT_TRUE(sheet);
    // 85 percent of the 800 pixels is 680, so the sheet ends at 799 and starts at 120. Size and
    // place are waited for, as the sheet need not have them when it opens.
    EXPECT_TRUE(waitUntil([&] { return sheet->panel()->height() == qRound(800 * 0.85)
                                       && sheet->panel()->geometry().bottom() == 799; }));
    EXPECT_TRUE(sheetPanel->findChild<QFrame*>(QStringLiteral("dragHandle")));

    QTest::mouseClick(cartLines(sheetPanel)[0]->findChild<QToolButton*>("plusButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(cartLines(sheetPanel)[0]->findChild<QToolButton*>("quantityButton")->text(), "2");
    // The bar behind the sheet has to follow the change too, since both show the same cart.
    EXPECT_EQ(labelText(view(), "bottomBarSummary"), "Current Order (2 items)");
    QTest::mouseClick(sheetPanel->clearButton(), Qt::LeftButton);
    // Clearing the cart leaves the sheet open, now with the empty text.
    EXPECT_TRUE(sheetPanel->findChild<QLabel*>("cartEmpty")->isVisible());
    EXPECT_FALSE(sheetPanel->checkoutButton()->isEnabled());

    // The sheet starts at 120, so this point is on the overlay and not on its panel.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(20, 20)); // above the sheet
    EXPECT_TRUE(waitGone(sheet));
}

TEST_F(RegisterViewTest, CheckoutFromTheSheetClosesItFirst)
{
    setWidth(500);
    tapTile("SNK-001");
    view()->openCartSheet();
    QPointer<ModalOverlay> sheet = frame->findChild<ModalOverlay*>(QStringLiteral("cartSheet"));
    QTest::mouseClick(view()->sheetPanel()->checkoutButton(), Qt::LeftButton);
    // The sheet has to be gone although the test did nothing but press its checkout button.
    EXPECT_TRUE(waitGone(sheet));
    auto* checkout = frame->findChild<CheckoutDialog*>();
    ASSERT_TRUE(checkout);
    // With this attribute Qt deletes the dialog after it closes, so finished checkouts do not pile
    // up under the frame.
    EXPECT_TRUE(checkout->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_DOUBLE_EQ(checkout->subtotal(), 18.5);
    checkout->reject();
    EXPECT_EQ(state()->cart().size(), 1);
}

TEST_F(RegisterViewTest, CheckoutFromTheSidePanelGetsTheCartAndClearsItWhenDone)
{
    tapTile("BEV-001");
    tapTile("BEV-001");
    QTest::mouseClick(view()->sidePanel()->checkoutButton(), Qt::LeftButton);
    QPointer<CheckoutDialog> checkout = frame->findChild<CheckoutDialog*>();
    ASSERT_TRUE(checkout);
    EXPECT_DOUBLE_EQ(checkout->subtotal(), 40);
    // Cash of exactly the total: the sale is recorded, then "Skip" runs the completion action.
    checkout->selectPaymentMethod(QStringLiteral("CASH"));
    QTest::mouseClick(checkout->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
    QPushButton* skip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Searched afresh on each try, because the button turns up some time after the click on
        // confirm and the test does not assume which window it belongs to.
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* b : w->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == QStringLiteral("Skip"))
                    skip = b;
        return skip != nullptr;
    }));
    QTest::mouseClick(skip, Qt::LeftButton);
    // The cart may be empty before the new list has arrived. Without the loading flag the stock
    // below could come from the old list, which has 24 where 24 - 2 = 22 is expected.
    EXPECT_TRUE(waitUntil([&] { return state()->cart().isEmpty() && !state()->isLoading(); }));
    // Reloaded: the stock on the tile is fresh.
    EXPECT_EQ(view()->gridModel()->productAt(rowOf("BEV-001")).stockQuantity, 22);
}

TEST_F(RegisterViewTest, CancellingEndShiftLeavesTheFrame)
{
    tapTile("BEV-001");
    // Section 2 is opened first, so that staying in place can be told from falling back to the
    // register at 0.
    QTest::mouseClick(frame->findChild<NavigationSidebar*>()->entry(2), Qt::LeftButton);
    QTest::mouseClick(frame->findChild<NavigationSidebar*>()->endShiftButton(), Qt::LeftButton);
    QPointer<CloseShiftDialog> dialog = frame->findChild<CloseShiftDialog*>();
    ASSERT_TRUE(dialog);
    dialog->reject();
    EXPECT_TRUE(waitGone(dialog));
    EXPECT_EQ(frame->selectedSection(), 2);
    EXPECT_EQ(state()->cart().size(), 1);
}

TEST_F(RegisterFixture, ClosingTheShiftReturnsToTheGate)
{
    // Stored through the repository because the last check asks the repository whether a shift is
    // still active.
    const qint64 id = ShiftRepository().startShift(QStringLiteral("Maria Santos"), QString(), 1000);
    AppShell host;
    host.resize(1280, 800);
    host.show();
    host.showFrame(*ShiftRepository().getShiftById(id));
    // Guarded because the frame is expected to be deleted once the gate has taken its place.
    QPointer<PosTerminalScreen> frame = qobject_cast<PosTerminalScreen*>(host.current());
    ASSERT_TRUE(frame);
    frame->endShift();
    auto* dialog = frame->findChild<CloseShiftDialog*>();
    ASSERT_TRUE(dialog);
    auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("actualCashInput"));
    // The input exists before it is on show, so the test waits for it to become visible before it
    // fills it in.
    ASSERT_TRUE(waitUntil([&] { return input->isVisible(); }));
    // The same amount as the starting cash, and nothing was sold in between, so the count matches.
    input->setText(QStringLiteral("1000"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
    auto* skip = dialog->findChild<QPushButton*>(QStringLiteral("skipButton"));
    // The button can be found before the last step of the dialog shows it, so visibility is the
    // sign that the shift has been closed.
    ASSERT_TRUE(waitUntil([&] { return skip->isVisible(); }));
    QTest::mouseClick(skip, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both conditions count: the gate is the current screen, and the old frame is really
        // deleted, for which the deferred deletes are sent on each try.
        return qobject_cast<ShiftGateScreen*>(host.current()) != nullptr && frame.isNull();
    }));
    EXPECT_FALSE(ShiftRepository().getActiveShift().has_value());
}
