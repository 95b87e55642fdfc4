// The home feed's rows drawn from cards as the feed brings them: texts and
// colours, row heights at the screen's width (bad ratios included), where
// taps lead and what they record, and where each picture comes from.
#include "HomeCellsFixture.h"

#include <cmath>

#include "QVHome/Cells/QVHome1stTwoTitlesCell.h"
#include "QVHome/Cells/QVHomeNoneBottomGapOneTitleCell.h"
#include "QVHome/Cells/QVHomeBannerPages.h"
#include "QVHome/Cells/QVHomeOneTitleCell.h"
#include "QVHome/Cells/QVHomeOtherPicCell.h"
#include "QVHome/Cells/QVHomePicCell.h"
#include "QVHome/Cells/QVHomeProductCell.h"
#include "QVHome/Cells/QVHomeTailPicCell.h"
#include "QVHome/Cells/QVHomeTwoTitlesCell.h"

namespace homecellstest {
namespace {

using nlohmann::json;

// Feeds card and product JSON to the home feed's cells and checks what they show, how high they
// are, where a tap leads and what it records. Most tests build a model with card or products,
// whose second argument picks the media a row stands for, set it on a cell and read the cell's
// labels and frames at once; only remote pictures need a wait. Cells are often given a second
// model to prove that nothing of the first remains. This small type compares colours as whole 0 to
// 255 components, and the last test puts the rows together in a real table.
struct RGBA {
    int r, g, b, a;
    bool operator==(const RGBA&) const = default;
};
// Components are fractions from 0 to 1. They are rounded, not cut off, because 202 / 255 * 255 may
// come out just under 202.
RGBA rgba(const UIColor& c) {
    return {static_cast<int>(std::lround(c.red() * 255)), static_cast<int>(std::lround(c.green() * 255)),
            static_cast<int>(std::lround(c.blue() * 255)), static_cast<int>(std::lround(c.alpha() * 255))};
}
// GoogleTest finds this through the type's own namespace and prints the four components when a
// colour check fails.
std::ostream& operator<<(std::ostream& os, const RGBA& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
constexpr RGBA kGrey333{0x33, 0x33, 0x33, 255};

// Six hex digits are taken with no prefix, with "#" or with "0x", in either case and with spaces
// around them. Three digits are doubled, so "#F80" is FF, 88, 00, or 255, 136, 0. Eight digits put
// alpha last, so "0000FF80" is blue at 128. Anything else, such as five digits or a JSON number,
// gives the grey.
TEST_F(HomeCellsTest, SubtitleTakesTheCardsHexColourElseGrey333EvenInAReusedCell) {
    struct Case {
        json color;
        RGBA expected;
    } cases[] = {
        {nullptr, kGrey333},
        {"", kGrey333},
        {"not a colour", kGrey333},
        {"12345", kGrey333},
        {"GG0000", kGrey333},
        {42, kGrey333},
        {"FF0000", {255, 0, 0, 255}},
        {"#00ff00", {0, 255, 0, 255}},
        {"0x0000FF", {0, 0, 255, 255}},
        {"#F80", {255, 136, 0, 255}},
        {"0000FF80", {0, 0, 255, 128}},
        {" #CAA85B ", {202, 168, 91, 255}},
    };
    auto first = std::make_shared<QVHome1stTwoTitlesCell>();
    auto later = std::make_shared<QVHomeTwoTitlesCell>();
    for (const auto& c : cases) {
        json object = {{"title", "新品"}, {"subTitles", {"每周上新", "第二行"}}};
        // A null case leaves the key out altogether, which tests a card that has no colour field.
        if (!c.color.is_null()) object["subtitleColor"] = c.color;
        // Each cell showed a coloured subtitle just before.
        first->setModel(card({{"subTitles", {"x"}}, {"subtitleColor", "123456"}}));
        later->setModel(card({{"subTitles", {"x"}}, {"subtitleColor", "123456"}}));
        // The colour set just before would shine through if a cell skipped the text colour when
        // the new card has no valid one.
        first->setModel(card(object));
        later->setModel(card(object));
        EXPECT_EQ(rgba(first->subtitleLabel()->textColor()), c.expected) << c.color;
        EXPECT_EQ(rgba(later->subtitleLabel()->textColor()), c.expected) << c.color;
        // Only the first of the two subtitles is shown.
        EXPECT_EQ(first->subtitleLabel()->text(), "每周上新");
        EXPECT_EQ(later->titleLabel()->text(), "新品");
    }
    // No subtitles, or a model that is not a card: empty labels.
    later->setModel(card({{"title", "只有标题"}}));
    EXPECT_EQ(later->subtitleLabel()->text(), "");
    // Rows take a common model type, so a cell may be handed one that is not a card; it then has
    // to empty itself and not keep the last title.
    later->setModel(products({{"title", "商品"}}));
    EXPECT_EQ(later->titleLabel()->text(), "");
    EXPECT_EQ(later->subtitleLabel()->text(), "");
    EXPECT_TRUE(later->ruleContainer()->isHidden());
}

// The tip link needs a title to be shown. The frames checked here are for a 375-wide cell.
TEST_F(HomeCellsTest, TitleRowsPlaceTheirLabelsAndTheRuleLinkOpensTheTipOnlyWhenShown) {
    EXPECT_EQ(QVHome1stTwoTitlesCell::cellHeight(), 65);
    EXPECT_EQ(QVHomeTwoTitlesCell::cellHeight(), 97);
    EXPECT_EQ(QVHomeOneTitleCell::cellHeight(), 80);
    // 62 is the title's top of 32 plus its height of 30, so this row ends right under its text.
    EXPECT_EQ(QVHomeNoneBottomGapOneTitleCell::cellHeight(), 62);

    auto cell = std::make_shared<QVHomeTwoTitlesCell>();
    cell->setModel(card({{"title", "限时活动"}, {"tipTitle", "活动规则"}, {"tipUrl", "zuderezado://webview?url=r"}}));
    show(cell, CGRectMake(0, 0, 375, QVHomeTwoTitlesCell::cellHeight()));
    EXPECT_EQ(cell->titleLabel()->frame(), CGRectMake(22, 32, 343, 30));
    EXPECT_EQ(cell->subtitleLabel()->frame(), CGRectMake(22, 59, 343, 22));
    // The link is centred on the title: 38.5 + 17 / 2 and 32 + 30 / 2 are both 47.
    EXPECT_EQ(cell->ruleContainer()->frame(), CGRectMake(257, 38.5, 90, 17));
    // In the container's own coordinates: 78 + 12 reaches its right edge at 90, and 2.5 above and
    // below centres the icon in 17.
    EXPECT_EQ(cell->ruleIcon()->frame(), CGRectMake(78, 2.5, 12, 12));
    EXPECT_FALSE(cell->ruleContainer()->isHidden());
    ASSERT_TRUE(driver.tapText("活动规则"));
    // openedURLs keeps only the host of an opened address, so the query is not part of this check.
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"zuderezado://webview"});
    EXPECT_TRUE(events.empty()) << "the rule link records nothing";

