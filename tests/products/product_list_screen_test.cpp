/*
 * Runs the product list screen against a real store and checks its ticks, search, filter, layout,
 * painting and row dialogs. The fixture stores three products before a test opens the screen, and
 * open() returns once the first load is in. Searches, filter changes, edits and deletes all lead
 * to a reload, so tests wait until no load is pending before they read the model or the button
 * labels. The print button's label serves as the visible count of ticked products. Rows are
 * painted by a delegate and are not widgets, so clicks are aimed at rectangles asked from the list
 * view.
 */
#include "support/back_office_fixture.h"

#include "core/theme/kervo_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/products/screens/product_list_screen.h"
#include "features/products/widgets/product_catalog_print_modal.h"
#include "features/products/widgets/product_form_dialog.h"
#include "features/products/widgets/product_list_model.h"
#include "features/products/widgets/product_list_view.h"
#include "features/products/widgets/product_qr_dialog.h"
#include "features/profit_sharing/widgets/product_profit_sharing_dialog.h"
#include "shell/pos_terminal_screen.h"
#include "core/format.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The three products are chosen for their differences: two share a category and one stands alone,
// and their stocks of 24, 5 and 6 lie on both sides of the low stock limit.
class ProductListScreenTest : public BackOfficeFixture {
protected:
    void SetUp() override
    {
        BackOfficeFixture::SetUp();
        cola = addProduct(makeProduct("BEV-001", "Coke Mismo", 15, 20, 24, "Beverages"));
        water = addProduct(makeProduct("BEV-002", "Nature Spring 500ml", 9, 12, 5, "Beverages"));
        chips = addProduct(makeProduct("SNK-001", "Piattos Cheese", 14, 18.5, 6, "Snacks"));
    }
    void TearDown() override
    {
        // The screen is destroyed while the base fixture is still up, since it loads from the
        // store the base provides.
        screen.reset();
        BackOfficeFixture::TearDown();
    }

