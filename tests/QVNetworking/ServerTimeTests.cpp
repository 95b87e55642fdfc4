// The corrected server time, on the manual clock, with a local SNTP server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <any>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Net/KVHTTPHeaders.h"
#include "Foundation/NSNotificationCenter.h"
#include "LocalServer/KVLocalServer.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVNetworking/QVNetTimeManager.h"
#include "support/ResolverGuard.h"
#include "support/SntpResponder.h"
#include "support/TestSupport.h"

namespace {

// 2023-11-14 22:13:20 UTC, a whole second.
constexpr double kDeviceWall = 1700000000.0;
// The half second makes rounding visible. 1000.5 counts as 1000 whole seconds, another 0.49 stays
// within that second, and 0.02 more gives 1001.01, which counts as 1001.
constexpr double kMonotonicStart = 1000.5;

// Goes through the default notification centre, so a manager reacts through its own observer and
// not through a direct call. The tests set the clock first, call this, and read the result on the
// next line, so they rely on the observer having run before this returns.
void enterForeground() {
    NSNotificationCenter::defaultCenter()->postNotificationName(kQVAppWillEnterForegroundNotification);
}


// Every test here gets its own manager, since a manager spends its one judgement on the first
// usable date. With the manual clock and the loopback responder, a test decides the device's time,
// the uptime and the NTP answer itself.
class ServerTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock is in place before the manager is created, so a time read during
        // creation already comes from the test's values.
        KVClock::useManualClock(kDeviceWall, kMonotonicStart);
        manager = QVNetTimeManager::create();
        manager->setNtpServerHost("127.0.0.1");
        // The responder is a member, so it exists and has its port before SetUp runs. Host and
        // port must both be set before judgeTime, because a wrong device clock starts the query
        // inside that call.
        manager->setNtpServerPort(responder.port());
    }

    void TearDown() override {
        // The order matters. Releasing the manager ends a query still open, the loop then drains
        // what is left while time is still manual, and only then does the real clock return.
        manager.reset();
        RunLoop::main().runUntilIdle();
        KVClock::useRealClock();
    }

    // Runs the main loop until the NTP query has reported and been finished.
    bool waitForNtpReport() {
        // The association is null until a judgement finds the device clock wrong, hence the check
        // before isFinished. Finished covers failure too, so a caller has to look at the ruler or
        // the offset to learn whether a time came back.
        return RunLoop::main().runUntil([&] {
            const auto& client = manager->netAssociation();
            return client && client->isFinished();
        });
    }

    SntpResponder responder;
    std::shared_ptr<QVNetTimeManager> manager;
};

TEST_F(ServerTimeTest, SharedManagerIsOneInstanceAskingNoTimeServerByDefault) {
    const auto shared = QVNetTimeManager::shareManager();
    // Compares the two pointers, so it proves one shared object and not merely two managers in the
    // same state.
    EXPECT_EQ(shared, QVNetTimeManager::shareManager());
    EXPECT_EQ(QVNetHosts::defaults().time, "");
    EXPECT_EQ(shared->ntpServerHost(), QVNetConfig::hosts().time);
    // 123 is the standard NTP port, used when the setting names none.
    EXPECT_EQ(shared->ntpServerPort(), 123);
    // The shared instance outlives a test. This line and the next hold only as long as nothing
    // else in the same process has handed it a usable date.
    EXPECT_TRUE(shared->needJudgeTime());
    EXPECT_TRUE(shared->timeIsRight());
}

TEST_F(ServerTimeTest, UpTimesAreWholeMonotonicSeconds) {
    EXPECT_EQ(QVNetTimeManager::getSystemUpTimes(), 1000);
    // 1000.99 still reads 1000, so the uptime is cut down to whole seconds and not rounded to the
    // nearest.
    KVClock::advance(0.49);
    EXPECT_EQ(QVNetTimeManager::getSystemUpTimes(), 1000);
    KVClock::advance(0.02);
    EXPECT_EQ(QVNetTimeManager::getSystemUpTimes(), 1001);
}

