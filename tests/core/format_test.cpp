/*
 * Fixes the wording of money, dates, times, numbers and counted words as users see or type them,
 * and the stored form of times. Most tests are tables of input and expected text, with the input
 * printed on failure. For times the main rule is a round trip: what toIsoLocal writes,
 * parseIsoLocal must read back as the same moment. Input that cannot be read must give an empty
 * result or come back unchanged.
 */
#include "core/format.h"
#include "core/wording.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tavrin;

TEST(Format, MoneyNeverShowsNegativeZero)
{
    // -0.004 rounds to zero and must lose its minus sign as well. 0.005 goes up to 0.01.
    const struct { double v; const char* want; } cases[] = {
        {0.0, "PHP 0.00"}, {-0.0, "PHP 0.00"}, {-0.004, "PHP 0.00"}, {1234.5, "PHP 1234.50"},
        {-75.0, "PHP -75.00"}, {0.005, "PHP 0.01"}, {1e6, "PHP 1000000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMoney(c.v), QString::fromLatin1(c.want)) << c.v;
}

TEST(Format, CashDifferenceSign)
{
    EXPECT_EQ(formatCashDifference(0.0), "+PHP 0.00");
    // The sign is chosen after rounding: -0.001 shows as zero and so gets the plus. Real shortages
    // keep the minus after the currency.
    EXPECT_EQ(formatCashDifference(-0.001), "+PHP 0.00");
    EXPECT_EQ(formatCashDifference(25.0), "+PHP 25.00");
    EXPECT_EQ(formatCashDifference(-75.0), "PHP -75.00");
}

TEST(Format, IsoLocalRoundTripAndLenientReading)
{
    const QDateTime dt(QDate(2026, 12, 15), QTime(9, 5, 7, 42));
    // Milliseconds are padded to three digits: 42 becomes .042.
    EXPECT_EQ(toIsoLocal(dt), "2026-12-15T09:05:07.042");
    EXPECT_EQ(parseIsoLocal(toIsoLocal(dt)), dt);

    // Digits past the milliseconds are cut, and a single digit is a tenth, so ".5" is 500 ms. A
    // trailing Z is accepted but does not shift the time: the clock reading stays 09:05:07.
    const struct { const char* text; QTime want; } ok[] = {
        {"2026-12-15T09:05:07.042123", QTime(9, 5, 7, 42)},
        {"2026-12-15 09:05:07.042", QTime(9, 5, 7, 42)},
        {"2026-12-15T09:05:07", QTime(9, 5, 7)},
        {"2026-12-15T09:05", QTime(9, 5)},
        {"2026-12-15T09:05:07.5", QTime(9, 5, 7, 500)},
        {"2026-12-15T09:05:07,042", QTime(9, 5, 7, 42)},
        {" 2026-12-15T09:05:07.042Z", QTime(9, 5, 7, 42)},
    };
    for (const auto& c : ok) {
        const auto got = parseIsoLocal(QString::fromLatin1(c.text));
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(got->time(), c.want) << c.text;
        EXPECT_EQ(got->date(), QDate(2026, 12, 15));
    }
    // Some of these have the right shape but name no real moment, such as month 13, hour 25 or 30
    // February. The last has a letter inside the fraction.
    for (const char* bad : {"", "yesterday", "2026-13-01T00:00:00", "2026-12-15T25:00:00",
                            "2026-02-30T10:00:00.000", "2026-12-15T09:05:07.04x"})
        EXPECT_FALSE(parseIsoLocal(QString::fromLatin1(bad))) << bad;
}

TEST(Format, StoredTimesReadAsTheLocalTimeOnEveryDayOfAZoneWithDaylightSaving)
{
    // Days of 2031 that no other test reads, so the per-day offsets are looked up in this zone.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    // Two of the days change their offset: on 9 March 1:30 is at UTC-5 and 3:30 at UTC-4, and on 2
    // November it goes back. One offset for the whole day would get one of each pair wrong.
    for (const auto& [date, time] : {std::pair{QDate(2031, 1, 15), QTime(9, 30)},
                                     std::pair{QDate(2031, 3, 9), QTime(1, 30)},   // spring forward at 2:00
                                     std::pair{QDate(2031, 3, 9), QTime(3, 30)},
                                     std::pair{QDate(2031, 7, 4), QTime(12, 0, 0, 250)},
                                     std::pair{QDate(2031, 11, 2), QTime(0, 30)},  // fall back at 2:00
                                     std::pair{QDate(2031, 11, 2), QTime(23, 59, 59, 999)}}) {
        const QDateTime local(date, time);
        const auto read = parseIsoLocal(toIsoLocal(local));
        ASSERT_TRUE(read) << qPrintable(toIsoLocal(local));
        EXPECT_EQ(*read, local) << qPrintable(toIsoLocal(local));
        // Two date-times with different offsets can still be equal as moments, so the offset is
        // compared separately.
        EXPECT_EQ(read->offsetFromUtc(), local.offsetFromUtc()) << qPrintable(toIsoLocal(local));
        EXPECT_EQ(toIsoLocal(*read), toIsoLocal(local));
    }
    // A null value means TZ was not set before, which differs from set but empty, so it is removed
    // again.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
}

TEST(Format, ReceiptAndReportDates)
{
    const QDateTime dt(QDate(2026, 3, 4), QTime(15, 7));
    EXPECT_EQ(formatReceiptDateTime(dt), "2026-03-04 03:07 PM");
    // Half past midnight is 12:30 AM on the 12-hour clock, not 00:30.
    EXPECT_EQ(formatReceiptDateTime(QDateTime(QDate(2026, 3, 4), QTime(0, 30))), "2026-03-04 12:30 AM");
    // From stored text, as long lists format it: the same as through a date-time.
    for (const char* stored : {"2026-03-04T15:07:00.000", "2026-03-04T00:30:00.000", "2026-03-04T12:00:59.999",
                               "2026-03-04T11:59:00.000", "2026-03-04 09:05:07.042123", "2026-03-04T09:05"})
        EXPECT_EQ(formatReceiptDateTime(QString::fromLatin1(stored)),
                  formatReceiptDateTime(*parseIsoLocal(QString::fromLatin1(stored))))
            << stored;
    // The loop only shows that both ways agree; this pins the text itself.
    EXPECT_EQ(formatReceiptDateTime(QStringLiteral("2026-03-04T15:07:00.000")), "2026-03-04 03:07 PM");
    // Unreadable text is shown as it stands rather than as a blank.
    EXPECT_EQ(formatReceiptDateTime(QStringLiteral("not a time")), "not a time");
    EXPECT_EQ(formatReportDate(QDate(2026, 3, 4)), "Mar 04, 2026");
}

TEST(Format, ParseDecimal)
{
    EXPECT_EQ(parseDecimal(" 12.50 "), 12.5);
    EXPECT_EQ(parseDecimal("0"), 0.0);
    EXPECT_EQ(parseDecimal("-5"), -5.0);
    EXPECT_EQ(parseDecimal(".5"), 0.5);
    // A comma is not taken as a thousands separator. "nan" and "inf" are refused though many
    // number parsers take them, and 1e999 is too large for a double.
    for (const char* bad : {"", "abc", "1,000", "12.3.4", "nan", "inf", "1e999"})
        EXPECT_FALSE(parseDecimal(QString::fromLatin1(bad))) << bad;
}

TEST(Format, CountedWordsAndArticles)
{
    // Only 1 takes the singular; zero is plural.
    EXPECT_EQ(countOf(0, "shift", "shifts"), "0 shifts");
    EXPECT_EQ(countOf(1, "shift", "shifts"), "1 shift");
    EXPECT_EQ(countOf(2, "selected product", "selected products"), "2 selected products");
    // The first letter decides, whatever its case, and an empty word gets "a".
    for (const auto& [word, article] : std::vector<std::pair<QString, QString>>{
             {"android", "an"}, {"Ios", "an"}, {"windows", "a"}, {"linux", "a"}, {"", "a"}})
        EXPECT_EQ(indefiniteArticle(word), article) << word.toStdString();
}
