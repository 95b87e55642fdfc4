// Login, logout (by the user and forced by the server) and the user-info
// refresh, against the local server.
#include <atomic>
#include <thread>

#include "QVNetworking/QVNetworkingConfig.h"
#include "QVUser/QVUserUnregistManager.h"
#include "QVUser/QVUserUnregistRequest.h"
#include "UserTestSupport.h"

namespace {

using nlohmann::json;
using usertest::AccountTest;

using SessionTest = AccountTest;

// Runs QVUserManager's login, logout and refresh against the local server and checks both the
// final state and what observers see while they run. Each observer's probe turns that moment into
// a string, with prefixNow supplying the storage prefix or "(unset)", so the order of steps inside
// a login or logout can be compared as text. Tests that use a worker thread or a server answer
// pump the main run loop before they assert. The refresh tests start from a logged-in, persisted
// member and route the user-info path to the answer under test.
std::string prefixNow() {
    return QVStorageConfig::sharedInstance()->prefixKey().value_or("(unset)");
}

TEST_F(SessionTest, LoginStoresTheRecordAndSetsTheSessionContextBeforeAnnouncingIt) {
    // Set in memory before the login, so the later check can tell a field the login leaves alone
    // from one it removes.
    QVUserManager::currentUser()->setAvatarUrl("https://cdn.example/a.png");
    auto login = observe(kUserLoginNotification, [] {
        // What the login observers find when they run.
        auto headers = QVNetConfig::sharedInstance()->baseHeaders();
        // storedRecord() drops the keychain singleton and reads the item again, so "stored" means
        // the record was already written when the observers ran, not merely held in memory.
        return headers[kQVHeaderToken] + "|" + headers[kQVHeaderUserTag] + "|" + prefixNow() + "|" +
               (storedRecord() ? "stored" : "not stored");
    });

    QVUserInfoModel model = member("8812", "tok-8812", 5);
    // member() always fills in a cookie, so it is taken out here to model a login answer without
    // one.
    model.cookie.reset();
    QVUserManager::loginWithUserInfo(model);
    // The loop has not been pumped since the login, so a count of 1 shows that a login on the main
    // thread posts before it returns. The ASSERT also guards the notes[0] access below.
    ASSERT_EQ(login->count, 1);
    EXPECT_TRUE(login->allOnMain);
    EXPECT_EQ(login->notes[0], "tok-8812|5|8812|stored");

    auto user = QVUserManager::currentUser();
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
    EXPECT_EQ(user->avatarUrl(), "https://cdn.example/a.png");  // not part of a login
    EXPECT_FALSE(user->cookie());                               // missing in the answer: removed
    EXPECT_EQ(storedRecord()->value("userName", ""), "林夕");

    // The next request carries the member's session, and per-user entries
    // land under the member's id.
    auto headers = headersOfNextRequest();
    EXPECT_EQ(header(headers, "QV-Token"), "tok-8812");
    EXPECT_EQ(header(headers, "QV-User-Tag"), "5");
    // The per-user store builds its key from the prefix: "qv__" + "8812" + "__" +
    // "kQVSearchRecordsKey". The next line reads the shared cache with that full key.
    QVUserStorage::setObjectForKey("history", "kQVSearchRecordsKey");
    EXPECT_EQ(KVCache::sharedCache()->objectForKey("qv__8812__kQVSearchRecordsKey"), "history");
}

TEST_F(SessionTest, LoginFromAnotherThreadAnnouncesOnTheMainThreadAndWaits) {
    auto login = observe(kUserLoginNotification);
    std::atomic<bool> returned{false};
    // -1 can't be a real count, so a worker that never got past the login can't pass the check
    // below.
    int seenWhenReturned = -1;
    std::thread worker([&] {
        QVUserManager::loginWithUserInfo(member());
        // Read straight after the login returns: 1 means the worker was held until the observers
        // had run, 0 would mean the posting was merely queued.
        seenWhenReturned = login->count;
        returned = true;
    });
    // The loop has to be pumped before join(): the login waits for the main thread, so joining
    // first would leave both threads waiting for each other.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return returned.load(); }, 15));
    worker.join();
    EXPECT_EQ(seenWhenReturned, 1);
    EXPECT_TRUE(login->allOnMain);
}

TEST_F(SessionTest, LogoutClearsTheRecordTheSessionContextAndTheCaches) {
    QVUserManager::loginWithUserInfo(member("8812", "tok-8812", 5));
    // One entry goes in through the plain store and one through the per-user store, because the
    // logout is expected to remove both.
    QVStorage::setObjectForKey("device-token", "kLastBindedDeviceToken");
    QVUserStorage::setObjectForKey("history", "kQVSearchRecordsKey");
    auto cookie = NSHTTPCookie::cookieWithProperties({{NSHTTPCookieName, std::string("sid")},
                                                      {NSHTTPCookieValue, std::string("abc")},
                                                      {NSHTTPCookieDomain, std::string("127.0.0.1")},
                                                      {NSHTTPCookiePath, std::string("/")}});
    // The cookie jar must hold something before the logout, or the cookie count of 0 noted by the
    // did-logout observer would prove nothing.
    ASSERT_TRUE(cookie);
    NSHTTPCookieStorage::sharedHTTPCookieStorage()->setCookie(*cookie);
    int videoCacheCleared = 0;
    QVUserManager::setVideoCacheCleaner([&] { ++videoCacheCleared; });

    auto will = observe(kUserWillLogoutNotication, [] {
        auto user = QVUserManager::currentUser();
        return user->userId().value_or("") + "|" + user->token().value_or("") + "|" + prefixNow();
    });
    // Notes the number of record entries, the prefix and the number of cookies. "0|8812|0"
    // therefore means that the record and the cookies are already gone when this notification is
    // posted.
    auto did = observe(kUserDidLogoutNotication, [] {
        return std::to_string(QVUserManager::currentUser()->userDictionary().size()) + "|" + prefixNow() + "|" +
               std::to_string(NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies().size());
    });

    QVUserManager::logout();
    // Nothing pumps the loop between logout() and these checks, so on the main thread both
    // notifications are posted before the call returns.
    ASSERT_EQ(will->count, 1);
    ASSERT_EQ(did->count, 1);
    EXPECT_TRUE(will->allOnMain && did->allOnMain);
    EXPECT_EQ(will->notes[0], "8812|tok-8812|8812");  // observers still see the member
    EXPECT_EQ(did->notes[0], "0|8812|0");             // the prefix waits for the next login
    EXPECT_EQ(videoCacheCleared, 1);

    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    EXPECT_FALSE(storedRecord());
    EXPECT_FALSE(QVStorage::objectForKey("kLastBindedDeviceToken"));
    EXPECT_FALSE(KVCache::sharedCache()->containsObjectForKey("qv__8812__kQVSearchRecordsKey"));
    // No later request carries the former member's token or tag.
    EXPECT_EQ(QVNetConfig::sharedInstance()->baseHeaders()[kQVHeaderToken], "");
    auto headers = headersOfNextRequest();
    EXPECT_EQ(header(headers, "QV-Token"), "");
    // After a logout the tag header falls back to "0", while the token header becomes empty.
    EXPECT_EQ(header(headers, "QV-User-Tag"), "0");
    // Until the next login per-user keys still name the former member.
    QVUserStorage::setObjectForKey("x", "k");
    EXPECT_TRUE(KVCache::sharedCache()->containsObjectForKey("qv__8812__k"));

    // Logged out: a second logout posts nothing and clears nothing.
    QVStorage::setObjectForKey("kept", "g");
    QVUserManager::logout();
    // Gives a notification that was only queued the chance to arrive, so that the unchanged counts
    // below mean something.
    RunLoop::main().runUntilIdle(5);
    EXPECT_EQ(will->count, 1);
    EXPECT_EQ(did->count, 1);
    EXPECT_EQ(QVStorage::objectForKey("g"), "kept");

    // The next member's login moves per-user keys to their own id.
    QVUserManager::loginWithUserInfo(member("9001", "tok-9001", 1));
    EXPECT_EQ(prefixNow(), "9001");
    // "k" was written as qv__8812__k. With the new prefix the lookup asks for qv__9001__k, which
    // does not exist, so one member never reads the other's entry.
    EXPECT_FALSE(QVUserStorage::objectForKey("k"));
}

// logout() acts only on a logged-in record, and an id with an empty token does not count as one.
// The call must therefore leave the record and the cache untouched and post nothing.
TEST_F(SessionTest, ARecordWithoutTokenIsNotLoggedOut) {
    auto user = QVUserManager::currentUser();
    user->setUserId("8812");
    user->setToken("");
    user->persist();
    QVStorage::setObjectForKey("kept", "g");
    auto will = observe(kUserWillLogoutNotication);
    auto did = observe(kUserDidLogoutNotication);
    QVUserManager::logout();
    RunLoop::main().runUntilIdle(5);
    // Counts never go below zero, so a sum of 0 means that neither notification was posted.
    EXPECT_EQ(will->count + did->count, 0);
    EXPECT_EQ(QVUserManager::currentUser()->userId(), "8812");
    EXPECT_EQ(QVStorage::objectForKey("g"), "kept");
}

TEST_F(SessionTest, LogoutFromAnotherThreadWaitsForTheWillLogoutObservers) {
    QVUserManager::loginWithUserInfo(member());
    auto will = observe(kUserWillLogoutNotication, [] { return QVUserManager::currentUser()->token().value_or(""); });
    auto did = observe(kUserDidLogoutNotication);
    std::atomic<bool> returned{false};
    int willSeenWhenReturned = -1;
    std::thread worker([&] {
        QVUserManager::logout();
        // Only the will-logout count is sampled here; the test makes no claim about whether the
        // did-logout posting has happened by the time logout() returns.
        willSeenWhenReturned = will->count;
        returned = true;
    });
    // Waits for the worker and for the did-logout posting separately, since the second may come
    // after the worker is done.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return returned.load() && did->count == 1; }, 15));
    worker.join();
    EXPECT_EQ(willSeenWhenReturned, 1);
    // Comparing the whole vector checks two things at once: there was exactly one posting, and the
    // token was still readable during it.
    EXPECT_EQ(will->notes, std::vector<std::string>{"tok-8812"});
    EXPECT_TRUE(will->allOnMain);
    EXPECT_TRUE(did->allOnMain);
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
}

TEST_F(SessionTest, ServerForcedLogoutEndsTheSessionOnce) {
    QVNetworkingConfig::apply();  // the launch registers the network service
    QVUserManager::loginWithUserInfo(member());
    auto did = observe(kUserDidLogoutNotication);
    // The request used below is only a carrier for the code; what matters is that the envelope
    // brings the forced-logout code back.
    server().route(KVServerHost::API, "POST", "/xhr/front/user/register/cancel",
                   [](const KVServerRequest&) {
                       return KVServerResponse::envelope(nullptr, kQVNetForcedLogoutCode, "登录已失效");
                   });

    // Two answers with the forced-logout code end the session once.
    int failures = 0;
    // Both requests start before the loop is pumped, so neither waits for the other's outcome and
    // the second answer can meet a session that has already ended.
    for (int i = 0; i < 2; ++i) {
        auto request = std::make_shared<QVUserUnregistRequest>();
        // Ending the session does not swallow the error: each request still gets its own failure
        // call with the code, which is why failures must reach 2.
        request->startWithSuccess(nullptr, [&](const auto&, const NSErrorPtr& error) {
            ++failures;
            EXPECT_EQ(error->code, kQVNetForcedLogoutCode);
        });
    }
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return failures == 2; }, 15));
    // Lets a second logout, if one were queued, post before the count is checked.
    RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(did->count, 1);
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    EXPECT_EQ(header(headersOfNextRequest(), "QV-Token"), "");
}