// 61 seconds is the first whole second beyond the tolerance. The test follows the ruler through
// its two sources, first the header's date, set at once, and then the NTP answer, which replaces
// it when the loop runs.
TEST_F(ServerTimeTest, DeviceAheadBy61SecondsFollowsServerThenNtp) {
    // An HTTP date carries whole seconds, so a whole-second difference from the whole-second
    // device time survives formatting and parsing unchanged.
    const double server = kDeviceWall - 61;
    // Lies 2.25 seconds after the header's date and has a fraction, so a ruler taken from the NTP
    // answer cannot be mistaken for one taken from the header.
    const double ntpTime = kDeviceWall - 58.75;
    responder.setServerTime(ntpTime);

    manager->judgeTime(KVFormatHTTPDate(server));

    EXPECT_FALSE(manager->timeIsRight());
    // One usable date settles the judgement, whichever way it went.
    EXPECT_FALSE(manager->needJudgeTime());
    EXPECT_DOUBLE_EQ(manager->rulerTimeInterval(), server);
    // This value is the ruler less the uptime at the judgement: 1699999939 - 1000 = 1699998939.
    // Adding the present uptime to it gives the corrected time, which is why the next line is back
    // at the server's date.
    EXPECT_DOUBLE_EQ(manager->caculateTimeInterVal(), server - 1000);
    EXPECT_DOUBLE_EQ(manager->currentTimeInterVal(), server);
    EXPECT_DOUBLE_EQ(manager->currentDate(), server);
    // The loop has not run since judgeTime, so the query was created inside that call.
    ASSERT_NE(manager->netAssociation(), nullptr);

    ASSERT_TRUE(waitForNtpReport());
    EXPECT_EQ(responder.queryCount(), 1);
    const auto request = responder.lastRequest();
    // A plain SNTP request is 48 bytes long, with mode 3 for a client and version 4.
    EXPECT_EQ(request.size, 48u);
    EXPECT_EQ(request.mode, 3);
    EXPECT_EQ(request.version, 4);

    // The time went through the NTP timestamp format and an offset worked out in doubles, so it
    // comes back close to the value sent and not bit for bit.
    EXPECT_NEAR(manager->rulerTimeInterval(), ntpTime, 1e-4);
    EXPECT_FALSE(manager->timeIsRight());  // the report never changes the judgement
    // Counted forward on whole monotonic seconds from the NTP ruler.
    EXPECT_NEAR(manager->currentTimeInterVal(), ntpTime, 1e-4);
    // The uptime goes from 1000.5 to 1010.5, or from 1000 to 1010 in whole seconds, so the
    // corrected time gains exactly 10.
    KVClock::advance(10);
    EXPECT_NEAR(manager->currentTimeInterVal(), ntpTime + 10, 1e-4);
}

// Both limits belong to the trusted range: 60 seconds either way is right, 61 either way is wrong.
// The sign of the difference does not matter.
TEST_F(ServerTimeTest, DifferencesUpToSixtySecondsTrustTheDeviceClock) {
    struct Case {
        double serverMinusDevice;
        bool right;
    };
    const Case cases[] = {{-61, false}, {-60, true}, {0, true}, {60, true}, {61, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverMinusDevice);
        KVClock::useManualClock(kDeviceWall, kMonotonicStart);
        // A new manager for each case, because a second date given to the same one would not be
        // judged.
        auto m = QVNetTimeManager::create();
        m->setNtpServerHost("127.0.0.1");
        // The wrong cases start a query. Sending it to a closed port means that no NTP answer can
        // replace the ruler checked below.
        m->setNtpServerPort(static_cast<uint16_t>(kvtest::closedLoopbackPort(SOCK_DGRAM)));

        m->judgeTime(KVFormatHTTPDate(kDeviceWall + c.serverMinusDevice));

        EXPECT_EQ(m->timeIsRight(), c.right);
        EXPECT_FALSE(m->needJudgeTime());
        // A query exists exactly when the device clock was found wrong.
        EXPECT_EQ(m->netAssociation() != nullptr, !c.right);
        // A trusted device keeps its own time even when the server differs: a server 60 seconds
        // ahead leaves the ruler at 1700000000, while one 61 seconds ahead moves it to 1700000061.
        const double expected = c.right ? kDeviceWall : kDeviceWall + c.serverMinusDevice;
        EXPECT_DOUBLE_EQ(m->rulerTimeInterval(), expected);
        EXPECT_DOUBLE_EQ(m->currentTimeInterVal(), expected);
    }
}

