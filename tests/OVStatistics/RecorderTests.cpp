// The recorder: page context, sequences, waiting clicks, early events, web
// page events and the page hook, observed through what the delegate is
// handed.
#include <sys/stat.h>

#include <iterator>
#include <string>
#include <utility>

#include "StatisticsTestSupport.h"

using ovstest::StatisticsTest;
using ovstest::uploadedEvents;

TEST_F(StatisticsTest, EventsCarryPageContextIncreasingSequencesAndDerivedNames) {
    auto engine = OVStatistics::sharedInstance();
    // The order of these two calls sets the page context: the page shown last becomes locpage and
    // the one before it becomes frompage, so the click below is recorded on mall, coming from
    // home.
    showPage("zuderezado://home");
    showPage("zuderezado://mall?tab=1");
    // The action and the page name are cut from the event name at its underscores:
    // "click_shoppingcart_settlement" gives "click" and "shoppingcart". "plain" has no underscore,
    // so the whole name is the action and page_name is left out.
    engine->recordEvent("click_shoppingcart_settlement", {{"n", 1}});
    engine->recordEvent("plain");
    engine->recordEventPageName("show_default_banner", "default");
    sendAndSettle();
    const auto events = uploadedEvents(*delegate);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event_action"], "click");
    EXPECT_EQ(events[0]["page_name"], "shoppingcart");
    EXPECT_EQ(events[0]["frompage"], "zuderezado://home");
    EXPECT_EQ(events[0]["locpage"], "zuderezado://mall?tab=1");
    EXPECT_EQ(events[0]["log_source"], "qvapp");
    EXPECT_EQ(events[0]["parameters"], (nlohmann::json{{"n", 1}}));
    EXPECT_EQ(events[1]["event_action"], "plain");
    EXPECT_FALSE(events[1].contains("page_name"));
    EXPECT_EQ(events[2]["page_name"], "default");
    // "c_1_<t>", "o_2_<t+>": counts n, n+1 and strictly increasing timestamps.
    EXPECT_EQ(events[0]["sequence"].get<std::string>().rfind("c_1_", 0), 0u);
    // The letter depends on the kind of event, but the counter is shared between kinds, so the
    // event after c_1 is o_2 and not o_1. Searching with rfind from position 0 can match only at
    // the start, which makes it a prefix test.
    EXPECT_EQ(events[1]["sequence"].get<std::string>().rfind("o_2_", 0), 0u);
    // The comparison is strict, so events recorded back to back must still get different
    // timestamps, even within one tick of the clock.
    EXPECT_LT(events[0]["timestamp_a"].get<double>(), events[1]["timestamp_a"].get<double>());
    EXPECT_LT(events[1]["timestamp_a"].get<double>(), events[2]["timestamp_a"].get<double>());
    EXPECT_EQ(events[0]["sessionid"].get<std::string>().rfind("device-1", 0), 0u);
    // A set drops duplicates, so a size of 3 proves that no two events share an id.
    std::set<std::string> ids;
    for (const auto& event : events) ids.insert(event["event_id"].get<std::string>());
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(StatisticsTest, WaitingClickTakesTheNextPageAsTopageUnlessRecordedNeverToWait) {
    auto property = std::make_shared<OVSEventProperty>();
    property->event_name = "click_shoppingcart_settlement";
    property->recordtopage = true;
    // The property must be registered before the click is recorded, because recordtopage is what
    // makes an event of this name wait for its destination.
    OVSEventPropertyPersistency::sharedInstance().setEventDic({{"click_shoppingcart_settlement", property}});
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://cart");
    engine->recordEvent("click_shoppingcart_settlement");
    engine->recordNTK("click_shoppingcart_settlement");
    sendAndSettle();
    // Only the one that never waits has gone out.
    ASSERT_EQ(uploadedEvents(*delegate).size(), 1u);
    EXPECT_FALSE(uploadedEvents(*delegate)[0].contains("topage"));
    // Showing the next page releases the waiting click. It gets checkout as topage but keeps cart
    // as locpage, the page it was recorded on, and it comes second because the other click has
    // already been sent.
    showPage("zuderezado://checkout");
    sendAndSettle();
    const auto events = uploadedEvents(*delegate);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["topage"], "zuderezado://checkout");
    EXPECT_EQ(events[1]["locpage"], "zuderezado://cart");
}

