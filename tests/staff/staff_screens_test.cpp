/*
 * Works the staff and activity screens as a user would, with simulated keys and clicks, and checks
 * both what the widgets show and what the audit log recorded. PIN checks and loading finish later,
 * so most steps act first and then wait for a visible result before the next one. Who is signed
 * in, how many wrong PINs were tried and what time it is live in objects shared by the whole
 * program, so the fixture puts them back around each test. A test that does not pass through the
 * shift gate has to switch the session on and sign someone in itself.
 */
#include "support/back_office_fixture.h"

#include "core/audit/audit_log.h"
#include "core/platform/clock.h"
#include "core/widgets/error_box.h"
#include "features/activity/screens/activity_screen.h"
#include "features/activity/widgets/activity_details_dialog.h"
#include "features/activity/widgets/activity_model.h"
#include "features/reports/screens/sales_report_screen.h"
#include "features/reports/screens/shift_sales_reports_view.h"
#include "features/sales/repositories/sale_repository.h"
#include "features/shifts/repositories/shift_repository.h"
#include "features/shifts/screens/shift_gate_screen.h"
#include "features/staff/repositories/staff_repository.h"
#include "features/staff/services/access_session.h"
#include "features/staff/services/pin_lockout.h"
#include "features/staff/widgets/access_guard.h"
#include "features/staff/widgets/pin_pad_dialog.h"
#include "features/staff/widgets/staff_access_dialog.h"
#include "shell/app_shell.h"
#include "shell/pos_terminal_screen.h"
#include "shell/section_table.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The three PINs differ in length as well as in digits, so none can pass for another.
const QString kOwnerPin = QStringLiteral("480913");
const QString kManagerPin = QStringLiteral("7306");
const QString kCashierPin = QStringLiteral("26451");

// Takes the place of the system's file dialog, so an export can run without anyone choosing a
// file. Opening is answered as cancelled, saving with the path set beforehand.
class SavePicker : public FilePickerPlugin {
public:
    // Has to be set before the export starts. Left unset it is still returned as a choice, not as
    // a cancelled dialog, because the optional holds a value.
    QString path;
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override { return path; }
};

class StaffScreensTest : public BackOfficeFixture {
protected:
    void SetUp() override
    {
        BackOfficeFixture::SetUp();
        // A clock moved by hand lets a test pass a lock time at once and makes the logged times
        // predictable.
        clock = std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        Clock::install(clock);
        // Recording a success clears the count of wrong PINs and any lock that an earlier test
        // left in the shared object.
        PinLockout::shared().recordSuccess();
        AccessSession::instance().signOut();
        AccessSession::instance().setEnabled(false);
    }
    void TearDown() override
    {
        // The base class cleans up first, while this test's session and clock are still in place;
        // the clock goes last.
        BackOfficeFixture::TearDown();
        AccessSession::instance().signOut();
        AccessSession::instance().setEnabled(false);
        PinLockout::shared().recordSuccess();
        Clock::install(nullptr);
    }
    void staffShop()
    {
        // Writes the staff to the database and leaves AccessSession alone. The gate picks the
        // setting up by itself, but a test that skips the gate must call setEnabled and signIn, or
        // every right is granted.
        StaffRepository repo;
        ownerId = repo.enable(QStringLiteral("Olga"), kOwnerPin).id;
        managerId = repo.add(QStringLiteral("Mara"), StaffRole::Manager, kManagerPin);
        cashierId = repo.add(QStringLiteral("Cato"), StaffRole::Cashier, kCashierPin);
    }
    static std::vector<AuditEntry> rows(const QString& action)
    {
        // The list is oldest first: at(0) is the earliest matching row and back() the latest.
        AuditFilter f;
        f.action = action;
        return AuditLog::list(DatabaseHelper::instance().database(), f);
    }
    // Types a PIN on the open pad and approves.
    static void typeOnPad(PinPadDialog* pad, const QString& pin)
    {
        // The digits are added to whatever the field holds, so trying again on the same pad relies
        // on the pad emptying it after a refusal.
        QTest::keyClicks(pad->pinInput(), pin);
        // The click just starts the check. Callers wait for its outcome before they look at the
        // result or type again.
        QTest::mouseClick(pad->findChild<QPushButton*>(QStringLiteral("pinApprove")), Qt::LeftButton);
    }
    std::shared_ptr<FixedClock> clock;
    qint64 ownerId = 0, managerId = 0, cashierId = 0;
};