TEST_F(ServerTimeTest, RightClockKeepsDeviceTimeWithFractions) {
    // The device is 0.375 seconds past the header's whole second, far within the tolerance. The
    // fractions in this test are exact in binary, so the sums can be compared as equal.
    KVClock::useManualClock(kDeviceWall + 0.375, kMonotonicStart);
    manager->judgeTime(KVFormatHTTPDate(kDeviceWall));
    EXPECT_TRUE(manager->timeIsRight());
    EXPECT_EQ(manager->netAssociation(), nullptr);
    EXPECT_EQ(responder.queryCount(), 0);
    // The uptime stays at 1000 whole seconds, from 1000.5 to 1000.75. A time counted on the uptime
    // would therefore not move, and reaching 0.625 shows that the device's wall clock is read
    // directly.
    KVClock::advance(0.25);
    EXPECT_DOUBLE_EQ(manager->currentTimeInterVal(), kDeviceWall + 0.625);
    EXPECT_DOUBLE_EQ(manager->currentDate(), kDeviceWall + 0.625);
}

TEST_F(ServerTimeTest, UnusableDateValuesAreIgnoredAndTheNextIsJudged) {
    // The values are an empty any, text that is no date, an hour out of range, and types that are
    // not header text. The last one would be an hour off if a bare number were accepted as a date.
    const std::any values[] = {
        std::any(),
        std::any(std::string()),
        std::any(std::string("yesterday")),
        std::any("Tue, 14 Nov 2023 25:00:00 GMT"),
        std::any(42),
        std::any(std::optional<std::string>()),
        std::any(kDeviceWall - 3600),  // a date, but not a header's text
    };
    for (const std::any& value : values) {
        // One manager takes all the values in turn, so a value that wrongly used up the judgement
        // would show at once in needJudgeTime.
        manager->judgeTime(value);
        EXPECT_TRUE(manager->needJudgeTime());
        EXPECT_TRUE(manager->timeIsRight());
        EXPECT_EQ(manager->netAssociation(), nullptr);
    }
    EXPECT_DOUBLE_EQ(manager->currentTimeInterVal(), kDeviceWall);

    // An hour off is judged wrong, which shows that the values before it left the judgement open.
    manager->judgeTime(std::string(KVFormatHTTPDate(kDeviceWall - 3600)));
    EXPECT_FALSE(manager->needJudgeTime());
    EXPECT_FALSE(manager->timeIsRight());
    EXPECT_DOUBLE_EQ(manager->rulerTimeInterval(), kDeviceWall - 3600);
}

TEST_F(ServerTimeTest, JudgesOnlyOnce) {
    // Keeps the responder from answering, so a query started by mistake could not bring in a time
    // of its own.
    responder.setMode(SntpResponder::Mode::Silent);
    manager->judgeTime(KVFormatHTTPDate(kDeviceWall));
    ASSERT_TRUE(manager->timeIsRight());

    // Two hours off would fail a first judgement. Here it changes neither the flag nor the ruler,
    // and starts no query.
    manager->judgeTime(KVFormatHTTPDate(kDeviceWall - 7200));
    EXPECT_TRUE(manager->timeIsRight());
    EXPECT_DOUBLE_EQ(manager->rulerTimeInterval(), kDeviceWall);
    EXPECT_EQ(manager->netAssociation(), nullptr);
}

TEST_F(ServerTimeTest, ForegroundBeforeAnyJudgementKeepsDeviceClock) {
    // With no date judged there is no corrected time to compare the moved clock with, so the
    // foreground check leaves both flags alone and the current time follows the device back by an
    // hour.
    KVClock::setWall(kDeviceWall - 3600);
    enterForeground();
    EXPECT_TRUE(manager->needJudgeTime());
    EXPECT_TRUE(manager->timeIsRight());
    EXPECT_DOUBLE_EQ(manager->currentTimeInterVal(), kDeviceWall - 3600);
}

