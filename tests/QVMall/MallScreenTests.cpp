// The mall tab driven as a person would: the pool bar, the pages made as
// pools are chosen, the start pool's content handed to its own page, the
// reservation page, failures and the statistics the bar records.
#include "MallTestSupport.h"

#include "Foundation/NSNotificationCenter.h"
#include "LWUI/Segments/LWSegmentsCellView.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallCategoryController.h"
#include "QVMall/Classes/Mall/QVMallController.h"
#include "QVReservation/IndexList/QVReservationIndexListController.h"

namespace malltest {
namespace {

class MallScreenTest : public MallTest {
protected:
    std::shared_ptr<QVMallController> open(const std::string& url = "zuderezado://mall") {
        JQRouter::instance()->pushViewControllerByUrl(url);
        std::shared_ptr<QVMallController> screen;
        runUntil([&] {
            screen = topScreen<QVMallController>();
            return screen && screen->viewModel() && (!screen->errorView()->isHidden() || screen->segmentsView());
        });
        settle();
        return screen;
    }
    static std::shared_ptr<QVMallCategoryController> page(const std::shared_ptr<QVMallController>& screen, size_t index) {
        return std::dynamic_pointer_cast<QVMallCategoryController>(screen->pageControllerView()->pageControllerView(index));
    }
    static std::vector<std::string> titles(const std::shared_ptr<QVMallController>& screen) {
        return screen->viewModel()->segmentViewModel()->segmentTitles();
    }
    // Waits until the page at the index shows its rows.
    bool pageShows(const std::shared_ptr<QVMallController>& screen, size_t index) {
        return runUntil([&] {
            auto p = page(screen, index);
            return p && p->viewModel() && !p->viewModel()->sectionViewModels().empty();
        });
    }
    // The first row's product code on a page.
    static std::string firstCode(const std::shared_ptr<QVMallCategoryController>& p) {
        for (const auto& section : p->viewModel()->sectionViewModels())
            for (const auto& cell : section->cellModels)
                if (auto id = cell->id()) return *id;
        return "";
    }
    void tapSegment(const std::string& title) {
        ASSERT_TRUE(driver.tapText(title)) << title;
        settle();
    }
};

TEST_F(MallScreenTest, OneLoadBuildsTheBarAndThePagesComeAsPoolsAreChosen) {
    auto screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->segmentsView());
    EXPECT_EQ(titles(screen), (std::vector<std::string>{"精选", "预约", "茶礼", "文创"}));
    EXPECT_EQ(screen->viewModel()->segmentViewModel()->selectedIndex(), 0);
    EXPECT_TRUE(screen->errorView()->isHidden());
    // The first page took the load's content over: one list call in all.
    ASSERT_TRUE(pageShows(screen, 0));
    EXPECT_EQ(listCalls(KVServerHost::CDN).size() + listCalls(KVServerHost::API).size(), 1u);
    EXPECT_EQ(page(screen, 0)->itemPoolSourceKey(), "0");
    EXPECT_EQ(firstCode(page(screen, 0)), "MI-1001");
    std::vector<std::string> tabs;
    for (const auto& name : eventNames())
        if (name != "show_categorymall_onlineproducts") tabs.push_back(name);
    EXPECT_EQ(tabs, (std::vector<std::string>{"show_categorymall_onlinesales",
                                                       "show_reservationentrance_reservationentrancetab",
                                                       "show_categorymall_onlinesales", "show_categorymall_onlinesales"}));
    // Segments share the bar; the badge sits in the navigation area.
    EXPECT_DOUBLE_EQ(screen->widthForEverySegmentItem(), screen->segmentsView()->frame().size.width / 4);
    EXPECT_EQ(screen->shopCartView()->superview(), screen->customNavigationView());
    // Appearing records no automatic page view of the tab itself.
    EXPECT_TRUE(screen->respondsToSelector("statisticsViewLaunch"));
    driver.renderScreenToPNG((kvtest::pictureDir("QVMall") / "mall-tab.png").string());