// ------------------------------------------------------------ user-info refresh

class UserInfoTest : public AccountTest {
protected:
    // The avatar is set after the login because a login does not carry one, and persist() then
    // stores it with the rest. The tag observer comes last, so nothing posted by the login itself
    // is counted.
    void SetUp() override {
        AccountTest::SetUp();
        QVUserManager::loginWithUserInfo(member("8812", "tok-8812", 3));
        QVUserManager::currentUser()->setAvatarUrl("https://cdn.example/old.png");
        QVUserManager::currentUser()->persist();
        tagUpdates_ = observe(kUserTagUpdateNotication);
    }

    // Both counters stay 0 until a handler runs, and their sum must end at 1: one refresh, one
    // outcome.
    struct Outcome {
        std::shared_ptr<QVUserInfoModel> model;
        int successes = 0, failures = 0;
    };
    // The handlers write to a local by reference, so the function pumps the loop until one has
    // run. The extra idle pass would expose a second call before the sum is checked.
    Outcome fetch() {
        Outcome out;
        QVUserManager::fetchUserInfo(
            [&](const std::shared_ptr<QVUserInfoModel>& model) {
                ++out.successes;
                out.model = model;
                EXPECT_TRUE(KVIsMainThread());
            },
            [&] { ++out.failures; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return out.successes + out.failures > 0; }, 15));
        RunLoop::main().runUntilIdle(10);
        EXPECT_EQ(out.successes + out.failures, 1);
        return out;
    }
    // The route's handler outlives this call, so it holds its own copy of the data.
    void answer(json data) {
        server().route(KVServerHost::API, "GET", "/xhr/front/user/info",
                       [data](const KVServerRequest&) { return KVServerResponse::envelope(data); });
    }

    std::shared_ptr<usertest::Seen> tagUpdates_;
};

