/*
 * Brings up and takes down the app around each confirm test, and seeds reservations for it. Setup
 * goes from the local server, through the recorders and the pay host, to the launched app, its
 * window and the login. Teardown undoes this while the loop still runs. Seeding sends a real
 * reserve request and moves the server's clock around it, so a test that seeds finds the time
 * changed afterwards.
 */
#include "ConfirmTestSupport.h"

#include "Dispatch/KVClock.h"

OBJC_REGISTER(ConfirmWebPage);
LW_EXPORT_ROUTE(ConfirmWebPage);
OBJC_REGISTER(ConfirmAppDelegate, [](objc::Class* c) {
    c->addMethod(UIAppEvent::openURLOptions, &ConfirmAppDelegate::openURL);
});
OBJC_REGISTER(confirmtest::SeedReserveRequest);

namespace confirmtest {

void ConfirmTest::SetUp() {
    KVTestDriver::prepareEnvironment(realNow());
    JQLifecycleManager::instance()->registerModuleClass(JQLifecycleRouterScheme::class_(), "RouterScheme",
                                                        {{"scheme", "zuderezado"}, {"web_target", "webview"}});
    // Reset comes before the installs, which fill the emptied server again.
    server().reset();
    KVBrandReservation::install(server());
    KVBrandAddress::install(server());
    KVBrandPay::install(server());
    KVBrandTrade::install(server());
    KVPayChannelSimulator::shared().reset();
    Bugly::resetForTesting();
    events.clear();
    QVOrderTrack::setRecorder([this](const std::string& name, const nlohmann::json& parameters) {
        events.push_back({name, parameters});
    });
    ::setenv("KV_PAY_HOST", server().baseURL(KVServerHost::Pay).c_str(), 1);
    // The app is launched after the pay host is in the environment, so whatever reads it from here
    // on finds the local server.
    UIApplication::resetForTesting();
    app = UIApplication::launch("ConfirmAppDelegate");
    ConfirmAppDelegate::module() = std::make_shared<JQLifecyclePay>();
    ConfirmAppDelegate::module()->initWithConfig(nlohmann::json::object());

    openWindow();
    driver.runUntilIdle();
    logIn();
}

void ConfirmTest::TearDown() {
    // The recorder captures this fixture, so it goes before the loop runs again.
    QVOrderTrack::setRecorder(nullptr);
    driver.settle(3);
    closeRoutedWindow();
    KVTestDriver::resetUIState();
    driver.settle(3);
    QVUserManager::logout();
    UIApplication::resetForTesting();
    ::unsetenv("KV_PAY_HOST");
}

void ConfirmTest::logIn(const std::string& token) {
    kvtest::logInMember(
        {.userId = "u-" + token, .token = token, .mobile = "13812345678", .userName = "张三", .verifyStatus = 1});
}

int64_t ConfirmTest::seedWonReservation(const std::string& itemId, const std::string& shopId, const std::string& result) {
    // A member reserves an item once a session: a second seed of the same
    // item takes the next day's session.
    int64_t midnight = KVBrandReservation::brandMidnight(KVBrandReservation::now(server()));
    const std::string token = QVUserManager::currentUser() ? QVUserManager::currentUser()->token().value_or("") : "";
    // Each match moves on by one day, so a third seed of the item passes two earlier ones,
    // provided the list runs in order of time.
    for (const auto& r : KVBrandReservation::reservations(server()))
        if (r.value("token", "") == token && r.value("itemId", "") == itemId &&
            KVBrandReservation::brandMidnight(r.value("time", int64_t(0))) == midnight)
            midnight += 24LL * 3600 * 1000;
    KVBrandReservation::setNow(server(), midnight + 10LL * 3600 * 1000);
    const std::time_t seconds = static_cast<std::time_t>((midnight + KVBrandReservation::kBrandOffsetMs) / 1000);
    std::tm tm{};
    // The brand's offset is added first, so the UTC calendar gives the brand's local date, which
    // is the session id.
    gmtime_r(&seconds, &tm);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &tm);

    auto request = std::make_shared<SeedReserveRequest>();
    request->body = {{"sessionId", std::stoll(day)}, {"shopId", shopId},
                     {"itemInfoList", nlohmann::json::array({{{"itemId", itemId}, {"count", 1}}})}};
    int64_t id = 0;
    bool done = false;
    request->startWithSuccess(
        [&](const auto&, const auto&, const std::any& data) {
            if (const auto* raw = std::any_cast<nlohmann::json>(&data))
                id = raw->at("reservationList").at(0).at("reservationId").get<int64_t>();
            done = true;
        },
        [&](const auto&, const NSErrorPtr& error) {
            ADD_FAILURE() << "reserving failed: " << (error ? error->domain : "");
            done = true;
        });
    // The callbacks write to locals by reference, so the loop is run here until one of them has
    // answered.
    RunLoop::main().runUntil([&] { return done; }, 10);
    EXPECT_NE(id, 0) << "the reservation was not made";
    KVBrandReservation::setResult(server(), id, result);
    // The request went out at 10:00 brand time. The clock is left at 18:01.
    KVBrandReservation::setNow(server(), midnight + 18LL * 3600 * 1000 + 60 * 1000);
    return id;
}

}  // namespace confirmtest