TEST_F(StaffScreensTest, WithStaffOffEveryStepGoesAheadWithoutAPad)
{
    QWidget parent;
    int ran = 0;
    // Walking the table covers the rights it lists without naming them here. The count is compared
    // straight after the loop, so the step must run inside require and not later.
    for (const RightRow& row : AccessRights::table())
        AccessGuard::require(&parent, row.right, [&] { ++ran; });
    EXPECT_EQ(ran, AccessRights::table().size());
    EXPECT_EQ(openDialog<PinPadDialog>(), nullptr);
}

TEST_F(StaffScreensTest, GateSignsInWithAPinAndNamesTheShiftAfterThePerson)
{
    staffShop();
    AppShell host;
    host.resize(1000, 760);
    host.showGate();
    host.show();
    auto* gate = qobject_cast<ShiftGateScreen*>(host.current());
    // The gate loads its staff list after it is shown; the picker can't be used before that.
    ASSERT_TRUE(waitUntil([&] { return !gate->isLoading(); }));
    auto* picker = child<QComboBox>(gate, "staffPicker");
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(child<QLineEdit>(gate, "cashierNameInput")->isVisible());
    // Finds the entry by staff id, so the order of the list doesn't matter.
    picker->setCurrentIndex(picker->findData(cashierId));
    auto* pin = child<QLineEdit>(gate, "staffPinInput");
    QTest::keyClicks(child<QLineEdit>(gate, "startingCashInput"), "500");

    // A wrong PIN: no shift, an error, a log row without the PIN.
    QTest::keyClicks(pin, kManagerPin);
    // The PIN typed is a real one, but it is Mara's while Cato is picked. A PIN has to belong to
    // the person chosen, not just to someone on the staff.
    QTest::mouseClick(child<QPushButton>(gate, "openShiftButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gate->errorMessage() == ShiftGateScreen::kWrongPin; }));
    EXPECT_EQ(rows(AuditAction::kPadWrongPin).size(), 1u);
    // The row names the person who was picked, since a wrong PIN proves nothing about who typed
    // it.
    EXPECT_EQ(rows(AuditAction::kPadWrongPin).at(0).target, "Cato");

    QTest::keyClicks(pin, kCashierPin);
    // The starting cash typed earlier is still in its field; the PIN alone was typed again, into a
    // field the gate had emptied.
    QTest::mouseClick(child<QPushButton>(gate, "openShiftButton"), Qt::LeftButton);
    PosTerminalScreen* frame = nullptr;
    // Hashing a PIN with Argon2id is slow by design, so waits that follow a PIN check get a longer
    // limit than the default.
    ASSERT_TRUE(waitUntil([&] { return (frame = qobject_cast<PosTerminalScreen*>(host.current())) != nullptr; }, 15000));
    EXPECT_EQ(frame->shift().cashierName, "Cato");
    EXPECT_EQ(rows(AuditAction::kShiftOpened).at(0).person, "Cato");
    EXPECT_EQ(AccessSession::instance().person()->name, "Cato");

    // A back-office section the cashier lacks the right for asks for a PIN; the register again
    // ends the approval.
    const int products = 1;
    frame->selectSection(products);
    PinPadDialog* pad = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (pad = openDialog<PinPadDialog>()) != nullptr; }));
    // The register stays on screen while the pad is open; the section changes once the PIN is
    // accepted.
    EXPECT_EQ(frame->selectedSection(), 0);
    typeOnPad(pad, kManagerPin);
    ASSERT_TRUE(waitUntil([&] { return frame->selectedSection() == products; }, 15000));
    // The approval has a row of its own, naming the cashier who asked as the person and the
    // manager as the approver.
    EXPECT_EQ(rows(AuditAction::kApproved).at(0).approvedBy, "Mara");
    EXPECT_EQ(rows(AuditAction::kApproved).at(0).person, "Cato");
    frame->selectSection(0);
    // Cato is still signed in here, but as a cashier without Mara's approval, so the right to the
    // products is gone again.
    EXPECT_FALSE(AccessSession::instance().allows(Right::Products));
    // The reports section holds the cashier's own shift's sales only: no pad, nothing of the
    // period; the whole report needs a right holder's PIN.
    frame->selectSection(3);
    EXPECT_EQ(frame->selectedSection(), 3);
    EXPECT_EQ(openDialog<PinPadDialog>(), nullptr);
    auto* reports = qobject_cast<SalesReportScreen*>(frame->currentSectionWidget());
    ASSERT_NE(reports, nullptr);
    EXPECT_TRUE(reports->isOwnShiftOnly());
    EXPECT_EQ(reports->shiftView()->onlyShift(), frame->shift().id);
    ASSERT_TRUE(waitUntil([&] { return !reports->shiftView()->isLoading(); }));
    ASSERT_EQ(reports->shiftView()->shifts().size(), 1);
    EXPECT_EQ(reports->shiftView()->shifts().at(0).id, *frame->shift().id);
    // The period's report was not loaded at all, which is stronger than being loaded and hidden.
    EXPECT_FALSE(reports->report().has_value());
    EXPECT_FALSE(child<QWidget>(reports, "reportTabSwitch")->isVisible());
    EXPECT_FALSE(child<QWidget>(reports, "dateRangeButton")->isVisible());
    QTest::mouseClick(child<QPushButton>(reports, "wholeReportButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return (pad = openDialog<PinPadDialog>()) != nullptr; }));
    typeOnPad(pad, kManagerPin);
    ASSERT_TRUE(waitUntil([&] { return reports->report().has_value(); }, 15000));
    EXPECT_FALSE(reports->isOwnShiftOnly());
    EXPECT_EQ(reports->currentTab(), 0);
    // No value here means the view is no longer held to a single shift.
    EXPECT_EQ(reports->shiftView()->onlyShift(), std::nullopt);
}

TEST_F(StaffScreensTest, AnOpenShiftStaysItsCashiersAndOnlyAManagerOrOwnerGoesIntoIt)
{
    staffShop();
    const qint64 otherId = StaffRepository().add(QStringLiteral("Cleo"), StaffRole::Cashier, QStringLiteral("5151"));
    // The shift is opened through the repository, as if left open from before: nobody is signed in
    // when the gate appears.
    const qint64 shiftId = ShiftRepository().startShift(QStringLiteral("Cato"), QString(), 100);
    AppShell host;
    host.resize(1000, 760);
    host.showGate();
    host.show();
    auto* gate = qobject_cast<ShiftGateScreen*>(host.current());
    ASSERT_TRUE(waitUntil([&] { return !gate->isLoading(); }));
    auto* picker = child<QComboBox>(gate, "staffPicker");
    // Returns as soon as the button is pressed. The caller has to wait for the gate's answer.
    auto signIn = [&](qint64 id, const QString& pin) {
        picker->setCurrentIndex(picker->findData(id));
        QTest::keyClicks(child<QLineEdit>(gate, "staffPinInput"), pin);
        QTest::mouseClick(child<QPushButton>(gate, "openShiftButton"), Qt::LeftButton);
    };
    // Another cashier with a right PIN is told whose shift it is and stays at the gate.
    signIn(otherId, QStringLiteral("5151"));
    const QString told = ShiftGateScreen::kOthersShift.arg(QString::number(shiftId), QStringLiteral("Cato"));
    ASSERT_TRUE(waitUntil([&] { return gate->errorMessage() == told; }, 15000)) << gate->errorMessage().toStdString();
    EXPECT_EQ(host.current(), gate);
    // The PIN was right, yet the refusal must leave the session empty; otherwise the wrong cashier
    // would be signed in behind the gate.
    EXPECT_FALSE(AccessSession::instance().person().has_value());

    // A manager goes in to look after it (the PIN sent with Enter); the shift stays Cato's.
    picker->setCurrentIndex(picker->findData(managerId));
    QTest::keyClicks(child<QLineEdit>(gate, "staffPinInput"), kManagerPin);
    QTest::keyClick(child<QLineEdit>(gate, "staffPinInput"), Qt::Key_Return);
    PosTerminalScreen* frame = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (frame = qobject_cast<PosTerminalScreen*>(host.current())) != nullptr; }, 15000));
    // The same id shows that the manager joined the open shift and no second one was started.
    EXPECT_EQ(frame->shift().id, shiftId);
    EXPECT_EQ(frame->shift().cashierName, "Cato");
    // The session and the shift may name different people: what Mara does now is logged as hers,
    // while the shift still belongs to Cato.
    EXPECT_EQ(AccessSession::instance().person()->name, "Mara");
}