    // The same cell given a card without a tip: hidden, and a tap where the
    // link was opens nothing.
    router->opened.clear();
    // The address is still there; the empty title alone hides the link.
    cell->setModel(card({{"title", "限时活动"}, {"tipTitle", ""}, {"tipUrl", "zuderezado://webview"}}));
    EXPECT_TRUE(cell->ruleContainer()->isHidden());
    // (300, 47) lies inside the link's frame, which spans 257 to 347 across and 38.5 to 55.5 down.
    driver.tap(cell->convertPointToView(CGPointMake(300, 47), nullptr));
    // Calls the handler directly as well, since a hidden view gets no touch and the tap alone
    // would not prove that the handler refuses.
    cell->ruleTaped();
    EXPECT_TRUE(router->opened.empty());

    auto one = std::make_shared<QVHomeNoneBottomGapOneTitleCell>();
    one->setModel(card({{"title", "精选好物"}}));
    // Placed at y 200, clear of the first cell, which ends at 97.
    show(one, CGRectMake(0, 200, 375, QVHomeNoneBottomGapOneTitleCell::cellHeight()));
    EXPECT_EQ(one->titleLabel()->frame(), CGRectMake(22, 32, 343, 30));
    EXPECT_EQ(one->titleLabel()->text(), "精选好物");
}

// The picture's height is 331 / aspectRatio, and the second kind of row adds 16 above it: a ratio
// of 0.5 gives 662 and 678. A ratio that is missing, zero, negative or not a number gives a
// picture height of 0, as does an index past the list.
TEST_F(HomeCellsTest, PictureRowHeightsFollowTheRatioAndStayFiniteWithoutOne) {
    // At the default 375-point screen the picture is 331 wide.
    struct Case {
        json media;
        uint64_t index;
        CGFloat pic, other;
    } cases[] = {
        {json::array({{{"aspectRatio", 331.0 / 200}}}), 0, 200, 216},
        {json::array({{{"aspectRatio", "1"}}}), 0, 331, 347},
        {json::array({{{"aspectRatio", 2}}, {{"aspectRatio", 0.5}}}), 1, 662, 678},
        {json::array({{{"aspectRatio", 0}}}), 0, 0, 16},
        {json::array({{{"pictureUrl", "x"}}}), 0, 0, 16},
        {json::array({{{"aspectRatio", "宽高比"}}}), 0, 0, 16},
        {json::array({{{"aspectRatio", -1.5}}}), 0, 0, 16},
        {json::array({{{"aspectRatio", 1e-320}}}), 0, 0, 16},
        {json::array({{{"aspectRatio", 1}}}), 3, 0, 16},
        {json::array(), 0, 0, 16},
        {"not a list", 0, 0, 16},
    };
    for (const auto& c : cases) {
        // The index chooses the media: with ratios 2 and 0.5, index 1 must use 0.5.
        const auto model = card({{"mediaUrls", c.media}}, c.index);
        const CGFloat pic = QVHomePicCell::cellHeightWithModel(model);
        const CGFloat other = QVHomeOtherPicCell::cellHeightWithModel(model);
        // A ratio of 1e-320 is above zero, yet 331 divided by it overflows to infinity. One such
        // row would make the summed height of the table infinite, so a check for zero alone is not
        // enough.
        EXPECT_TRUE(std::isfinite(pic) && std::isfinite(other)) << c.media;
        EXPECT_NEAR(pic, c.pic, 1e-9) << c.media << " at " << c.index;
        EXPECT_NEAR(other, c.other, 1e-9) << c.media << " at " << c.index;
    }
    // A missing model counts as a row without a height.
    EXPECT_EQ(QVHomePicCell::cellHeightWithModel(nullptr), 0);

    // The following picture sits 16 lower, 22 in from both sides.
    auto other = std::make_shared<QVHomeOtherPicCell>();
    const auto model = card({{"mediaUrls", {{{"aspectRatio", 331.0 / 200}}}}});
    other->setModel(model);
    show(other, CGRectMake(0, 0, 375, QVHomeOtherPicCell::cellHeightWithModel(model)));
    // 22 + 331 + 22 makes up the 375 points, and 16 + 200 the row's height of 216.
    EXPECT_EQ(other->pic()->frame(), CGRectMake(22, 16, 331, 200));
}

TEST_F(HomeCellsTest, PictureRowTapOpensItsOwnMediaAndRecordsTheClick) {
    const json media = {{{"aspectRatio", 2}, {"jumpUrl", "zuderezado://first"}},
                        {{"aspectRatio", 2}, {"jumpUrl", "zuderezado://reservationentrance"}},
                        {{"aspectRatio", 2}},
                        {{"aspectRatio", 2}, {"jumpUrl", 7}}};
    auto cell = std::make_shared<QVHomeOtherPicCell>();
    // Index 1 makes this the row of the second media, so opening the first link would mean that
    // the index was ignored.
    cell->setModel(card({{"title", "预约"}, {"mediaUrls", media}}, 1));
    show(cell, CGRectMake(0, 0, 375, 200));
    ASSERT_TRUE(driver.tap(cell->contentView()));
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"zuderezado://reservationentrance"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "click_homepage_purchase");
    // Compares the whole object, so an added or renamed field fails as well.
    EXPECT_EQ(events[0].second, (json{{"name", "预约"}, {"contentid", "zuderezado://reservationentrance"}}));

