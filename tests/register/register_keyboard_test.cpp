/*
 * Drives the register window as a cashier would, with key presses, taps and window closes, and
 * checks where they land. Most tests run on the fixture's shown frame, where the cart tells
 * whether input reached the right place. Lookups, sales and closing overlays finish later, so the
 * tests wait for them before the next step. The last two tests build a bare screen host instead
 * and check what is on show right after one screen replaces another.
 */
#include "register_view_fixture.h"

#include "core/widgets/screen_host.h"

#include "core/widgets/confirm_dialog.h"

#include <QPalette>

// The keyboard and the handheld scanner at the register, the tiles' layout, and closing.

using namespace tavrin;
using namespace tavrin::test;

TEST_F(RegisterViewTest, ScannerKeysReachTheCodeEntryAfterATapASaleAndTheScannerWindow)
{
    // Keyboard focus needs an active window, and scan types into whatever widget has the focus, so
    // the frame is activated before the first scan.
    activate();
    // After tapping a tile.
    tapTile("BEV-001");
    // The tap went to the grid, and scan does not pick the code entry itself. The code arrives
    // only if the focus is in the entry again.
    scan("SNK-001");
    ASSERT_TRUE(waitUntil([&] { return cartHas("SNK-001"); }));
    EXPECT_EQ(QApplication::focusWidget(), view()->codeEntry());

    // After a completed sale.
    QTest::mouseClick(view()->sidePanel()->checkoutButton(), Qt::LeftButton);
    QPointer<CheckoutDialog> checkout = frame->findChild<CheckoutDialog*>();
    ASSERT_TRUE(checkout);
    QTest::mouseClick(checkout->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
    QPushButton* skip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The test does not assume which window owns the button, so it looks through the top-level
        // ones and takes a button that is on screen.
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* b : w->findChildren<QPushButton*>(QStringLiteral("skipButton")))
                if (b->isVisible())
                    skip = b;
        return skip != nullptr;
    }));
    QTest::mouseClick(skip, Qt::LeftButton);
    // An empty cart alone is not enough: the products are loaded again after a sale, and the wait
    // covers that too.
    ASSERT_TRUE(waitUntil([&] { return state()->cart().isEmpty() && !state()->isLoading(); }));
    // The frame becomes active again some time after the dialog has closed; a scan before that
    // could find no widget with the focus.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == frame.get(); }));
    scan("BEV-002");
    ASSERT_TRUE(waitUntil([&] { return cartHas("BEV-002"); }));

    // After the scanner window closes.
    view()->openScanner();
    QPointer<BarcodeScannerModal> scanner = frame->findChild<BarcodeScannerModal*>();
    ASSERT_TRUE(scanner);
    QTest::mouseClick(scanner->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_TRUE(waitGone(scanner));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == frame.get(); }));
    scan("SNK-001");
    // One and not two: the SNK-001 scanned at the start went with the completed sale.
    ASSERT_TRUE(waitUntil([&] { return state()->quantityInCart("SNK-001") == 1 && cartHas("SNK-001"); }));
    EXPECT_EQ(view()->codeEntry()->text(), "");
}

TEST_F(RegisterViewTest, AClickOutsideTheScannerActsAsCancel)
{
    view()->openScanner();
    QPointer<BarcodeScannerModal> scanner = frame->findChild<BarcodeScannerModal*>();
    ASSERT_TRUE(scanner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scanner));
    // The click is aimed at a tile of the register behind the open scanner, so a click that got
    // through would show up as a cart line.
    const int row = rowOf("BEV-001");
    const QRect tile = view()->grid()->visualRect(view()->gridModel()->index(row, 0));
    QTest::mouseClick(view()->grid()->viewport(), Qt::LeftButton, {}, tile.center());
    EXPECT_TRUE(waitGone(scanner));
    EXPECT_TRUE(state()->cart().isEmpty()); // the click closed the scanner, it added nothing
}

TEST_F(RegisterViewTest, TilesDropAColumnRatherThanCutAPrice)
{
    // Prices as long as a shop's.
    for (int i = 0; i < 9; ++i)
        storeProduct(makeProduct(QStringLiteral("BIG-%1").arg(i), QStringLiteral("Rice sack 50kg %1").arg(i), 900,
                                 12345.67 + i, 5, "Bulk"));
    state()->loadProducts();
    // Nine products stored here and the three the fixture offers make twelve.
    ASSERT_TRUE(waitUntil([&] { return !state()->isLoading() && state()->products().size() == 12; }));
    ProductTileDelegate delegate;
    const int narrowest = delegate.minimumTileWidth();
    // The highest price stored above: 12345.67 + 8 for the last of the nine.
    const QString longest = formatMoney(12353.67);
    for (int width : {900, 1000, 1150, 1280}) {
        setWidth(width);
        ProductGridView* grid = view()->grid();
        const QSize tile = grid->tileSize();
        EXPECT_GE(tile.width(), narrowest) << width;
        // Never fewer columns than fit.
        const int room = grid->viewport()->width() - 2 * ProductGridView::kMargin;
        // With c columns shown, c + 1 tiles would need c gaps and be (room - c * spacing) / (c +
        // 1) wide. For two columns that is the room less two gaps, divided by three. The result
        // must be below the minimum, or a column was dropped without need. Three is the most the
        // grid shows at these widths, so there is nothing to check then.
        if (grid->columns() < 3) {
            EXPECT_LT((room - grid->columns() * ProductGridView::kSpacing) / (grid->columns() + 1), narrowest) << width;
        }
        // The price fits the tile's inner width whole.
        const QFont font = delegate.priceFontFor(longest, tile.width() - 20);
        // The delegate picks a font for the room it is given, so the text is measured in that same
        // font and against the same room.
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(longest), tile.width() - 20) << width;
    }
    setWidth(1280);
    // At the full width all three columns have to fit, even with these long prices.
    EXPECT_EQ(view()->grid()->columns(), 3);
}

