// A session that outlived a reinstall in the keychain never reaches the
// network: a module that sends a request as soon as the networking module
// has set the base headers finds no token there.
#include "AppTestSupport.h"

#include "LocalServer/KVLocalServer.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVUtils/QVInstallUtils.h"

namespace {

// The headers of the earliest request of a launch, and whether it came back.
struct EarlyRequest {
    static inline bool answered = false;
};

}  // namespace

// Listed right after the networking module: its launch event is the first
// moment at which the session's token could be in the base headers.
class JQLifecycleEarlyRequest : public NSObject {
    OBJC_CLASS(JQLifecycleEarlyRequest, NSObject)
public:
    id initWithConfig(const nlohmann::json&) { return shared_from_this(); }
    bool applicationDidFinishLaunchingWithOptions(UIApplication*, const UIApplicationLaunchOptions&) {
        QVBaseRequest::http_GET(
            "/xhr/front/early", std::nullopt, QVDataClass(), false,
            [](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
               const std::any&) { EarlyRequest::answered = true; },
            [](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) { EarlyRequest::answered = true; });
        return true;
    }
};
OBJC_REGISTER(JQLifecycleEarlyRequest, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleEarlyRequest::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &JQLifecycleEarlyRequest::applicationDidFinishLaunchingWithOptions);
});

namespace {

class ReinstallSession : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(server_.start());
        savedHosts_ = QVNetConfig::hosts();
        // Plain HTTP: the written bundle pins no certificate.
        QVNetHosts hosts = savedHosts_;
        hosts.api = server_.baseURL(KVServerHost::API, false);
        QVNetConfig::setHosts(hosts);
        server_.route(KVServerHost::API, "GET", "/xhr/front/early",
                      [](const KVServerRequest&) { return KVServerResponse::envelope(nullptr); });
    }
    void TearDown() override {
        AppTest::TearDown();
        QVNetConfig::setHosts(savedHosts_);
        server_.stop();
    }

    // Launches with the networking module and the early request, and
    // returns the QV-Token header that request carried.
    std::string launchAndReadEarlyToken() {
        writeBundle("- Storage:\n- Networking:\n- EarlyRequest:\n");
        server_.clearRequests();
        EarlyRequest::answered = false;
        launch();
        EXPECT_TRUE(RunLoop::main().runUntil([] { return EarlyRequest::answered; }));
        const auto sent = server_.requests(KVServerHost::API, "/xhr/front/early");
        if (sent.size() != 1) {
            ADD_FAILURE() << "requests seen: " << sent.size();
            return "<none>";
        }
        return sent[0].header("QV-Token");
    }

    void storeMember() {
        launch();
        driver_.advance(apptest::kShortVideo + 0.1);
        QVUserManager::loginWithUserInfo(member());
        RunLoop::main().runUntilIdle();
    }

    KVLocalServer server_;
    QVNetHosts savedHosts_;
};

TEST_F(ReinstallSession, TheEarliestRequestAfterAReinstallCarriesNoToken) {
    storeMember();
    wipeContainer();  // deleted and installed again; the keychain keeps the member

    EXPECT_EQ(launchAndReadEarlyToken(), "");
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
    EXPECT_EQ(QVNetConfig::sharedInstance()->baseHeaders()["QV-Token"], "");
    EXPECT_EQ(QVNetConfig::sharedInstance()->baseHeaders()["QV-User-Tag"], "0");
    EXPECT_EQ(QVStorageConfig::sharedInstance()->prefixKey().value_or(""), "");

    // The start-up screen still ends on the login screen and marks the app installed.
    driver_.advance(apptest::kShortVideo + 0.1);
    EXPECT_EQ(firstScreen()->className(), "QVLoginViewController");
    EXPECT_TRUE(QVInstallUtils::isInstalled());
}

TEST_F(ReinstallSession, AMemberOfThisInstallationKeepsTheTokenFromTheFirstRequest) {
    storeMember();
    EXPECT_EQ(launchAndReadEarlyToken(), "tok-8812");  // same container: not a reinstall
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());
}

}  // namespace
