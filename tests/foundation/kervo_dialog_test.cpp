/*
 * Drives KervoDialog in real, shown windows and reads back geometry, visibility and texts. Most
 * tests build a Framed, fill the dialog's body or footer, call open() and then check what the user
 * would see. Layout changes, the backdrop and the outcome of submit() arrive through the event
 * loop, so the tests process events or use test::waitUntil() before they look. Visibility is
 * checked after the dialog is shown, because a child of a hidden window counts as hidden whatever
 * its own state.
 */
#include "core/widgets/busy_button.h"
#include "core/errors.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/error_box.h"
#include "core/widgets/kervo_dialog.h"
#include "support/test_env.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <optional>

using namespace tavrin;
using Role = KervoDialog::ActionRole;

namespace {

// A shown main window of the given size with a frame opened over it.
struct Framed {
    // The window is the dialog's parent, so Qt deletes the dialog when this member is destroyed.
    // Nothing here deletes the pointer below.
    QWidget window;
    KervoDialog* dialog;

    explicit Framed(QSize windowSize, KervoDialog::Header header = {.title = QStringLiteral("Add Partner")})
    {
        // The window has its size before the dialog is created, since the room the dialog may take
        // depends on it.
        window.resize(windowSize);
        window.show();
        dialog = new KervoDialog(header, &window);
    }
    // Kept apart from the constructor so that a test can add actions and set limits before the
    // first show. It uses show(), which returns at once, so the test goes on while the dialog is
    // open.
    void open()
    {
        dialog->show();
        QCoreApplication::processEvents();
    }
    // Adds real labels so that the height needed grows by an amount the fonts decide; the tests
    // compare heights and do not count pixels per line.
    void addLines(int count)
    {
        for (int i = 0; i < count; ++i)
            dialog->body()->addWidget(new QLabel(QStringLiteral("Line %1").arg(i)));
        // The refit runs queued after the body's layout asked again.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // A maximum of 0 on this bar means that the whole body fits and there is nothing to scroll.
    QScrollBar* scrollBar() const { return dialog->bodyArea()->verticalScrollBar(); }
};

TEST(KervoDialog, BusyDisablesEveryActionAndSpinsOnTheOneWorking)
{
    Framed f({1280, 800});
    QPushButton* cancel = f.dialog->addAction("Cancel", "cancelButton", Role::Outlined);
    QPushButton* save = f.dialog->addAction("Save Partner", "saveButton", Role::Primary);
    // This button goes straight into the footer and not through addAction(), yet it must be
    // disabled along with the others.
    auto* print = new BusyButton(KervoIcon::Print, "Print");
    f.dialog->footer()->addWidget(print);
    f.open();

    f.dialog->setBusy(save, true);
    EXPECT_TRUE(f.dialog->isBusy());
    for (QPushButton* b : {cancel, save, static_cast<QPushButton*>(print)})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // The close button is outside the footer and stays usable during the work.
    EXPECT_TRUE(f.dialog->closeButton()->isEnabled());
    // A plain button gives up its text while the spinner is shown in its place; the text has to
    // come back later.
    EXPECT_EQ(save->text(), QString());
    auto* spinner = save->findChild<BusySpinner*>("buttonSpinner");
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    // Only the button passed to setBusy() gets a spinner; the others are just disabled.
    EXPECT_EQ(cancel->findChild<BusySpinner*>("buttonSpinner"), nullptr);

    f.dialog->setBusy(save, false);
    EXPECT_FALSE(f.dialog->isBusy());
    EXPECT_EQ(save->text(), "Save Partner");
    // The same spinner object is read again, so it is hidden when the work ends and not deleted.
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_TRUE(save->isEnabled());

    // A BusyButton keeps its text and shows its own spinner in place of its icon.
    f.dialog->setBusy(print, true);
    EXPECT_TRUE(print->isBusy());
    EXPECT_EQ(print->text(), "Print");
    f.dialog->setBusy(print, false);
    EXPECT_FALSE(print->isBusy());
    EXPECT_TRUE(print->isEnabled());
}

TEST(KervoDialog, ActionsKeepTheirRolesAtTheRight)
{
    Framed f({1280, 800});
    // The role reaches the style through the kervoRole property. A primary button leaves it unset,
    // and property() then returns an invalid QVariant, which equals the empty one here.
    const struct {
        Role role;
        QVariant property;
    } cases[] = {{Role::Primary, QVariant()},
                 {Role::Outlined, QStringLiteral("dialogOutlinedButton")},
                 {Role::Text, QStringLiteral("dialogTextButton")},
                 {Role::Danger, QStringLiteral("dialogDangerButton")}};
    // Wide enough to leave free space beside the four buttons, so their place in the row shows.
    f.dialog->setWidthLimit(600);
    QList<QPushButton*> buttons;
    for (const auto& c : cases) {
        buttons << f.dialog->addAction("Act", "act", c.role);
        EXPECT_EQ(buttons.last()->property("kervoRole"), c.property);
    }
    f.open();
    // The first button starts beyond a third of the width, so the group is pushed to the right,
    // and the order of adding is kept from left to right.
    EXPECT_GT(buttons.first()->x(), f.dialog->width() / 3);
    EXPECT_GT(buttons.last()->x(), buttons.first()->x());
}

TEST(KervoDialog, FitsTheWindowAndGrowsWithItsBodyWithinTheHeightLimit)
{
    struct Case {
        QSize window;
        int maxWidth;
        int expectedWidth;
    };
    // 40 from each side of a window at least 600 wide, 16 on a narrower one.
    for (const Case c : {Case{{1280, 800}, 420, 420}, Case{{900, 700}, 900, 820}, Case{{500, 700}, 600, 468}}) {
        Framed f(c.window);
        f.dialog->setWidthLimit(c.maxWidth);
        f.dialog->setHeightLimit(0.9, 400);
        f.dialog->addAction("OK", "okButton", Role::Primary);
        f.open();
        EXPECT_EQ(f.dialog->width(), c.expectedWidth);
        // The height with an empty body, the base for the growth check.
        const int small = f.dialog->height();

        f.addLines(4);
        EXPECT_GT(f.dialog->height(), small) << "grows with its body";
        EXPECT_EQ(f.scrollBar()->maximum(), 0) << "and does not scroll while it fits";

        // Now 44 lines, more than 400 pixels can hold. The frame stops at the limit and the rest
        // goes to the scroll bar, while the width stays as it was.
        f.addLines(40);
        EXPECT_EQ(f.dialog->height(), 400) << "up to the limit";
        EXPECT_GT(f.scrollBar()->maximum(), 0) << "then the body scrolls";
        EXPECT_EQ(f.dialog->width(), c.expectedWidth);
    }
}

TEST(KervoDialog, BodyThatScrollsByItselfGetsItsWholeHeight)
{
    Framed f({1280, 800});
    f.dialog->setWidthLimit(420);
    auto* list = new QWidget;
    // A fixed height of 420 stands in for a list that scrolls its own content: the dialog must
    // give it all of that height and add no scroll bar around it.
    list->setFixedSize(300, 420);
    f.dialog->body()->addWidget(list);
    f.dialog->setBodyScrolls(false);
    f.open();
    EXPECT_EQ(f.scrollBar()->maximum(), 0);
    EXPECT_GE(f.dialog->bodyArea()->viewport()->height(), 420);
}

TEST(KervoDialog, CloseButtonRejectsAndCanBeLeftOut)
{
    Framed f({1280, 800});
    f.open();
    // The signal carries the result code as its only argument, so first().first() is the code of
    // the first emission.
    QSignalSpy finished(f.dialog, &QDialog::finished);
    QTest::mouseClick(f.dialog->closeButton(), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toInt(), QDialog::Rejected);
    EXPECT_FALSE(f.dialog->isVisible());

    Framed bare({1280, 800}, {.title = QStringLiteral("Payment Complete"), .closable = false});
    // Both checks are needed: the accessor returns null, and no button of that name exists in the
    // dialog, not even a hidden one.
    EXPECT_EQ(bare.dialog->closeButton(), nullptr);
    EXPECT_EQ(bare.dialog->findChild<QPushButton*>("closeButton"), nullptr);
    // Nothing in the header at all: no header row.
    Framed none({1280, 800}, {.closable = false});
    // The header widget still exists without title or close button, only hidden. The dialog must
    // be open for this check to mean anything.
    none.open();
    EXPECT_FALSE(none.dialog->headerWidget()->isVisible());
}

TEST(KervoDialog, ErrorShowsItsWholeTextAndGrowsTheFrame)
{
    Framed f({900, 700});
    // Narrow enough that the long message has to wrap, which is what makes the frame grow.
    f.dialog->setWidthLimit(420);
    f.dialog->body()->addWidget(new QLabel("Name"));
    f.dialog->addAction("Save", "saveButton", Role::Primary);
    f.open();
    const int before = f.dialog->height();

    const QString message = QStringLiteral(
        "Failed to save partner: UNIQUE constraint failed: partners.name. Another partner already has this "
        "name; choose another one or edit the partner that has it.");
    f.dialog->showError(message);
    // The new height is applied through queued events, as in addLines(), so measuring straight
    // away would give the old one.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(f.dialog->errorMessage(), message);
    auto* text = f.dialog->errorBox()->findChild<QLabel*>("errorMessage");
    EXPECT_EQ(text->text(), message);
    EXPECT_TRUE(f.dialog->errorBox()->isVisible());
    // Wrapped over several lines, all of them on screen without scrolling.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_GT(f.dialog->height(), before);
    EXPECT_EQ(f.scrollBar()->maximum(), 0);

    // An empty message is the way to clear an error: the box disappears and the stored text goes
    // with it.
    f.dialog->showError(QString());
    EXPECT_FALSE(f.dialog->errorBox()->isVisible());
    EXPECT_EQ(f.dialog->errorMessage(), QString());
}

TEST(KervoDialog, HeaderShowsIconTitleAndAnElidedSubtitleKeepingItsWholeText)
{
    // Eighty wide letters cannot fit in 440 pixels, so the subtitle has to be shortened on screen.
    const QString name = QStringLiteral("Cashier: ") + QString(80, QLatin1Char('M'));
    Framed f({1280, 800},
             {.title = QStringLiteral("Close Cashier Shift"), .icon = KervoIcon::Clipboard, .subtitle = name});
    f.dialog->setFixedWidth(440);
    f.open();
    EXPECT_EQ(f.dialog->titleLabel()->text(), "Close Cashier Shift");
    EXPECT_EQ(f.dialog->windowTitle(), "Close Cashier Shift");
    QLabel* subtitle = f.dialog->subtitleLabel();
    EXPECT_EQ(subtitle->objectName(), "dialogSubtitle");
    // text() and the tooltip give the full name although the label draws a shortened one, so the
    // label's own text must not be replaced by the cut version.
    EXPECT_EQ(subtitle->text(), name);
    EXPECT_EQ(subtitle->toolTip(), name);
    EXPECT_LE(subtitle->width(), 440);

    f.dialog->setSubtitle(QString());
    EXPECT_FALSE(subtitle->isVisible());
}

} // namespace

namespace {

TEST(KervoDialog, AFooterTakesRoomOnlyOnceSomethingIsInIt)
{
    Framed bare({1280, 800});
    bare.dialog->body()->addWidget(new QLabel("Scan the code"));
    bare.open();
    // The footer exists from the start and is merely hidden while empty, so it can be found in
    // both dialogs.
    auto* footer = bare.dialog->findChild<QWidget*>("dialogFooter");
    ASSERT_NE(footer, nullptr);
    EXPECT_FALSE(footer->isVisible());
    // QRect::bottom() is the last row inside the rectangle, so height - 1 means that the body
    // reaches the dialog's lower edge: 299 in a dialog 300 high.
    EXPECT_EQ(bare.dialog->bodyArea()->geometry().bottom(), bare.dialog->height() - 1);

    Framed withButton({1280, 800});
    withButton.dialog->footer()->addWidget(new QPushButton("Done"));
    withButton.open();
    EXPECT_TRUE(withButton.dialog->findChild<QWidget*>("dialogFooter")->isVisible());
}

} // namespace

TEST(KervoDialog, AModalDialogDimsAMainWindowWithItsContent)
{
    // The program's window is a main window with a central widget: the window behind the first
    // dialog is dimmed there too, not only over an empty window.
    QMainWindow window;
    auto* content = new QWidget;
    // A filled white background gives the sampled pixel a known bright value, so any dimming
    // lowers it.
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    content->setPalette(palette);
    window.setCentralWidget(content);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRgb before = window.grab().toImage().pixel(20, 20);

    // The parent is the central widget and not the main window itself, so the dialog has to find
    // the window to dim from there.
    auto* dialog = new tavrin::KervoDialog({.title = QStringLiteral("Close")}, content);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // The backdrop may appear some time after open() returns, so the second picture has to wait
    // for it.
    ASSERT_TRUE(tavrin::test::waitUntil([&] { return dialog->backdrop() != nullptr; }));
    const QRgb after = window.grab().toImage().pixel(20, 20);
    // The same point is compared in both pictures. Only a darker value is asked for, so the
    // strength of the dimming can change without touching this test.
    EXPECT_LT(qGray(after), qGray(before));
    dialog->reject();
}

TEST(KervoDialog, SubmitClosesWithTheResultOrShowsTheFailureAndGivesTheFooterBack)
{
    // Saved: the dialog accepts, then onSaved hears the work's result.
    {
        Framed f({1280, 800});
        QPushButton* save = f.dialog->addAction("Save", "saveButton", Role::Primary);
        f.open();
        QSignalSpy accepted(f.dialog, &QDialog::accepted);
        // Empty until onSaved runs, so the wait below can tell "not called yet" from any value the
        // work might return.
        std::optional<int> heard;
        f.dialog->submit(save, [] { return 42; }, [&](int value) { heard = value; });
        // Checked before events are processed: submit() must mark the dialog busy before it
        // returns, or a second click could start the work twice.
        EXPECT_TRUE(f.dialog->isBusy()) << "the footer waits while the work runs";
        ASSERT_TRUE(test::waitUntil([&] { return heard.has_value(); }));
        EXPECT_EQ(*heard, 42);
        // Needs no wait of its own, because the dialog has accepted by the time onSaved hears the
        // value.
        EXPECT_EQ(accepted.count(), 1);
        EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
    }
    // Failed: the error box shows the prefixed message, the dialog stays, its footer works again.
    {
        Framed f({1280, 800});
        QPushButton* save = f.dialog->addAction("Save", "saveButton", Role::Primary);
        f.open();
        QSignalSpy accepted(f.dialog, &QDialog::accepted);
        bool saved = false;
        // This work returns nothing, so the success callback takes no argument. The last argument
        // is the text put in front of the error's message.
        f.dialog->submit(save, [] { throw AppError(QStringLiteral("disk full")); },
                         [&] { saved = true; }, QStringLiteral("Could not save: "));
        // With no result to wait for, the end of the busy state marks the end of the work.
        ASSERT_TRUE(test::waitUntil([&] { return !f.dialog->isBusy(); }));
        EXPECT_EQ(f.dialog->errorMessage(), QStringLiteral("Could not save: disk full"));
        EXPECT_FALSE(saved);
        // A failure must not close the dialog, so that what the user typed is still there for
        // another try.
        EXPECT_EQ(accepted.count(), 0);
        EXPECT_TRUE(f.dialog->isVisible());
        EXPECT_TRUE(save->isEnabled());
    }
}
