/*
 * Drives the real screens in a shown window, from the splash through the shift gate to the
 * terminal frame, and checks the small shared widgets. Input goes in as key presses and mouse
 * clicks, and results are read from the current screen, the gate's error text or the shifts table.
 * Database work runs asynchronously, so the tests poll with waitUntil for something to happen and
 * drain the lanes before claiming that nothing did. The gate tests begin with a fresh database
 * because they all go through the shared DatabaseHelper instance. Screens are watched through
 * QPointer, which turns null once a replaced screen is really deleted.
 */
#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "core/widgets/error_box.h"
#include "core/widgets/screen_host.h"
#include "core/widgets/snack_bar.h"
#include "features/shifts/repositories/shift_repository.h"
#include "shell/pos_terminal_screen.h"
#include "features/shifts/screens/shift_gate_screen.h"
#include "features/splash/screens/splash_screen.h"
#include "shell/app_shell.h"
#include "support/test_env.h"
#include "tavrin_app.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// A shown shell with the gate in it, as the splash leaves it.
struct GateFixture {
    AppShell host;
    // Belongs to the host, not to the fixture. It turns null when the frame takes the gate's
    // place, so input(), fill() and submit() may be used only before that.
    QPointer<ShiftGateScreen> gate;

    GateFixture()
    {
        host.resize(900, 700);
        host.showGate();
        gate = qobject_cast<ShiftGateScreen*>(host.current());
        host.show();
    }
    QLineEdit* input(const char* name) { return gate->findChild<QLineEdit*>(QLatin1String(name)); }
    // Also false once the gate is gone, so it can be polled across the hand-over without touching
    // a deleted screen.
    bool formShown() { return gate && !gate->isLoading(); }
    // The inputs are cleared first because keyClicks() adds to the text already there, and the
    // tests fill the same form several times.
    void fill(const QString& name, const QString& cash, const QString& notes = {})
    {
        for (auto* edit : {input("cashierNameInput"), input("startingCashInput"), input("shiftNotesInput")})
            edit->clear();
        QTest::keyClicks(input("cashierNameInput"), name);
        QTest::keyClicks(input("startingCashInput"), cash);
        QTest::keyClicks(input("shiftNotesInput"), notes);
    }
    void submit()
    {
        QTest::mouseClick(gate->findChild<QPushButton*>(QStringLiteral("openShiftButton")), Qt::LeftButton);
    }
    // Null while another screen is current, which lets the tests wait for the hand-over by polling
    // it.
    PosTerminalScreen* frame() { return qobject_cast<PosTerminalScreen*>(host.current()); }
};

// Reads the table directly and does not wait for queued work. A caller that expects no new shift
// must drain the lanes first.
int shiftCount()
{
    return DatabaseHelper::instance().database().scalar(QStringLiteral("SELECT count(*) FROM shifts")).toInt();
}

} // namespace

