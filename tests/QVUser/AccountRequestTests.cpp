// Account deregistration and the real-name status query, against the local
// server.
#include "QVUser/QVRealNameAuthManager.h"
#include "QVUser/QVUserUnregistManager.h"
#include "UserTestSupport.h"

namespace {

using nlohmann::json;
using usertest::AccountTest;

// Every test on this fixture starts with a logged-in member, so the requests it sends carry that
// member's token and the tests can check what happens to the session and the stored record.
class AccountRequestTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        QVUserManager::loginWithUserInfo(member());
    }
    // Reaching the limit of 15 records a non-fatal failure, so the test carries on to its own
    // checks. The extra idle run gives a second callback or a duplicate request time to show up,
    // which the exact counts checked afterwards rely on.
    static void runUntil(const std::function<bool()>& done) {
        EXPECT_TRUE(RunLoop::main().runUntil(done, 15));
        RunLoop::main().runUntilIdle(10);
    }
};

// ------------------------------------------------------------ deregistration

TEST_F(AccountRequestTest, DeregistrationReportsSuccessOrTheServersMessage) {
    const std::string path = "/xhr/front/user/register/cancel";
    struct Case {
        const char* name;
        std::optional<KVServerResponse> answer;
        std::optional<int> httpStatus;
        bool succeeds;
        // Compared only when the case fails; a success hands over no message.
        std::string message;
    };
    // The last case leaves the message key out of the refusal altogether, and the failure block
    // must then receive an empty string.
    const Case cases[] = {
        {"cancelled", KVServerResponse::envelope(nullptr), std::nullopt, true, ""},
        {"refused", KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "存在未完成的订单"), std::nullopt,
         false, "存在未完成的订单"},
        {"refused without message", KVServerResponse::json({{"code", kQVNetShowMessageCode}, {"data", nullptr}}),
         std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the previous case's requests lets the check for exactly one request hold per
        // case.
        server().clearRequests();
        server().route(KVServerHost::API, "POST", path,
                       [answer = *c.answer](const KVServerRequest&) { return answer; });
        int successes = 0, failures = 0;
        // The marker tells a block called with an empty message apart from one that was never
        // called.
        std::string message = "<none>";
        QVUserUnregistManager::unRegistUserWithSuccessBlock([&] { ++successes; },
                                                            [&](const std::string& m) {
                                                                ++failures;
                                                                message = m;
                                                            });
        runUntil([&] { return successes + failures > 0; });
        EXPECT_EQ(successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(failures, c.succeeds ? 0 : 1);
        if (!c.succeeds) {
            EXPECT_EQ(message, c.message);
        }
        auto sent = server().requests(KVServerHost::API, path);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        // The token comes from the login in SetUp. It is still sent in the second and third cases,
        // after the first has already reported a successful deregistration.
        EXPECT_EQ(sent[0].header("QV-Token"), "tok-8812");
        EXPECT_EQ(sent[0].json(), json::object());
    }
    // Deregistration alone keeps the session: the callers log out.
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());

    // A transport failure hands over the error's domain.
    KVServerFault down;
    down.httpStatus = 503;
    server().setFault(KVServerHost::API, "POST", path, down);
    // Unset means the block has not run yet, so an empty message would still end the wait and then
    // fail the check below.
    std::optional<std::string> message;
    QVUserUnregistManager::unRegistUserWithSuccessBlock(nullptr, [&](const std::string& m) { message = m; });
    runUntil([&] { return message.has_value(); });
    EXPECT_FALSE(message->empty());

    // Both blocks nil: the request goes out and the answer is dropped.
    server().clearFaults();
    // Without this, the wait below would be satisfied at once by a request recorded earlier in the
    // test.
    server().clearRequests();
    QVUserUnregistManager::unRegistUserWithSuccessBlock(nullptr, nullptr);
    // With no block to signal completion, the recorded request is what the wait can watch; the
    // idle run inside runUntil then lets the answer arrive with nobody to receive it.
    runUntil([&] { return !server().requests(KVServerHost::API, path).empty(); });
    EXPECT_EQ(server().requests(KVServerHost::API, path).size(), 1u);
}

// Calls the error handler directly, so neither a server nor a login is needed.
TEST(UnregistErrorTest, TheMessageIsTheErrorDomainOrEmpty) {
    std::string got = "<none>";
    // A null error still calls the block: the marker must be replaced by an empty string.
    QVUserUnregistManager::handleError(nullptr, [&](const std::string& m) { got = m; });
    EXPECT_EQ(got, "");
    QVUserUnregistManager::handleError(NSError::errorWithDomain("账号异常", kQVNetShowMessageCode),
                                       [&](const std::string& m) { got = m; });
    EXPECT_EQ(got, "账号异常");
    QVUserUnregistManager::handleError(NSError::errorWithDomain("x", 1), nullptr);  // no block: nothing
}

// ------------------------------------------------------------ real-name status

class RealNameQueryTest : public AccountRequestTest {
protected:
    static constexpr const char* kPath = "/xhr/front/user/getRealNameAuthInfo";

