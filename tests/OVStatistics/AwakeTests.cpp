// The awake handling: an anchor event's node and the destination page it
// names, handed on at the next page change; opened and closed on the
// statistics queue while page changes run on the main thread.
#include <atomic>
#include <thread>

#include "StatisticsTestSupport.h"

namespace {

class AwakeTest : public ovstest::StatisticsTest {
protected:
    void SetUp() override {
        StatisticsTest::SetUp();
        OVSConfig::sharedInstance().setAwakeAnchor(std::string("click_awake"));
    }
    void TearDown() override {
        OVSConfig::sharedInstance().setAwakeAnchor(std::nullopt);
        StatisticsTest::TearDown();
    }
};

TEST_F(AwakeTest, TheAnchorNodeJoinsTheNextMatchingPageOnce) {
    auto engine = OVStatistics::sharedInstance();
    OVSCommon& session = OVSCommon::sharedInstance();
    auto home = showPage("zuderezado://home");
    home->mark = std::make_shared<OVSMark>("home");
    engine->recordEvent("view_home");
    engine->recordNTK("click_awake", {{"url", "zuderezado://detail?id=7"}});
    ASSERT_TRUE(engine->flush());
    auto anchor = session.awakeEventModel();
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->type, OVSPositionAwake);
    EXPECT_TRUE(session.needHandleAwakeJpmList());
    EXPECT_TRUE(session.needHandleAwakeMark());

    auto detail = showPage("zuderezado://detail?id=7");
    EXPECT_EQ(home->clickjpm, anchor);
    EXPECT_EQ(session.jpmTmp, anchor);
    ASSERT_TRUE(detail->jpm_list);
    ASSERT_FALSE(detail->jpm_list->empty());
    EXPECT_EQ(detail->jpm_list->back(), anchor);
    ASSERT_TRUE(detail->mark && detail->mark->module);
    EXPECT_EQ(detail->mark->module->name, "click_awake");
    EXPECT_EQ(detail->mark->module->parameters["url"], "zuderezado://detail?id=7");
    EXPECT_FALSE(session.needHandleAwakeJpmList());
    EXPECT_FALSE(session.needHandleAwakeMark());

    // Taken once: the page after gets its own placeholder, not the anchor.
    engine->recordEvent("view_detail");
    showPage("zuderezado://detail?id=8");
    ASSERT_TRUE(detail->clickjpm);
    EXPECT_EQ(detail->clickjpm->type, OVSPositionPlaceholder);
    // A view event closes the handling on the statistics queue.
    ASSERT_TRUE(engine->flush());
    EXPECT_FALSE(session.awakeEventModel());
}

// The statistics queue opens and closes the handling while the main thread
// changes pages: every page change sees one consistent state, so a node it
// hands on is never a null one, and a mark module is always the anchor's.
TEST_F(AwakeTest, PageChangesRacingTheQueueHandOnlyWholeNodes) {
    auto engine = OVStatistics::sharedInstance();
    OVSCommon& session = OVSCommon::sharedInstance();
    std::atomic<bool> stop{false};
    std::atomic<long> opened{0};
    std::thread queueSide([&] {
        while (!stop.load()) {
            auto node = std::make_shared<OVSJqPositionModel>(OVSPositionAwake, "c_1_1");
            node->event_name = "click_awake";
            node->parameters = {{"url", "zuderezado://anywhere"}};
            session.startHandleAwakeWithEvent(node);
            session.endHandleAwake();
            ++opened;
        }
    });
    auto from = showPage("zuderezado://p?i=0");
    long handedOn = 0;
    for (int i = 1; i <= 3000; ++i) {
        from->viewjpm = std::make_shared<OVSJqPositionModel>(OVSPositionView, "v_1_1");
        from->clickjpm = nullptr;
        from->mark = std::make_shared<OVSMark>("p");
        auto page = OVSPageScheme::create("zuderezado://p?i=" + std::to_string(i));
        delegate->top = page;
        engine->refreshToPage(page);
        ASSERT_TRUE(from->clickjpm) << "iteration " << i;
        ASSERT_TRUE(page->jpm_list);
        for (const auto& node : *page->jpm_list) ASSERT_TRUE(node) << "iteration " << i;
        if (from->clickjpm->type == OVSPositionAwake) {
            ++handedOn;
            EXPECT_EQ(from->clickjpm->event_name, "click_awake");
        }
        if (page->mark && page->mark->module) EXPECT_EQ(page->mark->module->name, "click_awake");
        from = page;
    }
    stop = true;
    queueSide.join();
    // The queue side really ran alongside the page changes.
    EXPECT_GT(opened.load(), 0);
    RecordProperty("handedOn", static_cast<int>(handedOn));
}

}  // namespace