TEST_F(StatisticsTest, EarlyEventsReplayOnTheFirstPageAndTheirListIsBounded) {
    OVSConfig::sharedInstance().setEarlyEventsMax(3);
    auto engine = OVStatistics::sharedInstance();
    // No page has been shown yet, so these events can only wait. With a limit of 3, five calls
    // leave three waiting and two are dropped, and the log mentions it once rather than once per
    // event.
    for (int i = 0; i < 5; ++i) engine->recordRTK("early_" + std::to_string(i));
    EXPECT_EQ(OVSEventPersistency::sharedInstance().earlyEventCount(), 3u);
    EXPECT_EQ(logsContaining("wait for a first page"), 1u);
    showPage("zuderezado://home");
    sendAndSettle();
    const auto events = uploadedEvents(*delegate);
    ASSERT_EQ(events.size(), 3u);
    // The replayed events take the first page as their locpage although they were recorded before
    // it existed.
    for (const auto& event : events) EXPECT_EQ(event["locpage"], "zuderezado://home");
    for (const auto& upload : delegate->uploads()) EXPECT_EQ(upload.tag, "");  // none real-time
}

TEST_F(StatisticsTest, WebPageEventsAreReadTolerantly) {
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://webview?url=https://h5.example/a");
    // The field types are deliberately loose: the number 1 is read as the text "1", the number 5
    // is no valid mi and becomes empty, and parameters arrives as a string holding JSON that is
    // parsed into an object.
    engine->recordH5EventJson(R"({"event_name":"view_act","is_return":1,"realTime":true,"mi":5,
                                   "parameters":"{\"k\":\"v\"}"})");
    engine->recordH5EventJson("not json");
    // This is valid JSON but an array instead of an object, so like the unparsable text above it
    // adds no event, and the single upload below holds only the first one.
    engine->recordH5EventJson(nlohmann::json::array({1}));
    sendAndSettle();
    const auto uploads = delegate->uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].tag, "view_act");  // real-time: a view event keeps its chain
    const auto& event = uploads[0].envelope["events"][0];
    EXPECT_EQ(event["is_return"], "1");
    EXPECT_EQ(event["mi"], "");
    EXPECT_EQ(event["parameters"], (nlohmann::json{{"k", "v"}}));
}

TEST_F(StatisticsTest, AWebPagesReturnFlagIsReadWithoutOverflow) {
    // A page may send any number or text; what no 64-bit integer holds
    // saturates, fractions are cut, texts count by their leading digits.
    const std::pair<const char*, const char*> cases[] = {
        {"1e300", "9223372036854775807"},
        {"-1e300", "-9223372036854775808"},
        {"1.5", "1"},
        {"18446744073709551616", "9223372036854775807"},
        {R"("99999999999999999999")", "9223372036854775807"},
        {R"("-99999999999999999999")", "-9223372036854775808"},
        {R"("1e300")", "1"},
        {R"("yes")", "0"},
        {"true", "1"},
        {"null", "0"},
    };
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://webview?url=https://h5.example/a");
    // The first value is pasted into the JSON as it stands, so entries with their own quotes
    // arrive as strings and the others as numbers or literals. 18446744073709551616 is 2 to the
    // power 64, one more than an unsigned 64-bit integer holds, so the parser can only deliver it
    // as a floating-point number.
    for (const auto& [sent, read] : cases)
        engine->recordH5EventJson(std::string(R"({"event_name":"view_h5_x","is_return":)") + sent + "}");
    sendAndSettle();
    const auto events = uploadedEvents(*delegate);
    // Results are matched to cases by position, so the counts must agree before the loop indexes
    // both.
    ASSERT_EQ(events.size(), std::size(cases));
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(events[i].value("is_return", ""), cases[i].second) << cases[i].first;
}