TEST_F(RegisterViewTest, TappingAPartlyVisibleTileDoesNotScrollTheGrid)
{
    // Thirty products on top of the fixture's three make the grid higher than its viewport, so
    // that a row is cut by the edge. The codes are padded to two digits, GEN-00 to GEN-29.
    for (int i = 0; i < 30; ++i)
        storeProduct(makeProduct(QStringLiteral("GEN-%1").arg(i, 2, 10, QLatin1Char('0')),
                                 QStringLiteral("Item %1").arg(i), 1, 2));
    state()->loadProducts();
    ASSERT_TRUE(waitUntil([&] { return !state()->isLoading() && state()->products().size() == 33; }));
    ProductGridView* grid = view()->grid();
    // Lets the grid lay out the new rows before their rectangles are measured.
    QCoreApplication::processEvents();
    // The first row of tiles whose bottom is cut by the viewport's edge.
    const int viewportBottom = grid->viewport()->height();
    int row = -1;
    for (int i = 0; i < grid->model()->rowCount(); ++i) {
        const QRect r = grid->visualRect(grid->model()->index(i, 0));
        // The top must be more than 10 pixels above the edge because the click lands 5 pixels
        // above it and has to hit this tile. In a viewport 600 high, a tile from 500 to 650
        // qualifies and one starting at 595 does not.
        if (r.top() < viewportBottom - 10 && r.bottom() > viewportBottom) {
            row = i;
            break;
        }
    }
    ASSERT_GE(row, 0);
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    const int before = grid->verticalScrollBar()->value();
    // Clicks the visible strip of the tile, as its centre may lie below the edge. tapTile would
    // not do here: it scrolls the tile into view first, and scrolling is what must not happen.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.center().x(), viewportBottom - 5));
    EXPECT_EQ(grid->verticalScrollBar()->value(), before);
    EXPECT_EQ(state()->cart().size(), 1);
}

TEST_F(RegisterViewTest, ClosingTheWindowWithAFilledCartAsksFirst)
{
    tapTile("BEV-001");
    frame->close();
    QPointer<ConfirmDialog> question = frame->findChild<ConfirmDialog*>(QStringLiteral("discardOrderDialog"));
    ASSERT_TRUE(question);
    // close has returned with the window still up, so it is the answer to the question that
    // decides.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(question->titleLabel()->text(), "Discard Order");
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("confirmText"))->text(), "Discard the current order?");
    EXPECT_EQ(question->findChild<QPushButton*>(QStringLiteral("discardOrderButton"))->text(), "Discard Order");
    EXPECT_EQ(question->findChild<QPushButton*>(QStringLiteral("keepOrderButton"))->text(), "Keep Order");
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("keepOrderButton")), Qt::LeftButton);
    EXPECT_TRUE(waitGone(question));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(state()->cart().size(), 1);

    // After Keep Order a second attempt must ask again. The pointer is assigned anew because the
    // first dialog has been deleted.
    frame->close();
    question = frame->findChild<ConfirmDialog*>(QStringLiteral("discardOrderDialog"));
    ASSERT_TRUE(question);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("discardOrderButton")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !frame->isVisible(); }));
}

TEST_F(RegisterViewTest, ClosingTheWindowWithAnEmptyCartDoesNotAsk)
{
    frame->close();
    // No wait here: with an empty cart the window is gone as soon as close returns.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame->findChild<ConfirmDialog*>(QStringLiteral("discardOrderDialog")), nullptr);
}

TEST_F(RegisterFixture, TheFrameHasItsWideLayoutFromItsFirstFrame)
{
    ScreenHost host;
    host.resize(1280, 800);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Created after the host is on screen, and never resized by the test, so the wide layout can
    // only come from the host's 1280 pixels.
    auto* frame = new PosTerminalScreen(openShift());
    host.replace(frame);
    // Before any event is processed: already laid out for the host's width.
    EXPECT_TRUE(frame->isWide());
    // isVisibleTo asks whether the sidebar shows whenever the frame does, so the answer does not
    // depend on the frame being on screen yet.
    EXPECT_TRUE(frame->findChild<NavigationSidebar*>()->isVisibleTo(frame));
}

TEST(ScreenHostTest, CrossFadesOverTheOldScreen)
{
    ScreenHost host;
    host.resize(400, 300);
    auto* old = new QWidget;
    // Without auto fill a plain child widget paints no background and the host would show through.
    // Each screen has one solid colour, so a single pixel tells which of them is seen.
    old->setAutoFillBackground(true);
    old->setPalette(QPalette(QColor(200, 30, 30)));
    host.replace(old);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto* next = new QWidget;
    next->setAutoFillBackground(true);
    next->setPalette(QPalette(QColor(30, 30, 200)));
    // The shot is taken right after this call with no events processed in between. The limits of
    // 150 and 120 leave room for a first step of the fade: the old screen has red 200 and blue 30,
    // the new one the reverse.
    host.replace(next, 400);
    // At the start of the fade the old screen still shows, not an empty (white) host.
    const QImage shot = host.grab().toImage();
    const QColor c = shot.pixelColor(200, 150);
    EXPECT_GT(c.red(), 150) << c.name().toStdString();
    EXPECT_LT(c.blue(), 120) << c.name().toStdString();
    // When it has finished only the new screen is there.
    EXPECT_TRUE(waitUntil(
        [&] {
            // A backdrop already released through deleteLater is still found as a child until its
            // delete is delivered, so pending deletes are sent on each try.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return host.findChild<QLabel*>(QStringLiteral("fadeBackdrop")) == nullptr;
        },
        3000));
}