    // A tap on "文创": its page loads pool 5 itself; a click event.
    events.clear();
    tapSegment("文创");
    ASSERT_TRUE(pageShows(screen, 3));
    EXPECT_EQ(page(screen, 3)->itemPoolSourceKey(), "5");
    EXPECT_NE(firstCode(page(screen, 3)), firstCode(page(screen, 0)));
    EXPECT_EQ(screen->viewModel()->segmentViewModel()->selectedIndex(), 3);
    EXPECT_EQ(countOf("click_categorymall_onlinesales"), 1u);
    EXPECT_EQ(screen->pageControllerView()->currentPageIndex(), 3);
    driver.renderScreenToPNG((kvtest::pictureDir("QVMall") / "mall-pool.png").string());

    // "预约": the reservation list is the page; its own click event.
    tapSegment("预约");
    EXPECT_TRUE(std::dynamic_pointer_cast<QVReservationIndexListController>(
        screen->pageControllerView()->pageControllerView(1)));
    EXPECT_EQ(countOf("click_reservationentrance_reservationentrancetab"), 1u);

    // Tapping the selected segment again does nothing.
    const size_t before = events.size();
    tapSegment("预约");
    EXPECT_EQ(events.size(), before);

    // The reservation page fetched its list when it was made; the first
    // selection only marks it, every later one sends it viewWillAppear:, of
    // which the page ignores the first (its first load is that of its making).
    auto sessionCalls = [&] {
        size_t n = 0;
        for (const auto& r : server().requests())
            n += r.path.find("/xhr/front/mall/index/session/get") != std::string::npos;
        return n;
    };
    settle();
    const size_t made = sessionCalls();
    EXPECT_GE(made, 1u);
    tapSegment("茶礼");
    tapSegment("预约");
    EXPECT_EQ(sessionCalls(), made);
    tapSegment("茶礼");
    tapSegment("预约");
    ASSERT_TRUE(runUntil([&] { return sessionCalls() > made; }));
}

TEST_F(MallScreenTest, ARoutedPoolDoesNotChooseTheStartingPool) {
    auto screen = open("zuderezado://mall?itemPoolSourceKey=5");
    ASSERT_TRUE(screen);
    // The load asked for pool "0" and selected its segment.
    std::vector<std::string> asked;
    for (const auto& path : listCalls(KVServerHost::CDN)) asked.push_back(path.substr(0, path.find('/')));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "0");
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "5"), 0);
    const auto& items = screen->viewModel()->segmentViewModel()->itemViewModels;
    const long selected = screen->viewModel()->segmentViewModel()->selectedIndex();
    ASSERT_GE(selected, 0);
    EXPECT_EQ(items[selected]->itemPoolSourceKey, "0");
    // The route's key was kept for a later load.
    EXPECT_EQ(screen->itemPoolSourceKey(), "5");
}