TEST_F(StaffScreensTest, TheOwnerChangesSomeonesPinTypedTwice)
{
    staffShop();
    AccessSession::instance().setEnabled(true);
    AccessSession::instance().signIn(*StaffRepository().byId(ownerId));
    StaffAccessDialog dialog;
    dialog.show();
    auto* list = child<QListWidget>(&dialog, "staffList");
    ASSERT_TRUE(waitUntil([&] { return list->count() == 3; }));
    int row = -1;
    // Looks the row up by the start of its text, because the test doesn't rely on the order of the
    // list. If nobody matches, row stays -1 and the assertion below stops the test.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(QStringLiteral("Cato")))
            row = i;
    ASSERT_GE(row, 0);
    auto* pin = child<QLineEdit>(&dialog, "staffNewPinInput");
    auto* again = child<QLineEdit>(&dialog, "staffNewPinAgainInput");
    auto* change = child<QPushButton>(&dialog, "staffChangePinButton");

    // Nobody picked, then two PINs that differ: nothing changes.
    QTest::keyClicks(pin, "1111");
    QTest::keyClicks(again, "1111");
    QTest::mouseClick(change, Qt::LeftButton);
    // These two refusals are checked without waiting, as they are decided before any PIN is
    // hashed.
    EXPECT_EQ(dialog.errorMessage(), StaffAccessDialog::kPickPerson);
    list->setCurrentRow(row);
    QTest::keyClicks(pin, "1111");
    QTest::keyClicks(again, "1112");
    QTest::mouseClick(change, Qt::LeftButton);
    EXPECT_EQ(dialog.errorMessage(), StaffAccessDialog::kPinsDiffer);
    // The field must be empty for the next try: four old digits and five new ones would make nine,
    // one more than the longest PIN accepted.
    EXPECT_TRUE(pin->text().isEmpty());

    QTest::keyClicks(pin, "90817");
    QTest::keyClicks(again, "90817");
    QTest::mouseClick(change, Qt::LeftButton);
    auto* note = child<QLabel>(&dialog, "staffPinNote");
    ASSERT_TRUE(waitUntil([&] { return !note->text().isEmpty(); }, 15000)) << dialog.errorMessage().toStdString();
    EXPECT_EQ(note->text(), StaffAccessDialog::kPinChanged.arg(QStringLiteral("Cato")));
    EXPECT_TRUE(StaffRepository().verify(cashierId, QStringLiteral("90817")).has_value());
    // The old PIN has to stop working, or the change would merely have added a second one.
    EXPECT_FALSE(StaffRepository().verify(cashierId, kCashierPin).has_value());
    const auto changed = rows(AuditAction::kStaffEdited);
    ASSERT_FALSE(changed.empty());
    EXPECT_EQ(changed.back().target, "Cato");
    EXPECT_EQ(changed.back().person, "Olga");
    EXPECT_FALSE(changed.back().details.contains(QStringLiteral("90817")));

    // Scrolling the dialog over the role list does not change the role of the next person.
    auto* role = child<QComboBox>(&dialog, "staffRoleInput");
    // Starts at the first item and scrolls down, because scrolling up from there could not move
    // the list and would prove nothing.
    role->setCurrentIndex(0);
    dialog.setFocus();
    // The delta of -120 is one notch of the wheel downwards, which an ordinary QComboBox may take
    // as a step to the next item even without the focus.
    QWheelEvent wheel(QPointF(5, 5), role->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so the index can be checked straight away.
    QCoreApplication::sendEvent(role, &wheel);
    EXPECT_EQ(role->currentIndex(), 0);
}

TEST_F(StaffScreensTest, ThePadApprovesLocksAfterFiveWrongPinsAndRecordsTheApprover)
{
    staffShop();
    AccessSession::instance().setEnabled(true);
    AccessSession::instance().signIn(*StaffRepository().byId(cashierId));
    QWidget parent;
    parent.show();
    int voided = 0;
    // The cashier lacks this right, so the step is kept back and the pad opens. It runs once
    // somebody with the right has entered a PIN.
    AccessGuard::require(&parent, Right::VoidCorrect, [&] { ++voided; });
    PinPadDialog* pad = openDialog<PinPadDialog>();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->titleLabel()->text(), PinPadDialog::kTitle);
    for (int i = 0; i < PinLockout::kAttempts; ++i) {
        typeOnPad(pad, kCashierPin); // a cashier's own PIN cannot approve a void
        // Without this wait the next PIN would be typed while the last one is still being checked.
        ASSERT_TRUE(waitUntil([&] { return !pad->isBusy(); }, 15000));
    }
    // Comparing just the first 20 characters leaves the rest of the message free to vary.
    EXPECT_TRUE(pad->errorMessage().startsWith(PinPadDialog::kLocked.left(20))) << pad->errorMessage().toStdString();
    EXPECT_FALSE(pad->findChild<QPushButton*>(QStringLiteral("pinApprove"))->isEnabled());
    // Each refused try has its own row, including the fifth, which sets off the lock.
    EXPECT_EQ(rows(AuditAction::kPadWrongPin).size(), std::size_t(PinLockout::kAttempts));
    // Moves the clock over the first lock of 30 seconds without sleeping. Nothing touches the pad
    // here, so it has to notice by itself that the time is up.
    clock->advanceMs(PinLockout::kFirstLockMs);
    ASSERT_TRUE(waitUntil([&] { return pad->findChild<QPushButton*>(QStringLiteral("pinApprove"))->isEnabled(); }));
    typeOnPad(pad, kManagerPin);
    ASSERT_TRUE(waitUntil([&] { return voided == 1; }, 15000));
    EXPECT_EQ(AccessSession::instance().person()->name, "Cato"); // the cashier stays on

    // The void that follows is recorded as the cashier's, approved by the manager.
    const qint64 shift = ShiftRepository().startShift(QStringLiteral("Cato"), QString(), 0);
    const Product ice = addProduct(makeProduct(QStringLiteral("PRD-1001"), QStringLiteral("Ice"), 1, 2));
    const qint64 sale = SaleRepository().processSale({}, {SaleItem::line(ice.id, ice.code, ice.name, 1, 2, 1)},
                                                     QStringLiteral("CASH"), {}, shift, 2, 0);
    // No actor scope is set here, so both names come from the session. The approval still holds
    // because the clock has not moved since the manager's PIN.
    SaleRepository().voidSale(sale);
    const AuditEntry v = rows(AuditAction::kSaleVoided).at(0);
    EXPECT_EQ(v.person, "Cato");
    EXPECT_EQ(v.approvedBy, "Mara");
}

