/*
 * Checks the rules behind staff access below the screens: how PINs are hashed, which role holds
 * which right, how approvals lapse, how wrong PINs lock the pad, and what the admin tool prints.
 * StaffRepository keeps the people and their PINs in the database, while AccessSession holds who
 * is signed in and who approved, and passes both names on to the audit log. The session has its
 * own switch, separate from the one in the database, so tests set it themselves. Time moves by
 * hand through the fixture's clock, which lets the limits be checked to the millisecond.
 */
#include "support/store_fixture.h"

#include "core/audit/audit_log.h"
#include "features/staff/repositories/staff_repository.h"
#include "features/staff/services/access_session.h"
#include "features/staff/services/pin_hash.h"
#include "features/staff/services/pin_lockout.h"

#include <QFile>
#include <QProcess>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// PINs long enough that no hash or time in the database file holds their digits by chance.
const QString kOwnerPin = QStringLiteral("48091375");
const QString kManagerPin = QStringLiteral("73064192");
const QString kCashierPin = QStringLiteral("2645183");

class StaffTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The session is one object for the whole program, so a person or approval left by an
        // earlier test would still count here.
        AccessSession::instance().signOut();
        AccessSession::instance().setEnabled(false);
    }
    void TearDown() override
    {
        // The session is cleared before the base class takes the store down, the reverse of the
        // order in SetUp.
        AccessSession::instance().signOut();
        AccessSession::instance().setEnabled(false);
        StoreTest::TearDown();
    }
    // Owner Olga (on), manager Mara, cashier Cato.
    void staffShop()
    {
        // The owner's record is kept because later checks need its id. Only the database is
        // switched on; AccessSession stays off.
        owner = repo.enable(QStringLiteral("Olga"), kOwnerPin);
        managerId = repo.add(QStringLiteral("Mara"), StaffRole::Manager, kManagerPin);
        cashierId = repo.add(QStringLiteral("Cato"), StaffRole::Cashier, kCashierPin);
    }
    // Built with the fixture object, before SetUp runs, so constructing a repository must not
    // depend on anything SetUp prepares.
    StaffRepository repo;
    StaffMember owner;
    qint64 managerId = 0, cashierId = 0;
};

TEST(PinHash, HashesAndChecksOnlyValidPins)
{
    // A PIN is 4 to 8 plain digits. The last entry is four full-width digits, which Unicode also
    // counts as digits, so a check by character class would wrongly let them in.
    for (const char* bad : {"", "123", "123456789", "12a4", " 1234", "１２３４"})
        EXPECT_FALSE(PinHash::isValid(QString::fromUtf8(bad))) << bad;
    EXPECT_THROW(PinHash::hash(QStringLiteral("12")), AppError);
    const QString h = PinHash::hash(kManagerPin);
    EXPECT_TRUE(h.startsWith("$argon2id$")) << h.toStdString();
    EXPECT_FALSE(h.contains(kManagerPin));
    EXPECT_NE(PinHash::hash(kManagerPin), h); // salted
    EXPECT_TRUE(PinHash::verify(h, kManagerPin));
    EXPECT_FALSE(PinHash::verify(h, QStringLiteral("73064193")));
    // Two PINs that are equal as numbers but not as text: the check must compare the digits typed,
    // leading zeros and length included.
    const QString shortest = PinHash::hash(QStringLiteral("0000"));
    EXPECT_TRUE(PinHash::verify(shortest, QStringLiteral("0000")));
    EXPECT_FALSE(PinHash::verify(shortest, QStringLiteral("00000")));
    // A stored value that is not a hash counts as a failed check and doesn't throw, so callers
    // have one result to handle.
    EXPECT_FALSE(PinHash::verify(QStringLiteral("garbage"), kManagerPin));
    EXPECT_FALSE(PinHash::verify(QString(), kManagerPin));
}

