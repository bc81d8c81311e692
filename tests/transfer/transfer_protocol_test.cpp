/*
 * Checks the parts of a device-to-device transfer that need no socket: the link carried by the QR
 * code, the PIN, the limiter for wrong PINs and the choice of the address to offer. Time and
 * network interfaces are fed in by the tests, through a clock lambda and a lister built by
 * fedInterfaces, so the results do not depend on the machine. The throttle test is one long
 * sequence whose later totals rest on the earlier calls.
 */
#include "raw_http.h"

#include "features/data_transfer/models/transfer_connection_info.h"
#include "features/data_transfer/services/local_address_discovery.h"
#include "features/data_transfer/services/pin_throttle.h"
#include "features/data_transfer/services/transfer_pin.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace tavrin;

TEST(TransferConnectionInfoTest, UrisAndQrPayload)
{
    const TransferConnectionInfo info{QStringLiteral("192.168.1.7"), 54321, QStringLiteral("123456")};
    EXPECT_EQ(info.infoUri().toString(), QStringLiteral("http://192.168.1.7:54321/info?pin=123456"));
    EXPECT_EQ(info.bundleUri().toString(), QStringLiteral("http://192.168.1.7:54321/bundle?pin=123456"));
    EXPECT_EQ(info.toQrPayload(), QStringLiteral("tvrn-transfer://192.168.1.7:54321?pin=123456"));
    // Encoding and parsing must stay inverse: whatever toQrPayload writes, tryParseQr has to read
    // back as an equal value.
    EXPECT_EQ(TransferConnectionInfo::tryParseQr(info.toQrPayload()), info);
}

