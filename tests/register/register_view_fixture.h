/*
 * Gives each test a freshly built window and takes it down before the base fixture goes. Setup
 * ends only after the window is exposed and the first product load is done, so a test can turn a
 * code into a tile at once. The helpers look widgets up through the frame on every call and so
 * follow rows and cart lines that change in between. Overlays are deleted some time after they
 * close, which is why tests hold them in guarded pointers and wait for those to turn null.
 */
#pragma once

// The register frame at 1280 x 800 over the fixture's catalogue, with helpers to tap, scan and
// find what is on screen.

#include "support/register_fixture.h"

#include "core/format.h"

#include "core/widgets/snack_bar.h"
#include "features/sales/models/register_state.h"
#include "shell/navigation_sidebar.h"
#include "shell/pos_terminal_screen.h"
#include "features/sales/widgets/cart_line_dialogs.h"
#include "features/sales/widgets/cart_panel.h"
#include "features/sales/widgets/barcode_scanner_modal.h"
#include "features/sales/widgets/checkout_dialog.h"
#include "features/sales/widgets/product_grid_model.h"
#include "features/sales/widgets/product_grid_view.h"
#include "features/sales/widgets/product_tile_delegate.h"
#include "features/sales/widgets/register_view.h"
#include "shell/app_shell.h"
#include "features/shifts/repositories/shift_repository.h"
#include "features/shifts/screens/shift_gate_screen.h"
#include "features/shifts/widgets/close_shift_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace tavrin::test {

// Overlays and pages go away through deleteLater, which processEvents alone never runs here.
template <class T> inline bool waitGone(const QPointer<T>& p)
{
    // The pointer comes in by reference, so each try sees the caller's own pointer as Qt clears
    // it. One that is already null passes at once.
    return waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return p.isNull();
    });
}

inline QString labelText(QWidget* root, const char* name)
{
    // A missing label gives a text with its name instead of a crash, so the failed comparison says
    // what was sought.
    auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

class RegisterViewTest : public RegisterFixture {
protected:
    void SetUp() override
    {
        RegisterFixture::SetUp();
        frame = std::make_unique<PosTerminalScreen>(openShift());
        frame->resize(1280, 800);
        frame->show();
        // A failed ASSERT returns from SetUp, and GoogleTest then skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        ASSERT_TRUE(waitUntil([&] { return !state()->isLoading(); }));
    }
    void TearDown() override
    {
        // The frame has to go while what the base fixture set up still exists. Left to the
        // member's destructor, it would go after the base TearDown.
        frame.reset();
        RegisterFixture::TearDown();
    }

    RegisterState* state() const { return frame->registerState(); }
    // Page 0 is the register; the cast gives null for a page of another kind.
    RegisterView* view() const { return qobject_cast<RegisterView*>(frame->keptPage(0)); }

    void setWidth(int width)
    {
        frame->resize(width, 800);
        // Parts of the layout follow a resize through posted events, so sizes read without this
        // could be the old ones.
        QCoreApplication::processEvents();
    }

    // The index in the model's product list is also the row of the tile. -1 means the product is
    // not on show, for instance because the chosen category leaves it out.
    int rowOf(const QString& code) const
    {
        const auto& products = view()->gridModel()->products();
        for (int i = 0; i < products.size(); ++i)
            if (products[i].code == code)
                return i;
        return -1;
    }

    // What a handheld scanner does: types into whatever has the keyboard focus, then Enter.
    void scan(const QString& code)
    {
        QWidget* target = QApplication::focusWidget();
        // A failed ASSERT ends this helper alone and the calling test runs on, so the test needs
        // its own check of the result.
        ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
        QTest::keyClicks(target, code);
        QTest::keyClick(target, Qt::Key_Return);
    }

    bool cartHas(const QString& code) const
    {
        for (const SaleItem& line : state()->cart())
            if (line.productCode == code)
                return true;
        return false;
    }

    void activate()
    {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }

    void tapTile(const QString& code)
    {
        const int row = rowOf(code);
        ASSERT_GE(row, 0) << code.toStdString();
        ProductGridView* grid = view()->grid();
        // A tile outside the viewport cannot be clicked, so it is scrolled into view. Its
        // rectangle is read afterwards because scrolling moves it.
        grid->scrollTo(grid->model()->index(row, 0));
        const QRect r = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    QList<QFrame*> cartLines(CartPanel* panel) const
    {
        // Callers index this list as they index the cart, which holds as long as the line frames
        // are created in cart order.
        return panel->findChildren<QFrame*>(QStringLiteral("cartLine"));
    }

    // The open overlay of that kind (closed ones linger until their deferred delete).
    template <class T> T* overlay() const
    {
        for (T* o : frame->findChildren<T*>())
            if (!o->isClosing())
                return o;
        return nullptr;
    }

    std::unique_ptr<PosTerminalScreen> frame;
};


} // namespace tavrin::test