    // Status 0 makes the query go to the server, since a stored status of 1 is answered locally.
    // The non-zero id type makes a later reset to 0 visible.
    void SetUp() override {
        AccountRequestTest::SetUp();
        auto user = QVUserManager::currentUser();
        user->setVerifyStatus(0);
        user->setIdType(5);
        user->persist();
    }
    // The handler keeps its own copy of the data because it runs after this function has returned.
    void answer(json data) {
        server().route(KVServerHost::API, "POST", kPath,
                       [data](const KVServerRequest&) { return KVServerResponse::envelope(data); });
    }
    struct Outcome {
        int successes = 0, failures = 0;
        // Stays at -1 unless the success block runs, so a failure can be told from a reported
        // status of 0.
        int64_t status = -1;
    };
    // Turns the callback query into a plain call. Both blocks write to the local result by
    // reference, so the run loop is driven until one of them has answered before it is returned.
    Outcome query() {
        Outcome out;
        QVRealNameAuthManager::queryRealNamaStatus(
            [&](int64_t status) {
                ++out.successes;
                out.status = status;
            },
            [&] { ++out.failures; });
        runUntil([&] { return out.successes + out.failures > 0; });
        return out;
    }
};

TEST_F(RealNameQueryTest, AVerifiedMemberIsAnsweredWithoutAsking) {
    QVUserManager::currentUser()->setVerifyStatus(1);
    // The server would answer 0, so a query that did ask would disagree with the stored 1 as well
    // as leave a request behind.
    answer({{"authStatus", 0}});
    Outcome out;
    QVRealNameAuthManager::queryRealNamaStatus([&](int64_t s) { ++out.successes, out.status = s; },
                                               [&] { ++out.failures; });
    // Checked before the run loop turns, which proves the block is called synchronously.
    EXPECT_EQ(out.successes, 1);  // at once
    EXPECT_EQ(out.status, 1);
    RunLoop::main().runUntilIdle(5);
    EXPECT_TRUE(server().requests(KVServerHost::API, kPath).empty());
    EXPECT_EQ(QVUserManager::currentUser()->verifyStatus(), 1);
}

TEST_F(RealNameQueryTest, StatusesUpdateTheStoredRecord) {
    struct Case {
        const char* name;
        json data;
        bool succeeds;
        int64_t reported;
        int64_t stored;
        std::string userName, idCode;
    };
    // Fields missing from the answer keep their old values: the second case replaces the id number
    // but not the name. A missing status counts as 0, and status 3 still goes to the success
    // block. Status 7 goes to the failure block and is stored as 0, yet the name sent with it is
    // saved.
    const Case cases[] = {
        {"in review with identity",
         {{"authStatus", 2}, {"idCardName", "王五"}, {"idCardNo", "330102199001011234"}},
         true,
         2,
         2,
         "王五",
         "330102199001011234"},
        {"verified without a name",
         {{"authStatus", 1}, {"idCardNo", "330102199001015678"}},
         true,
         1,
         1,
         "林夕",
         "330102199001015678"},
        {"failed", {{"authStatus", 3}, {"failMsg", "照片不清晰"}}, true, 3, 3, "林夕", "110101199003071234"},
        {"no status", json::object(), true, 0, 0, "林夕", "110101199003071234"},
        {"unexpected status", {{"authStatus", 7}, {"idCardName", "赵六"}}, false, -1, 0, "赵六", "110101199003071234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same unverified member.
        auto user = QVUserManager::currentUser();
        // The reset matters because each query saves its result. The second case stores status 1,
        // and without the reset the third would be answered locally and never reach the server.
        user->setVerifyStatus(0);
        user->setUserName("林夕");
        user->setIdCode("110101199003071234");
        user->setIdType(5);
        answer(c.data);
        Outcome out = query();
        EXPECT_EQ(out.successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(out.failures, c.succeeds ? 0 : 1);
        EXPECT_EQ(out.status, c.reported);
        // Restarting makes the checks read the saved record, so the user has to be fetched again
        // afterwards.
        relaunch();  // what was persisted
        user = QVUserManager::currentUser();
        EXPECT_EQ(user->verifyStatus(), c.stored);
        EXPECT_EQ(user->userName(), c.userName);
        EXPECT_EQ(user->idCode(), c.idCode);
        // The id type goes from 5 to 0 in each case, including the one that reports failure.
        EXPECT_EQ(user->idType(), 0);
    }
    auto sent = server().requests(KVServerHost::API, kPath);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].json(), json::object());
}

TEST_F(RealNameQueryTest, AFailedRequestLeavesTheRecordAlone) {
    KVServerFault fault;
    fault.httpStatus = 502;
    server().setFault(KVServerHost::API, "POST", kPath, fault);
    // Comparing the whole dictionary also covers the id type of 5 from SetUp, which an answered
    // query would have reset to 0.
    const json before = QVUserManager::currentUser()->userDictionary();
    Outcome out = query();
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.successes, 0);
    EXPECT_EQ(QVUserManager::currentUser()->userDictionary(), before);
}

}  // namespace