    // A card without a title reports an empty name; the tap lands anywhere on the row.
    cell->setModel(card({{"mediaUrls", media}}, 0));
    // (5, 5) is outside the picture, which starts at (22, 16), so the whole row has to take the
    // tap.
    ASSERT_TRUE(driver.tap(cell->convertPointToView(CGPointMake(5, 5), nullptr)));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].second, (json{{"name", ""}, {"contentid", "zuderezado://first"}}));

    // No jumpUrl, a number where the address belongs is its text (not an
    // app address: nothing opens), an index past the end: no click recorded.
    router->opened.clear();
    // Index 2 is a media without a link, and index 9 is past the four entries.
    for (uint64_t index : {2u, 9u}) {
        cell->setModel(card({{"mediaUrls", media}}, index));
        driver.tap(cell->contentView());
        // The handler is called directly too, so the guard is tested apart from touch delivery.
        cell->tap();
    }
    EXPECT_TRUE(router->opened.empty());
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(HomeCellsTest, PictureSourcesRemoteResourceAndTheAppsOwnAnimations) {
    // The sources differ in size (60 by 40, 30 by 20, 24 by 12), so a picture's width tells where
    // it came from.
    const std::string remote = servePNG("card-x.png", 60, 40);
    bundlePNG("home_still", 30, 20);
    kvtest::writeFile(env().bundle() / "home_gif_spring.gif", imagetest::animatedGif(24, 12));

    auto cell = std::make_shared<QVHomePicCell>();
    show(cell, CGRectMake(0, 0, 375, 220));
    cell->setModel(card({{"mediaUrls", {{{"aspectRatio", 1.5}, {"pictureUrl", remote}}}}}));
    // waitForImage is content with any picture, so the remote case comes first, before the view
    // has been given another one.
    ASSERT_TRUE(waitForImage(cell->pic()));
    EXPECT_EQ(cell->pic()->image()->pixelWidth(), 60);

    cell->setModel(card({{"mediaUrls", {{{"aspectRatio", 1.5}, {"pictureUrl", "home_still"}}}}}));
    // No wait here: a picture from the bundle must be set within setModel.
    ASSERT_TRUE(cell->pic()->image());
    EXPECT_EQ(cell->pic()->image()->size(), CGSizeMake(30, 20));

    cell->setModel(card({{"mediaUrls", {{{"aspectRatio", 1.5}, {"pictureUrl", "home_gif_spring"}}}}}));
    ASSERT_TRUE(cell->pic()->image());
    // Two frames show that the file was decoded as an animation and not just as its first picture.
    EXPECT_EQ(cell->pic()->image()->kvFrameCount(), 2u) << "the animation plays";

    // A "home_gif" name the app has no file for loads nothing, and leaves
    // nothing of the row's previous picture.
    cell->setModel(card({{"mediaUrls", {{{"aspectRatio", 1.5}, {"pictureUrl", "home_gif_missing"}}}}}));
    EXPECT_FALSE(cell->pic()->image());

    // The closing picture: a remote logo, or a resource name.
    auto tail = std::make_shared<QVHomeTailPicCell>();
    // Built by hand, as this row takes its picture from localLogoUrl and not from the card's
    // mediaUrls.
    auto model = std::make_shared<QVHomePageCardModel>();
    model->localCellType = QVHomeCellTypeTailPicture;
    model->localLogoUrl = remote;
    tail->setModel(model);
    show(tail, CGRectMake(0, 300, 375, QVHomeTailPicCell::cellHeight()));
    EXPECT_EQ(QVHomeTailPicCell::cellHeight(), 200);
    EXPECT_EQ(tail->pic()->frame(), CGRectMake(0, 0, 375, 200));
    ASSERT_TRUE(waitForImage(tail->pic()));
    model->localLogoUrl = "home_still";
    // The same object is set again with a changed address, so the cell must read it anew and not
    // skip a model it already holds.
    tail->setModel(model);
    EXPECT_EQ(tail->pic()->image()->size(), CGSizeMake(30, 20));
}

