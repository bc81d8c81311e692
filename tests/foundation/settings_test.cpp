/*
 * Pins down the defaults, trimming, fallbacks and daily number counter of the store and payment
 * settings through the services' static calls. The fixture gives each test fresh settings and a
 * clock that moves only when told to. Tests write through save or getNextPriorityNumber and read
 * back through load; some also open the settings store directly to plant or read raw values. Since
 * that store carries the state from one call to the next, the steps inside a test build on each
 * other and cannot be reordered.
 */
#include "core/platform/clock.h"
#include "core/services/app_settings.h"
#include "core/services/payment_settings_service.h"
#include "core/services/store_settings_service.h"
#include "support/test_env.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::freshSettings();
        // One millisecond before midnight, so that a test can cross into the next day with
        // advanceMs(1).
        clock = std::make_shared<FixedClock>(QDateTime(QDate(2025, 5, 10), QTime(23, 59, 59, 999)));
        Clock::install(clock);
    }
    // The installed clock is global, so it is taken out again before another test can pick it up.
    void TearDown() override { Clock::install(nullptr); }

    // Each draw moves the stored counter, so calling this is a step of the test and not just a
    // read.
    static QList<int> draws(int n)
    {
        QList<int> out;
        for (int i = 0; i < n; ++i)
            out << StoreSettingsService::getNextPriorityNumber();
        return out;
    }
    // Blanks the tagline, logo path, phone and address and passes 0 as the counter, so that only
    // the name and limit vary. Without a limit, the stored one is loaded first and written back,
    // which leaves it as it was.
    static void saveLimit(std::optional<int> limit, const QString& name = QStringLiteral("Shop"))
    {
        StoreSettingsService::save({.storeName = name, .tagline = {}, .logoPath = {}, .phone = {}, .address = {}, .priorityResetLimit = limit.value_or(StoreSettingsService::load().priorityResetLimit), .currentPriorityNumber = 0});
    }

    std::shared_ptr<FixedClock> clock;
};

} // namespace

TEST_F(SettingsTest, FreshInstallDefaults)
{
    const OrderedMap store = StoreSettingsService::load().toMap();
    // The keys are compared as an ordered list, so a field that is added, renamed or moved fails
    // here.
    EXPECT_EQ(store.keys(), (QStringList{"storeName", "tagline", "logoPath", "phone", "address", "priorityResetLimit",
                                         "currentPriorityNumber"}));
    EXPECT_EQ(store.value("storeName").toString(), "Tavrin");
    EXPECT_EQ(store.value("tagline").toString(), "by Kervo Tech");
    for (const char* key : {"logoPath", "phone", "address"})
        EXPECT_EQ(store.value(key).toString(), "") << key;
    EXPECT_EQ(store.value("priorityResetLimit").toInt(), 100);
    EXPECT_EQ(store.value("currentPriorityNumber").toInt(), 0);

    const OrderedMap pay = PaymentSettingsService::load().toMap();
    EXPECT_EQ(pay.keys(), (QStringList{"gcashName", "gcashNumber", "gcashQrData", "mayaName", "mayaNumber", "mayaQrData"}));
    EXPECT_EQ(pay.value("gcashName").toString(), "Kervo Tech Merchant");
    EXPECT_EQ(pay.value("mayaName").toString(), "Kervo Tech Merchant");
    // Only the shape of the default numbers is fixed: 11 characters that begin with 09.
    for (const char* key : {"gcashNumber", "mayaNumber"}) {
        const QString number = pay.value(key).toString();
        EXPECT_EQ(number.size(), 11) << key;
        EXPECT_TRUE(number.startsWith("09")) << key;
    }
    EXPECT_NE(pay.value("gcashNumber"), pay.value("mayaNumber"));
    // The default QR texts must carry the same numbers as the account fields, so changing a
    // default number means changing both.
    const QUrl gcash(pay.value("gcashQrData").toString());
    EXPECT_TRUE(gcash.scheme().startsWith("http"));
    EXPECT_EQ(gcash.path(), "/pay");
    EXPECT_EQ(QUrlQuery(gcash).queryItemValue("account"), pay.value("gcashNumber").toString());
    EXPECT_EQ(pay.value("mayaQrData").toString(), "maya://pay?merchant=" + pay.value("mayaNumber").toString());
}

