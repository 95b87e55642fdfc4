// The two banner rows on their real carousel: the page count and the dot
// indicator follow the pages, each media is exposed once, and a tap opens
// the media on screen, also when media without a picture made no page.
#include "HomeCellsFixture.h"

#include "QVHome/Cells/QVHomeDotBannerCell.h"
#include "QVHome/Cells/QVHomeTopBannerCell.h"

namespace homecellstest {
namespace {

using nlohmann::json;
using HomeBannerCellsTest = HomeCellsTest;

// Checks that the two banner cells keep pages, exposure events and taps in step. Each test serves
// one small PNG, shows a cell, sets a card and lets the driver settle, then moves the carousel on
// by advancing time. The helper here flattens recorded events to "name contentid" strings, so one
// comparison covers their order, number and target; a missing contentid reads as "?". Events and
// opened addresses pile up over a test, so later checks count on the earlier steps.
std::vector<std::string> names(const std::vector<std::pair<std::string, json>>& events) {
    std::vector<std::string> out;
    for (const auto& [name, params] : events) out.push_back(name + " " + params.value("contentid", "?"));
    return out;
}

// Four media give three pages, because the second has no picture: pages 1, 2 and 3 stand for media
// 1, 3 and 4.
TEST_F(HomeBannerCellsTest, TopBannerCountsPagesExposesOnceAndTapsTheMediaShown) {
    const std::string picture = servePNG("banner-x.jpg", 75, 47);
    const auto model = card({{"mediaUrls",
                               {{{"pictureUrl", picture}, {"jumpUrl", "zuderezado://a"}},
                                {{"jumpUrl", "zuderezado://no-picture"}},
                                {{"pictureUrl", picture}, {"jumpUrl", "zuderezado://c"}},
                                {{"pictureUrl", picture}}}}});
    auto cell = std::make_shared<QVHomeTopBannerCell>();
    EXPECT_NEAR(QVHomeTopBannerCell::cellHeight(), 467, 1e-9);
    show(cell, CGRectMake(0, 0, 375, QVHomeTopBannerCell::cellHeight()));
    cell->setModel(model);
    driver.runUntilIdle();
    EXPECT_EQ(cell->banner()->images().size(), 3u);
    EXPECT_EQ(cell->pageProgress()->text(), "1/3");
    EXPECT_EQ(cell->pageProgress()->frame(), CGRectMake(327, 395, 29, 18));
    // The band starts at 447 and is 40 high, so it reaches 487, 20 past the bottom of the 467-high
    // cell.
    EXPECT_EQ(cell->whiteBand()->frame(), CGRectMake(0, 447, 375, 40));
    EXPECT_TRUE(cell->banner()->timer()) << "two or more pages step by themselves";
    EXPECT_EQ(names(events), std::vector<std::string>{"show_homepage_banner zuderezado://a"});
    // sequen counts pages from 1, not media, which is why the third media is reported as 2 further
    // down.
    EXPECT_EQ(events[0].second["sequen"], 1);
    ASSERT_TRUE(waitForImage(cell->banner()->currentImageView()));
    EXPECT_TRUE(KVRenderViewToPNG(cell, (kvtest::pictureDir("QVHome") / "home-top-banner.png").string(), 2));

    // The next page shows the third media (the second has no picture).
    driver.advance(5.4);
    EXPECT_EQ(cell->pageProgress()->text(), "2/3");
    ASSERT_TRUE(driver.tap(cell->banner()));
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"zuderezado://c"});
    EXPECT_EQ(names(events), (std::vector<std::string>{"show_homepage_banner zuderezado://a",
                                                       "show_homepage_banner zuderezado://c",
                                                       "click_homepage_banner zuderezado://c"}));
    EXPECT_EQ(events[2].second["sequen"], 2);