TEST_F(ServerTimeTest, ClockSetBackInBackgroundIsCaughtAndLaterTrustedAgain) {
    // A right judgement also sets a ruler. That ruler, counted forward on the uptime, is what the
    // later foreground checks compare the wall clock with.
    manager->judgeTime(KVFormatHTTPDate(kDeviceWall));
    ASSERT_TRUE(manager->timeIsRight());

    // Moves the wall clock and the monotonic clock together, while setWall below moves the wall
    // clock alone. That difference is how a changed clock is told from time that passed.
    KVClock::advance(30);                         // some time in the background...
    KVClock::setWall(KVClock::wallNow() - 3600);  // ...and the user sets the clock back an hour
    enterForeground();
    // The corrected time is 1700000030 and the device now reads 3600 seconds less, so the clock is
    // no longer trusted.
    EXPECT_FALSE(manager->timeIsRight());
    // The corrected time kept counting from the judgement.
    EXPECT_DOUBLE_EQ(manager->currentTimeInterVal(), kDeviceWall + 30);

    // The device now reads 1699999985, which is 45 seconds behind the corrected 1700000030 and so
    // within the tolerance.
    KVClock::setWall(KVClock::wallNow() + 3600 - 45);  // set right again, within a minute
    enterForeground();
    EXPECT_TRUE(manager->timeIsRight());
    // Once trusted again, the manager reports the device's own time, 45 seconds behind the
    // corrected one, and does not go on counting from the ruler.
    EXPECT_DOUBLE_EQ(manager->currentTimeInterVal(), KVClock::wallNow());
}

TEST_F(ServerTimeTest, ClockCorrectedByUserAfterWrongJudgementIsTrusted) {
    // Without an NTP answer the ruler stays at the header's date, so the figures below depend on
    // that date alone.
    responder.setMode(SntpResponder::Mode::Silent);
    const double server = kDeviceWall + 7200;  // device two hours behind
    manager->judgeTime(KVFormatHTTPDate(server));
    ASSERT_FALSE(manager->timeIsRight());

    // Nothing has changed since the judgement, so a foreground check by itself does not restore
    // trust.
    enterForeground();
    EXPECT_FALSE(manager->timeIsRight());

    // The uptime has not moved, so the corrected time is still the server's date and the device is
    // 20 seconds ahead of it, within the tolerance.
    KVClock::setWall(server + 20);
    enterForeground();
    EXPECT_TRUE(manager->timeIsRight());
    EXPECT_DOUBLE_EQ(manager->currentTimeInterVal(), server + 20);
}

TEST_F(ServerTimeTest, SleepingAnHourAdvancesCorrectedTime) {
    // Half a second earlier than the header's date, so the wait below has a ruler change to bring
    // about.
    const double ntpTime = kDeviceWall - 5400.5;
    responder.setServerTime(ntpTime);
    manager->judgeTime(KVFormatHTTPDate(kDeviceWall - 5400));
    ASSERT_TRUE(waitForNtpReport());
    ASSERT_FALSE(manager->timeIsRight());
    const double before = manager->currentTimeInterVal();
    EXPECT_NEAR(before, ntpTime, 1e-4);

    // Wall and monotonic time advance together, so the device stays 5400.5 seconds ahead and the
    // foreground check still finds it wrong.
    KVClock::advance(3600);  // the monotonic clock counts through sleep
    enterForeground();
    EXPECT_FALSE(manager->timeIsRight());
    // The tolerance is tighter than for the NTP time above because both values come from the
    // manager's own counting, with no second trip through the NTP format.
    EXPECT_NEAR(manager->currentTimeInterVal(), before + 3600, 1e-6);
}

// Four ways for the query to fail must end alike: the ruler stays at the header's date, time goes
// on counting from it, and the device remains judged wrong.
TEST_F(ServerTimeTest, UnreachableNtpServerKeepsTheServerDateRuler) {
    enum class Failure { UnknownHost, ClosedPort, NoAnswer, RefusedService };
    for (const Failure failure :
         {Failure::UnknownHost, Failure::ClosedPort, Failure::NoAnswer, Failure::RefusedService}) {
        SCOPED_TRACE(static_cast<int>(failure));
        KVClock::useManualClock(kDeviceWall, kMonotonicStart);
        // Each round has its own responder, because some rounds change its mode.
        SntpResponder server(kDeviceWall);
        auto m = QVNetTimeManager::create();
        m->setNtpServerHost("127.0.0.1");
        m->setNtpServerPort(server.port());
        switch (failure) {
            case Failure::UnknownHost:
                // The lookup is announced before judgeTime makes it, so the tests' resolver
                // expects the name. The two dots leave an empty label, which a host name may not
                // have.
                kvtest::expectRefusedLookup("bad..name");  // refused by the tests' resolver, never sent
                m->setNtpServerHost("bad..name");
                break;
            case Failure::ClosedPort:
                m->setNtpServerPort(static_cast<uint16_t>(kvtest::closedLoopbackPort(SOCK_DGRAM)));
                break;
            case Failure::NoAnswer:
                server.setMode(SntpResponder::Mode::Silent);
                break;
            case Failure::RefusedService:
                // An answer does arrive in this round, but it brings no offset.
                server.setMode(SntpResponder::Mode::KissOfDeath);
                break;
        }

        const double serverDate = kDeviceWall - 600;
        m->judgeTime(KVFormatHTTPDate(serverDate));
        ASSERT_FALSE(m->timeIsRight());

        double elapsed = 0;
        if (failure == Failure::UnknownHost) {
            // With no address to ask, no client is kept, so there is nothing to wait for.
            EXPECT_EQ(m->netAssociation(), nullptr);
        } else {
            ASSERT_NE(m->netAssociation(), nullptr);
            if (failure == Failure::NoAnswer) {
                // One second past the timeout on the manual clock ends the query without a real
                // wait. The time spent counts in the corrected time as well, hence elapsed in the
                // check below. That equality needs a timeout of whole seconds, as the uptime
                // counts only those.
                elapsed = m->netAssociation()->timeout() + 1;
                KVClock::advance(elapsed);
            }
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return m->netAssociation()->isFinished(); }));
            // Tells a failed query from one that finished with an answer.
            EXPECT_EQ(m->netAssociation()->offset(), std::nullopt);
        }
        EXPECT_DOUBLE_EQ(m->rulerTimeInterval(), serverDate);
        EXPECT_DOUBLE_EQ(m->currentTimeInterVal(), serverDate + elapsed);
        EXPECT_FALSE(m->timeIsRight());
    }
}