TEST(AccessRights, EveryRestrictedActionAgainstEveryRole)
{
    // The expected rights are written out by hand, so a change in AccessRights has to be repeated
    // here on purpose.
    const struct {
        Right right;
        bool cashier, manager, owner;
    } table[] = {
        {Right::Register, true, true, true},
        {Right::Checkout, true, true, true},
        {Right::CloseOwnShift, true, true, true},
        {Right::OwnShiftSales, true, true, true},
        {Right::VoidCorrect, false, true, true},
        {Right::Reports, false, true, true},
        {Right::Activity, false, true, true},
        {Right::Products, false, true, true},
        {Right::PaymentStoreSettings, false, false, true},
        {Right::ProfitSharing, false, false, true},
        {Right::ResetData, false, false, true},
        {Right::DataTransfer, false, false, true},
        {Right::InstallerUpdate, false, false, true},
        {Right::Staff, false, false, true},
    };
    // A right added to the program's table without a row here fails on the count.
    EXPECT_EQ(AccessRights::table().size(), qsizetype(std::size(table)));
    for (const auto& row : table) {
        SCOPED_TRACE(int(row.right));
        EXPECT_EQ(AccessRights::allows(StaffRole::Cashier, row.right), row.cashier);
        EXPECT_EQ(AccessRights::allows(StaffRole::Manager, row.right), row.manager);
        EXPECT_EQ(AccessRights::allows(StaffRole::Owner, row.right), row.owner);
    }
    EXPECT_EQ(StaffRoleCode::parse(QStringLiteral("ROOT")), StaffRole::Cashier); // unknown grants least
}

TEST_F(StaffTest, OffUntilAnOwnerIsAddedAndOffAgainOnlyWithTheOwnersPin)
{
    EXPECT_FALSE(repo.isEnabled());
    staffShop();
    EXPECT_TRUE(repo.isEnabled());
    EXPECT_EQ(owner.role, StaffRole::Owner);
    EXPECT_EQ(repo.list(true).size(), 3);
    // Names are compared without outer spaces and without regard to case, so this one is already
    // taken by Mara.
    EXPECT_THROW(repo.add(QStringLiteral(" mara "), StaffRole::Cashier, QStringLiteral("1111")), AppError);

    // A valid PIN is not enough: it has to be the owner's.
    EXPECT_THROW(repo.disable(kManagerPin), AppError);
    EXPECT_THROW(repo.disable(QStringLiteral("0000")), AppError);
    EXPECT_TRUE(repo.isEnabled());
    repo.disable(kOwnerPin);
    EXPECT_FALSE(repo.isEnabled());
    // On again: the existing owner's PIN, not a second owner.
    EXPECT_THROW(repo.enable(QStringLiteral("Eve"), QStringLiteral("1234")), AppError);
    // No name is needed when an owner already exists; the PIN picks out Olga and her record is
    // used again.
    EXPECT_EQ(repo.enable(QString(), kOwnerPin).name, "Olga");
    EXPECT_EQ(repo.list().size(), 3);

    // The last active owner stays one.
    EXPECT_THROW(repo.update(owner.id, QStringLiteral("Olga"), StaffRole::Manager, true), AppError);
    EXPECT_THROW(repo.update(owner.id, QStringLiteral("Olga"), StaffRole::Owner, false), AppError);
    repo.update(cashierId, QStringLiteral("Cato"), StaffRole::Cashier, false);
    // Passing true leaves out inactive people: three less Cato is two. He is deactivated, not
    // deleted, so older records can still refer to him.
    EXPECT_EQ(repo.list(true).size(), 2);
    EXPECT_FALSE(repo.verify(cashierId, kCashierPin)); // inactive staff cannot sign in

    AuditFilter f;
    QStringList actions;
    for (const AuditEntry& e : AuditLog::list(db(), f))
        actions << e.action;
    // Seven rows: two for the first switch-on (Olga added, then enabled), two people added, then
    // off, on and the edit. Switching on again adds no owner, hence one row there. The refused
    // calls leave none.
    EXPECT_EQ(actions, (QStringList{AuditAction::kStaffAdded, AuditAction::kStaffEnabled, AuditAction::kStaffAdded,
                                    AuditAction::kStaffAdded, AuditAction::kStaffDisabled, AuditAction::kStaffEnabled,
                                    AuditAction::kStaffEdited}));
}