TEST_F(SettingsTest, SavingStoreSettings)
{
    // A name that is blank after trimming falls back to the default, the other texts just lose
    // their outer spaces, and a limit of 0 reads back as 100.
    StoreSettingsService::save({.storeName = "   ", .tagline = "  Fresh daily ", .logoPath = " /logo.png ", .phone = " 0917 ", .address = "  12 Main St ", .priorityResetLimit = 0, .currentPriorityNumber = 0});
    OrderedMap s = StoreSettingsService::load().toMap();
    EXPECT_EQ(s.value("storeName").toString(), "Tavrin");
    EXPECT_EQ(s.value("tagline").toString(), "Fresh daily");
    EXPECT_EQ(s.value("address").toString(), "12 Main St");
    EXPECT_EQ(s.value("logoPath").toString(), "/logo.png");
    EXPECT_EQ(s.value("phone").toString(), "0917");
    EXPECT_EQ(s.value("priorityResetLimit").toInt(), 100);

    saveLimit(25);
    EXPECT_EQ(StoreSettingsService::load().toMap().value("priorityResetLimit").toInt(), 25);
    // A negative limit does not leave the stored 25 in place; it brings back the default 100.
    saveLimit(-5);
    EXPECT_EQ(StoreSettingsService::load().toMap().value("priorityResetLimit").toInt(), 100);
    saveLimit(7);
    saveLimit(std::nullopt); // no limit given: the stored one stays
    EXPECT_EQ(StoreSettingsService::load().toMap().value("priorityResetLimit").toInt(), 7);

    // An empty tagline is stored as empty, not replaced by the default.
    StoreSettingsService::save({.storeName = "Shop", .tagline = {}, .logoPath = {}, .phone = {}, .address = {}, .priorityResetLimit = StoreSettingsService::load().priorityResetLimit, .currentPriorityNumber = 0});
    EXPECT_EQ(StoreSettingsService::load().toMap().value("tagline").toString(), "");

    // Saving never touches the counter.
    draws(2);
    // saveLimit passes a counter of 0, so the 2 read back below shows that save ignores that
    // field.
    saveLimit(50);
    EXPECT_EQ(StoreSettingsService::load().toMap().value("currentPriorityNumber").toInt(), 2);
}

TEST_F(SettingsTest, PriorityNumbersRestartEachDayAndAtTheLimit)
{
    EXPECT_EQ(draws(3), (QList<int>{1, 2, 3}));
    clock->advanceMs(1); // midnight: a new day
    // The counter stood at 3 with the limit far off, so the changed date alone restarts it.
    EXPECT_EQ(draws(2), (QList<int>{1, 2}));

    clock->advanceDays(1);
    saveLimit(3);
    // The limit itself is still handed out: 1, 2, 3, and only then 1 again. The counter is left at
    // 2 for the next step.
    EXPECT_EQ(draws(5), (QList<int>{1, 2, 3, 1, 2}));

    // Lowering the limit below the current number makes the next draw 1.
    saveLimit(10);
    draws(4); // 3, 4, 5, 6
    // The counter is at 6, so the next number would be 7, which is past the new limit of 4.
    saveLimit(4);
    EXPECT_EQ(draws(2), (QList<int>{1, 2}));

    // Reset gives 1 again on the same day and keeps the limit.
    StoreSettingsService::resetPriorityNumber();
    EXPECT_EQ(draws(1), (QList<int>{1}));
    EXPECT_EQ(StoreSettingsService::load().toMap().value("priorityResetLimit").toInt(), 4);

    // The counter survives in the store between calls (nothing cached).
    EXPECT_EQ(StoreSettingsService::load().toMap().value("currentPriorityNumber").toInt(), 1);
    // 10 May plus the one millisecond and the one day is 12 May. The date is kept as ISO text next
    // to the counter.
    EXPECT_EQ(openAppSettings()->value("last_priority_date").toString(), "2025-05-12");
}