TEST_F(StatisticsTest, PageHookRecordsViewsWithReturnFlagAndHonoursOwnViewEvents) {
    auto engine = OVStatistics::sharedInstance();
    auto plain = std::make_shared<UIViewController>();
    auto screen = std::make_shared<ovstest::SchemeScreen>();
    screen->scheme = "zuderezado://webview?";
    auto own = std::make_shared<ovstest::LaunchingScreen>();
    own->scheme = "zuderezado://custom";
    // The host's top page is set before the message is sent, because the hook takes the current
    // page from the delegate while it handles viewDidAppear:.
    auto appear = [&](const std::shared_ptr<UIViewController>& controller) {
        delegate->top = ovs_pageScheme(*controller);
        objc::send<UIViewControllerAppearanceSig>(controller.get(), "viewDidAppear:", false);
    };
    appear(plain);
    appear(screen);
    appear(own);
    appear(screen);
    sendAndSettle();
    const auto events = uploadedEvents(*delegate);
    // Four appearances give three events: the plain controller has no scheme and records no view.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["event_name"], "view_webview");
    EXPECT_EQ(events[0]["is_return"], "0");
    EXPECT_EQ(events[0]["sequence"].get<std::string>().rfind("v_", 0), 0u);
    // This controller supplies its own view event, which replaces the view_custom that its scheme
    // would have given.
    EXPECT_EQ(events[1]["event_name"], "show_custom");
    EXPECT_EQ(events[1]["locpage"], "zuderezado://custom");
    EXPECT_EQ(events[2]["event_name"], "view_webview");
    // The same controller object appears for the second time, so the view counts as a return, and
    // frompage is the custom screen shown in between.
    EXPECT_EQ(events[2]["is_return"], "1");
    EXPECT_EQ(events[2]["frompage"], "zuderezado://custom");
}

TEST_F(StatisticsTest, AScreenFirstShownBeforeAnyPageIsKnownCountsAsAReturnNextTime) {
    auto screen = std::make_shared<ovstest::SchemeScreen>();
    screen->scheme = "zuderezado://webview?";
    // First shown while the host names no page yet.
    delegate->top = nullptr;
    objc::send<UIViewControllerAppearanceSig>(screen.get(), "viewDidAppear:", false);
    delegate->top = ovs_pageScheme(*screen);
    objc::send<UIViewControllerAppearanceSig>(screen.get(), "viewDidAppear:", false);
    sendAndSettle();
    const auto events = uploadedEvents(*delegate);
    // Only the last event is checked, so the test leaves open whether the first appearance
    // recorded anything. The assertion keeps back() from being called on an empty list.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event_name"], "view_webview");
    EXPECT_EQ(events.back()["is_return"], "1");
}

namespace {

// A container that answers "pageScheme" with the identity of the page it
// shows, as the mall tab does.
class PagedScreen : public ovstest::SchemeScreen {
    OBJC_CLASS(PagedScreen, ovstest::SchemeScreen)
public:
    // Null means the container shows no other page and answers with its own identity.
    std::shared_ptr<UIViewController> shown;
};

}  // namespace

OBJC_REGISTER(PagedScreen, [](objc::Class* c) {
    c->addInstanceMethod("pageScheme", objc::IMP::of<OVSPageSchemeSig>([](NSObject* self) -> OVSPageSchemePtr {
                             auto* screen = static_cast<PagedScreen*>(self);
                             // The question is passed on through ovs_pageScheme, so the container
                             // and its page return the same identity object, not two equal ones.
                             if (screen->shown) return ovs_pageScheme(*screen->shown);
                             // The base implementation is looked up on UIViewController and called
                             // directly, because sending "pageScheme" to self would land in this
                             // override again.
                             return objc::callIMP<OVSPageSchemeSig>(
                                 UIViewController::class_()->instanceMethod("pageScheme"), self);
                         }));
});

