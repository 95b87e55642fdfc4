// The reservation card and the feed's section views: heights from the
// card's pictures (bad ratios included), the policy line, what each picture
// opens, and that showing the same card again changes nothing.
#include "HomeCellsFixture.h"

#include <cmath>

#include "QVHome/Cells/QVHomePageCell.h"
#include "QVHome/Cells/QVHomePageFooterView.h"
#include "QVHome/Cells/QVHomePageHeaderView.h"
#include "QVHome/Cells/QVHomePageReservationHeaderView.h"
#include "QVHome/Data/QVHomePageResourceModel.h"

namespace homecellstest {
namespace {

using nlohmann::json;
using ReservationCardTest = HomeCellsTest;

// A picture's height is its width divided by its ratio, so a zero or missing ratio would make the
// row infinite or not a number; such a picture must count as 0 high instead.
TEST_F(ReservationCardTest, HeightsStackThePicturesAndStayFiniteWithoutARatio) {
    // Pictures are 330 wide at the default 375-point screen.
    struct Case {
        json media;
        // Height of the pictures with 15 between neighbours. Ratio 2 gives 330 / 2 = 165; ratios 2
        // and 1 give 165 + 15 + 330 = 510; ratios 2, 0 and "abc" give 165 + 15 + 15 = 195, as a
        // picture without a usable ratio has no height but keeps its gap.
        CGFloat stack;
    } cases[] = {
        {json::array(), 0},
        {{{{"aspectRatio", 2}}}, 165},
        {{{{"aspectRatio", 2}}, {{"aspectRatio", 1}}}, 165 + 15 + 330},
        {{{{"aspectRatio", 2}}, {{"aspectRatio", 0}}, {{"aspectRatio", "abc"}}}, 165 + 15 + 15},
        {{{{"pictureUrl", "x"}}}, 0},
    };
    for (const auto& c : cases) {
        const auto model = card({{"mediaUrls", c.media}});
        EXPECT_NEAR(QVHomePageCell::calContentImageTotalHeight(model), c.stack, 1e-9) << c.media;
        const CGFloat row = QVHomePageCell::cellHeightWith(model);
        EXPECT_TRUE(std::isfinite(row));
        // The parts around the pictures are fixed, so a stack of 165 makes a row of 49 + 165 +
        // 32.5 + 16 = 262.5.
        EXPECT_NEAR(row, 49 + c.stack + 32.5 + 16, 1e-9) << c.media;
    }
    // No card at all measures like a card without pictures: 49 + 32.5 + 16.
    EXPECT_NEAR(QVHomePageCell::cellHeightWith(nullptr), 97.5, 1e-9);
}

// The four pictures cover four outcomes: an address of its own, type 2 as a number with no
// address, type 2 as a string with an empty address, and type 1 with no address, which opens
// nothing.
TEST_F(ReservationCardTest, PicturesOpenTheirTargetOrTheReservationEntrance) {
    const std::string picture = servePNG("reservation-x.jpg", 69, 39);
    const auto model = card({{"title", "今日预约"}, {"tipTitle", "预约规则"}, {"subTitles", {"每人限购一份", "到店自提"}},
                             {"mediaUrls",
                              {{{"aspectRatio", 690.0 / 388}, {"pictureUrl", picture}, {"jumpUrl", "zuderezado://mall"}},
                               {{"aspectRatio", 2}, {"type", 2}},
                               {{"aspectRatio", 2}, {"type", "2"}, {"jumpUrl", ""}},
                               {{"aspectRatio", 2}, {"type", 1}}}}});
    auto cell = std::make_shared<QVHomePageCell>();
    cell->update(model);
    show(cell, CGRectMake(0, 0, 375, QVHomePageCell::cellHeightWith(model)));
    ASSERT_EQ(cell->imgs().size(), 4u);
    // The pictures are centred across the cell: (375 - 330) / 2 = 22.5.
    EXPECT_EQ(cell->contentImageVBgView()->frame().origin, CGPointMake(22.5, 65));
    // The second picture starts below the first one's height and the gap: 330 * 388 / 690 is about
    // 185.57, and 15 more makes 200.57.
    EXPECT_NEAR(cell->imgs()[1]->frame().origin.y, 330 * 388 / 690.0 + 15, 1e-9);
    ASSERT_TRUE(waitForImage(cell->imgs()[0]));
    // The width of the served file shows that the picture itself arrived and not the placeholder.
    EXPECT_EQ(cell->imgs()[0]->image()->pixelWidth(), 69);
    EXPECT_TRUE(cell->imgs()[3]->image()) << "the grey placeholder shows where there is no picture";
    EXPECT_TRUE(KVRenderViewToPNG(cell, (kvtest::pictureDir("QVHome") / "reservation-card.png").string(), 2));

    // Four taps but three opened addresses: the last picture, of type 1 without an address, adds
    // none.
    for (const auto& view : cell->imgs()) ASSERT_TRUE(driver.tap(view));
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"zuderezado://mall", "zuderezado://reservationentrance",
                                                         "zuderezado://reservationentrance"}));

    // The card already shown: nothing is rebuilt.
    const auto first = cell->imgs()[0];
    // Compared by pointer below: had the card been laid out again, the first view would be a new
    // object.
    cell->update(model);
    EXPECT_EQ(cell->imgs()[0], first);
    // A different card does rebuild, and one without media must also clear the views of the card
    // before.
    cell->update(card({{"title", "明日预约"}}));
    EXPECT_TRUE(cell->imgs().empty());
    EXPECT_EQ(cell->reserveHeaderView()->contentTitleLab()->text(), "明日预约");
}