TEST_F(SettingsTest, PaymentSettingsAreTrimmedAndEmptyStaysEmpty)
{
    // The values go in by position, names before numbers before QR data. Unlike the store name, an
    // empty merchant name is kept and not replaced by the default.
    PaymentSettingsService::save({"", " 09170000000 ", " https://pay.example/x ", " Maya Shop ", "", ""});
    const OrderedMap pay = PaymentSettingsService::load().toMap();
    EXPECT_EQ(pay.value("gcashName").toString(), "");
    EXPECT_EQ(pay.value("gcashNumber").toString(), "09170000000");
    EXPECT_EQ(pay.value("gcashQrData").toString(), "https://pay.example/x");
    EXPECT_EQ(pay.value("mayaName").toString(), "Maya Shop");
    EXPECT_EQ(pay.value("mayaNumber").toString(), "");
    EXPECT_EQ(pay.value("mayaQrData").toString(), "");
}

TEST_F(SettingsTest, SaveThatCannotBeWrittenRaisesInsteadOfReportingSuccess)
{
    // A folder where the settings file belongs: the store cannot be written, even by root.
    const QString file = openAppSettings()->fileName();
    // mkpath cannot make a folder where a file of that name already stands, so the file goes
    // first.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    // Takes the blocking folder away however the test body is left from here on, so that later
    // tests can write their settings.
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup{file};

    // Turns the thrown error into its text. A save that returns normally gives "(no error)", so a
    // silent failure shows up as a mismatch.
    const auto messageOf = [](const std::function<void()>& save) {
        try {
            save();
        } catch (const AppError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    };
    EXPECT_EQ(messageOf([] { saveLimit(5); }),
              "The settings could not be saved: the settings file cannot be written.");
    // Drawing a number writes the counter, so it has to raise too and not hand out a number that
    // was never stored.
    EXPECT_EQ(messageOf([] { StoreSettingsService::getNextPriorityNumber(); }),
              AppSettingsTexts::kNotWritable);
    EXPECT_EQ(messageOf([] { PaymentSettingsService::save({"A", "1", "", "B", "2", ""}); }),
              AppSettingsTexts::kNotWritable);
}

TEST_F(SettingsTest, DamagedCounterOrLimitNeverGivesANegativeOrStuckNumber)
{
    const QString today = QStringLiteral("2025-05-10");
    // Each row plants raw values and gives the next two draws and the limit as load reads it. For
    // example, an unreadable limit with a counter of 99 gives 100, the default limit, and then 1.
    const struct {
        QVariant limit;   // invalid: absent
        QVariant current;
        QList<int> expected;
        int limitRead;
    } cases[] = {
        // A counter stored at the largest int wraps to 1 instead of going negative.
        {QVariant(), 2147483647, {1, 2}, 100},
        {2147483647, 2147483647, {1, 2}, 2147483647},
        {2147483647, 2147483646, {2147483647, 1}, 2147483647},
        // An unreadable limit counts as the default 100, not as 0 (which made every number 1).
        {QStringLiteral("abc"), 5, {6, 7}, 100},
        {QStringLiteral("abc"), 99, {100, 1}, 100},
        {QStringLiteral(""), 41, {42, 43}, 100},
        {QStringLiteral("99999999999"), 3, {4, 5}, 100},
        // An unreadable or negative counter counts as none drawn.
        {10, QStringLiteral("xyz"), {1, 2}, 10},
        {10, -7, {1, 2}, 10},
    };
    for (const auto& c : cases) {
        auto s = openAppSettings();
        // Drops what the row before left behind, so that a row without a limit really has no limit
        // key.
        s->clear();
        if (c.limit.isValid())
            s->setValue("priority_reset_limit", c.limit);
        s->setValue("current_priority_number", c.current);
        // With any other date the day change would restart the counter and hide the planted value.
        s->setValue("last_priority_date", today);
        // The planted values are written out and this handle is let go before the service opens
        // the settings itself.
        s->sync();
        s.reset();
        EXPECT_EQ(draws(2), c.expected) << c.limit.toString().toStdString() << " / " << c.current.toString().toStdString();
        EXPECT_EQ(StoreSettingsService::load().toMap().value("priorityResetLimit").toInt(), c.limitRead);
    }
}