    // The default width gives the wide layout. ASSERT macros need a void function and leave only
    // this helper, so a failed open is recorded but the calling test runs on.
    void open(int width = 1100, int height = 760)
    {
        screen = std::make_unique<ProductListScreen>();
        screen->resize(width, height);
        screen->show();
        // Row rectangles and mouse clicks depend on a laid out window, so it has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    }
    // Clearing and each typed key change the text separately, so several loads may be started;
    // waiting for none pending covers them all. With an empty text only the clearing takes effect.
    void typeSearch(const QString& text)
    {
        auto* search = child<QLineEdit>(screen.get(), "productSearch");
        search->clear();
        QTest::keyClicks(search, text);
        ASSERT_TRUE(waitUntil([&] { return screen->pendingLoads() == 0; }));
    }
    QString printText() { return child<QPushButton>(screen.get(), "printButton")->text(); }
    QString selectAllText() { return child<QPushButton>(screen.get(), "selectAllButton")->text(); }
    // Looks the row up each time because reloads and filters move products around. Gives -1 when
    // the product is not listed.
    int rowOf(const QString& code)
    {
        const auto& products = screen->model()->products();
        for (int i = 0; i < products.size(); ++i)
            if (products[i].code == code)
                return i;
        return -1;
    }
    // Without an action the click goes to the row's checkbox, otherwise to that action's button.
    void clickRow(int row, std::optional<ProductRowDelegate::Action> action = std::nullopt)
    {
        ProductListView* view = screen->listView();
        const QRect r = action ? view->actionRect(row, *action) : view->checkboxRect(row);
        // An empty rectangle would send the click to a meaningless spot, so it fails here instead.
        ASSERT_FALSE(r.isEmpty());
        // Item views take their mouse input on the viewport, and the rectangles are in its
        // coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    std::unique_ptr<ProductListScreen> screen;
    Product cola, water, chips;
};

// A reload after a search keeps only the ticks that are still listed, while a category change
// ticks everything it lists. The steps build on each other, so their order matters.
TEST_F(ProductListScreenTest, TicksFollowTheReloadRuleAndNameThePrintButton)
{
    open();
    EXPECT_EQ(screen->model()->rowCount(), 3);
    EXPECT_EQ(printText(), QStringLiteral("Print (3)"));
    EXPECT_EQ(selectAllText(), QStringLiteral("Deselect All"));

    // A narrower search unticks what it hides; widening it again does not tick them back.
    typeSearch(QStringLiteral("co"));
    // Only "Coke Mismo" contains "co".
    EXPECT_EQ(screen->model()->rowCount(), 1);
    EXPECT_EQ(printText(), QStringLiteral("Print (1)"));
    typeSearch(QString());
    EXPECT_EQ(screen->model()->rowCount(), 3);
    EXPECT_EQ(printText(), QStringLiteral("Print (1)"));
    // With one of three ticked the button offers to select all; it offers to deselect only when
    // every listed product is ticked.
    EXPECT_EQ(selectAllText(), QStringLiteral("Select All (3)"));

    // Ticking off the last one empties the selection; print then refuses with a red snack bar.
    clickRow(rowOf(QStringLiteral("BEV-001")));
    // With nothing ticked the label drops its count, but the button stays clickable so that it can
    // explain itself.
    EXPECT_EQ(printText(), QStringLiteral("Print Catalog"));
    QTest::mouseClick(child<QPushButton>(screen.get(), "printButton"), Qt::LeftButton);
    // The snack bar is looked up from the window, because it need not be a child of the screen.
    auto* snack = screen->window()->findChild<SnackBar*>(QStringLiteral("snackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), ProductListScreen::kNothingToPrint);
    EXPECT_EQ(snack->kind(), SnackBar::Kind::Error);
    EXPECT_EQ(openDialog<ProductCatalogPrintModal>(), nullptr);

    // The next reload (a category) ticks every listed product again.
    auto* category = child<QComboBox>(screen.get(), "categoryFilter");
    // "General" is offered although none of the three products belongs to it.
    EXPECT_EQ(category->count(), 4); // All, Beverages, General, Snacks
    category->setCurrentIndex(category->findText(QStringLiteral("Beverages")));
    // Setting the index from code does not emit activated(), which Qt sends only when a user picks
    // an entry, so the test sends it itself.
    Q_EMIT category->activated(category->currentIndex());
    ASSERT_TRUE(waitUntil([&] { return screen->pendingLoads() == 0; }));
    EXPECT_EQ(screen->model()->rowCount(), 2);
    EXPECT_EQ(printText(), QStringLiteral("Print (2)"));

    // Select all / deselect all, and tapping a row (not only its box) toggles it.
    QTest::mouseClick(child<QPushButton>(screen.get(), "selectAllButton"), Qt::LeftButton);
    EXPECT_EQ(printText(), QStringLiteral("Print Catalog"));
    EXPECT_EQ(selectAllText(), QStringLiteral("Select All (2)"));
    const QRect row = screen->listView()->visualRect(screen->model()->index(0));
    // Aims 100 px left of the row's centre, at the row itself and not at its checkbox.
    QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {}, QPoint(row.center().x() - 100, row.center().y()));
    EXPECT_EQ(printText(), QStringLiteral("Print (1)"));
    // One of two is ticked at this point, so the button completes the selection instead of
    // clearing it.
    QTest::mouseClick(child<QPushButton>(screen.get(), "selectAllButton"), Qt::LeftButton);
    EXPECT_EQ(selectAllText(), QStringLiteral("Deselect All"));

    // With ticks, print opens the catalogue of the ticked products.
    QTest::mouseClick(child<QPushButton>(screen.get(), "printButton"), Qt::LeftButton);
    EXPECT_NE(openDialog<ProductCatalogPrintModal>(), nullptr);
}

TEST_F(ProductListScreenTest, EmptyListShowsTheEmptyStateAndDisablesItsButtons)
{
    open();
    typeSearch(QStringLiteral("nothing like this"));
    EXPECT_TRUE(child<QWidget>(screen.get(), "emptyState")->isVisible());
    EXPECT_EQ(textOf(screen.get(), "emptyTitle"), QStringLiteral("No Products Found"));
    EXPECT_FALSE(child<QPushButton>(screen.get(), "selectAllButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(screen.get(), "printButton")->isEnabled());
    // The count is that of the listed products, and it is still shown when it is zero.
    EXPECT_EQ(selectAllText(), QStringLiteral("Select All (0)"));
}

// Loads that a newer keystroke has overtaken must be dropped without touching the model. The
// second half shows the opposite: when each answer arrives before the next key, none is dropped.
TEST_F(ProductListScreenTest, ABurstOfKeystrokesYieldsOneAnswerForTheLastText)
{
    for (int i = 0; i < 40; ++i)
        addProduct(makeProduct(QStringLiteral("X-%1").arg(i), QStringLiteral("Extra %1").arg(i), 1, 2));
    open();
    // Opening the screen has already applied loads, so only the difference from here on counts.
    const int appliedBefore = screen->appliedLoads();
    // Hold the database lane so every keystroke's load is still queued when the next comes.
    auto gate = std::make_shared<QSemaphore>();
    // Tells the test that the blocking job has really started. Both semaphores are shared because
    // the job may still be using them when the test function returns.
    auto entered = std::make_shared<QSemaphore>();
    // Opens the gate when a failed ASSERT leaves the test early; otherwise the job would block the
    // database lane for good. After a normal run it may release once more, which does no harm.
    struct Release {
        std::shared_ptr<QSemaphore> gate;
        ~Release() { if (gate->available() == 0) gate->release(); }
    } release{gate};
    async::run(Lane::Database, screen.get(),
               [gate, entered] {
                   entered->release();
                   gate->acquire();
               },
               [] {}, async::ignoreErrors(QStringLiteral("test gate")));
    // Typing must not begin until the lane is blocked, or the first load could slip through and be
    // applied on its own.
    ASSERT_TRUE(entered->tryAcquire(1, 5000));
    auto* search = child<QLineEdit>(screen.get(), "productSearch");
    QTest::keyClicks(search, QStringLiteral("pia"));
    // One load for each of the three letters, all waiting behind the gate.
    EXPECT_EQ(screen->pendingLoads(), 3);
    EXPECT_TRUE(screen->isLoading());
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return screen->pendingLoads() == 0; }));
    // No load being pending does not prove that the overtaken answers are through. Letting the
    // workers finish and then handling the queued events gives a wrongly applied one the chance to
    // show up in the count.
    async::waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->appliedLoads(), appliedBefore + 1);
    ASSERT_EQ(screen->model()->rowCount(), 1);
    EXPECT_EQ(screen->model()->productAt(0).code, QStringLiteral("SNK-001"));
    EXPECT_FALSE(screen->isLoading());

    // Typed with a pause after each key (every answer arrives first), each one is applied.
    search->clear();
    ASSERT_TRUE(waitUntil([&] { return screen->pendingLoads() == 0; }));
    // Read after the load caused by clearing the field, so that load is not counted among the
    // three below.
    const int appliedCleared = screen->appliedLoads();
    for (const QChar c : QStringLiteral("ext")) {
        QTest::keyClicks(search, QString(c));
        ASSERT_TRUE(waitUntil([&] { return screen->pendingLoads() == 0; }));
    }
    EXPECT_EQ(screen->appliedLoads(), appliedCleared + 3);
    // All 40 added products are named "Extra ..." and none of the fixture's three contains "ext".
    EXPECT_EQ(screen->model()->rowCount(), 40);
}

// 779 px is the widest narrow layout and 780 the first wide one. The same screen is resized across
// the limit, so the switch has to work on a live screen and not only when it opens.
TEST_F(ProductListScreenTest, LayoutSwitchesAt780)
{
    open(779);
    EXPECT_TRUE(screen->isNarrow());
    EXPECT_EQ(screen->listView()->mode(), ProductRowDelegate::Mode::Narrow);
    // Narrow: "Add Product" comes first, below the title.
    EXPECT_LT(child<QPushButton>(screen.get(), "addProductButton")->x(),
              child<QPushButton>(screen.get(), "printButton")->x());
    EXPECT_GT(child<QPushButton>(screen.get(), "addProductButton")->y(), child<QWidget>(screen.get(), "screenTitle")->y());
    screen->resize(780, 760);
    // Lets the new layout take effect before positions are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isNarrow());
    EXPECT_EQ(screen->listView()->mode(), ProductRowDelegate::Mode::Wide);
    EXPECT_LT(child<QPushButton>(screen.get(), "printButton")->x(),
              child<QPushButton>(screen.get(), "addProductButton")->x());
}

// Pixels close to `rgb` (antialiased text included) in one painted row.
int pixelsOf(ProductListView* view, int row, QRgb rgb)
{
    const QRect r = view->visualRect(view->model()->index(row, 0));
    // The image is as large as the viewport, so the row's rectangle can be used on it unchanged.
    QImage image(view->viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // Painting straight into an image on white keeps the window system out of the result.
    view->paintRows(p);
    p.end();
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
        {
            const QRgb px = image.pixel(x, y);
            // Each channel may differ by up to 39, which takes in blended edge pixels but leaves
            // out the clearly paler ones.
            if (qAbs(qRed(px) - qRed(rgb)) < 40 && qAbs(qGreen(px) - qGreen(rgb)) < 40
                && qAbs(qBlue(px) - qBlue(rgb)) < 40)
                ++count;
        }
    return count;
}

TEST_F(ProductListScreenTest, StockOfFiveIsRedAndSixIsNot)
{
    addProduct(makeProduct("NEG-001", "Negative Stock", 1, 2, -3));
    // One width for each layout, since 600 is below the 780 limit and 1100 above it.
    for (int width : {1100, 600}) {
        open(width, 1400); // every row on screen
        ProductListView* view = screen->listView();
        // The delete button is red on every row; a low stock adds red text to it.
        const int base = pixelsOf(view, rowOf(QStringLiteral("BEV-001")), KervoColors::danger);
        // The extra 20 pixels make sure that real text turned red and not just a few stray edge
        // pixels.
        EXPECT_GT(pixelsOf(view, rowOf(QStringLiteral("BEV-002")), KervoColors::danger), base + 20) << width;
        // Exactly the same count as the row with 24 in stock: 6 adds no red at all.
        EXPECT_EQ(pixelsOf(view, rowOf(QStringLiteral("SNK-001")), KervoColors::danger), base) << width;
        EXPECT_GT(pixelsOf(view, rowOf(QStringLiteral("NEG-001")), KervoColors::danger), base + 20) << width;
        // Assigning a new screen would build it before the old one is destroyed; resetting first
        // avoids having two at once.
        screen.reset();
    }
    EXPECT_EQ(ProductRowDelegate::stockText(-3), QStringLiteral("-3 units"));
    EXPECT_EQ(ProductRowDelegate::stockText(5), QStringLiteral("5 units"));
}

// Needs no screen or store, as the text comes from a static function. The percentage is of the
// selling price: 20 - 15 = 5, and 5 / 20 is 25%. The plus sign stays in front even of a loss, and
// a price of 0 gives 0% instead of dividing by zero. Unlike the form's margin box, it shows no
// decimals in the percentage.
TEST(ProductRowTexts, MarginLineKeepsItsPlusAndIsZeroPercentAtPriceZero)
{
    EXPECT_EQ(ProductRowDelegate::marginText(15, 20), QStringLiteral("+PHP 5.00 (25%)"));
    EXPECT_EQ(ProductRowDelegate::marginText(30, 0), QStringLiteral("+PHP -30.00 (0%)"));
    EXPECT_EQ(ProductRowDelegate::marginText(120, 100), QStringLiteral("+PHP -20.00 (-20%)"));
    EXPECT_EQ(ProductRowDelegate::marginText(0, 1000000), QStringLiteral("+PHP 1000000.00 (100%)"));
}

TEST_F(ProductListScreenTest, RetireAsksFirstAndReloads)
{
    open();
    // Cancel keeps the product.
    clickRow(rowOf(QStringLiteral("SNK-001")), ProductRowDelegate::Action::Delete);
    auto* confirm = openDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Delete Product"));
    EXPECT_EQ(textOf(confirm, "confirmText"), QStringLiteral("Are you sure you want to delete \"Piattos Cheese\"?"));
    QTest::mouseClick(child<QPushButton>(confirm, "confirmCancelButton"), Qt::LeftButton);
    // Leaves time for a mistaken delete and reload to show before the rows are counted.
    settle();
    EXPECT_EQ(screen->model()->rowCount(), 3);

    clickRow(rowOf(QStringLiteral("SNK-001")), ProductRowDelegate::Action::Delete);
    confirm = openDialog<ConfirmDialog>();
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(child<QPushButton>(confirm, "confirmAcceptButton"), Qt::LeftButton);
    // Both conditions are needed: right after the click no load may have started yet, so an idle
    // screen alone would not mean that the delete is done.
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowCount() == 2 && screen->pendingLoads() == 0; }));
    EXPECT_EQ(rowOf(QStringLiteral("SNK-001")), -1);
    // Its category went with it.
    EXPECT_EQ(screen->categories(), (QStringList{"All", "General", "Beverages"}));
}