TEST_F(StaffScreensTest, ActivityShowsFiltersOpensAndExportsRows)
{
    {
        const AuditActor::Scope as({QStringLiteral("Ana"), QStringLiteral("Mara")});
        const qint64 shift = ShiftRepository().startShift(QStringLiteral("Ana"), QString(), 0);
        const Product ice = addProduct(makeProduct(QStringLiteral("PRD-1001"), QStringLiteral("Ice"), 1, 2));
        const qint64 sale = SaleRepository().processSale(
            {}, {SaleItem::line(ice.id, ice.code, ice.name, 1, 2, 3)}, QStringLiteral("CASH"), {}, shift, 6, 0);
        SaleRepository().voidSale(sale);
    }
    ActivityScreen screen;
    screen.resize(1000, 700);
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !screen.isLoading(); }));
    // Four writes give three rows; the one on top is the void.
    ASSERT_EQ(screen.model()->rowCount(), 3);
    // The screen turns the order round: AuditLog::list gives the oldest row first.
    EXPECT_EQ(screen.model()->rowAt(0).action, AuditAction::kSaleVoided); // newest first
    EXPECT_EQ(screen.model()->data(screen.model()->index(0, ActivityModel::Action), Qt::DisplayRole).toString(),
              "Sale voided");
    EXPECT_EQ(screen.model()->data(screen.model()->index(0, ActivityModel::ApprovedBy), Qt::DisplayRole).toString(),
              "Mara");

    auto* action = child<QComboBox>(&screen, "activityAction");
    action->setCurrentIndex(action->findData(AuditAction::kShiftOpened));
    ASSERT_TRUE(waitUntil([&] { return !screen.isLoading() && screen.model()->rowCount() == 1; }));
    action->setCurrentIndex(action->findData(AuditAction::kSaleVoided));
    // Both filters leave a single row, so the count can't show that the second one was applied;
    // the action can. Loading is tested first, so rowAt is not asked while the model is being
    // refilled.
    ASSERT_TRUE(waitUntil([&] { return !screen.isLoading() && screen.model()->rowAt(0).action == AuditAction::kSaleVoided; }));

    screen.openRow(0);
    ActivityDetailsDialog* details = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (details = openDialog<ActivityDetailsDialog>()) != nullptr; }));
    EXPECT_TRUE(child<QPlainTextEdit>(details, "activityBefore")->toPlainText().contains("COMPLETED"));
    EXPECT_TRUE(child<QPlainTextEdit>(details, "activityAfter")->toPlainText().contains("VOIDED"));
    details->close();

    QTemporaryDir dir;
    auto picker = std::make_shared<SavePicker>();
    picker->path = dir.filePath(QStringLiteral("activity.csv"));
    // The picker has to be in place before the export asks for a file name.
    plugins().setFilePicker(picker);
    screen.exportCsv();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(picker->path); }));
    // The file existing does not mean that writing has ended, so pending work gets its turn before
    // the file is read.
    settle();
    QFile f(picker->path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Trimming drops the line end after the last row, which would otherwise count as a third,
    // empty line.
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2); // the header and the filtered row
    EXPECT_TRUE(lines.at(1).contains("sale.voided"));

    // A row changed outside the program shows at the top of the screen.
    DatabaseHelper::instance().database().executeScript(QStringLiteral("UPDATE audit_log SET person = 'X' WHERE id = 1"));
    screen.reload();
    ASSERT_TRUE(waitUntil([&] { return !screen.isLoading(); }));
    // The altered row is not among those shown, as the filter still holds the list to the voided
    // sale. The warning therefore comes from a check of the whole log, not of the visible rows.
    EXPECT_TRUE(child<ErrorBox>(&screen, "activityError")->message().startsWith(AuditLog::kBrokenText));
}

} // namespace