TEST(ShiftGate, ValidatesNameBeforeAmount)
{
    test::freshDatabase();
    GateFixture f;
    ASSERT_TRUE(test::waitUntil([&] { return f.formShown(); }));
    auto* errorBox = f.gate->findChild<ErrorBox*>(QStringLiteral("errorBox"));
    EXPECT_FALSE(errorBox->isVisible());
    // A button takes a single & as its shortcut marker, so the visible text has to carry it
    // doubled.
    EXPECT_EQ(f.gate->findChild<QPushButton*>(QStringLiteral("openShiftButton"))->text(),
              QString(ShiftGateScreen::kOpenButton).replace("&", "&&"));

    const QString nameError = QStringLiteral("Please enter Cashier Name");
    const QString cashError = QStringLiteral("Please enter a valid Starting Cash float (e.g. 1000.00)");
    // The third case has both inputs wrong and still expects the name error, which pins the order
    // of the checks. "1,000" is refused because digit grouping is not accepted.
    const struct { const char* name; const char* cash; QString error; } cases[] = {
        {"", "100", nameError}, {"   ", "100", nameError}, {"  ", "abc", nameError},
        {"Ana", "abc", cashError}, {"Ana", "-5", cashError}, {"Ana", "", cashError}, {"Ana", "1,000", cashError},
    };
    for (const auto& c : cases) {
        f.fill(QString::fromLatin1(c.name), QString::fromLatin1(c.cash));
        f.submit();
        EXPECT_EQ(f.gate->errorMessage(), c.error) << c.name << " / " << c.cash;
        EXPECT_TRUE(errorBox->isVisible());
        EXPECT_TRUE(f.formShown());
    }
    // An insert sent by mistake could still be queued, and counting too early would miss it.
    async::waitForIdle();
    EXPECT_EQ(shiftCount(), 0);

    // Enter in any input does nothing, even with valid values; the error stays until the next press.
    f.fill("Ana", "100");
    for (const char* name : {"cashierNameInput", "startingCashInput", "shiftNotesInput"})
        QTest::keyClick(f.input(name), Qt::Key_Return);
    // The event loop has to run first so that anything the key press posted gets started; only
    // then is there work to drain.
    QTest::qWait(50);
    async::waitForIdle();
    EXPECT_EQ(shiftCount(), 0);
    // Left over from the last case in the table above, "1,000". Typing valid values does not clear
    // it.
    EXPECT_EQ(f.gate->errorMessage(), cashError);
}

TEST(ShiftGate, OpensAShiftAndHandsItToTheFrame)
{
    test::freshDatabase();
    GateFixture f;
    ASSERT_TRUE(test::waitUntil([&] { return f.formShown(); }));
    // Name and notes are trimmed, so "  Ana Cruz " is stored as "Ana Cruz" and the blank notes as
    // empty text. A float of " 0 " is valid: only negative or unreadable amounts are refused.
    f.fill("  Ana Cruz ", " 0 ", "   ");
    f.submit();
    ASSERT_TRUE(test::waitUntil([&] { return f.frame() != nullptr; }));
    const Shift& shift = f.frame()->shift();
    EXPECT_EQ(shift.id, 1);
    EXPECT_EQ(shift.cashierName, "Ana Cruz");
    EXPECT_EQ(shift.notes, "");
    EXPECT_DOUBLE_EQ(shift.startingCash, 0.0);
    EXPECT_TRUE(f.frame()->findChild<QLabel*>(QStringLiteral("shiftLabel"))->text().startsWith("Shift #1"));
    EXPECT_TRUE(test::waitUntil([&] { return f.gate.isNull(); })); // replaced, not kept behind
    EXPECT_EQ(f.host.findChild<QStackedWidget*>()->count(), 1);
}

TEST(ShiftGate, GoesStraightOnWithAnOpenShift)
{
    test::freshDatabase();
    ShiftRepository repo;
    // Shift 1 is opened and closed, shift 2 stays open. The gate must pick the open one and not
    // merely the first row.
    repo.startShift("Old", "", 10);
    repo.closeShift("", 1, 10, 10);
    repo.startShift("Mia", "Evening", 1500);

    GateFixture f;
    auto* pages = f.gate->findChild<QStackedWidget*>();
    bool formEverShown = false;
    // Connected before the event loop runs, while the gate is still loading, so even a brief flash
    // of the form would be recorded.
    QObject::connect(pages, &QStackedWidget::currentChanged, [&](int i) {
        formEverShown |= pages->widget(i)->objectName() == QLatin1String("gateForm");
    });
    EXPECT_TRUE(f.gate->isLoading());
    ASSERT_TRUE(test::waitUntil([&] { return f.frame() != nullptr; }));
    EXPECT_FALSE(formEverShown);
    EXPECT_EQ(f.frame()->shift().id, 2);
    EXPECT_EQ(f.frame()->shift().cashierName, "Mia");
    // Still two rows: passing through the gate did not open a third shift.
    EXPECT_EQ(shiftCount(), 2);
}