TEST_F(ProductListScreenTest, RowButtonsOpenTheirDialogs)
{
    open();
    const int row = rowOf(QStringLiteral("BEV-001"));
    clickRow(row, ProductRowDelegate::Action::QrCode);
    auto* qr = openDialog<ProductQrDialog>();
    ASSERT_NE(qr, nullptr);
    qr->close();
    clickRow(row, ProductRowDelegate::Action::Edit);
    auto* form = openDialog<ProductFormDialog>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit Product"));
    // The code shows that the form was opened for the clicked row and not for some other product.
    EXPECT_EQ(child<QLineEdit>(form, "codeField")->text(), QStringLiteral("BEV-001"));
    form->close();
    clickRow(row, ProductRowDelegate::Action::ProfitSharing);
    auto* sharing = openDialog<ProductProfitSharingDialog>();
    ASSERT_NE(sharing, nullptr);
    EXPECT_EQ(sharing->windowTitle(), QStringLiteral("Profit Sharing: Coke Mismo"));
    sharing->close();
    // A row action does not toggle the row.
    EXPECT_EQ(printText(), QStringLiteral("Print (3)"));
}

// The tooltip is rich text, so a name that contains markup has to be escaped: "<b>" must appear as
// typed and "&" must survive. The code follows on a second line.
TEST_F(ProductListScreenTest, HoveringARowShowsItsWholeNameAsText)
{
    addProduct(makeProduct("TAG-1", "<b>Sari-Sari</b> & Sons Extra Long Name Family Pack 5 L", 1, 2));
    open();
    const int row = rowOf(QStringLiteral("TAG-1"));
    ProductListView* view = screen->listView();
    // A point 120 px right of the checkbox at the same height, which lies over the row's text.
    const QPoint at(view->checkboxRect(row).right() + 120, view->checkboxRect(row).center().y());
    // Sending the help event directly spares the test the hover delay and does not depend on where
    // the real pointer is.
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &help);
    EXPECT_EQ(QToolTip::text(),
              QStringLiteral("<html>&lt;b&gt;Sari-Sari&lt;/b&gt; &amp; Sons Extra Long Name Family Pack 5 L<br>TAG-1</html>"));
    // The tooltip is shared by the whole application and would otherwise stay up after this test.
    QToolTip::hideText();
}

