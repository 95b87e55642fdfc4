// Shared pieces of the keychain tests: a private keychain file per test and
// reading files back.
#pragma once

#include "Security/Security.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kvtest {

// A fresh folder under the system temp directory, removed at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv-keychain-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

inline NSData bytes(const std::string& text) { return NSData(text.begin(), text.end()); }
inline std::string text(const NSData& data) { return std::string(data.begin(), data.end()); }

// Points the keychain at "<temp>/keychain.json" for one test and clears the
// test hooks around it.
class KeychainFileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("KV_KEYCHAIN");
        ::unsetenv("KV_KEYCHAIN_ACCESS_GROUP");
        keychainPath_ = dir_.path() / "keychain.json";
        SecKeychainSetPath(keychainPath_.string());
        SecKeychainSetDefaultAccessGroup("");
        SecKeychainResetTestHooks();
    }
    void TearDown() override {
        SecKeychainResetTestHooks();
        SecKeychainSetPath("");
    }

    static SecItemQuery genericPassword(const std::string& account) {
        SecItemQuery q;
        q.itemClass = kSecClassGenericPassword;
        q.account = account;
        return q;
    }

    TempDir dir_;
    std::filesystem::path keychainPath_;
};

}  // namespace kvtest
