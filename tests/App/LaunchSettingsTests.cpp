/*
 * Runs the check of launch settings against a table of environment values and compares the
 * problems it returns with what the row expects. A small guard sets the row's variable and puts
 * the old state back before the next row, so rows do not affect one another. Path rows point into
 * a temporary folder, whose files must be written before the check runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "App/KVLaunchSettings.h"
#include "support/TestSupport.h"

namespace {

// Sets one variable for the life of the object, restoring what was there.
class ScopedSetting {
public:
    ScopedSetting(const char* name, const std::string& value) : name_(name) {
        // Copies the old value into a string, since the setenv below may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedSetting() {
        // A variable that was unset is removed again rather than set to "", because getenv tells
        // unset from empty.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// Every setting a launch reads: good values pass, and each bad one gives one
// line that names the setting, the value and what would be accepted.
TEST(LaunchSettings, EachBadValueIsOneLineNamingWhatIsAccepted) {
    kvtest::TempDir dir("kv-launch-settings");
    kvtest::writeFile(dir.path() / "urls.json", std::string(R"({"api": {"https": "https://127.0.0.1:1"}})"));
    kvtest::writeFile(dir.path() / "not-json.json", std::string("servers"));
    struct Case {
        const char* name;
        std::string value;
        const char* accepted;  // nullptr: the value is good
    } cases[] = {
        {"KV_DEVICE", "iPhoneSE", nullptr},
        {"KV_DEVICE", "bogus", "use one of iPhoneX, "},
        {"KV_LOCATION", "31.2,121.5", nullptr},
        {"KV_LOCATION", "denied", nullptr},
        {"KV_LOCATION", "nowhere", "use lat,lng"},
        {"KV_LOCATION", "91,0", "use lat,lng"},
        {"KV_WINDOW_SCALE", "0.75", nullptr},
        {"KV_WINDOW_SCALE", "10", "use a number from 0.25 to 4"},
        {"KV_IMAGE_PIXEL_BUDGET", "16M", nullptr},
        {"KV_IMAGE_PIXEL_BUDGET", "4000000", nullptr},
        {"KV_IMAGE_PIXEL_BUDGET", "lots", "use a whole number of pixels"},
        {"KV_IMAGE_PIXEL_BUDGET", "100M", "up to 64M"},
        {"KV_REACHABILITY", "none", nullptr},
        {"KV_REACHABILITY", "satellite", "use one of wifi, wwan, none, unknown"},
        {"KV_KEYCHAIN", (dir.path() / "new" / "keychain.json").string(), nullptr},
        {"KV_KEYCHAIN", dir.path().string(), "is a folder"},
        {"KV_KEYCHAIN", "/proc/keychain.json", "cannot be written"},
        {"KV_SERVER_URLS", (dir.path() / "urls.json").string(), nullptr},
        {"KV_SERVER_URLS", (dir.path() / "missing.json").string(), "cannot be read"},
        {"KV_SERVER_URLS", (dir.path() / "not-json.json").string(), "is not a JSON object"},
    };
    for (const auto& c : cases) {
        // Lives for one pass, so the variable is restored on continue and also when an ASSERT
        // leaves the test.
        ScopedSetting set(c.name, c.value);
        const auto problems = KVLaunchSettingProblems();
        if (!c.accepted) {
            EXPECT_TRUE(problems.empty()) << c.name << "=" << c.value << ": " << (problems.empty() ? "" : problems[0]);
            continue;
        }
        // Stops the test on any other count, because problems[0] is read next.
        ASSERT_EQ(problems.size(), 1u) << c.name << "=" << c.value;
        // rfind from position 0 can match only at the start, so the line must begin with, for
        // example, "KV_DEVICE=bogus: ".
        EXPECT_EQ(problems[0].rfind(std::string(c.name) + "=" + c.value + ": ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.accepted), std::string::npos) << problems[0];
    }
}