TEST_F(ReservationCardTest, HeaderShowsRuleButtonAndPolicyNotesWithSeparators) {
    struct Case {
        json notes;
        // Empty notes get no label, and a separator stands between two labels, so there is one
        // fewer of them than labels: "限购一份", "", "到店自提" gives 2 and 1.
        size_t labels, separators;
    } cases[] = {
        {json::array(), 0, 0},
        {{""}, 0, 0},
        {{"限购一份"}, 1, 0},
        {{"限购一份", "", "到店自提"}, 2, 1},
        {{"a", "b", "c"}, 3, 2},
    };
    // One header serves all the cases, so views left over from the case before would show up in
    // the counts.
    auto header = std::make_shared<QVHomePageReservationHeaderView>(CGRectMake(0, 0, 375, 49));
    for (const auto& c : cases) {
        header->update(card({{"title", "预约"}, {"subTitles", c.notes}}));
        size_t labels = 0, separators = 0;
        // Starts at -8 so that the first view, like the others, is expected 8 after the edge
        // before it: -8 + 8 = 0.
        CGFloat right = -8;
        for (const auto& view : header->texts()) {
            if (std::dynamic_pointer_cast<UILabel>(view)) ++labels;
            else ++separators;
            EXPECT_NEAR(view->frame().origin.x, right + 8, 1e-9) << c.notes;
            // Half of the policy line's height of 18.
            EXPECT_NEAR(CGRectGetMidY(view->frame()), 9, 1e-9) << c.notes;
            right = CGRectGetMaxX(view->frame());
        }
        EXPECT_EQ(labels, c.labels) << c.notes;
        EXPECT_EQ(separators, c.separators) << c.notes;
        // The views must also be gone from the policy line itself, not just from the list of
        // texts.
        EXPECT_EQ(header->policyView()->subviews().size(), c.labels + c.separators) << c.notes;
        // These cards have no tip title, and the rule button hides.
        EXPECT_TRUE(header->reserveRuleBtn()->isHidden());
    }

    const auto model = card({{"title", "今日预约"}, {"tipTitle", "预约规则"}, {"tipUrl", "zuderezado://webview?url=x"},
                             {"subTitles", {"每人限购一份", "到店自提"}}});
    header->update(model);
    show(header, CGRectMake(0, 100, 375, 49));
    EXPECT_FALSE(header->reserveRuleBtn()->isHidden());
    // The button ends 23 points before the header's right edge, at 352.
    EXPECT_NEAR(CGRectGetMaxX(header->reserveRuleBtn()->frame()), 375 - 23, 1e-9);
    EXPECT_EQ(header->reserveRuleBtn()->frame().size.height, 24);
    EXPECT_EQ(header->contentTitleLab()->frame().origin, CGPointMake(28, 0));
    EXPECT_EQ(header->policyView()->frame(), CGRectMake(28, 32, 329, 18));
    ASSERT_TRUE(driver.tap(header->reserveRuleBtn()));
    // The address is recorded without its query, so "?url=x" is not part of the expected value.
    EXPECT_EQ(openedURLs(), std::vector<std::string>{"zuderezado://webview"});

    // The same card again changes nothing, even when the views were touched.
    const auto notes = header->texts();
    // A text changed by hand is the probe: an update that did its work again would put the card's
    // title back.
    header->contentTitleLab()->setText("changed");
    header->update(model);
    EXPECT_EQ(header->contentTitleLab()->text(), "changed");
    EXPECT_EQ(header->texts(), notes);
}

TEST_F(ReservationCardTest, SectionFooterLoadsTheFeedsLogoAndTheHeaderDrawsItsBand) {
    EXPECT_NEAR(QVHomePageHeaderView::viewHeight(), 280, 1e-9);
    EXPECT_NEAR(QVHomePageFooterView::viewHeight(), 200, 1e-9);
    auto header = std::make_shared<QVHomePageHeaderView>("header");
    // The band fills the bottom of the header: 258 + 22 = 280, the view's height.
    EXPECT_EQ(header->lineV()->frame(), CGRectMake(0, 258, 375, 22));
    EXPECT_TRUE(header->lineV()->layer()->mask()) << "the band's upper corners are rounded";

    auto footer = std::make_shared<QVHomePageFooterView>("footer");
    show(footer, CGRectMake(0, 0, 375, QVHomePageFooterView::viewHeight()));
    // An update without a feed is allowed and leaves the bundle's picture in place.
    footer->update(nullptr);
    ASSERT_TRUE(footer->contentImageV()->image()) << "the bundle's footer picture until a logo loads";
    EXPECT_EQ(footer->contentImageV()->image()->size(), CGSizeMake(375, 200));
    auto feed = std::make_shared<QVHomePageResourceModel>();
    // The served logo is 75 pixels wide, which the wait below uses to tell it from the bundle's
    // picture.
    feed->logoUrl = servePNG("tail-logo-x.png", 75, 16);
    footer->update(feed);
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] {
            const auto image = footer->contentImageV()->image();
            return image && image->pixelWidth() == 75;
        },
        15))
        << "the feed's logo replaces the bundle's picture";
}

}  // namespace
}  // namespace homecellstest