// The price line is price, "/" and unit. The slash stays when just one of the two is there, and
// the line is empty only when both are missing or empty.
TEST_F(HomeCellsTest, ProductRowShowsPriceAndNameAndOpensTheEntry) {
    struct Case {
        json item;
        std::string price;
    } cases[] = {
        {{{"priceStringWithYuan", "¥39.9"}, {"unitName", "盒"}}, "¥39.9/盒"},
        {{{"unitName", "瓶"}}, "/瓶"},
        {{{"priceStringWithYuan", "¥5"}}, "¥5/"},
        {json::object(), ""},
        {{{"priceStringWithYuan", ""}, {"unitName", ""}}, ""},
    };
    auto cell = std::make_shared<QVHomeProductCell>();
    for (const auto& c : cases) {
        // One cell runs through all the cases, so the empty ones also show that the previous price
        // is cleared.
        cell->setModel(products({{"mediaUrls", {{{"item", c.item}, {"jumpUrl", "zuderezado://goods"}}}}}));
        EXPECT_EQ(cell->titleLabel()->text(), c.price) << c.item;
    }

    const std::string picture = servePNG("product-x.png", 40, 40);
    // Only the second entry has a price, and the two names and ids differ, so a row that read
    // index 0 would show the wrong text.
    const auto model = products({{"mediaUrls",
                                  {{{"jumpUrl", "zuderezado://goodsdetail?id=1"},
                                    {"item", {{"itemName", "有机牛奶"}, {"pictureUrl", picture}}}},
                                   {{"jumpUrl", "zuderezado://goodsdetail?id=2"},
                                    {"item", {{"itemName", "全麦面包"}, {"priceStringWithYuan", "¥12"},
                                              {"unitName", "袋"}, {"pictureUrl", picture}}}}}}},
                                1);
    cell->setModel(model);
    // 331 * 786 / 660 is about 394.19 for the picture; the 16 points above it make about 410.19.
    EXPECT_NEAR(QVHomeProductCell::cellHeight(), 331.0 * 786 / 660 + 16, 1e-9);
    show(cell, CGRectMake(0, 0, 375, QVHomeProductCell::cellHeight()));
    EXPECT_EQ(cell->subtitle()->text(), "全麦面包");
    EXPECT_EQ(cell->titleLabel()->text(), "¥12/袋");
    EXPECT_EQ(cell->pic()->frame().origin, CGPointMake(22, 16));
    const CGRect panel = cell->whiteBkg()->frame();
    // The panel lies 12 inside the picture on the left (22 + 12) and, as checked next, 12 above
    // its bottom edge.
    EXPECT_EQ(panel.origin.x, 34);
    EXPECT_NEAR(CGRectGetMaxY(panel), CGRectGetMaxY(cell->pic()->frame()) - 12, 1e-9);
    // The price stands above the name, with 6 points between them.
    EXPECT_NEAR(CGRectGetMaxY(cell->titleLabel()->frame()), cell->subtitle()->frame().origin.y - 6, 1e-9);
    ASSERT_TRUE(waitForImage(cell->pic()));
    ASSERT_TRUE(driver.tapText("全麦面包"));
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"zuderezado://goodsdetail"});
    // Unlike the picture rows, a product tap records no event.
    EXPECT_TRUE(events.empty());

    // An index past the products, or an entry without an item: empty, and a tap opens nothing.
    router->opened.clear();
    // An entry without an item must clear the name that the previous model left.
    cell->setModel(products({{"mediaUrls", {{{"jumpUrl", ""}}}}}, 0));
    EXPECT_EQ(cell->subtitle()->text(), "");
    // Index 4 in an empty list: both setModel and the tap have to check the range.
    cell->setModel(products({{"mediaUrls", json::array()}}, 4));
    driver.tap(cell->contentView());
    EXPECT_TRUE(router->opened.empty());
}