TEST(ShiftGate, ShowsDatabaseFailuresInsteadOfSpinning)
{
    test::freshDatabase();
    // Taken before the gate starts, because the file put in the folder's place must be there when
    // the database is first opened.
    const QString folder = QFileInfo(DatabaseHelper::databasePath()).absolutePath();
    {
        QFile blocker(folder); // a file where the folder belongs: the database cannot open
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    GateFixture f;
    ASSERT_TRUE(test::waitUntil([&] { return f.formShown(); }));
    EXPECT_TRUE(f.gate->errorMessage().startsWith(ShiftGateScreen::kCheckFailed));

    f.fill("Ana", "500");
    f.submit();
    ASSERT_TRUE(test::waitUntil([&] { return f.formShown(); }));
    EXPECT_TRUE(f.gate->errorMessage().startsWith(ShiftGateScreen::kOpenFailed)) << f.gate->errorMessage().toStdString();

    // Once the folder can be made, the same press goes through.
    ASSERT_TRUE(QFile::remove(folder));
    // The form is not filled again. The 500.0 checked below shows that the typed values survived
    // the failed attempt.
    f.submit();
    ASSERT_TRUE(test::waitUntil([&] { return f.frame() != nullptr; }));
    EXPECT_DOUBLE_EQ(f.frame()->shift().startingCash, 500.0);
}

TEST(ShiftGate, SaysAtStartThatTheDatabaseCannotBeWritten)
{
    test::freshDatabase();
    const QString path = DatabaseHelper::databasePath();
    DatabaseHelper::instance().database(); // an existing, healthy file
    // Lets go of the open database, so the gate has to open the file anew and meets the blocked
    // journal.
    DatabaseHelper::instance().resetForTesting();
    // A folder where the write journal belongs: the file reads, but nothing can be written
    // (what a read-only folder does; the tests run with rights that ignore read-only bits).
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("-journal")));
    GateFixture f;
    ASSERT_TRUE(test::waitUntil([&] { return f.formShown(); }));
    // The whole message is compared, then checked for the path in the platform's own notation and
    // for the absence of raw SQL.
    EXPECT_EQ(f.gate->errorMessage(), ShiftGateScreen::kCheckFailed + DatabaseHelper::readOnlyText(path));
    EXPECT_TRUE(f.gate->errorMessage().contains(QDir::toNativeSeparators(path)));
    EXPECT_FALSE(f.gate->errorMessage().contains(QStringLiteral("PRAGMA")));
    // The blocking folder has to go before the reset, or later tests could inherit a database that
    // cannot be written.
    ASSERT_TRUE(QDir(path + QStringLiteral("-journal")).removeRecursively());
    test::freshDatabase();
}

TEST(Splash, RunsBothStagesThenReplacesItselfByTheGate)
{
    test::freshDatabase();
    AppShell host;
    // Short timings, so that both stages and the hand-over fit easily within the wait.
    SplashTiming fast{60, 120, 120, 30};
    QPointer<SplashScreen> splash = new SplashScreen(nullptr, SplashScreen::kLogoAsset, fast);
    host.showSplash(splash);
    host.show();
    EXPECT_EQ(splash->stage(), 1);
    EXPECT_TRUE(splash->hasLogo());
    QList<int> stages;
    // Connected after stage 1 has been reached, so the list holds only the change to stage 2.
    QObject::connect(splash, &SplashScreen::stageChanged, [&](int s) { stages << s; });
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<ShiftGateScreen*>(host.current()) != nullptr; }));
    EXPECT_EQ(stages, QList<int>{2});
    EXPECT_TRUE(test::waitUntil([&] { return splash.isNull(); }));
    EXPECT_EQ(host.findChild<QStackedWidget*>()->count(), 1); // no way back to the splash
}