TEST_F(StaffTest, ApproverIsARightHolderWhosePinThisIs)
{
    staffShop();
    EXPECT_EQ(repo.verify(cashierId, kCashierPin)->name, "Cato");
    EXPECT_FALSE(repo.verify(cashierId, kManagerPin));
    // No name is given, so the repository has to find the person by the PIN and then check that
    // person's role.
    EXPECT_EQ(repo.approverFor(kManagerPin, Right::VoidCorrect)->name, "Mara");
    EXPECT_EQ(repo.approverFor(kOwnerPin, Right::VoidCorrect)->name, "Olga");
    EXPECT_FALSE(repo.approverFor(kCashierPin, Right::VoidCorrect)); // a cashier cannot approve
    EXPECT_FALSE(repo.approverFor(kManagerPin, Right::ResetData));   // nor a manager the owner's rights
    EXPECT_EQ(repo.approverFor(kOwnerPin, Right::ResetData)->name, "Olga");
}

TEST_F(StaffTest, SessionAllowsByRoleOrByAnApprovalThatLapses)
{
    staffShop();
    AccessSession& s = AccessSession::instance();
    EXPECT_TRUE(s.allows(Right::VoidCorrect)); // off: everything goes ahead
    s.setEnabled(true);
    s.signIn(*repo.byId(cashierId));
    EXPECT_TRUE(s.allows(Right::Checkout));
    EXPECT_FALSE(s.allows(Right::VoidCorrect));
    // An approval adds the manager's rights to the session but does not sign the cashier out. What
    // the manager's role lacks, such as resetting data, stays refused.
    s.approve(*repo.byId(managerId));
    EXPECT_TRUE(s.allows(Right::VoidCorrect));
    EXPECT_FALSE(s.allows(Right::ResetData));
    EXPECT_EQ(AuditActor::current().person, "Cato");
    EXPECT_EQ(AuditActor::current().approvedBy, "Mara");

    // Input keeps it open; five minutes without input close it.
    clock->advanceMs(AccessSession::kIdleMs - 1000);
    // Starts the idle time again. With a limit of 300,000 ms the approval is 598,000 ms old at the
    // next check but has been idle for 299,000, so it still holds.
    s.touch();
    clock->advanceMs(AccessSession::kIdleMs - 1000);
    EXPECT_TRUE(s.allows(Right::VoidCorrect));
    // Idle time now equals the limit exactly, and that already ends the approval.
    clock->advanceMs(1000);
    EXPECT_FALSE(s.allows(Right::VoidCorrect));
    // Input after the limit must not bring a lapsed approval back.
    s.touch();
    EXPECT_TRUE(AuditActor::current().approvedBy.isEmpty());

    // Showing the register ends it at once.
    s.approve(*repo.byId(managerId));
    s.endApproval();
    EXPECT_FALSE(s.allows(Right::VoidCorrect));
}