// Of five media, the first, third and fourth have a picture and become pages 0, 1 and 2. A missing
// picture and an empty one are skipped alike.
TEST_F(HomeCellsTest, BannerPagesSkipMediaWithoutPictureButStayBoundToTheirOwnMedia) {
    const auto model = card({{"mediaUrls",
                               {{{"pictureUrl", "https://cdn/1.jpg"}, {"jumpUrl", "zuderezado://one"}},
                                {{"jumpUrl", "zuderezado://no-picture"}},
                                {{"pictureUrl", "https://cdn/3.jpg"}, {"jumpUrl", "zuderezado://three"}},
                                {{"pictureUrl", "banner_local"}},
                                {{"pictureUrl", ""}, {"jumpUrl", "zuderezado://empty-picture"}}}}});
    QVHomeBannerPages pages;
    pages.reload(model);
    EXPECT_EQ(pages.images(), (std::vector<std::string>{"https://cdn/1.jpg", "https://cdn/3.jpg", "banner_local"}));

    // Page 1 shows the third media: its tap opens that media's link.
    EXPECT_TRUE(pages.tap(1, "click_homepage_banner"));
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"zuderezado://three"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "click_homepage_banner");
    // sequen is the page plus one, so page 1 reports 2 although it shows the third media.
    EXPECT_EQ(events[0].second, (json{{"sequen", 2}, {"contentid", "zuderezado://three"}}));

    // Exposure once per media model, whichever page shows it again.
    for (long page : {1, 0, 1, 2, 0, 7, -1}) pages.expose(page, "show_homepage_banner");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].second, (json{{"sequen", 2}, {"contentid", "zuderezado://three"}}));
    EXPECT_EQ(events[2].second, (json{{"sequen", 1}, {"contentid", "zuderezado://one"}}));
    EXPECT_EQ(events[3].second, (json{{"sequen", 3}, {"contentid", ""}}));
    EXPECT_TRUE(model->mediaUrls[2]->isExposure);
    // The media without a picture has no page, so nothing could mark it.
    EXPECT_FALSE(model->mediaUrls[1]->isExposure);

    // A page without a link, or past the end, opens and records nothing.
    router->opened.clear();
    // Page 2 is the bundled picture without a link; page 3 is the first one past the end.
    EXPECT_FALSE(pages.tap(2, "click_homepage_banner"));
    EXPECT_FALSE(pages.tap(3, "click_homepage_banner"));
    EXPECT_TRUE(router->opened.empty());
    EXPECT_EQ(events.size(), 4u);

    // A fresh load brings new models: they are exposed again.
    pages.reload(card({{"mediaUrls", {{{"pictureUrl", "https://cdn/1.jpg"}, {"jumpUrl", "zuderezado://one"}}}}}));
    // The address is the same as before, yet it is recorded again: the mark belongs to the model
    // object and not to the picture or link. The event name is the caller's choice.
    pages.expose(0, "show_homepage_news");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[4].first, "show_homepage_news");
    pages.reload(nullptr);
    // Reloading with no card drops the old pages, so no tap or exposure can reach the previous
    // models.
    EXPECT_EQ(pages.count(), 0u);
    EXPECT_FALSE(pages.mediaAtPage(0));
}