TEST_F(ServerTimeTest, ReleasedManagerStopsObservingAndItsQuery) {
    responder.setMode(SntpResponder::Mode::Silent);
    manager->judgeTime(KVFormatHTTPDate(kDeviceWall - 120));
    // This shared pointer keeps the client alive after the manager is gone, so its state can still
    // be read.
    const std::shared_ptr<NTPClient> client = manager->netAssociation();
    ASSERT_NE(client, nullptr);
    manager.reset();
    // The responder is silent and the clock has not moved, so only the manager's release can have
    // finished the query.
    EXPECT_TRUE(client->isFinished());
    enterForeground();  // must not reach the released manager
    // The loop comes to rest, so the ended query leaves no work waiting in it.
    EXPECT_TRUE(RunLoop::main().runUntilIdle());
}

// The time server is a configured host like the others: the one the local
// server runs, named in the hosts file it writes.
class ConfiguredTimeServer : public ::testing::Test {
protected:
    // The hosts are one setting for the whole process, so they are saved here and put back in
    // TearDown. Otherwise a later test would see this one's time host.
    void SetUp() override {
        saved_ = QVNetConfig::hosts();
        KVClock::useManualClock(kDeviceWall, kMonotonicStart);
    }
    void TearDown() override {
        QVNetConfig::setHosts(saved_);
        RunLoop::main().runUntilIdle();
        KVClock::useRealClock();
    }
    // Changes the time host alone and copies the other hosts unchanged. The tests call it before
    // they create the manager that is to use the setting.
    static void useTimeHost(const std::string& time) {
        QVNetHosts hosts = QVNetConfig::hosts();
        hosts.time = time;
        QVNetConfig::setHosts(hosts);
    }

    QVNetHosts saved_;
};

