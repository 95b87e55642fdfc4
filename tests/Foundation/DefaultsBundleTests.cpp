/*
 * Runs NSUserDefaults and NSBundle against real files in a temporary directory. The fixtures write
 * an app bundle there and point the process-wide main bundle path at it, and the tests compare
 * what the classes return with what is on disk. Since that state is global, order matters: the
 * defaults fixture sets the bundle and the container before it resets the standard defaults, so
 * that the next standardUserDefaults() call picks up the new location. LogCapture swaps the log
 * sink to count the messages that damaged files cause.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Collects NSLog lines while alive.
class LogCapture {
public:
    // The sink holds a raw `this`, so it must not outlive this object. KVSetLogSink hands back the
    // sink it replaces; captures can therefore nest if they end in reverse order.
    LogCapture() {
        previous_ = KVSetLogSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { KVSetLogSink(previous_); }
    // Returns a copy taken under the lock, so the caller can look through it while more lines
    // arrive.
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    // Guards lines_, so that a line logged on another thread cannot race with a read.
    std::mutex mutex_;
    std::vector<std::string> lines_;
    KVLogSink previous_;
};

// A fresh container and a main bundle whose identifier names the defaults file.
class DefaultsTest : public ::testing::Test {
protected:
    // KV_BUNDLE is cleared because it overrides setMainBundlePath(), as
    // EnvironmentChoosesTheMainBundle shows. The reset comes last: an instance created earlier
    // would still be tied to the previous test's file.
    void SetUp() override {
        ::unsetenv("KV_BUNDLE");
        kvtest::writeFile(dir.path() / "app.bundle/Info.json", R"({"CFBundleIdentifier": "com.korvane.mall"})");
        NSBundle::setMainBundlePath(dir.str() + "/app.bundle");
        KVAppContainer::setRoot(dir.str() + "/container");
        NSUserDefaults::resetStandardUserDefaults();
    }
    // Drops the shared instance while `dir` still exists, so no later test gets one that belongs
    // to this directory.
    void TearDown() override { NSUserDefaults::resetStandardUserDefaults(); }

    std::string file() const { return dir.str() + "/container/Library/Preferences/com.korvane.mall.json"; }
    // Reads the file anew on each call, so a check sees what has been written and not what an
    // instance holds in memory. json::parse throws on incomplete text, which fails the test.
    json onDisk() const { return json::parse(kvtest::readFile(file())); }

    kvtest::TempDir dir;
};

TEST_F(DefaultsTest, ChangesAreOnDiskAtOnceAndSurviveAReset) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults, NSUserDefaults::standardUserDefaults());
    EXPECT_EQ(defaults->filePath(), file());
    // A key that was never set reads as JSON null, not as an error.
    EXPECT_TRUE(defaults->objectForKey("token").is_null());

    defaults->setObject("abc", "token");
    defaults->setInteger(42, "launchCount");
    defaults->setBool(true, "agreed");
    defaults->setObject(json{{"city", "上海"}, {"ids", {1, 2}}}, "profile");
    // Written through without synchronize().
    EXPECT_EQ(onDisk()["token"], "abc");
    EXPECT_EQ(onDisk()["profile"]["city"], "上海");

    // Storing null and removing the key must look the same after a reload: both read back as null
    // below.
    defaults->setObject(nullptr, "agreed");
    defaults->removeObjectForKey("launchCount");
    EXPECT_TRUE(defaults->synchronize());

    NSUserDefaults::resetStandardUserDefaults();
    auto again = NSUserDefaults::standardUserDefaults();
    // A different object shows that the values below were loaded from the file and not kept in the
    // old instance.
    EXPECT_NE(again, defaults);
    EXPECT_EQ(again->stringForKey("token"), "abc");
    EXPECT_EQ(again->objectForKey("profile")["ids"], json({1, 2}));
    EXPECT_TRUE(again->objectForKey("agreed").is_null());
    EXPECT_TRUE(again->objectForKey("launchCount").is_null());
    EXPECT_EQ(again->dictionaryRepresentation(), onDisk());
}

TEST_F(DefaultsTest, TypedGettersConvertAsThePlatform) {
    auto d = NSUserDefaults::standardUserDefaults();
    // Each key holds one kind of stored value, and the getters below are then asked for types that
    // differ from it.
    d->setObject("12abc", "numText");
    d->setObject(" yes", "yesText");
    d->setObject("0", "zeroText");
    d->setObject("007", "sevenText");
    d->setObject("no", "noText");
    d->setObject(3.75, "real");
    d->setObject(json::array({1}), "list");
    d->setBool(true, "flag");
    d->setInteger(-5, "neg");
    d->setObject(1e300, "huge");
    d->setObject(-1e300, "tiny");
    // 2^64 - 1 is parsed as an unsigned integer. It is neither a double like the two values above
    // nor small enough for a signed 64-bit integer.
    d->setObject(json::parse("18446744073709551615"), "u64max");

    // Text yields its leading digits, so "12abc" gives 12, and a real loses its fraction, so 3.75
    // gives 3.
    EXPECT_EQ(d->integerForKey("numText"), 12);
    EXPECT_EQ(d->integerForKey("real"), 3);
    // Numbers past the range saturate rather than wrap or overflow.
    EXPECT_EQ(d->integerForKey("huge"), std::numeric_limits<long>::max());
    EXPECT_EQ(d->integerForKey("tiny"), std::numeric_limits<long>::min());
    EXPECT_EQ(d->integerForKey("u64max"), std::numeric_limits<long>::max());
    EXPECT_EQ(d->integerForKey("flag"), 1);
    // A list has no integer value and reads as 0, the same as a missing key, so a caller cannot
    // tell the two apart by this getter.
    EXPECT_EQ(d->integerForKey("list"), 0);
    EXPECT_EQ(d->integerForKey("missing"), 0);
    EXPECT_DOUBLE_EQ(d->doubleForKey("real"), 3.75);
    EXPECT_DOUBLE_EQ(d->doubleForKey("neg"), -5);
    // Leading space is skipped in " yes", the zeros in "007" are passed over until the 7 decides,
    // and 3.75 is true because it is not zero.
    EXPECT_TRUE(d->boolForKey("yesText"));
    EXPECT_TRUE(d->boolForKey("sevenText"));
    EXPECT_TRUE(d->boolForKey("real"));
    EXPECT_FALSE(d->boolForKey("zeroText"));
    EXPECT_FALSE(d->boolForKey("noText"));
    EXPECT_FALSE(d->boolForKey("missing"));
    // Numbers turn into text, but lists and booleans do not: they give nullopt.
    EXPECT_EQ(d->stringForKey("neg"), "-5");
    EXPECT_EQ(d->stringForKey("real"), "3.75");
    EXPECT_EQ(d->stringForKey("list"), std::nullopt);
    EXPECT_EQ(d->stringForKey("flag"), std::nullopt);
}

TEST_F(DefaultsTest, CorruptFileIsMovedAsideAndNeverMerged) {
    // Two kinds of damage: the first text breaks off inside an object, the second is valid JSON
    // whose top level is an array instead of an object.
    for (const std::string& damaged : {std::string("{\"token\": \"abc\", "), std::string("[1, 2, 3]")}) {
        SCOPED_TRACE(damaged);
        // The first pass leaves this file behind. Removing it means that the copy checked below
        // must come from the current pass.
        fs::remove(file() + ".corrupt");
        kvtest::writeFile(file(), damaged);
        // Reset after the damaged file is written, so that the next standardUserDefaults() has to
        // load it.
        NSUserDefaults::resetStandardUserDefaults();
        LogCapture log;
        auto d = NSUserDefaults::standardUserDefaults();
        EXPECT_EQ(d->dictionaryRepresentation(), json::object());
        // Fatal on failure, because the next checks index the first line.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("corrupt"), std::string::npos);
        EXPECT_NE(log.lines()[0].find(file()), std::string::npos);
        EXPECT_EQ(kvtest::readFile(file() + ".corrupt"), damaged);
        EXPECT_FALSE(fs::exists(file()));

        // The first damaged text still shows a readable "token" pair. The file written now must
        // hold "other" alone, so nothing was rescued from the damage.
        d->setObject("fresh", "other");
        EXPECT_EQ(onDisk(), json({{"other", "fresh"}}));
    }
}

TEST_F(DefaultsTest, FollowsTheContainerAndTheBundleIdentifier) {
    NSUserDefaults::standardUserDefaults()->setObject(1, "k");
    // A value stored under the first container root must not show up under the second one.
    KVAppContainer::setRoot(dir.str() + "/second");
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("k").is_null());

    // No identifier: "korvane.json". A hostile one stays a plain file name.
    for (const auto& [info, name] : std::vector<std::pair<std::string, std::string>>{
             {"{}", "korvane.json"}, {R"({"CFBundleIdentifier": "../../evil"})", ".._.._evil.json"}}) {
        // The name lengths are 12 and 15, which gives the folders "b-12" and "b-15". Each round
        // thus opens a bundle path of its own.
        const std::string bundle = dir.str() + "/b-" + std::to_string(name.size());
        kvtest::writeFile(bundle + "/Info.json", info);
        NSBundle::setMainBundlePath(bundle);
        NSUserDefaults::resetStandardUserDefaults();
        auto d = NSUserDefaults::standardUserDefaults();
        // Both slashes in "../../evil" become underscores, giving ".._.._evil.json", so the path
        // cannot climb out of Preferences.
        EXPECT_EQ(d->filePath(), dir.str() + "/second/Library/Preferences/" + name);
        d->setObject(true, "x");
        EXPECT_TRUE(fs::exists(d->filePath()));
    }
}

TEST_F(DefaultsTest, TextThatIsNotUTF8IsStoredWithoutThrowing) {
    auto d = NSUserDefaults::standardUserDefaults();
    // The byte 0xFF never occurs in UTF-8, and the JSON library's default dump() throws on such
    // text.
    d->setObject(std::string("bad\xFF"), "k");
    EXPECT_TRUE(d->synchronize());
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character, which takes the place of
    // the bad byte.
    EXPECT_EQ(onDisk()["k"], "bad\xEF\xBF\xBD");
}

// ------------------------------------------------------------ bundles

class BundleTest : public ::testing::Test {
protected:
    // Builds a bundle in which some names occur in several language folders and others in just
    // one, so that a result shows which folder was searched first.
    void SetUp() override {
        ::unsetenv("KV_BUNDLE");
        root = dir.str() + "/korvane-mall.bundle";
        kvtest::writeFile(root + "/Info.json", R"({
            "CFBundleIdentifier": "com.korvane.mall.test",
            "CFBundleShortVersionString": "2.3.0",
            "CFBundleVersion": "230",
            "CFBundleName": "Korvane",
            "CFBundleDevelopmentRegion": "zh-Hans"
        })");
        kvtest::writeFile(root + "/logo.png", "png");
        kvtest::writeFile(root + "/README", "plain");
        kvtest::writeFile(root + "/web/page.html", "<p>");
        kvtest::writeFile(root + "/Theme.bundle/colors.json", "{}");
        kvtest::writeFile(root + "/zh-Hans.lproj/Localizable.strings.json", R"({"pay.ok": "支付成功"})");
        kvtest::writeFile(root + "/zh-Hans.lproj/Errors.strings.json", R"({"e1": "网络错误"})");
        kvtest::writeFile(root + "/en.lproj/Localizable.strings.json", R"({"pay.ok": "Paid"})");
        kvtest::writeFile(root + "/Base.lproj/Localizable.strings.json", R"({"base.only": "from base"})");
        kvtest::writeFile(root + "/Base.lproj/Only.txt", "base");
        // Lies beside the bundle, one level up, as the target for the lookups with ".." in
        // FindsResources.
        kvtest::writeFile(dir.str() + "/secret.txt", "outside");
        NSBundle::setMainBundlePath(root);
    }
    // The preferred language is process-wide and LocalizedStrings sets it to "en"; without this,
    // later tests would not start from the development region.
    void TearDown() override { NSBundle::setPreferredLanguage(""); }

    kvtest::TempDir dir;
    std::string root;
};

TEST_F(BundleTest, InfoDictionary) {
    auto main = NSBundle::mainBundle();
    EXPECT_EQ(main, NSBundle::mainBundle());
    // bundlePath() is the resolved path, which differs from `root` if the temporary directory is
    // reached through a symbolic link. FindsResources builds its expected paths from bundlePath()
    // for that reason.
    EXPECT_EQ(main->bundlePath(), fs::weakly_canonical(root).string());
    EXPECT_EQ(main->resourcePath(), main->bundlePath());
    EXPECT_EQ(main->bundleIdentifier(), "com.korvane.mall.test");
    EXPECT_EQ(main->objectForInfoDictionaryKey("CFBundleShortVersionString"), "2.3.0");
    EXPECT_EQ(main->infoDictionary()["CFBundleVersion"], "230");
    EXPECT_TRUE(main->objectForInfoDictionaryKey("Missing").is_null());
}

TEST_F(BundleTest, FindsResources) {
    auto b = NSBundle::mainBundle();
    const std::string base = b->bundlePath();
    EXPECT_EQ(b->pathForResource("logo", "png"), base + "/logo.png");
    // The extension may come with or without its dot, or as part of the name.
    EXPECT_EQ(b->pathForResource("logo", ".png"), base + "/logo.png");
    EXPECT_EQ(b->pathForResource("logo.png", ""), base + "/logo.png");
    EXPECT_EQ(b->pathForResource("README", ""), base + "/README");
    EXPECT_EQ(b->pathForResource("page", "html", "web"), base + "/web/page.html");
    // A folder counts as a resource too.
    EXPECT_EQ(b->pathForResource("Theme", "bundle"), base + "/Theme.bundle");
    // This file exists in Base.lproj alone, so the search must go on past the bundle's top level
    // and the development region.
    EXPECT_EQ(b->pathForResource("Only", "txt"), base + "/Base.lproj/Only.txt");
    // Three language folders hold this name; the one for the development region, zh-Hans, comes
    // first.
    EXPECT_EQ(b->pathForResource("Localizable.strings", "json"), base + "/zh-Hans.lproj/Localizable.strings.json");
    // page.html sits in web/, and ordinary subfolders are searched just when they are named.
    EXPECT_EQ(b->pathForResource("page", "html"), std::nullopt);
    EXPECT_EQ(b->pathForResource("missing", "png"), std::nullopt);
    EXPECT_EQ(b->pathForResource("", ""), std::nullopt);
    // The file does exist at that place, so nullopt means that the lookup refused to leave the
    // bundle, not that it found nothing.
    EXPECT_EQ(b->pathForResource("../secret", "txt"), std::nullopt);
    EXPECT_EQ(b->pathForResource("secret", "txt", ".."), std::nullopt);
    auto url = b->URLForResource("page", "html", "web");
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->path(), base + "/web/page.html");
    EXPECT_EQ(b->URLForResource("missing", "png"), nullptr);
}

TEST_F(BundleTest, LocalizedStrings) {
    auto b = NSBundle::mainBundle();
    EXPECT_EQ(b->localizedStringForKey("pay.ok", "", ""), "支付成功");  // development region
    EXPECT_EQ(b->localizedStringForKey("e1", "", "Errors"), "网络错误");
    // The zh-Hans table exists but lacks this key, so the fallback to Base works per key and not
    // per table.
    EXPECT_EQ(b->localizedStringForKey("base.only", "", ""), "from base");
    // With no entry found, the given value is returned, or the key itself if that value is empty.
    EXPECT_EQ(b->localizedStringForKey("absent", "Fallback", ""), "Fallback");
    EXPECT_EQ(b->localizedStringForKey("absent", "", ""), "absent");
    EXPECT_EQ(b->localizedStringForKey("pay.ok", "", "NoSuchTable"), "pay.ok");
    // `b` is the same object as before, so the language is looked up on each call and not fixed
    // when the bundle is opened.
    NSBundle::setPreferredLanguage("en");
    EXPECT_EQ(b->localizedStringForKey("pay.ok", "", ""), "Paid");
    // The Errors table exists for zh-Hans alone. Once "en" is preferred, the development region is
    // no longer consulted and the key comes back.
    EXPECT_EQ(b->localizedStringForKey("e1", "", "Errors"), "e1");
}

TEST_F(BundleTest, BundlesByPathAndIdentifier) {
    const std::string plain = dir.str() + "/Plain.bundle";
    kvtest::writeFile(plain + "/a.txt", "a");
    auto bundle = NSBundle::bundleWithPath(plain);
    ASSERT_TRUE(bundle);
    // A trailing slash must not lead to a second object for the same folder.
    EXPECT_EQ(bundle, NSBundle::bundleWithPath(plain + "/"));
    EXPECT_EQ(bundle->bundleIdentifier(), "");
    EXPECT_TRUE(bundle->infoDictionary().is_object());
    EXPECT_EQ(bundle->pathForResource("a", "txt"), bundle->bundlePath() + "/a.txt");
    EXPECT_EQ(NSBundle::bundleWithPath(dir.str() + "/missing"), nullptr);
    // The path exists but is a regular file, and only a folder can be a bundle.
    EXPECT_EQ(NSBundle::bundleWithPath(dir.str() + "/secret.txt"), nullptr);

    const std::string pay = dir.str() + "/Pay.bundle";
    kvtest::writeFile(pay + "/Info.json", R"({"CFBundleIdentifier": "com.korvane.pay"})");
    auto payBundle = NSBundle::bundleWithPath(pay);
    EXPECT_EQ(NSBundle::bundleWithIdentifier("com.korvane.pay"), payBundle);
    EXPECT_EQ(NSBundle::bundleWithIdentifier("com.korvane.mall.test"), NSBundle::mainBundle());
    EXPECT_EQ(NSBundle::bundleWithIdentifier("com.nobody"), nullptr);
    auto all = NSBundle::allBundles();
    // Checks membership instead of the exact list, since other tests in the same process may have
    // opened bundles of their own.
    for (const auto& expected : {bundle, payBundle, NSBundle::mainBundle()})
        EXPECT_NE(std::find(all.begin(), all.end(), expected), all.end());
}

TEST_F(BundleTest, CorruptInfoIsReportedAndIgnored) {
    const std::string broken = dir.str() + "/Broken.bundle";
    kvtest::writeFile(broken + "/Info.json", "{oops");
    // Starts before the bundle is opened, so the message is caught whether Info.json is read at
    // once or on first use.
    LogCapture log;
    auto b = NSBundle::bundleWithPath(broken);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->infoDictionary(), json::object());
    // Exactly one message, and the bundle stays usable with an empty dictionary.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("corrupt"), std::string::npos);
}

TEST_F(BundleTest, EnvironmentChoosesTheMainBundle) {
    const std::string other = dir.str() + "/Env.bundle";
    kvtest::writeFile(other + "/Info.json", R"({"CFBundleIdentifier": "com.korvane.env"})");
    ::setenv("KV_BUNDLE", other.c_str(), 1);
    // The path is set while the variable is present, and the variable wins.
    NSBundle::setMainBundlePath(root);
    EXPECT_EQ(NSBundle::mainBundle()->bundleIdentifier(), "com.korvane.env");
    ::unsetenv("KV_BUNDLE");
    // With neither the variable nor a path, the main bundle is korvane-mall.bundle in the folder
    // of the running program, which Linux gives through /proc/self/exe.
    NSBundle::setMainBundlePath("");
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath(),
              fs::read_symlink("/proc/self/exe").parent_path().string() + "/korvane-mall.bundle");
}

}  // namespace