// A table of home rows as the home screen makes it: cells dequeued by the
// class their row type names, heights from the class methods.
class FeedRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // cellClass is also the reuse identifier, so it must match a name registered with the table.
    struct Row {
        std::string cellClass;
        QVHomePageRowModelPtr model;
        CGFloat height;
    };
    std::vector<Row> rows;

    // The section is ignored, which is fine for a table with a single section.
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return static_cast<long>(rows.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table,
                                                                    const NSIndexPath& path) override {
        const auto& row = rows[static_cast<size_t>(path.row())];
        auto cell = std::dynamic_pointer_cast<QVHomeBaseCell>(table->dequeueReusableCellWithIdentifier(row.cellClass));
        // Nothing checks the cell for null, so each cellClass has to be registered before the
        // table loads. A reused cell gets its new content here.
        cell->setModel(row.model);
        return cell;
    }
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& path) override {
        // Heights are worked out when the list is built, so a row's model and height have to be
        // changed together.
        return rows[static_cast<size_t>(path.row())].height;
    }
};

TEST_F(HomeCellsTest, FeedRowsDrawnInATable) {
    // 690 by 460 matches the ratio of 1.5 given in the cards. Both served pictures are at least
    // 400 wide, which the wait below relies on.
    const std::string cardPicture = servePNG("card-r.png", 690, 460);
    const std::string productPicture = servePNG("product-r.png", 400, 400);
    auto rows = std::make_shared<FeedRows>();
    const auto titled = card({{"title", "本周上新"}, {"subTitles", {"当季鲜品，每周更新"}}, {"subtitleColor", "CAA85B"},
                              {"tipTitle", "活动规则"}, {"tipUrl", "zuderezado://webview?url=x"},
                              {"mediaUrls", {{{"aspectRatio", 1.5}, {"pictureUrl", cardPicture}, {"jumpUrl", "zuderezado://a"}},
                                             {{"aspectRatio", 1.5}, {"pictureUrl", cardPicture}}}}});
    // The first media has a ratio but no picture, and index 1 points at the second, so the row
    // shows a picture only if it follows the index.
    const auto second = card({{"title", "本周上新"}, {"mediaUrls", {{{"aspectRatio", 1.5}}, {{"aspectRatio", 1.5}, {"pictureUrl", cardPicture}}}}}, 1);
    const auto goods = products({{"title", "精选商品"},
                                 {"mediaUrls", {{{"jumpUrl", "zuderezado://goods"},
                                                 {"item", {{"itemName", "有机纯牛奶 250ml×12"}, {"priceStringWithYuan", "¥69.9"},
                                                           {"unitName", "箱"}, {"pictureUrl", productPicture}}}}}}});
    auto goodsTitle = card({{"title", "精选商品"}});
    rows->rows = {
        {"QVHome1stTwoTitlesCell", titled, QVHome1stTwoTitlesCell::cellHeight()},
        {"QVHomePicCell", titled, QVHomePicCell::cellHeightWithModel(titled)},
        {"QVHomeTwoTitlesCell", titled, QVHomeTwoTitlesCell::cellHeight()},
        {"QVHomeOtherPicCell", second, QVHomeOtherPicCell::cellHeightWithModel(second)},
        {"QVHomeNoneBottomGapOneTitleCell", goodsTitle, QVHomeNoneBottomGapOneTitleCell::cellHeight()},
        {"QVHomeProductCell", goods, QVHomeProductCell::cellHeight()},
    };
    // The six rows add up to 65 + 220.67 + 97 + 236.67 + 62 + 410.19, about 1091.5 points.
    CGFloat total = 0;
    for (const auto& row : rows->rows) total += row.height;
    // Tall enough for every row, so that the picture shows the whole feed.
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 375, total));
    // As the home screen's table: no separators, no insets of its own.
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // An inset added for the status bar would push the rows down and spoil both the rendered
    // picture and the tap position below.
    table->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    // All six identifiers used in the rows are registered before reloadData, because the data
    // source does not handle a failed dequeue.
    table->registerClassForCellReuseIdentifier<QVHome1stTwoTitlesCell>("QVHome1stTwoTitlesCell");
    table->registerClassForCellReuseIdentifier<QVHomeTwoTitlesCell>("QVHomeTwoTitlesCell");
    table->registerClassForCellReuseIdentifier<QVHomeNoneBottomGapOneTitleCell>("QVHomeNoneBottomGapOneTitleCell");
    table->registerClassForCellReuseIdentifier<QVHomePicCell>("QVHomePicCell");
    table->registerClassForCellReuseIdentifier<QVHomeOtherPicCell>("QVHomeOtherPicCell");
    table->registerClassForCellReuseIdentifier<QVHomeProductCell>("QVHomeProductCell");
    // The table is handed the rows for both roles; the local pointer keeps them alive until the
    // test ends.
    table->setDataSource(rows);
    table->setDelegate(rows);
    root->view()->addSubview(table);
    table->reloadData();
    table->layoutIfNeeded();
    // Three large pictures are expected: the card's in two rows at 690 pixels and the product's at
    // 400, hence the limit of at least 400. Counting shown images is needed because each one loads
    // by itself.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            auto shown = driver.findAll([](const UIView& v) {
                auto image = dynamic_cast<const UIImageView*>(&v);
                return image && image->image() && image->image()->pixelWidth() >= 400;
            });
            return shown.size() >= 3;
        },
        15));
    driver.runUntilIdle();
    EXPECT_TRUE(driver.findByText("当季鲜品，每周更新"));
    // Searches a view and everything below it. It is a std::function because a lambda held in an
    // auto variable cannot name itself to recurse.
    std::function<bool(const UIView&)> holdsPrice = [&](const UIView& view) {
        if (auto label = dynamic_cast<const UILabel*>(&view); label && label->text() == "¥69.9/箱") return true;
        for (const auto& child : view.subviews())
            if (holdsPrice(*child)) return true;
        return false;
    };
    EXPECT_TRUE(holdsPrice(*table));
    const auto dir = kvtest::pictureDir("QVHome");
    EXPECT_TRUE(KVRenderViewToPNG(table, (dir / "home-feed-rows.png").string(), 2));
    // A tap on the first picture opens its media.
    ASSERT_TRUE(driver.tap(CGPointMake(187, QVHome1stTwoTitlesCell::cellHeight() + 50)));
    // The tap at y 65 + 50 = 115 falls in the second row, which runs from 65 to about 285.7, and
    // that row stands for the card's first media.
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"zuderezado://a"});
}

}  // namespace
}  // namespace homecellstest