TEST_F(StatisticsTest, AControllerThatAnswersPageSchemeNamesThePageItsEventsCountAgainst) {
    auto plain = std::make_shared<ovstest::SchemeScreen>();
    plain->scheme = "zuderezado://plain?a=1&";
    // The first request creates the identity and stores it with the controller, so the scheme text
    // must be set before this line. The trailing "&" is trimmed on the way.
    const auto identity = ovs_pageScheme(*plain);
    plain->scheme = "zuderezado://changed";
    EXPECT_EQ(ovs_pageScheme(*plain), identity);  // made once, from the text it had then
    EXPECT_EQ(identity->scheme(), "zuderezado://plain?a=1");
    // The identity refers to its controller weakly, so lock() is needed to reach it and the
    // identity alone does not keep the controller alive.
    EXPECT_EQ(identity->declareObj.lock(), plain);
    auto replacement = OVSPageScheme::create("zuderezado://other");
    objc::send<OVSSetPageSchemeSig>(plain.get(), "setPageScheme:", replacement);
    EXPECT_EQ(ovs_pageScheme(*plain), replacement);

    auto tab = std::make_shared<PagedScreen>();
    tab->scheme = "zuderezado://tab";
    EXPECT_EQ(ovs_pageScheme(*tab)->scheme(), "zuderezado://tab");
    auto page = std::make_shared<ovstest::SchemeScreen>();
    page->scheme = "zuderezado://page?pool=5";
    tab->shown = page;
    EXPECT_EQ(ovs_pageScheme(*tab), ovs_pageScheme(*page));

    // The tab on screen: its events are counted against the page it shows.
    delegate->top = ovs_pageScheme(*tab);
    objc::send<UIViewControllerAppearanceSig>(tab.get(), "viewDidAppear:", false);
    OVStatistics::sharedInstance()->recordEvent("click_tab_item");
    sendAndSettle();
    const auto events = uploadedEvents(*delegate);
    ASSERT_EQ(events.size(), 2u);
    // The view's name comes from the tab's own scheme, while its locpage is the page inside the
    // tab.
    EXPECT_EQ(events[0]["event_name"], "view_tab");
    EXPECT_EQ(events[1]["event_name"], "click_tab_item");
    for (const auto& event : events) EXPECT_EQ(event["locpage"], "zuderezado://page?pool=5") << event.dump();
}

TEST_F(StatisticsTest, NextPageChainCarriesThePreviousViewAndClick) {
    auto engine = OVStatistics::sharedInstance();
    auto a = showPage("zuderezado://a");
    engine->recordEvent("view_a");
    // The flush makes sure view_a has been processed before the next page builds its chain from
    // it.
    engine->flush();
    auto b = showPage("zuderezado://b");
    ASSERT_TRUE(b->jpm_list);
    ASSERT_EQ(b->jpm_list->size(), 2u);
    EXPECT_EQ((*b->jpm_list)[0]->event_name, "view_a");
    // No click was recorded on page a, so a placeholder with sequence "-1" fills the click's
    // position and the chain still has two entries.
    EXPECT_EQ((*b->jpm_list)[1]->type, OVSPositionPlaceholder);
    EXPECT_EQ((*b->jpm_list)[1]->sequence, "-1");
    // The same page again changes nothing.
    auto before = b->jpm_list;
    OVStatistics::sharedInstance()->refreshToPage(b);
    EXPECT_EQ(b->jpm_list, before);
    EXPECT_EQ(OVStatistics::sharedInstance()->refreshToHTTPPage("ftp://x"), nullptr);
}