TEST_F(ProductListScreenTest, SavingAnEditReloadsTheListAndItsCategoryFilter)
{
    open();
    auto* category = child<QComboBox>(screen.get(), "categoryFilter");
    category->setCurrentIndex(category->findText(QStringLiteral("Beverages")));
    Q_EMIT category->activated(category->currentIndex());
    ASSERT_TRUE(waitUntil([&] { return screen->pendingLoads() == 0; }));
    // Both beverages must be listed first, so that the later drop to one row means something.
    ASSERT_EQ(screen->model()->rowCount(), 2);
    clickRow(rowOf(QStringLiteral("BEV-002")), ProductRowDelegate::Action::Edit);
    auto* form = openDialog<ProductFormDialog>();
    ASSERT_NE(form, nullptr);
    // The new category takes the product out of the filter that is still active.
    child<QLineEdit>(form, "categoryField")->setText(QStringLiteral("Water"));
    QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
    // The row disappears only if the reload after saving kept the "Beverages" filter; the product
    // itself still exists under "Water".
    ASSERT_TRUE(waitUntil([&] { return screen->model()->rowCount() == 1 && screen->pendingLoads() == 0; }));
    EXPECT_EQ(printText(), QStringLiteral("Print (1)"));
    EXPECT_TRUE(screen->categories().contains(QStringLiteral("Water")));
}