TEST_F(ConfiguredTimeServer, AnOddDateHeaderAsksTheLocalServerNamedInTheHostsFile) {
    KVLocalServer server;
    ASSERT_TRUE(server.start());
    // The servers' clock runs three hours behind this machine's.
    server.timeServer().setSkew(-3 * 3600.0);
    kvtest::TempDir dir("kv-time");
    const auto urlsFile = dir.path() / "server-urls.json";
    kvtest::writeFile(urlsFile, server.urls().dump(2));
    ::setenv("KV_SERVER_URLS", urlsFile.c_str(), 1);
    // Read while only the file is named, so each host here comes from the file. The second read
    // below adds a payment host of its own, and then both variables are removed so that later
    // tests do not inherit them.
    const QVNetHosts fromFile = QVNetHosts::fromEnvironment();
    ::setenv("KV_PAY_HOST", "https://127.0.0.1:9", 1);
    const QVNetHosts payNamed = QVNetHosts::fromEnvironment();
    ::unsetenv("KV_PAY_HOST");
    ::unsetenv("KV_SERVER_URLS");
    EXPECT_EQ(fromFile.api, server.baseURL(KVServerHost::API));
    // The payment host follows the file like the others (the server's ports
    // are ephemeral here, never the fixed default), unless named itself.
    EXPECT_EQ(fromFile.pay, server.baseURL(KVServerHost::Pay));
    EXPECT_EQ(payNamed.pay, "https://127.0.0.1:9");
    EXPECT_EQ(QVNetHosts::defaults().pay, "https://127.0.0.1:18448");
    // Fatal on failure, since the manager below would otherwise ask some other server than the one
    // this test started.
    ASSERT_EQ(fromFile.time, "127.0.0.1:" + std::to_string(server.timeServer().port()));
    QVNetConfig::setHosts(fromFile);

    auto m = QVNetTimeManager::create();
    EXPECT_EQ(m->ntpServerHost(), "127.0.0.1");
    EXPECT_EQ(m->ntpServerPort(), server.timeServer().port());
    // The header's date is two hours ahead of the device while the time server follows a clock of
    // its own, so the ruler shows which of the two it was last set from.
    const double date = kDeviceWall + 7200;
    m->judgeTime(KVFormatHTTPDate(date));
    EXPECT_DOUBLE_EQ(m->rulerTimeInterval(), date);
    ASSERT_NE(m->netAssociation(), nullptr);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return m->netAssociation()->isFinished(); }));

    EXPECT_EQ(server.timeServer().queryCount(), 1);
    // The offset is the device's time less the server's, so it is positive when the device is
    // ahead. The device's clock stands still during this test and the time server's runs on.
    const auto offset = m->netAssociation()->offset();
    ASSERT_TRUE(offset.has_value());
    // The device (on the manual clock) is ahead of the time server by the
    // difference of the two; the ruler is the time server's clock. A few
    // seconds of slack cover a slow machine between the answer and now.
    const double serverNow = server.timeServer().now();
    EXPECT_NEAR(*offset, kDeviceWall - serverNow, 5.0);
    EXPECT_NEAR(m->rulerTimeInterval(), serverNow, 5.0);
    EXPECT_NEAR(m->currentTimeInterVal(), serverNow, 5.0);
    EXPECT_FALSE(m->timeIsRight());
}

TEST_F(ConfiguredTimeServer, WithoutATimeHostNothingIsAskedAndTheDateRules) {
    SntpResponder responder;
    for (const std::string setting : {"", "127.0.0.1:0", "127.0.0.1:port", "[::1", ":123"}) {
        SCOPED_TRACE(setting);
        useTimeHost(setting);
        auto m = QVNetTimeManager::create();
        EXPECT_EQ(m->ntpServerHost(), "");
        const double date = kDeviceWall - 600;
        m->judgeTime(KVFormatHTTPDate(date));
        EXPECT_FALSE(m->timeIsRight());
        // The clock is judged wrong as usual, but with no host to ask, the header's date stays the
        // ruler.
        EXPECT_EQ(m->netAssociation(), nullptr);
        EXPECT_DOUBLE_EQ(m->rulerTimeInterval(), date);
    }
    EXPECT_EQ(responder.queryCount(), 0);
}

TEST_F(ConfiguredTimeServer, TheTimeHostNamesAHostAndAnOptionalPort) {
    struct Case {
        const char* setting;
        const char* host;
        uint16_t port;
    };
    // Brackets separate an IPv6 address from its port. A bare "::1" also contains colons, yet it
    // is taken whole as the host and gets port 123, not as a host followed by port 1.
    const Case cases[] = {
        {"127.0.0.1:18440", "127.0.0.1", 18440},
        {"localhost", "localhost", 123},
        {"[::1]:5123", "::1", 5123},
        {"[::1]", "::1", 123},
        {"::1", "::1", 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        useTimeHost(c.setting);
        auto m = QVNetTimeManager::create();
        EXPECT_EQ(m->ntpServerHost(), c.host);
        EXPECT_EQ(m->ntpServerPort(), c.port);
    }
    // A host set on the manager wins over the setting.
    useTimeHost("127.0.0.1:18440");
    auto m = QVNetTimeManager::create();
    // Host and port are set separately, and both replace what the setting gave: the port ends at
    // 5123 and not at 18440.
    m->setNtpServerHost("localhost");
    m->setNtpServerPort(5123);
    EXPECT_EQ(m->ntpServerHost(), "localhost");
    EXPECT_EQ(m->ntpServerPort(), 5123);
}

}  // namespace
