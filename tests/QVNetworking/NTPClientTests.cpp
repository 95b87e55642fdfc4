// The SNTP client against a local server: the offset from the four
// timestamps, answers it must refuse or ignore, and its report.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "Dispatch/Dispatch.h"
#include "Net/NTP/NTPClient.h"
#include "support/ResolverGuard.h"
#include "support/SntpResponder.h"

namespace {

// Runs NTPClient against an SntpResponder on the loopback address and checks the offset it
// computes, the answers it drops and when it reports. The device clock is manual and stands still
// at this time unless a test advances it, so offsets are exact and time-outs happen on demand. A
// query's result comes back through the main run loop, which the tests must keep running while
// they wait. Two further tests check the timestamp format and the address rules without the
// responder.
constexpr double kDeviceWall = 1700000000.5;

// Notes what the client shows at the moment of its report and then finishes it, as a user of the
// client would. A report count above one would reveal a repeated report.
class RecordingDelegate : public NTPClientDelegate {
public:
    explicit RecordingDelegate(std::shared_ptr<NTPClient> client) : client(std::move(client)) {}
    void reportFromDelegate() override {
        ++reports;
        onMainThread = KVIsMainThread();
        offset = client->offset();
        client->finish();
    }
    // Owns the client: startQuery returns only the delegate, so this pointer keeps the client
    // alive while the answer is under way.
    std::shared_ptr<NTPClient> client;
    int reports = 0;
    bool onMainThread = false;
    // Empty before the report as well as after a query that failed, so it means something only
    // once reports is above zero.
    std::optional<double> offset;
};

class NTPClientTest : public ::testing::Test {
protected:
    void SetUp() override { KVClock::useManualClock(kDeviceWall); }
    void TearDown() override {
        // Runs what is still queued while the manual clock is in force, so that it does not spill
        // into the next test.
        RunLoop::main().runUntilIdle();
        KVClock::useRealClock();
    }

    // A client for the local server with a delegate that records its report.
    std::shared_ptr<RecordingDelegate> startQuery() {
        auto client = NTPClient::create("127.0.0.1", responder.port());
        // EXPECT instead of ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return one.
        EXPECT_NE(client, nullptr);
        auto delegate = std::make_shared<RecordingDelegate>(client);
        client->setDelegate(delegate);
        client->sendTimeQuery();
        return delegate;
    }

    bool waitForReport(const RecordingDelegate& delegate) {
        return RunLoop::main().runUntil([&] { return delegate.reports > 0; });
    }

    SntpResponder responder;
};

TEST(NTPWireFormat, TimestampsConvertAcrossEras) {
    EXPECT_EQ(ntp::timestampFromUnix(0), ntp::kUnixEpochOffset << 32);
    // The upper 32 bits hold seconds and the lower 32 a binary fraction, so the half second
    // becomes 0x80000000.
    EXPECT_EQ(ntp::timestampFromUnix(1.5), ((ntp::kUnixEpochOffset + 1) << 32) | 0x80000000ULL);
    // 2036-02-07 06:28:16 UTC wraps to era 1, whose seconds start again at 0.
    const double eraOneStart = 4294967296.0 - static_cast<double>(ntp::kUnixEpochOffset);
    EXPECT_EQ(ntp::timestampFromUnix(eraOneStart), 0u);
    // Samples lie on both sides of the wrap, so reading back must pick the right era from the
    // seconds alone. The tolerance allows for doubles, which at this size are spaced some 2e-7 to
    // 5e-7 apart.
    const double samples[] = {0.0, 1700000000.25, eraOneStart - 0.5, eraOneStart + 0.75, 2500000000.125};
    for (double t : samples) EXPECT_NEAR(ntp::unixFromTimestamp(ntp::timestampFromUnix(t)), t, 1e-6) << t;

    uint8_t bytes[8];
    // Network byte order: the most significant byte comes first.
    ntp::writeTimestamp(bytes, 0x0102030405060708ULL);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[7], 0x08);
    EXPECT_EQ(ntp::readTimestamp(bytes), 0x0102030405060708ULL);
}

TEST(NTPAddress, ResolvesNamesAndAcceptsOnlyNumericAddresses) {
    EXPECT_EQ(NTPClient::ipAddressForHost("127.0.0.1"), "127.0.0.1");
    const auto localhost = NTPClient::ipAddressForHost("localhost");
    ASSERT_TRUE(localhost.has_value());
    EXPECT_TRUE(*localhost == "127.0.0.1" || *localhost == "::1") << *localhost;
    EXPECT_EQ(NTPClient::ipAddressForHost(""), std::nullopt);
    kvtest::expectRefusedLookup("bad..name");  // never sent: the tests' resolver refuses outside names
    EXPECT_EQ(NTPClient::ipAddressForHost("bad..name"), std::nullopt);

    EXPECT_NE(NTPClient::create("127.0.0.1"), nullptr);
    EXPECT_NE(NTPClient::create("::1", 1123), nullptr);
    // A name has to go through ipAddressForHost first; create takes only a numeric address and
    // refuses port 0.
    EXPECT_EQ(NTPClient::create("localhost"), nullptr);
    EXPECT_EQ(NTPClient::create(""), nullptr);
    EXPECT_EQ(NTPClient::create("127.0.0.1", 0), nullptr);
}

