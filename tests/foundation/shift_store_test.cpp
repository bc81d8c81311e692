/*
 * Checks how shifts are opened, closed and found through ShiftRepository, on a database made fresh
 * for each test. A fixed clock lets the opening and closing times be compared exactly.
 */
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "features/shifts/repositories/shift_repository.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

class ShiftStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::freshDatabase();
        // The 125 ms would expose a store that drops the milliseconds.
        clock = std::make_shared<FixedClock>(QDateTime(QDate(2025, 8, 4), QTime(8, 0, 0, 125)));
        Clock::install(clock);
    }
    void TearDown() override { Clock::install(nullptr); }

    std::shared_ptr<FixedClock> clock;
    ShiftRepository repo;
};

} // namespace

TEST_F(ShiftStoreTest, ActiveShiftIsTheOpenOneWithTheHighestId)
{
    EXPECT_FALSE(repo.getActiveShift().has_value());
    for (int i = 1; i <= 5; ++i)
        repo.startShift(QStringLiteral("Cashier %1").arg(i), "", 100);
    // Ids start at 1 on a fresh database, so this leaves 3 and 5 open. Closing 5 must then bring
    // back 3.
    for (qint64 id : {1, 2, 4})
        repo.closeShift("", id, 100, 100);
    const auto active = repo.getActiveShift();
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->id, 5);
    repo.closeShift("", 5, 100, 100);
    EXPECT_EQ(repo.getActiveShift()->id, 3);
    EXPECT_FALSE(repo.getShiftById(99).has_value());
}

TEST_F(ShiftStoreTest, StartingAShift)
{
    const qint64 id = repo.startShift("Ana Cruz", "Morning", 1000.0);
    const auto shift = repo.getShiftById(id);
    ASSERT_TRUE(shift.has_value());
    EXPECT_EQ(shift->cashierName, "Ana Cruz");
    EXPECT_EQ(shift->notes, "Morning");
    EXPECT_DOUBLE_EQ(shift->startingCash, 1000.0);
    EXPECT_DOUBLE_EQ(shift->expectedCash, 1000.0);
    EXPECT_EQ(shift->status, "OPEN");
    EXPECT_EQ(shift->openedAt, clock->now());
    // These three stay unset until the shift is closed.
    EXPECT_FALSE(shift->actualCash || shift->cashDifference || shift->closedAt);
    // Opening does not close a shift that is already open.
    const qint64 second = repo.startShift("Ben", "", 0.0);
    EXPECT_EQ(repo.getShiftById(id)->status, "OPEN");
    EXPECT_EQ(repo.getActiveShift()->id, second);
    EXPECT_DOUBLE_EQ(repo.getShiftById(second)->expectedCash, 0.0);
}

TEST_F(ShiftStoreTest, ClosingStoresTheDifference)
{
    // In doubles, 100.1 - 100.2 is not exactly -0.1, so the last row writes out the subtraction
    // and would catch any rounding.
    const struct { double actual, expected, difference; } cases[] = {
        {950, 1000, -50}, {950, 900, 50}, {1000, 1000, 0}, {100.1, 100.2, 100.1 - 100.2}};
    for (const auto& c : cases) {
        const qint64 id = repo.startShift("Ana", "opening note", 500);
        // Keeps the closing time apart from the opening time, so that mixing them up would fail.
        clock->advanceMs(3600 * 1000);
        EXPECT_EQ(repo.closeShift("", id, c.actual, c.expected), 1);
        const Shift s = *repo.getShiftById(id);
        EXPECT_EQ(s.status, "CLOSED");
        EXPECT_EQ(*s.actualCash, c.actual);
        EXPECT_EQ(s.expectedCash, c.expected);
        EXPECT_EQ(*s.cashDifference, c.difference); // unrounded
        EXPECT_EQ(*s.closedAt, clock->now());
        EXPECT_EQ(s.notes, ""); // the closing notes replace the opening ones, empty included
    }
    // The result is the number of shifts changed, so an unknown id gives 0 and does not raise.
    EXPECT_EQ(repo.closeShift("x", 999, 1, 1), 0);
}