TEST_F(MallScreenTest, PoolListsOfOtherShapesGiveEachPageItsOwnPool) {
    struct Case {
        const char* record;
        nlohmann::json pools;
        std::vector<std::string> titles;
        long selected;  // the segment of pool "0", else the first
        std::string selectedKey;
        size_t listCalls;  // 1: the selected page took the load's content over
    } cases[] = {
        {"reservation first", {{{"id", "10"}, {"name", "预约"}}, {{"id", "0"}, {"name", "精选"}}}, {"预约", "精选"}, 1, "0", 1},
        {"no pool 0", {{{"id", "3"}, {"name", "茶礼"}}, {{"id", "5"}}}, {"茶礼", "选项"}, 0, "3", 2},
        {"repeated ids", {{{"id", "0"}, {"name", "精选"}}, {{"id", "0"}, {"name", "再来"}}, {{"id", "5"}, {"name", "文创"}}},
         {"精选", "文创"}, 0, "0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        KVBrandMall::setPools(server(), c.pools);
        server().clearRequests();
        auto screen = open();
        ASSERT_TRUE(screen && screen->segmentsView());
        EXPECT_EQ(titles(screen), c.titles);
        ASSERT_EQ(screen->viewModel()->segmentViewModel()->selectedIndex(), c.selected);
        ASSERT_TRUE(pageShows(screen, c.selected));
        auto p = page(screen, c.selected);
        // The page shows its own pool, whatever the load brought.
        EXPECT_EQ(p->itemPoolSourceKey(), c.selectedKey);
        EXPECT_EQ(firstCode(p),
                  KVBrandMall::poolPage(server(), c.selectedKey, 20, "0")["itemList"][0]["listItem"]["itemCode"].get<std::string>());
        EXPECT_EQ(listCalls(KVServerHost::CDN).size(), c.listCalls);
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(MallScreenTest, PagesMadeAgainAfterAMemoryWarningLoadTheirOwnPool) {
    auto screen = open();
    ASSERT_TRUE(screen && pageShows(screen, 0));
    tapSegment("文创");
    ASSERT_TRUE(pageShows(screen, 3));
    NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
    settle();
    EXPECT_FALSE(screen->pageControllerView()->pageControllerView(0));
    server().clearRequests();
    tapSegment("精选");
    // The load's content went to the first page once; its new page asks for pool 0.
    ASSERT_TRUE(pageShows(screen, 0));
    EXPECT_EQ(page(screen, 0)->itemPoolSourceKey(), "0");
    EXPECT_EQ(listCalls(KVServerHost::CDN).size(), 1u);
    EXPECT_EQ(listCalls(KVServerHost::CDN).front().substr(0, 2), "0/");
}

TEST_F(MallScreenTest, UnusableListsShowTheErrorViewAndItsButtonLoadsAgain) {
    struct Case {
        const char* record;
        std::function<void(KVLocalServer&)> steer;
        bool toast;
    } cases[] = {
        {"no pool has an id", [](KVLocalServer& s) { KVBrandMall::setPools(s, {{{"name", "x"}}, {{"id", nullptr}}}); }, false},
        {"pools of the wrong kind", [](KVLocalServer& s) { KVBrandMall::setPools(s, "0,10"); }, false},
        {"both hosts down, offline",
         [](KVLocalServer& s) {
             for (auto host : {KVServerHost::CDN, KVServerHost::API}) s.setFault(host, "GET", "*", {.closeConnection = true});
             KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::NotReachable);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        c.steer(server());
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://mall");
        std::shared_ptr<QVMallController> screen;
        ASSERT_TRUE(runUntil([&] { return (screen = topScreen<QVMallController>()) && !screen->errorView()->isHidden(); }));
        EXPECT_EQ(driver.findByText("未检测到网络信号") != nullptr, c.toast);
        EXPECT_FALSE(screen->segmentsView());
        driver.advance(2.5);
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        server().clearFaults();
        KVBrandMall::setPools(server(), KVBrandMall::defaultPools());
        ASSERT_TRUE(driver.tapText("点击重试"));
        ASSERT_TRUE(runUntil([&] { return screen->errorView()->isHidden() && screen->segmentsView(); }));
        ASSERT_TRUE(pageShows(screen, 0));
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(MallScreenTest, SwipesFollowTheBarAndPageViewsAreCountedAfterTheFirstOtherPage) {
    auto screen = open();
    ASSERT_TRUE(screen && screen->segmentsView());
    events.clear();
    const auto pages = screen->pageControllerView();
    // A swipe to the next page: the bar follows, no click is recorded.
    driver.scroll(pages, CGPointMake(250, 0), 0.2);
    settle();
    EXPECT_EQ(pages->currentPageIndex(), 1);
    EXPECT_EQ(screen->viewModel()->segmentViewModel()->selectedIndex(), 1);
    EXPECT_EQ(countOf("click_reservationentrance_reservationentrancetab"), 0u);
    // The first page other than 0 records no page view; later ones do, and page 0 always.
    EXPECT_EQ(countOf("view_reservationIndexentrance"), 0u);
    tapSegment("茶礼");
    EXPECT_EQ(countOf("view_reservationIndexentrance"), 1u);
    tapSegment("精选");
    EXPECT_EQ(countOf("view_categorymall"), 1u);
    EXPECT_GE(pageRefreshes, 3);
}

}  // namespace
}  // namespace malltest