TEST_F(ProductListScreenTest, TheNameGetsTheRoomFirst)
{
    // At a 1000 px window (the sidebar beside the screen) the name keeps half the row's room,
    // "555 Fried Sardines in Tomato" whole; at 1280 a 40-letter name is whole beside six-figure
    // prices. The stock always keeps room for "9999 units".
    const QFontMetrics nameFont(KervoTheme::font(14, QFont::Bold));
    // Widths are measured with these fonts, so they have to match the ones the rows are drawn
    // with, or the limits below mean nothing.
    const QFontMetrics figureFont(KervoTheme::font(13, QFont::DemiBold));
    const struct {
        int window;
        QString name;
        bool wholePrices;
    } cases[] = {{1000, QStringLiteral("555 Fried Sardines in Tomato"), false},
                 {1280, QStringLiteral("555 Fried Sardines in Tomato Sauce 155 g"), true}};
    for (const auto& c : cases) {
        // The cases give the window's width, but the list gets only what the sidebar leaves.
        open(c.window - PosTerminalScreen::kSidebarWidth);
        ASSERT_EQ(screen->listView()->mode(), ProductRowDelegate::Mode::Wide);
        // Any row would do as long as the columns depend only on the row's rectangle, which is all
        // that is passed in.
        const QRect row = screen->listView()->visualRect(screen->model()->index(0));
        const auto cols = screen->listView()->rowDelegate()->wideColumns(row);
        EXPECT_GE(cols.name.width(), nameFont.horizontalAdvance(c.name)) << c.window;
        // The name gets at least as much as stock, capital and selling price together, which is
        // what half the room means here.
        EXPECT_GE(cols.name.width(), cols.stock.width() + cols.capital.width() + cols.selling.width()) << c.window;
        EXPECT_GE(cols.stock.width(), figureFont.horizontalAdvance(ProductRowDelegate::stockText(9999))) << c.window;
        // In the smaller window prices may be cut short in favour of the name, so whole prices are
        // required only at 1280.
        if (c.wholePrices) {
            for (const QRect& money : {cols.capital, cols.selling})
                EXPECT_GE(money.width(), figureFont.horizontalAdvance(formatMoney(999999.99))) << c.window;
        }
        // The last text column has to end before the first action button, so widening the name
        // cannot push figures under the buttons.
        EXPECT_LE(cols.selling.right(), screen->listView()->rowDelegate()->actionRects(row)[0].left()) << c.window;
    }
}

} // namespace