TEST_F(UserInfoTest, RefreshTakesTheServersRecordAndAnnouncesANewTag) {
    // One answer covers each merge rule: changed values, an empty idCode, absent userName and
    // avatarUrl, and a foreign userId and token that must be ignored.
    answer({{"mobile", "13900001111"},
            {"idType", 0},
            {"verifyStatus", 2},
            {"userTag", 9},
            {"idCode", ""},
            {"userId", "other"},
            {"token", "other"}});
    Outcome out = fetch();
    ASSERT_EQ(out.successes, 1);
    ASSERT_TRUE(out.model);
    EXPECT_EQ(out.model->userTag, 9);

    auto user = QVUserManager::currentUser();
    EXPECT_EQ(user->mobile(), "13900001111");
    EXPECT_EQ(user->verifyStatus(), 2);
    EXPECT_EQ(user->userName(), "林夕");              // absent: kept
    EXPECT_EQ(user->idCode(), "110101199003071234");  // empty: kept
    EXPECT_FALSE(user->avatarUrl());                  // absent: removed
    EXPECT_EQ(user->userId(), "8812");                // never taken from a refresh
    EXPECT_EQ(user->token(), "tok-8812");
    EXPECT_EQ(user->userTag(), 9);
    EXPECT_EQ(tagUpdates_->count, 1);
    EXPECT_TRUE(tagUpdates_->allOnMain);
    EXPECT_EQ(storedRecord()->value("userTag", 0), 9);

    auto requests = server().requests(KVServerHost::API, "/xhr/front/user/info");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("QV-Token"), "tok-8812");
}

