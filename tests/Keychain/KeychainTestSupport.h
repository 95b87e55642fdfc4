// Shared pieces of the keychain tests: a private keychain file per test.
#pragma once

#include "Security/Security.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kvtest {

inline NSData bytes(const std::string& text) { return NSData(text.begin(), text.end()); }
inline std::string text(const NSData& data) { return std::string(data.begin(), data.end()); }

// Points the keychain at "<temp>/keychain.json" for one test and clears the
// test hooks around it.
class KeychainFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("KV_KEYCHAIN");
        ::unsetenv("KV_KEYCHAIN_ACCESS_GROUP");
        // These cases look at the key file itself (lost, damaged, raced),
        // whatever the environment says.
        if (const char* v = std::getenv("KV_KEYCHAIN_KEYRING")) savedKeyring_ = v;
        ::setenv("KV_KEYCHAIN_KEYRING", "off", 1);
        keychainPath_ = dir_.path() / "keychain.json";
        SecKeychainSetPath(keychainPath_.string());
        SecKeychainSetDefaultAccessGroup("");
        SecKeychainResetTestHooks();
    }
    void TearDown() override {
        SecKeychainResetTestHooks();
        SecKeychainSetPath("");
        if (savedKeyring_)
            ::setenv("KV_KEYCHAIN_KEYRING", savedKeyring_->c_str(), 1);
        else
            ::unsetenv("KV_KEYCHAIN_KEYRING");
    }

    static SecItemQuery genericPassword(const std::string& account) {
        SecItemQuery q;
        q.itemClass = kSecClassGenericPassword;
        q.account = account;
        return q;
    }

    TempDir dir_{"kv-keychain"};
    std::filesystem::path keychainPath_;
    std::optional<std::string> savedKeyring_;
};

}  // namespace kvtest