// A logo that cannot be loaded must not stop the splash from reaching its second stage. The rest
// checks that a splash which is replaced or deleted early no longer changes the screen.
TEST(Splash, MissingLogoAndEarlyExit)
{
    AppShell host;
    SplashTiming fast{40, 80, 80, 0};
    // A plain pointer is enough here: the splash is last used before replace() hands it over for
    // deletion.
    auto* splash = new SplashScreen(nullptr, QStringLiteral(":/assets/images/missing.png"), fast);
    EXPECT_FALSE(splash->hasLogo());
    host.showSplash(splash);
    host.show();
    ASSERT_TRUE(test::waitUntil([&] { return splash->stage() == 2; }));
    splash->grab(); // paints the fallback icon without trouble

    // Replaced before its hand-over: the timers do nothing.
    auto* other = new QLabel(QStringLiteral("elsewhere"));
    host.replace(other);
    // Gives a timer that is still pending the time to fire; a late hand-over would put the gate in
    // place of the label.
    QTest::qWait(250);
    EXPECT_EQ(host.current(), other);

    // Deleted outright before any timer fired: nothing happens either.
    auto* orphan = new SplashScreen(nullptr, SplashScreen::kLogoAsset, fast);
    delete orphan;
    QTest::qWait(250);
    EXPECT_EQ(host.current(), other);
}

TEST(Splash, AnimationCurves)
{
    EXPECT_DOUBLE_EQ(SplashScreen::opacityAt(0), 0.0);
    EXPECT_DOUBLE_EQ(SplashScreen::opacityAt(1), 1.0);
    // A straight line would give exactly 0.5 halfway, and 0.05 for the slide below. Both must be
    // under that, though for opposite reasons: the opacity starts slowly, while the slide has
    // already covered most of its distance.
    EXPECT_LT(SplashScreen::opacityAt(0.5), 0.5); // eases in
    EXPECT_DOUBLE_EQ(SplashScreen::slideOffsetAt(0), 0.10);
    EXPECT_DOUBLE_EQ(SplashScreen::slideOffsetAt(1), 0.0);
    EXPECT_LT(SplashScreen::slideOffsetAt(0.5), 0.05); // ease-out: most of the way early
}

TEST(Frame, AppStartsOnTheSplashAndHostReplacesWithoutWayBack)
{
    TavrinApp app({QStringLiteral("--ignored")});
    // The caller owns the frame, and the frame owns its screens, so second needs no delete of its
    // own.
    std::unique_ptr<ScreenHost> host(app.createFrame());
    EXPECT_EQ(host->windowTitle(), "Tavrin by Kervo Tech");
    EXPECT_NE(qobject_cast<SplashScreen*>(host->current()), nullptr);

    QPointer<QWidget> first = host->current();
    auto* second = new QLabel(QStringLiteral("second"));
    std::vector<QWidget*> changes;
    QObject::connect(host.get(), &ScreenHost::screenChanged, [&](QWidget* w) { changes.push_back(w); });
    host->replace(second, 20);
    // current() and the signal change at once, without waiting for a transition to finish, and the
    // signal comes exactly once.
    EXPECT_EQ(host->current(), second);
    EXPECT_EQ(changes, std::vector<QWidget*>{second});
    // Deleted at the next deferred-delete point (the test body runs outside the event loop).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(host->findChild<QStackedWidget*>()->count(), 1);
    EXPECT_EQ(ScreenHost::of(second), host.get());
}

TEST(CommonWidgets, ErrorBoxAndSnackBar)
{
    QWidget window;
    window.resize(600, 400);
    auto* box = new ErrorBox(&window);
    // Shown before the checks because a child of a hidden window always reports itself as not
    // visible.
    window.show();
    EXPECT_FALSE(box->isVisible());
    box->setMessage(QStringLiteral("Sale not found"));
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("errorMessage"))->text(), "Sale not found");
    box->clear();
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(box->hasMessage());

    auto* child = new QWidget(&window);
    SnackBar::show(child, QStringLiteral("Checkout failed: one"));
    // A new bar replaces the one before it in the same window, so two calls leave one bar with the
    // later text. The 50 makes it go away soon enough for the last check.
    QPointer<SnackBar> second = SnackBar::show(child, QStringLiteral("Checkout failed: two"), 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto bars = window.findChildren<SnackBar*>(QStringLiteral("snackBar"));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.front()->text(), "Checkout failed: two");
    // The bar belongs in the lower half of the window.
    EXPECT_GT(bars.front()->y(), window.height() / 2);
    EXPECT_TRUE(test::waitUntil([&] { return second.isNull(); }));
}