TEST_F(NTPClientTest, OffsetAveragesBothLegsAndReportsOnMainThread) {
    // The server took half a second between receiving and answering.
    const double serverReceived = kDeviceWall - 100.0;
    // With T1 = T4 = 1700000000.5, T2 is 1699999900.5 and T3 is 1699999901.0. The legs give 100
    // and 99.5, so the offset is 99.75.
    responder.setServerTimes(serverReceived, serverReceived + 0.5);
    auto delegate = startQuery();
    ASSERT_TRUE(waitForReport(*delegate));

    EXPECT_EQ(delegate->reports, 1);
    EXPECT_TRUE(delegate->onMainThread);
    ASSERT_TRUE(delegate->offset.has_value());
    // Device minus server: ((T1 - T2) + (T4 - T3)) / 2 with T1 = T4.
    EXPECT_NEAR(*delegate->offset, 100.0 - 0.25, 1e-6);
    EXPECT_TRUE(delegate->client->hasReported());
    EXPECT_TRUE(delegate->client->isFinished());
}

TEST_F(NTPClientTest, DeviceBehindTheServerGivesNegativeOffset) {
    // A device that is slow by 3600.125 seconds gets a negative offset, so subtracting the offset
    // from device time yields server time.
    responder.setServerTime(kDeviceWall + 3600.125);
    auto delegate = startQuery();
    ASSERT_TRUE(waitForReport(*delegate));
    ASSERT_TRUE(delegate->offset.has_value());
    EXPECT_NEAR(*delegate->offset, -3600.125, 1e-6);
}

TEST_F(NTPClientTest, RefusingAnswersEndTheQueryWithoutOffset) {
    for (auto mode : {SntpResponder::Mode::KissOfDeath, SntpResponder::Mode::Unsynchronised}) {
        SCOPED_TRACE(static_cast<int>(mode));
        responder.setMode(mode);
        auto delegate = startQuery();
        // The clock stands still here, so the report can come only from the refused answer itself.
        ASSERT_TRUE(waitForReport(*delegate));  // no time-out needed
        EXPECT_EQ(delegate->offset, std::nullopt);
    }
}

TEST_F(NTPClientTest, ForeignOrShortAnswersAreSkippedForTheGenuineOne) {
    responder.setServerTime(kDeviceWall - 30);
    for (auto mode : {SntpResponder::Mode::ForeignFirst, SntpResponder::Mode::ShortFirst}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // The unusable datagram arrives before the real one, so the client has to go on listening
        // after dropping it instead of ending the query.
        responder.setMode(mode);
        auto delegate = startQuery();
        ASSERT_TRUE(waitForReport(*delegate));
        ASSERT_TRUE(delegate->offset.has_value());
        EXPECT_NEAR(*delegate->offset, 30.0, 1e-6);
    }
}

TEST_F(NTPClientTest, SilentServerEndsAtTheTimeOutOnTheClock) {
    responder.setMode(SntpResponder::Mode::Silent);
    auto client = NTPClient::create("127.0.0.1", responder.port());
    ASSERT_NE(client, nullptr);
    // The client is built by hand because startQuery sends at once, and the time-out is to be set
    // before the query goes out.
    client->setTimeout(2.5);
    auto delegate = std::make_shared<RecordingDelegate>(client);
    client->setDelegate(delegate);
    client->sendTimeQuery();
    // Waits until the query has reached the server, so that the clock moves only while the client
    // is waiting for an answer.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return responder.queryCount() == 1; }));

    KVClock::advance(2.5);
    ASSERT_TRUE(waitForReport(*delegate));
    EXPECT_EQ(delegate->offset, std::nullopt);
}

TEST_F(NTPClientTest, FinishedClientNeverReports) {
    responder.setMode(SntpResponder::Mode::Silent);
    auto delegate = startQuery();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return responder.queryCount() == 1; }));
    delegate->client->finish();
    // Moves past the default time-out, so a timer that outlived finish() would fire and show up as
    // a report.
    KVClock::advance(NTPClient::kDefaultTimeout + 1);
    EXPECT_TRUE(RunLoop::main().runUntilIdle());
    EXPECT_EQ(delegate->reports, 0);
    EXPECT_FALSE(delegate->client->hasReported());
}

TEST_F(NTPClientTest, SendsOneQueryAndOutlivesItsDelegate) {
    responder.setServerTime(kDeviceWall);
    auto client = NTPClient::create("127.0.0.1", responder.port());
    ASSERT_NE(client, nullptr);
    {
        // Has no client, since it must never be called: reportFromDelegate would dereference the
        // null pointer.
        auto delegate = std::make_shared<RecordingDelegate>(nullptr);
        client->setDelegate(delegate);
    }  // the delegate is gone before the answer
    client->sendTimeQuery();
    client->sendTimeQuery();
    // With no delegate left, the client's own flag is the only sign that the query has ended.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return client->hasReported(); }));
    EXPECT_EQ(responder.queryCount(), 1);
    // A missing offset becomes -1, which lies far outside the tolerance and fails the check.
    EXPECT_NEAR(client->offset().value_or(-1), 0.0, 1e-6);
}

}  // namespace
