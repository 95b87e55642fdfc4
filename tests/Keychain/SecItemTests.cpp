/*
 * Checks the SecItem calls against a keychain kept in a JSON file with a device key in a second
 * file beside it. The tests cover how items are identified and matched, what the files reveal, and
 * how unreadable files are told apart from failed reads. Each test works on its own temporary path
 * and captures log lines, since a damaged keychain is reported there while the call itself just
 * finds no item. Paths, access group, injected failures and the operation observer are
 * process-wide settings that the fixture resets around each test.
 */
#include "KeychainTestSupport.h"

#include "Foundation/NSLog.h"
#include "Security/Security.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using kvtest::bytes;
using kvtest::readFile;
using kvtest::text;
using kvtest::writeFile;
namespace fs = std::filesystem;

// Adds a captured log to the keychain file fixture, so that tests can count the reports and check
// what they say.
class SecItemTest : public kvtest::KeychainFileFixture {
protected:
    void SetUp() override {
        KeychainFileFixture::SetUp();
        previousSink_ = KVSetLogSink([this](const std::string& message) {
            std::lock_guard lk(logMutex_);
            logs_.push_back(message);
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so the earlier one is restored before logs_ and its
        // mutex are destroyed.
        KVSetLogSink(previousSink_);
        KeychainFileFixture::TearDown();
    }

    // Returns the status rather than asserting it, so that tests can also check refused adds.
    // Without a service the attribute stays unset, and the stored item then reports it as "".
    OSStatus add(const std::string& account, const std::string& data,
                 SecAccessibility accessible = kSecAttrAccessibleWhenUnlocked,
                 std::optional<std::string> service = std::nullopt) {
        SecItemQuery q = genericPassword(account);
        q.valueData = bytes(data);
        q.accessible = accessible;
        q.service = std::move(service);
        return SecItemAdd(q);
    }

    // Nullopt stands for a failed lookup as well as for a result without data. Tests that care
    // about the reason call SecItemCopyMatching and check its status.
    std::optional<std::string> dataOf(const std::string& account) {
        SecItemQuery q = genericPassword(account);
        q.returnData = true;
        SecItemResult r;
        if (SecItemCopyMatching(q, &r) != errSecSuccess || !r.data) return std::nullopt;
        return text(*r.data);
    }

    std::vector<std::string> logs() {
        std::lock_guard lk(logMutex_);
        return logs_;
    }

    KVLogSink previousSink_;
    // Worker threads in the concurrency test can reach the sink, so logs_ is accessed under this
    // lock.
    std::mutex logMutex_;
    std::vector<std::string> logs_;
};

TEST_F(SecItemTest, AddFindUpdateDeleteRoundTrip) {
    EXPECT_EQ(dataOf("alpha"), std::nullopt);
    // Passing no result just asks whether a matching item exists.
    EXPECT_EQ(SecItemCopyMatching(genericPassword("alpha"), nullptr), errSecItemNotFound);

    ASSERT_EQ(add("alpha", "one", kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly), errSecSuccess);
    ASSERT_EQ(add("beta", "two"), errSecSuccess);
    EXPECT_EQ(dataOf("alpha"), "one");
    EXPECT_EQ(dataOf("beta"), "two");

    SecItemQuery attrsQuery = genericPassword("alpha");
    attrsQuery.returnAttributes = true;
    SecItemResult r;
    ASSERT_EQ(SecItemCopyMatching(attrsQuery, &r), errSecSuccess);
    ASSERT_TRUE(r.attributes);
    // Data is returned only on request; this query asked for attributes alone.
    EXPECT_FALSE(r.data);
    EXPECT_EQ(r.attributes->account, "alpha");
    EXPECT_EQ(r.attributes->service, "");
    EXPECT_EQ(r.attributes->accessible, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    EXPECT_EQ(r.attributes->accessGroup, "KVTEAM0001.com.korvane.mall");

    SecItemChanges changes;
    changes.valueData = bytes("uno");
    // The update touches the matching item only, so "beta" keeps its data.
    EXPECT_EQ(SecItemUpdate(genericPassword("alpha"), changes), errSecSuccess);
    EXPECT_EQ(dataOf("alpha"), "uno");
    EXPECT_EQ(dataOf("beta"), "two");
    // An update does not create a missing item, so callers have to add it themselves.
    EXPECT_EQ(SecItemUpdate(genericPassword("gamma"), changes), errSecItemNotFound);

    EXPECT_EQ(SecItemDelete(genericPassword("alpha")), errSecSuccess);
    EXPECT_EQ(dataOf("alpha"), std::nullopt);
    EXPECT_EQ(dataOf("beta"), "two");
    EXPECT_EQ(SecItemDelete(genericPassword("alpha")), errSecItemNotFound);
}

TEST_F(SecItemTest, SameAccountIsDuplicateWhateverTheAccessibility) {
    ASSERT_EQ(add("acct", "first", kSecAttrAccessibleWhenUnlocked), errSecSuccess);
    EXPECT_EQ(add("acct", "second", kSecAttrAccessibleWhenUnlocked), errSecDuplicateItem);
    // Accessibility does not make an item distinct: the key is already taken by the item of the
    // other class.
    EXPECT_EQ(add("acct", "second", kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly), errSecDuplicateItem);
    EXPECT_EQ(dataOf("acct"), "first");

    // A query naming an accessibility finds only items of that class...
    SecItemQuery strict = genericPassword("acct");
    strict.accessible = kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly;
    EXPECT_EQ(SecItemCopyMatching(strict, nullptr), errSecItemNotFound);
    strict.accessible = kSecAttrAccessibleWhenUnlocked;
    EXPECT_EQ(SecItemCopyMatching(strict, nullptr), errSecSuccess);
    // ...while a delete by account alone removes it whatever its class.
    EXPECT_EQ(SecItemDelete(genericPassword("acct")), errSecSuccess);
    // Once the old item is gone, the same account can be added under a different class. Delete
    // followed by add is how an item changes class here.
    EXPECT_EQ(add("acct", "second", kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly), errSecSuccess);
    EXPECT_EQ(dataOf("acct"), "second");
}

TEST_F(SecItemTest, ServiceIsPartOfTheItemKeyAndMatchedOnlyWhenGiven) {
    ASSERT_EQ(add("acct", "no-service"), errSecSuccess);
    // Accepted next to the first item because the service is part of the key: the two are ("acct",
    // "") and ("acct", "a").
    ASSERT_EQ(add("acct", "svc-a", kSecAttrAccessibleWhenUnlocked, "a"), errSecSuccess);
    EXPECT_EQ(add("acct", "again", kSecAttrAccessibleWhenUnlocked, "a"), errSecDuplicateItem);

    SecItemQuery q = genericPassword("acct");
    q.service = "a";
    q.returnData = true;
    SecItemResult r;
    ASSERT_EQ(SecItemCopyMatching(q, &r), errSecSuccess);
    EXPECT_EQ(text(*r.data), "svc-a");
    // An empty service is a real condition that matches only the item without one. Leaving the
    // field unset matches any service.
    q.service = "";
    ASSERT_EQ(SecItemCopyMatching(q, &r), errSecSuccess);
    EXPECT_EQ(text(*r.data), "no-service");
    q.service = "b";
    EXPECT_EQ(SecItemCopyMatching(q, &r), errSecItemNotFound);
    // The result object still held data from the search before; a failed search must clear it.
    EXPECT_FALSE(r.data);

    // Renaming one item onto the key of another is refused and changes nothing.
    SecItemQuery svcA = genericPassword("acct");
    svcA.service = "a";
    SecItemChanges rename;
    rename.service = "";
    // Item "a" would take the key of the item with the empty service, so the update is refused.
    EXPECT_EQ(SecItemUpdate(svcA, rename), errSecDuplicateItem);
    EXPECT_EQ(SecItemCopyMatching(svcA, nullptr), errSecSuccess);

    // Without a service, a delete takes every item of the account.
    EXPECT_EQ(SecItemDelete(genericPassword("acct")), errSecSuccess);
    EXPECT_EQ(SecItemCopyMatching(genericPassword("acct"), nullptr), errSecItemNotFound);
}

// Adding an item and asking for its attributes reveals the default access group, since the
// keychain fills it in when the query names none.
TEST_F(SecItemTest, ProbeItemAnswersTheDefaultAccessGroup) {
    SecItemQuery probe = genericPassword("bundleSeedID");
    probe.service = "";
    probe.returnAttributes = true;
    SecItemResult r;
    // The item has no data at all; an add does not require any.
    ASSERT_EQ(SecItemAdd(probe, &r), errSecSuccess);
    ASSERT_TRUE(r.attributes);
    EXPECT_EQ(r.attributes->accessGroup, "KVTEAM0001.com.korvane.mall");
    // Uses a separate query without the return flag, as nothing is to be returned from a delete.
    SecItemQuery removal = genericPassword("bundleSeedID");
    removal.service = "";
    EXPECT_EQ(SecItemDelete(removal), errSecSuccess);

    SecKeychainSetDefaultAccessGroup("ABCDE12345.com.example.app");
    ASSERT_EQ(SecItemAdd(probe, &r), errSecSuccess);
    // The new default applies from the next add on.
    EXPECT_EQ(r.attributes->accessGroup, "ABCDE12345.com.example.app");
    ::setenv("KV_KEYCHAIN_ACCESS_GROUP", "ENVTEAM000.env", 1);
    // The environment variable is read when the group is asked for and takes precedence over the
    // value set in code.
    EXPECT_EQ(SecKeychainGetDefaultAccessGroup(), "ENVTEAM000.env");
    ::unsetenv("KV_KEYCHAIN_ACCESS_GROUP");
}

TEST_F(SecItemTest, MalformedCallsAreParameterErrors) {
    SecItemQuery noClass;
    noClass.account = "acct";
    noClass.valueData = bytes("x");
    // The account and data are given, so the missing item class alone causes the error.
    EXPECT_EQ(SecItemAdd(noClass), errSecParam);
    EXPECT_EQ(SecItemCopyMatching(noClass, nullptr), errSecParam);

    // The item must exist, so that the errors below cannot be mistaken for a failed match.
    ASSERT_EQ(add("acct", "x"), errSecSuccess);
    SecItemQuery asking = genericPassword("acct");
    asking.returnData = true;
    // Delete and update have nothing to hand back, so a query that asks for data is refused before
    // the item is touched.
    EXPECT_EQ(SecItemDelete(asking), errSecParam);
    EXPECT_EQ(SecItemUpdate(asking, SecItemChanges{}), errSecParam);

    // Attribute values are text: bytes that are not UTF-8 are refused.
    EXPECT_EQ(add(std::string("bad\xff", 4), "x"), errSecParam);
    // None of the refused calls changed the item.
    EXPECT_EQ(dataOf("acct"), "x");
}

TEST_F(SecItemTest, FileIsPrivateAndHoldsNoPlainData) {
    const std::string secret = "session-token-7f3a9c";
    ASSERT_EQ(add("kJQKeychainData", "{\"token\":\"" + secret + "\"}"), errSecSuccess);

    struct stat st{};
    ASSERT_EQ(::stat(keychainPath_.c_str(), &st), 0);
    // The mask keeps the nine permission bits; 0600 means read and write for the owner and nothing
    // for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const fs::path keyPath = keychainPath_.string() + ".key";
    ASSERT_EQ(::stat(keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::file_size(keyPath), 32u);

    const std::string contents = readFile(keychainPath_);
    EXPECT_NE(contents.find("kJQKeychainData"), std::string::npos);  // names are not secret
    EXPECT_EQ(contents.find(secret), std::string::npos);
    // The field name inside the data must not show either, so the whole value is sealed and not
    // just parts of it.
    EXPECT_EQ(contents.find("token"), std::string::npos);
    // No temp file is left beside it.
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();

    // A new seal every write: the same data never gives the same file twice.
    SecItemChanges same;
    same.valueData = bytes("{\"token\":\"" + secret + "\"}");
    ASSERT_EQ(SecItemUpdate(genericPassword("kJQKeychainData"), same), errSecSuccess);
    // Data and account are identical to the first write, so the difference must come from the
    // sealing.
    EXPECT_NE(readFile(keychainPath_), contents);
}

TEST_F(SecItemTest, ItemsPersistPerKeychainFile) {
    ASSERT_EQ(add("acct", "in-first"), errSecSuccess);
    // The "nested" directory does not exist yet. Searching there just finds nothing, and the first
    // add creates it.
    const fs::path second = dir_.path() / "nested" / "other.json";
    SecKeychainSetPath(second.string());
    EXPECT_EQ(dataOf("acct"), std::nullopt);
    ASSERT_EQ(add("acct", "in-second"), errSecSuccess);
    EXPECT_TRUE(fs::exists(second));

    SecKeychainSetPath(keychainPath_.string());
    // Switching paths leaves the first file as it was, and its items are found again.
    EXPECT_EQ(dataOf("acct"), "in-first");

    // The environment variable wins over the path given in code.
    ::setenv("KV_KEYCHAIN", second.c_str(), 1);
    EXPECT_EQ(SecKeychainGetPath(), second.string());
    EXPECT_EQ(dataOf("acct"), "in-second");
    ::unsetenv("KV_KEYCHAIN");

    // With neither a path in code nor the environment variable, the location is derived from HOME.
    SecKeychainSetPath("");
    const char* home = std::getenv("HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv has replaced the
    // variable.
    const std::string savedHome = home ? home : "";
    ::setenv("HOME", dir_.path().c_str(), 1);
    EXPECT_EQ(SecKeychainGetPath(), (dir_.path() / ".korvane" / "keychain.json").string());
    if (home)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

// Ways a keychain file can stop being readable. Each one must be reported,
// moved aside untouched and replaced by an empty keychain.
struct Damage {
    const char* name;
    // Receives the path of the keychain; cases that attack the key instead append ".key" to it.
    std::function<void(const fs::path& keychain)> apply;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Rewrites the file as valid JSON, so that the edited value is the only thing wrong with it.
void editJSON(const fs::path& file, const std::function<void(nlohmann::json&)>& edit) {
    auto j = nlohmann::json::parse(readFile(file));
    edit(j);
    writeFile(file, j.dump());
}

// The result always differs from the input and is still valid base64: 'A' becomes 'B' and anything
// else becomes 'A'. The text therefore decodes, but to other bytes. It must not be empty.
void flipFirstChar(std::string& base64) { base64[0] = base64[0] == 'A' ? 'B' : 'A'; }

class SecItemDamageTest : public SecItemTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SecItemDamageTest, DamagedFileIsMovedAsideAndStartsEmpty) {
    // Two items, so that damage to one of them shows what happens to the other.
    ASSERT_EQ(add("one", "first-secret"), errSecSuccess);
    ASSERT_EQ(add("two", "second-secret"), errSecSuccess);
    GetParam().apply(keychainPath_);
    // Read after the damage, to compare with the file that is moved aside.
    const std::string damaged = readFile(keychainPath_);

    EXPECT_EQ(dataOf("one"), std::nullopt);
    // Both items are gone even when one was altered, because the file is given up as a whole.
    EXPECT_EQ(dataOf("two"), std::nullopt);

    const fs::path aside = keychainPath_.string() + ".corrupt";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(readFile(aside), damaged);
    // A lookup moves the file but does not create a new one; that waits for the next add.
    EXPECT_FALSE(fs::exists(keychainPath_));
    auto lines = logs();
    // The first lookup reports the damage. The second finds no file any more and has nothing to
    // report.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("unreadable"), std::string::npos) << lines[0];
    // Both stored values contain this word, so the report must not quote any item data.
    EXPECT_EQ(lines[0].find("secret"), std::string::npos);

    // The keychain works again from empty; nothing of the old file comes back.
    ASSERT_EQ(add("three", "fresh"), errSecSuccess);
    EXPECT_EQ(dataOf("three"), "fresh");
    EXPECT_EQ(dataOf("one"), std::nullopt);
    EXPECT_EQ(logs().size(), 1u);
}

// Besides broken text and layout, the cases show what sealed data is tied to: swapped data and a
// renamed account leave the sealed bytes intact and still must not open. Losing or replacing the
// key makes a perfectly preserved keychain count as damaged too.
INSTANTIATE_TEST_SUITE_P(
    Damages, SecItemDamageTest,
    ::testing::Values(
        Damage{"NotJSON", [](const fs::path& p) { writeFile(p, "{\"format\":1,\"items\":[{"); }},
        Damage{"Empty", [](const fs::path& p) { writeFile(p, ""); }},
        Damage{"WrongLayout", [](const fs::path& p) { writeFile(p, "[1,2,3]"); }},
        Damage{"UnknownFormat",
               [](const fs::path& p) { editJSON(p, [](nlohmann::json& j) { j["format"] = 2; }); }},
        Damage{"TamperedData",
               [](const fs::path& p) {
                   editJSON(p, [](nlohmann::json& j) {
                       auto ct = j["items"][1]["data"]["ct"].get<std::string>();
                       flipFirstChar(ct);
                       // The string is a copy, so the changed text has to be put back into the
                       // document.
                       j["items"][1]["data"]["ct"] = ct;
                   });
               }},
        Damage{"TamperedTag",
               [](const fs::path& p) {
                   editJSON(p, [](nlohmann::json& j) {
                       auto tag = j["items"][0]["data"]["tag"].get<std::string>();
                       flipFirstChar(tag);
                       j["items"][0]["data"]["tag"] = tag;
                   });
               }},
        Damage{"DataSwappedBetweenItems",
               [](const fs::path& p) {
                   editJSON(p, [](nlohmann::json& j) { std::swap(j["items"][0]["data"], j["items"][1]["data"]); });
               }},
        Damage{"AccountRenamed",
               [](const fs::path& p) { editJSON(p, [](nlohmann::json& j) { j["items"][0]["account"] = "two2"; }); }},
        Damage{"DeviceKeyLost", [](const fs::path& p) { fs::remove(p.string() + ".key"); }},
        Damage{"DeviceKeyReplaced",
               [](const fs::path& p) { writeFile(p.string() + ".key", std::string(32, 'k')); }}),
    [](const ::testing::TestParamInfo<Damage>& info) { return info.param.name; });

TEST_F(SecItemTest, DamagedDeviceKeyIsReplacedWhenNothingDependsOnIt) {
    // An empty keychain needs no key; a truncated key file is put aside and a
    // fresh one made at the next write.
    writeFile(keychainPath_.string() + ".key", "short");
    // There is no keychain file yet, so the short key protects nothing and can be replaced without
    // losing an item.
    ASSERT_EQ(add("acct", "value"), errSecSuccess);
    EXPECT_EQ(fs::file_size(keychainPath_.string() + ".key"), 32u);
    // The old key file is kept under another name, just as a damaged keychain is.
    EXPECT_TRUE(fs::exists(keychainPath_.string() + ".key.corrupt"));
    EXPECT_EQ(dataOf("acct"), "value");
}

TEST_F(SecItemTest, InjectedFailuresAndObserver) {
    ASSERT_EQ(add("acct", "value"), errSecSuccess);

    std::vector<SecKeychainOperation> seen;
    SecKeychainSetOperationObserver([&](SecKeychainOperation op) { seen.push_back(op); });

    // Without a count the failure applies to one call; the next one reaches the keychain again.
    SecKeychainInjectFailure(SecKeychainOperation::CopyMatching, errSecInteractionNotAllowed);
    EXPECT_EQ(SecItemCopyMatching(genericPassword("acct"), nullptr), errSecInteractionNotAllowed);
    EXPECT_EQ(SecItemCopyMatching(genericPassword("acct"), nullptr), errSecSuccess);  // only once

    // A count of -1 keeps the failure in force until the hooks are reset.
    SecKeychainInjectFailure(SecKeychainOperation::Delete, errSecIO, -1);
    EXPECT_EQ(SecItemDelete(genericPassword("acct")), errSecIO);
    EXPECT_EQ(SecItemDelete(genericPassword("acct")), errSecIO);
    EXPECT_EQ(dataOf("acct"), "value");  // failed calls leave the item alone

    // Clears the pending failure and the observer together, so the next delete works and is not
    // recorded.
    SecKeychainResetTestHooks();
    EXPECT_EQ(SecItemDelete(genericPassword("acct")), errSecSuccess);
    using Op = SecKeychainOperation;
    // Failed calls are observed too. The last entry is the lookup made by dataOf; the final delete
    // came after the reset.
    EXPECT_EQ(seen, (std::vector<Op>{Op::CopyMatching, Op::CopyMatching, Op::Delete, Op::Delete, Op::CopyMatching}));
}

TEST_F(SecItemTest, UnwritableLocationIsAnIOError) {
    // A regular file stands where a directory is needed, so nothing below it can be opened or
    // created.
    writeFile(dir_.path() / "plain-file", "x");
    SecKeychainSetPath((dir_.path() / "plain-file" / "keychain.json").string());
    EXPECT_EQ(add("acct", "value"), errSecIO);
    // The search reports the I/O error rather than not-found, so callers can tell an unreachable
    // keychain from an empty one.
    EXPECT_EQ(SecItemCopyMatching(genericPassword("acct"), nullptr), errSecIO);
}

// A key that cannot be read may be a passing problem, unlike a missing one. The call must fail
// without giving up the keychain, so that the items open again later.
TEST_F(SecItemTest, UnreadableDeviceKeyLeavesTheKeychainInPlace) {
    ASSERT_EQ(add("acct", "value"), errSecSuccess);
    const fs::path keyPath = keychainPath_.string() + ".key";
    const std::string key = readFile(keyPath);
    fs::remove(keyPath);
    fs::create_directory(keyPath);  // reading it fails, unlike a missing key

    EXPECT_EQ(SecItemCopyMatching(genericPassword("acct"), nullptr), errSecIO);
    // Nothing was moved aside or reported, in contrast to the DeviceKeyLost case.
    EXPECT_FALSE(fs::exists(keychainPath_.string() + ".corrupt"));
    EXPECT_TRUE(logs().empty());

    fs::remove(keyPath);
    writeFile(keyPath, key);
    // With the original key back in place, the untouched file opens again.
    EXPECT_EQ(dataOf("acct"), "value");
}

TEST_F(SecItemTest, ConcurrentCallersLoseNoItem) {
    constexpr int kThreads = 4, kPerThread = 8;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string account = "t" + std::to_string(t) + "-" + std::to_string(i);
                // Failures are counted in an atomic and checked once after the threads have
                // joined.
                if (add(account, account) != errSecSuccess) ++failures;
                if (dataOf(account) != account) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    auto file = nlohmann::json::parse(readFile(keychainPath_));
    // Each add has to extend the file left by the one before. If two adds worked from the same old
    // contents, fewer than 4 * 8 = 32 items would remain.
    EXPECT_EQ(file["items"].size(), static_cast<size_t>(kThreads * kPerThread));
    // A reader that met a half-written file would have reported it as unreadable.
    EXPECT_TRUE(logs().empty());
}

}  // namespace