TEST(TransferConnectionInfoTest, TryParseQrTable)
{
    struct Case {
        const char* text;
        std::optional<TransferConnectionInfo> expected;
    };
    const TransferConnectionInfo ok{QStringLiteral("10.0.0.2"), 8080, QStringLiteral("654321")};
    // Surrounding whitespace is dropped before parsing, but the scheme is compared exactly. The
    // parser asks only for a PIN that is not blank, so the two-digit "12" passes here although
    // generated PINs have six digits.
    const Case cases[] = {
        {"tvrn-transfer://10.0.0.2:8080?pin=654321", ok},
        {"  \ttvrn-transfer://10.0.0.2:8080?pin=654321 \n", ok},
        {"tvrn-transfer://10.0.0.2:8080?pin=%20654321%20", ok},          // PIN trimmed
        {"tvrn-transfer://10.0.0.2:8080?pin=12", TransferConnectionInfo{"10.0.0.2", 8080, "12"}},
        {"tvrn-transfer://10.0.0.2?pin=654321", std::nullopt},            // no port
        {"tvrn-transfer://10.0.0.2:0?pin=654321", std::nullopt},          // port 0
        {"tvrn-transfer://10.0.0.2:8080", std::nullopt},                  // no pin
        {"tvrn-transfer://10.0.0.2:8080?pin=", std::nullopt},             // empty pin
        {"tvrn-transfer://10.0.0.2:8080?pin=%20%20", std::nullopt},       // blank pin
        {"TVRN-TRANSFER://10.0.0.2:8080?pin=654321", std::nullopt},       // scheme case
        {"tvrn-installer://10.0.0.2:8080?pin=654321", std::nullopt},      // other kind
        {"http://10.0.0.2:8080/?pin=654321", std::nullopt},
        {"tvrn-transfer://:8080?pin=654321", std::nullopt},               // no host
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransferConnectionInfo::tryParseQr(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(TransferPinTest, SixDigitsWithoutLeadingZeroAndExactMatch)
{
    // With 900000 possible PINs, 2000 draws give about two repeats on average, so a floor of 1900
    // distinct values leaves ample room for chance.
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString pin = TransferPin::generate();
        ASSERT_EQ(pin.size(), 6) << pin.toStdString();
        // toInt gives 0 for text that is not a number, so the lower bound rejects stray characters
        // as well as a leading zero: "012345" would become 12345.
        const int value = pin.toInt();
        ASSERT_GE(value, 100000);
        ASSERT_LE(value, 999999);
        seen.insert(pin);
    }
    EXPECT_GT(seen.size(), 1900); // not a constant or a short cycle
    EXPECT_TRUE(TransferPin::matches("123456", "123456"));
    EXPECT_FALSE(TransferPin::matches("123457", "123456"));
    EXPECT_FALSE(TransferPin::matches("12345", "123456"));
    EXPECT_FALSE(TransferPin::matches("1234567", "123456"));
    EXPECT_FALSE(TransferPin::matches("", "123456"));
    EXPECT_FALSE(TransferPin::matches("", "")); // no PIN set: nothing matches
}

TEST(PinThrottleTest, BlocksAnAddressAndDoublesThenEndsTheShare)
{
    qint64 now = 0;
    // The lambda reads now by reference, so time stands still until the test adds to it, and now
    // has to outlive the throttle.
    PinThrottle throttle([&] { return now; });
    const QString a = QStringLiteral("10.0.0.5");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(throttle.recordWrong(a), PinThrottle::Verdict::Counted);
    // Four wrong PINs are only counted; the fifth from the same address starts the block.
    EXPECT_EQ(throttle.blockedForMs(a), 0);
    EXPECT_EQ(throttle.recordWrong(a), PinThrottle::Verdict::AddressBlocked);
    EXPECT_EQ(throttle.blockedForMs(a), 60000);
    EXPECT_EQ(throttle.blockedForMs(QStringLiteral("10.0.0.6")), 0);

    now += 60000; // block over; the next five wrong ones block twice as long
    EXPECT_EQ(throttle.blockedForMs(a), 0);
    for (int i = 0; i < 4; ++i)
        throttle.recordWrong(a);
    EXPECT_EQ(throttle.recordWrong(a), PinThrottle::Verdict::AddressBlocked);
    EXPECT_EQ(throttle.blockedForMs(a), 120000);

    // Wrong PINs spread over more than a minute never block.
    const QString slow = QStringLiteral("10.0.0.7");
    // Any five of these calls span at least 4 x 15001 = 60004 ms, just over a minute, so five
    // never fall into one window.
    for (int i = 0; i < 8; ++i) {
        now += 15001;
        EXPECT_EQ(throttle.recordWrong(slow), PinThrottle::Verdict::Counted);
    }
    // The total covers all addresses: 5 + 5 from the first one and 8 from the slow one.
    EXPECT_EQ(throttle.wrongInShare(), 18);

    for (int i = 18; i < 49; ++i)
        throttle.recordWrong(QStringLiteral("10.1.%1.1").arg(i));
    EXPECT_EQ(throttle.recordWrong(QStringLiteral("10.2.0.1")), PinThrottle::Verdict::ShareExhausted);

    throttle.reset();
    EXPECT_EQ(throttle.blockedForMs(a), 0);
    EXPECT_EQ(throttle.wrongInShare(), 0);
}

namespace {

// Builds a lister that visits the given entries in order and throws on reaching index failAfter,
// so exactly that many entries are seen first. The default -1 matches no index. The entries are
// captured by value because the lister outlives this call.
InterfaceLister fedInterfaces(QList<NetworkInterfaceEntry> entries, int failAfter = -1)
{
    return [entries, failAfter](const std::function<void(const NetworkInterfaceEntry&)>& visit) {
        for (int i = 0; i < entries.size(); ++i) {
            if (i == failAfter)
                throw std::runtime_error("listing failed");
            visit(entries[i]);
        }
    };
}

} // namespace

TEST(LocalAddressDiscoveryTest, RanksPhysicalPrivateFirstAndVirtualLast)
{
    const QList<NetworkInterfaceEntry> entries = {
        {QStringLiteral("vEthernet (WSL)"), {QStringLiteral("172.28.16.1")}},
        {QStringLiteral("Ethernet"), {QStringLiteral("169.254.3.4"), QStringLiteral("8.8.1.2"), QStringLiteral("172.20.1.5")}},
        {QStringLiteral("Docker Desktop"), {QStringLiteral("192.168.65.1")}},
        {QStringLiteral("Wi-Fi"), {QStringLiteral("192.168.1.20"), QStringLiteral("10.5.0.3")}},
        {QStringLiteral("Tailscale"), {QStringLiteral("100.64.0.9")}},
    };
    const QStringList ranked = LocalAddressDiscovery::discoverLocalIpv4Addresses(fedInterfaces(entries));
    EXPECT_EQ(ranked, (QStringList{"172.20.1.5", "192.168.1.20", "10.5.0.3", "172.28.16.1", "8.8.1.2",
                                   "192.168.65.1", "100.64.0.9"}));
    EXPECT_EQ(LocalAddressDiscovery::chooseHost(ranked), QStringLiteral("172.20.1.5"));
}

TEST(LocalAddressDiscoveryTest, OnlyVirtualNoneAtAllAndAFailingList)
{
    // A virtual adapter is ranked low, not excluded: when it is all there is, its address is still
    // offered.
    const QStringList onlyVirtual = LocalAddressDiscovery::discoverLocalIpv4Addresses(
        fedInterfaces({{QStringLiteral("VMware Network Adapter VMnet8"), {QStringLiteral("192.168.80.1")}}}));
    EXPECT_EQ(onlyVirtual, QStringList{"192.168.80.1"});

    // A lone link-local address counts as no address, which leaves chooseHost with an empty list
    // and its loopback fallback.
    const QStringList none = LocalAddressDiscovery::discoverLocalIpv4Addresses(
        fedInterfaces({{QStringLiteral("Ethernet"), {QStringLiteral("169.254.9.9")}}}));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(LocalAddressDiscovery::chooseHost(none), QStringLiteral("127.0.0.1"));

    // The lister throws after the first of two entries. The exception must not get out of the
    // discovery, and the address already visited is kept.
    const QStringList partial = LocalAddressDiscovery::discoverLocalIpv4Addresses(
        fedInterfaces({{QStringLiteral("Wi-Fi"), {QStringLiteral("192.168.0.4")}},
                       {QStringLiteral("Ethernet"), {QStringLiteral("10.0.0.4")}}},
                      1));
    EXPECT_EQ(partial, QStringList{"192.168.0.4"});
}