TEST_F(StaffTest, LockoutAfterFiveWrongPinsDoublesUpToFifteenMinutes)
{
    PinLockout lock;
    // Each lock doubles the last until the cap: after 480 seconds would come 960, which is cut to
    // 900, and it stays there.
    const qint64 expected[] = {30'000, 60'000, 120'000, 240'000, 480'000, 900'000, 900'000};
    for (const qint64 ms : expected) {
        // Counts from 1, so this makes four failures that don't lock yet; the fifth, below, does.
        for (int i = 1; i < PinLockout::kAttempts; ++i)
            EXPECT_FALSE(lock.recordFailure());
        EXPECT_FALSE(lock.isLocked());
        EXPECT_TRUE(lock.recordFailure());
        EXPECT_EQ(lock.remainingMs(), ms);
        // One millisecond short is still locked, and the full time is not. The wrong tries are
        // then counted from zero, but the length of the next lock keeps growing.
        clock->advanceMs(ms - 1);
        EXPECT_TRUE(lock.isLocked());
        clock->advanceMs(1);
        EXPECT_FALSE(lock.isLocked());
    }
    // Without this the next lock would last 900 seconds again and not the first 30.
    lock.recordSuccess();
    for (int i = 0; i < PinLockout::kAttempts; ++i)
        lock.recordFailure();
    EXPECT_EQ(lock.remainingMs(), PinLockout::kFirstLockMs); // a right PIN starts over
}

TEST_F(StaffTest, ResetOwnerIsRecordedAndReplacesTheLostPin)
{
    staffShop();
    EXPECT_EQ(repo.resetOwner(QStringLiteral("5550"), QString()), "Olga");
    EXPECT_FALSE(repo.verify(owner.id, kOwnerPin));
    // The new PIN works under the same id, so the owner's record was kept and no second owner was
    // made.
    EXPECT_TRUE(repo.verify(owner.id, QStringLiteral("5550")));
    AuditFilter f;
    f.action = AuditAction::kOwnerReset;
    EXPECT_EQ(AuditLog::list(db(), f).size(), 1u);
}

#ifdef TAVRIN_ADMIN
// Neither the database file nor anything the tools print holds a PIN that was used.
TEST_F(StaffTest, NoPinInTheFileOrTheOutput)
{
    staffShop();
    // Changing the PIN means that both the replaced and the new one have been used, and both are
    // searched for below.
    repo.changePin(cashierId, QStringLiteral("90817264"));
    repo.recordWrongPin(QStringLiteral("pad"), QStringLiteral("Cato"));
    // Kept now because the database is closed before the file is read.
    const QString path = db().path();
    // Runs the admin tool as a separate process on the same database file, expects it to succeed
    // and returns both output streams. TAVRIN_ADMIN holds the path of the program.
    auto run = [&](const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        p.start(QStringLiteral(TAVRIN_ADMIN), args + QStringList{QStringLiteral("--db"), path});
        p.write(input);
        // Closing the input lets a tool that reads it come to an end instead of waiting for more.
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput() + p.readAllStandardError();
    };
    // The new PIN goes in through standard input, typed twice, so it is not part of the command
    // line.
    QByteArray printed = run({QStringLiteral("staff"), QStringLiteral("reset-owner")}, "61529873\n61529873\n");
    printed += run({QStringLiteral("staff"), QStringLiteral("list")});
    printed += run({QStringLiteral("audit")});
    printed += run({QStringLiteral("audit"), QStringLiteral("--csv")});
    printed += run({QStringLiteral("audit"), QStringLiteral("verify")});
    // Makes sure the tools printed something real; the searches below would pass on empty output.
    EXPECT_TRUE(printed.contains("Olga")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("staff.owner_reset"));

    DatabaseHelper::instance().resetForTesting(); // closes the file so every page is on disk
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // In write-ahead mode SQLite can hold recent pages in this side file, so it is searched too if
    // it is there.
    QFile wal(path + QStringLiteral("-wal"));
    if (wal.open(QIODevice::ReadOnly))
        bytes += wal.readAll();
    for (const QString& pin : {kOwnerPin, kManagerPin, kCashierPin, QStringLiteral("90817264"), QStringLiteral("61529873")}) {
        EXPECT_FALSE(bytes.contains(pin.toLatin1())) << pin.toStdString();
        // Also looks for the PIN as hex text, where a digit such as 4 appears as 34.
        EXPECT_FALSE(bytes.contains(pin.toUtf8().toHex())) << pin.toStdString();
        EXPECT_FALSE(printed.contains(pin.toLatin1())) << pin.toStdString();
    }
}

TEST_F(StaffTest, AuditVerifySaysWhereTheChainBroke)
{
    staffShop();
    db().executeScript(QStringLiteral("UPDATE audit_log SET target = 'Nobody' WHERE id = 2"));
    QProcess p;
    p.start(QStringLiteral(TAVRIN_ADMIN), {QStringLiteral("audit"), QStringLiteral("verify"), QStringLiteral("--db"), db().path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    // A broken chain is told by the exit code as well as by the text: the same command ends with 0
    // when the log is whole, so scripts can rely on it.
    EXPECT_EQ(p.exitCode(), 1);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(AuditLog::kBrokenText)) << text.toStdString();
    EXPECT_TRUE(text.contains("First broken row: 2")) << text.toStdString();
}
#endif

} // namespace