TEST_F(UserInfoTest, AnUnchangedTagIsNotAnnouncedButTheRecordIsStored) {
    // The tag 3 equals the one from the login in SetUp, so there is no change to announce.
    answer(
        {{"mobile", "13900002222"}, {"userTag", 3}, {"userName", "新名"}, {"avatarUrl", "https://cdn.example/n.png"}});
    ASSERT_EQ(fetch().successes, 1);
    EXPECT_EQ(tagUpdates_->count, 0);
    // Drops the user held in memory, so the getters below read what the refresh persisted.
    relaunch();
    auto user = QVUserManager::currentUser();
    EXPECT_EQ(user->userName(), "新名");
    EXPECT_EQ(user->avatarUrl(), "https://cdn.example/n.png");
    EXPECT_EQ(user->mobile(), "13900002222");
}

TEST_F(UserInfoTest, FailuresLeaveTheRecordAloneAndAreReported) {
    const json before = QVUserManager::currentUser()->userDictionary();
    // The set-up is a function rather than data because it must run inside the loop, after the
    // previous case's fault has been cleared.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"server error",
         [&] {
             KVServerFault fault;
             fault.httpStatus = 500;
             server().setFault(KVServerHost::API, "GET", "/xhr/front/user/info", fault);
         }},
        {"envelope code",
         [&] {
             KVServerFault fault;
             fault.envelopeCode = kQVNetShowMessageCode;
             server().setFault(KVServerHost::API, "GET", "/xhr/front/user/info", fault);
         }},
        // A success without a user object must not wipe the record.
        {"no user object", [&] { answer(nullptr); }},
    };
    size_t reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the fault of the "envelope code" case would still answer the "no user
        // object" case.
        server().clearFaults();
        c.arrange();
        Outcome out = fetch();
        EXPECT_EQ(out.failures, 1);
        EXPECT_EQ(QVUserManager::currentUser()->userDictionary(), before);
        EXPECT_EQ(tagUpdates_->count, 0);
        // Reports pile up from the reset in SetUp, so the expected sizes are 1, 2 and 3: exactly
        // one new report for each failed refresh.
        EXPECT_EQ(Bugly::recordedReports().size(), ++reports);
    }
}

}  // namespace
