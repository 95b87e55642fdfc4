// The services' tests share one keychain, container, bundle and local server
// (with the services family installed), a member to log in, and a router
// delegate that records the routes it is asked to open.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/NSUserDefaults.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouteModel.h"
#include "JQRouter/JQRouter.h"
#include "Kits/Bugly/Bugly.h"
#include "LocalServer/KVBrandServicesServer.h"
#include "LocalServer/KVLocalServer.h"
#include "QVStorage/KVCache.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/TestSupport.h"

namespace servicestest {

// One instance serves the whole process, so the tests run against the same server and container,
// and whatever a test leaves there has to be cleared by the next SetUp.
class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-services") {}
};

class RecordingRouter : public JQRouterActionDelegate {
public:
    // Stores the route's host and query instead of opening a screen, in the order the calls
    // arrive. A null model adds no entry but still gets true, the same answer as a recorded route.
    bool executeAction(const std::shared_ptr<JQRouteModel>& model) override {
        if (model) routes.push_back({model->host, model->query});
        return true;
    }
    std::vector<std::pair<std::string, nlohmann::json>> routes;
};

class ServicesTest : public ::testing::Test {
protected:
    // Rebuilds the shared state before a test body runs. The server is reset before the services
    // family is installed, so that the reset cannot undo the installation, and the scheme is
    // registered with "webview" as its web target before the recorder is attached.
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        server().reset();
        KVBrandServices::install(server(), serverOptions());
        kvtest::resetMemberState(env());
        NSUserDefaults::resetStandardUserDefaults();
        JQLifecycleManager::instance()->registerModuleClass(nullptr, "RouterScheme",
                                                            nlohmann::json{{"scheme", "zuderezado"}, {"web_target", "webview"}});
        // A new recorder per test means routes starts out empty.
        router = std::make_shared<RecordingRouter>();
        JQRouter::instance()->registerDelegate(router);
    }

    // The router and the lifecycle manager are singletons that outlive the test, so the delegate,
    // the root navigation controller and the registered modules are taken back here.
    void TearDown() override {
        JQRouter::instance()->registerDelegate(nullptr);
        JQRouter::instance()->setRootNavigationController(nullptr);
        KVTestDriver::resetUIState();
        JQLifecycleManager::resetForTesting();
    }

    // SetUp calls this after the fixture is fully constructed, so an override in a derived fixture
    // takes effect and may read that fixture's own fields.
    virtual KVBrandServicesOptions serverOptions() { return {}; }

    static Environment& env() { return Environment::shared(); }
    static KVLocalServer& server() { return env().server(); }

    // SetUp doesn't call this; a test that needs a member does. The token follows from the id:
    // "42" logs in with "token-42".
    static void logIn(const std::string& userId, const std::string& mobile = "13800138000") {
        kvtest::logInMember({.userId = userId, .token = "token-" + userId, .mobile = mobile});
    }

    std::shared_ptr<RecordingRouter> router;
    KVTestDriver driver;
};

}  // namespace servicestest