    // A page without a link opens nothing; back on the first page, and with
    // the same card set again as the row returns, nothing is exposed again.
    driver.advance(5.4);
    EXPECT_EQ(cell->pageProgress()->text(), "3/3");
    driver.tap(cell->banner());
    driver.advance(5.4);
    EXPECT_EQ(cell->pageProgress()->text(), "1/3");
    // It has to be the very same model: the exposure mark sits on its media objects, so a freshly
    // parsed card would be exposed again.
    cell->setModel(model);
    driver.runUntilIdle();
    EXPECT_EQ(router->opened.size(), 1u);
    // Three exposures and one click: neither the tap on the page without a link nor the return to
    // the first page added an event.
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(events[3].first, "show_homepage_banner");
    // A page without a link is still exposed, with an empty contentid.
    EXPECT_EQ(events[3].second["contentid"], "");

    // One picture: one page, no stepping; no pictures: no count at all.
    cell->setModel(card({{"mediaUrls", {{{"pictureUrl", picture}, {"jumpUrl", "zuderezado://one"}}}}}));
    // Read without running the driver first, so setModel itself has to bring the count up to date.
    EXPECT_EQ(cell->pageProgress()->text(), "1/1");
    EXPECT_FALSE(cell->banner()->timer());
    cell->setModel(card({{"mediaUrls", {{{"jumpUrl", "zuderezado://no-picture"}}}}}));
    EXPECT_TRUE(cell->pageProgress()->isHidden());
    driver.tap(cell->banner());
    // Still only the address opened by the tap on the second page.
    EXPECT_EQ(router->opened.size(), 1u);
}

TEST_F(HomeBannerCellsTest, DotBannerMovesItsIndicatorAndRecordsNewsEvents) {
    const std::string picture = servePNG("banner-y.jpg", 75, 47);
    const auto model = card({{"mediaUrls",
                               {{{"pictureUrl", picture}, {"jumpUrl", "zuderezado://n1"}},
                                {{"pictureUrl", picture}, {"jumpUrl", "zuderezado://n2"}},
                                {{"pictureUrl", picture}, {"jumpUrl", "zuderezado://n3"}}}}});
    auto cell = std::make_shared<QVHomeDotBannerCell>();
    // The height follows from a width of 331, which is 375 less 22 on each side: 331 * 13 / 15 is
    // about 286.87. The banner itself still spans all 375 points.
    const CGFloat bannerHeight = 331.0 * 13 / 15;
    EXPECT_NEAR(QVHomeDotBannerCell::cellHeight(), bannerHeight + 20, 1e-9);
    show(cell, CGRectMake(0, 0, 375, QVHomeDotBannerCell::cellHeight()));
    cell->setModel(model);
    cell->layoutIfNeeded();
    driver.runUntilIdle();
    EXPECT_EQ(cell->page()->numberOfPages(), 3);
    EXPECT_EQ(cell->page()->currentPage(), 0);
    // 17 below the banner plus its own 3 points ends exactly at the bottom of the cell, which is
    // 20 taller than the banner.
    EXPECT_EQ(cell->page()->frame(), CGRectMake(173.5, bannerHeight + 17, 0, 3));
    EXPECT_EQ(cell->banner()->frame(), CGRectMake(0, 0, 375, bannerHeight));
    driver.advance(5.4);
    // The indicator counts from 0, so 1 is the second page, whose media the tap must open.
    EXPECT_EQ(cell->page()->currentPage(), 1);
    ASSERT_TRUE(driver.tap(cell->banner()));
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"zuderezado://n2"});
    EXPECT_EQ(names(events), (std::vector<std::string>{"show_homepage_news zuderezado://n1",
                                                       "show_homepage_news zuderezado://n2",
                                                       "click_homepage_news zuderezado://n2"}));
    ASSERT_TRUE(waitForImage(cell->banner()->currentImageView()));
    EXPECT_TRUE(KVRenderViewToPNG(cell, (kvtest::pictureDir("QVHome") / "home-dot-banner.png").string(), 2));
}

}  // namespace
}  // namespace homecellstest
