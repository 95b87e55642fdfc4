// Shared set-up of the address-book tests: one keychain file, app container
// and main bundle for the program (the local server's certificate, the
// region file and the picker's bundle as the app ships them), the local
// server with the address endpoints, and a logged-in member whose token
// names their book.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Dispatch/RunLoop.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "Kits/Bugly/Bugly.h"
#include "LocalServer/KVBrandAddressServer.h"
#include "QVStorage/KVCache.h"
#include "QVUser/QVUserManager.h"
#include "QVWebResource/QVWebResourceManager.h"
#include "UIKit/KVTestDriver.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"

namespace addresstest {

inline constexpr const char* kToken = "tok-address-a";
inline constexpr const char* kUserId = "20001";

inline std::filesystem::path sourceRoot() { return KV_SOURCE_ROOT; }

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-address") {
        const auto bundle = root() / "korvane-mall.bundle";
        std::filesystem::copy(sourceRoot() / "Resources/JQAddressPicker.bundle",
                              bundle / "JQAddressPicker.bundle", std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(bundle / "QVWebResource.bundle");
        std::filesystem::copy_file(sourceRoot() / "Resources/address.json",
                                   bundle / "QVWebResource.bundle/address.json");
    }
};

inline Environment& env() { return Environment::shared(); }

inline void logIn(const std::string& userId, const std::string& token) {
    kvtest::logInMember({.userId = userId, .token = token, .mobile = "13800000000"});
}

class AddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandAddress::install(env().server());
        kvtest::resetMemberState(env());
        // A new container: the offline-resource store records its built-in
        // version there, so the region file is the bundle's copy.
        QVWebResourceManager::sharedManager()->updateVerion(0, "addressConfig");
        logIn(kUserId, kToken);
    }

    KVLocalServer& server() { return env().server(); }
    nlohmann::json book() { return KVBrandAddress::addresses(server(), kToken); }

    // Runs the loop until the condition holds (requests answer on the main thread).
    bool waitFor(const std::function<bool()>& condition) { return kvtest::awaitAnswer(condition); }

    KVTestDriver driver;
};

}  // namespace addresstest