// The application lifecycle: each callback records its named event (nothing
// while no name is set); leaving the foreground or ending suspends the timer
// sends after storing the waiting clicks without a destination page, sending
// and rewriting the queue file; coming back resumes them.
TEST_F(StatisticsTest, LifecycleCallbacksRecordTheirEventsAndSuspendOrResumeTimerSends) {
    auto engine = OVStatistics::sharedInstance();
    auto property = std::make_shared<OVSEventProperty>();
    property->event_name = "click_go";
    property->recordtopage = true;
    OVSEventPropertyPersistency::sharedInstance().setEventDic({{"click_go", property}});
    showPage("zuderezado://home");

    // Unnamed: nothing recorded, the suspension still happens.
    engine->didFinishLaunchingCallBack();
    engine->willTerminateCallBack();
    // The callbacks do their work on the statistics queue, so the flush must come before the
    // suspended state is read.
    ASSERT_TRUE(engine->flush());
    EXPECT_TRUE(engine->isSuspended());
    engine->willEnterForegroundCallBack();
    ASSERT_TRUE(engine->flush());
    EXPECT_FALSE(engine->isSuspended());
    EXPECT_TRUE(eventsInFile().empty());

    engine->recordFinishLaunching("app_launch");
    engine->recordEnterBackground("app_background");
    engine->recordEnterForeground("app_foreground");
    engine->didFinishLaunchingCallBack();
    engine->recordEvent("click_go");  // waits for the page it leads to
    // A rewrite puts a new file at the path while an append keeps the old one, so comparing inode
    // numbers tells the two apart.
    struct stat fileBefore {};
    ASSERT_EQ(::stat(queuePath().c_str(), &fileBefore), 0);
    engine->didEnterBackgroundCallBack();
    ASSERT_TRUE(engine->flush());
    EXPECT_TRUE(engine->isSuspended());
    struct stat fileAfter {};
    ASSERT_EQ(::stat(queuePath().c_str(), &fileAfter), 0);
    EXPECT_NE(fileAfter.st_ino, fileBefore.st_ino);  // rewritten by the suspension
    settle();
    // The click was recorded before the app left the foreground, yet it comes last: it joins the
    // queue only when the suspension stores it, after app_background.
    EXPECT_EQ(delegate->uploadedNames(), (std::vector<std::string>{"app_launch", "app_background", "click_go"}));
    auto uploads = delegate->uploads();
    ASSERT_FALSE(uploads.empty());
    EXPECT_FALSE(uploads.back().envelope["events"].back().contains("topage"));

    // Suspended: a timer tick sends nothing.
    engine->recordEvent("while_away");
    ASSERT_TRUE(engine->flush());
    engine->onTimer();
    settle();
    EXPECT_EQ(delegate->uploadedNames().size(), 3u);
    engine->willResignActiveCallBack();  // already suspended: nothing more
    ASSERT_TRUE(engine->flush());

    engine->willEnterForegroundCallBack();
    ASSERT_TRUE(engine->flush());
    EXPECT_FALSE(engine->isSuspended());
    engine->onTimer();
    settle();
    // The names accumulate over the whole test, so the three sent before the suspension come first
    // and the two new ones start at index 3.
    const auto names = delegate->uploadedNames();
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 3, names.end()),
              (std::vector<std::string>{"while_away", "app_foreground"}));
    engine->willTerminateCallBack();
    ASSERT_TRUE(engine->flush());
    EXPECT_TRUE(engine->isSuspended());
    engine->resume();
    // An empty name puts each callback back to recording nothing, as at the start of the test. The
    // raw pointer is needed because a shared pointer has no ->* operator.
    for (auto set : {&OVStatistics::recordFinishLaunching, &OVStatistics::recordEnterBackground,
                     &OVStatistics::recordEnterForeground}) {
        (engine.get()->*set)("");
    }
}
