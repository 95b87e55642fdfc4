// What the base screens write to the crash kit's log: a marker line on every
// appearance and disappearance, and the route trace when a routed screen goes.
#include <algorithm>

#include "BaseTestSupport.h"
#include "Kits/Bugly/BuglyLog.h"

namespace {

class CrashLogPage : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(CrashLogPage, JQBaseController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath(urlPath());
    }
    static std::string urlPath() { return "zuderezado://crashlogpage"; }
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}
};

}  // namespace

LW_EXPORT_ROUTE(CrashLogPage);
JQ_EXPORT_URL_PATH(CrashLogPage);

namespace {

class CrashKitLogTest : public base_test::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        // The base set-up has already put the first screen on the window, so the log is cleared
        // after it. Every count in the test then starts from the push.
        BuglyLog::resetForTesting();
    }
    // Returns the text of the whole log so far and checks on the way that each line has info level
    // and no tag. EXPECT lets a line that breaks this be reported and still be returned.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : BuglyLog::recordedLines()) {
            EXPECT_EQ(line.level, BuglyLogLevelInfo) << line.message;
            EXPECT_EQ(line.tag, std::nullopt) << line.message;
            out.push_back(line.message);
        }
        return out;
    }
    static long count(const std::vector<std::string>& lines, const std::string& text) {
        return std::count(lines.begin(), lines.end(), text);
    }
};

const std::string kWillAppear = "#################### -[JQBaseController viewWillAppear:]";
const std::string kDidDisappear = "#################### -[JQBaseController viewDidDisappear:]";

}  // namespace

TEST_F(CrashKitLogTest, AppearancesWriteMarkersAndAReleasedRoutedScreenItsTrace) {
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://crashlogpage", nlohmann::json::object());
    driver.settle();
    // A weak pointer, because the test later expects the popped screen to be released, and a
    // shared one held here would keep it alive.
    std::weak_ptr<CrashLogPage> page = topScreen<CrashLogPage>();
    ASSERT_FALSE(page.expired());
    auto lines = messages();
    EXPECT_EQ(count(lines, kWillAppear), 1) << "the pushed screen appears";
    EXPECT_EQ(count(lines, kDidDisappear), 1) << "the first screen goes under it";

    nav->popViewControllerAnimated(false);
    driver.settle();
    EXPECT_TRUE(page.expired());
    // The log is not cleared between the two readings, so these counts are running totals: one
    // marker of each kind from the push plus one from the pop gives 2.
    lines = messages();
    EXPECT_EQ(count(lines, kDidDisappear), 2) << "the popped screen goes";
    EXPECT_EQ(count(lines, kWillAppear), 2) << "the first screen appears again";
    const auto trace = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        // rfind with position 0 matches at the start of the line only, which makes it a prefix
        // test. The memory figure that follows is left unchecked.
        return line.rfind("[JQRoute Trace] Leave CrashLogPage, usedMemory ", 0) == 0;
    });
    ASSERT_NE(trace, lines.end()) << "the released routed screen leaves its trace";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("[JQRoute Trace]") != std::string::npos; }),
              1)
        << "appearing writes the trace to the app log only";
}
