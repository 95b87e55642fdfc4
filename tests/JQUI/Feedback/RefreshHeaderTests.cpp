// The pull-down header with the box artwork: lids following the pull, the
// characters' jump and bobbing, the held-back end, and the white variant.
#include <gtest/gtest.h>

#include <cmath>

#include "JQUI/Feedback/JQRefreshView.h"
#include "UIKit/CABasicAnimation.h"
#include "support/RefreshTestSupport.h"
#include "support/TestSupport.h"

namespace {

using refresh_test::RefreshTest;

// Records the states on top of the header's own handling.
class Header : public JQRefreshView {
public:
    // Recorded before the base class reacts, so a change made from within that handling would
    // still be listed after the one that caused it.
    void refreshStateChanged(long state) override {
        states.push_back(state);
        JQRefreshView::refreshStateChanged(state);
    }
    std::vector<long> states;
};

// Adds a header on top of the base fixture's scroll view and counts how often refreshing starts.
// The header type is a template parameter: the default records its states, and the white variant
// can be put in its place.
class RefreshHeaderTest : public RefreshTest {
protected:
    template <class T = Header>
    std::shared_ptr<T> makeHeader() {
        auto header = JQRefreshView::create<T>(scrollView);
        header->addRefreshingHandler([this](const std::shared_ptr<LWRefreshView>&) { ++refreshes; });
        // Layout and pending work are finished here, so tests begin with settled frames and no
        // animation left over.
        header->layoutIfNeeded();
        driver.runUntilIdle();
        return header;
    }
    // Pulls past the refreshable inset and lets go: refreshing starts.
    void pullToRefresh() {
        // The header is 103 points high and refreshes from there, so 150 is well past the mark.
        dragContentUntil(-150);
        lift();
        driver.advance(0.02);  // the first frame of the spring back engages
    }
    static CGPoint glyphCentre(const JQBoxRefreshAnimationView& box, size_t i) { return box.glyphImageView(i)->center(); }
    int refreshes = 0;
};

}  // namespace

TEST_F(RefreshHeaderTest, TheBoxStandsOnItsFloorAndItsLidsSwingThrough205Degrees) {
    JQBoxRefreshAnimationView box(CGRectMake(0, 0, 96, 80));
    box.layoutIfNeeded();
    EXPECT_EQ(box.boxFrontView()->frame(), CGRectMake(30, 52.25, 36, 24));
    EXPECT_EQ(box.boxBackView()->frame(), CGRectMake(35.5, 47.25, 25, 29));
    EXPECT_EQ(box.logoImageView()->frame(), CGRectMake(36, 59.25, 24, 10));
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(glyphCentre(box, i), CGPointMake(48, 64.25)) << "character " << i + 1;

    // A lid corner to compute: the member function that yields it, the progress passed in and the
    // point expected.
    struct Corner {
        const char* record;
        CGPoint (JQBoxRefreshAnimationView::*point)(double) const;
        double progress;
        CGPoint expected;
    } corners[] = {
        {"closed, left front corner in the middle", &JQBoxRefreshAnimationView::calLeftFrontPoint, 0, {48, 52.25}},
        {"closed, right front corner in the middle", &JQBoxRefreshAnimationView::calRightFrontPoint, 0, {48, 52.25}},
        {"closed, left back corner in the middle", &JQBoxRefreshAnimationView::calLeftBackPoint, 0, {48, 47.25}},
        {"upright at 90 degrees", &JQBoxRefreshAnimationView::calLeftFrontPoint, 90.0 / 205, {30, 52.25 - 13.674382431458781}},
        {"open, hanging outwards below the hinge", &JQBoxRefreshAnimationView::calLeftFrontPoint, 1,
         {30 + 18 * std::cos(205 * M_PI / 180), 52.25 - 13.674382431458781 * std::sin(205 * M_PI / 180)}},
        {"open, the right lid mirrors it", &JQBoxRefreshAnimationView::calRightFrontPoint, 1,
         {66 - 18 * std::cos(205 * M_PI / 180), 52.25 - 13.674382431458781 * std::sin(205 * M_PI / 180)}},
    };
    // Each lid turns by progress * 205 degrees about a hinge at x 30 or 66, with 18 across and
    // about 13.67 up. At progress 0 the left corner is at 30 + 18 = 48; at 90 degrees it stands
    // straight above the hinge.
    for (const auto& c : corners) {
        const CGPoint p = (box.*c.point)(c.progress);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.record;
        EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.record;
    }
    // The fully open corner again in plain numbers, independent of the formula in the table: about
    // (13.7, 58.05), left of the hinge and below it.
    EXPECT_NEAR(box.calLeftFrontPoint(1).x, 30 - 16.3, 0.05);
    EXPECT_NEAR(box.calLeftFrontPoint(1).y, 52.25 + 5.8, 0.05);

    // Progress above 1 is cut to 1, so a long pull cannot swing the lids past 205 degrees.
    box.setProgress(1.5);
    EXPECT_EQ(box.progress(), 1);
    // Drawing is called by hand because it is what the lid's path is checked after; no screen pass
    // runs here.
    box.drawRect(box.bounds());
    EXPECT_TRUE(box.boxLeftLidLayer()->path);
    EXPECT_TRUE(CGPathContainsPoint(*box.boxLeftLidLayer()->path, nullptr, CGPointMake(24, 54), false))
        << "the open left lid hangs out left of the box";
}

// The lids stay shut for the first 30 points and open over the next 73, up to the header's height
// of 103. A pull to 66.5 gives 36.5 / 73 = 0.5.
TEST_F(RefreshHeaderTest, ThePullOpensTheLidsFrom30PointsToTheRefreshableInset) {
    auto header = makeHeader();
    auto box = header->animationView();
    EXPECT_EQ(header->frame(), CGRectMake(0, -103, 375, 103));
    EXPECT_EQ(box->frame(), CGRectMake(375.0 / 2 - 48, 12, 96, 80));
    struct Pull {
        CGFloat to;
        double progress;
    } pulls[] = {{-20, 0}, {-66.5, 0.5}, {-103, 1}, {-130, 1}, {-50, 20.0 / 73}};
    for (const auto& p : pulls) {
        dragContentUntil(p.to);
        // The finger stops a step past the mark: compare with where it is.
        const CGFloat offset = scrollView->contentOffset().y;
        // Worked out from the offset actually reached, which allows a tight tolerance. The
        // comparison with the table allows 0.03, about two points of finger travel.
        const double expected = offset > -30 ? 0 : std::min((-30 - offset) / 73.0, 1.0);
        EXPECT_NEAR(box->progress(), expected, 1e-9) << p.to;
        EXPECT_NEAR(box->progress(), p.progress, 0.03) << p.to;
    }
    lift();
    driver.settle();
    // Pushed up past the top: the last progress stays.
    const double last = box->progress();
    // The callback is called directly, so the check does not depend on scrolling the list there.
    header->refreshPercentChanged(0, 40, 0);
    EXPECT_EQ(box->progress(), last);
}

// Follows one refresh from the release through jump, bobbing and the delayed end to the next pull.
// The steps build on each other's clock time, so changing one advance shifts the later checks.
TEST_F(RefreshHeaderTest, RefreshingMakesTheCharactersJumpOutThenBobUntilTheEnd) {
    auto header = makeHeader();
    auto box = header->animationView();
    pullToRefresh();
    ASSERT_EQ(header->states.back(), LWRefreshStateRefreshing);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(box->progress(), 1);
    // Image views count from 0 while animation names count from 1, so index 7 carries the name
    // with 8. The jump is the one animation on it at this point.
    EXPECT_EQ(box->glyphImageView(7)->layer()->animationKeys(), std::vector<std::string>{"glyph8JumpAnimation"});
    EXPECT_FALSE(box->isBobbing());

    driver.advance(JQBoxRefreshAnimationView::kJumpDuration + 0.01);
    ASSERT_TRUE(box->isBobbing());
    // Start and end values of the bobbing for each character, by index. Neighbours start in
    // opposite directions, so they do not move as one block.
    const double from[] = {-0.5, 0.5, -1, 0.5, -1, 0.5, -0.5, 0.5};
    const double to[] = {0.5, -0.5, 0.5, -0.5, 0.5, -1, 0.5, -0.5};
    for (size_t i = 0; i < 8; ++i) {
        const auto glyph = box->glyphImageView(i);
        EXPECT_EQ(glyph->frame().origin, JQBoxRefreshAnimationView::glyphRestingOrigin(i)) << i;
        auto bob = std::dynamic_pointer_cast<CABasicAnimation>(
            glyph->layer()->animationForKey("glyph" + std::to_string(i + 1) + "ShakeAnimation"));
        // The cast gives null when the animation is missing or of another kind, and the lines
        // below dereference it.
        ASSERT_TRUE(bob) << i;
        EXPECT_EQ(std::get<double>(*bob->fromValue()), from[i]) << i;
        EXPECT_EQ(std::get<double>(*bob->toValue()), to[i]) << i;
        EXPECT_TRUE(bob->autoreverses());
    }

    // Ended 0.5 s after the start: held back until 0.9 s.
    driver.advance(0.19);
    header->endRefresh(true);
    // This reaches about 0.8 s after the start, still short of the 0.9 s minimum, so neither the
    // state nor the bobbing may have changed.
    driver.advance(0.3);
    EXPECT_EQ(header->states.back(), LWRefreshStateRefreshing) << "still held back";
    EXPECT_TRUE(box->isBobbing());
    driver.settle();
    EXPECT_EQ(header->states, (std::vector<long>{0, 2, 3, 4}));
    EXPECT_FALSE(box->isBobbing());
    EXPECT_EQ(box->glyphImageView(0)->frame().origin, JQBoxRefreshAnimationView::glyphRestingOrigin(0))
        << "the characters stay where they bobbed";
    EXPECT_EQ(scrollView->contentInset().top, 0);

    // The next pull puts them back into the box.
    dragContentUntil(-40);
    // The characters return to the box on the new pull, not when the refresh ends; here they are
    // back at the centre of its front.
    EXPECT_EQ(glyphCentre(*box, 0), box->boxFrontView()->center());
    lift();
}

TEST_F(RefreshHeaderTest, ALateEndOrOneWithoutAStartEndsAtOnce) {
    auto header = makeHeader();
    // With no refresh running there is nothing to hold back, so the end goes through without the
    // clock moving.
    header->endRefresh(false);  // never started: 0.9 s are long past
    EXPECT_EQ(header->states, (std::vector<long>{3})) << "passed to the engine at once";
    header->states.clear();
    pullToRefresh();
    // 1.5 s is beyond the 0.9 s minimum. The full list of states is therefore checked straight
    // after the call, with no further advance.
    driver.advance(1.5);
    header->endRefresh(false);
    EXPECT_EQ(header->states, (std::vector<long>{0, 2, 3, 4}));
}

TEST_F(RefreshHeaderTest, EndingDuringTheJumpStartsNoBobbing) {
    JQBoxRefreshAnimationView box(CGRectMake(0, 0, 96, 80));
    // A shared pointer with an empty deleter gives the stack object shared ownership without ever
    // deleting it. It is declared after the box and so is destroyed before it.
    auto keep = std::shared_ptr<JQBoxRefreshAnimationView>(&box, [](JQBoxRefreshAnimationView*) {});
    box.layoutIfNeeded();
    box.startLoadingAnimation();
    driver.advance(0.1);
    box.endLoadingAnimation();
    // Runs the clock past the time the jump would have finished. A leftover completion would start
    // the bobbing here.
    driver.advance(1);
    EXPECT_FALSE(box.isBobbing());
    EXPECT_EQ(glyphCentre(box, 3), box.boxFrontView()->center());
    box.setProgress(0.99);
    box.reset();
    EXPECT_EQ(box.progress(), 0);
}

TEST_F(RefreshHeaderTest, TheWhiteHeaderChangesOnlyCharactersAndShadow) {
    auto plain = JQRefreshView::create(scrollView);
    // The second header gets a scroll view of its own, so the two do not share a list.
    auto other = std::make_shared<UIScrollView>(CGRectMake(0, 100, 375, 600));
    window->addSubview(other);
    auto white = JQRefreshView::create<JQSkinRefreshView>(other);
    EXPECT_EQ(plain->animationView()->type(), 0);
    EXPECT_EQ(white->animationView()->type(), 1);
    // The cast gives both pointers the same type, which the braced list needs. Both views are
    // drawn before the comparison because the ellipse fill colours are dereferenced below.
    for (JQRefreshView* view : {plain.get(), static_cast<JQRefreshView*>(white.get())}) {
        view->layoutIfNeeded();
        view->animationView()->drawRect(view->animationView()->bounds());
    }
    auto a = plain->animationView(), b = white->animationView();
    EXPECT_EQ(a->boxFrontView()->backgroundColor(), b->boxFrontView()->backgroundColor());
    EXPECT_EQ(a->boxBackView()->backgroundColor(), b->boxBackView()->backgroundColor());
    EXPECT_NE(UIColor(*a->bottomEllipseLayer()->fillColor), UIColor(*b->bottomEllipseLayer()->fillColor));
    EXPECT_NEAR(UIColor(*b->bottomEllipseLayer()->fillColor).alpha(), 0.3, 1e-6);
    EXPECT_NE(a->glyphImageView(0)->image(), b->glyphImageView(0)->image());
}

// Writes two pictures for looking at; the test itself requires that rendering succeeds. At 80
// points the lids are about 50 / 73 open.
TEST_F(RefreshHeaderTest, TheHeaderLooksFinishedWhilePulledAndRefreshing) {
    scrollView->setBackgroundColor(UIColor::whiteColor());
    auto header = makeHeader();
    dragContentUntil(-80);
    ASSERT_TRUE(driver.renderToPNG((kvtest::pictureDir("JQUIFeedback") / "refresh-pulled.png").string()));
    lift();
    // The first pull has to spring back fully before the second begins.
    driver.settle();
    pullToRefresh();
    driver.advance(0.5);
    ASSERT_TRUE(driver.renderToPNG((kvtest::pictureDir("JQUIFeedback") / "refresh-refreshing.png").string()));
}

TEST_F(RefreshHeaderTest, TheWhiteHeaderLooksFinishedOnADarkList) {
    // A dark background makes the white characters and the pale shadow visible in the picture.
    scrollView->setBackgroundColor(UIColor::colorWithRed(0.16, 0.16, 0.18, 1));
    // This header does not record states, so the refresh is confirmed through the counter.
    auto header = makeHeader<JQSkinRefreshView>();
    pullToRefresh();
    driver.advance(0.5);
    EXPECT_EQ(refreshes, 1);
    for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(header->animationView()->glyphImageView(i)->image()) << i;
    ASSERT_TRUE(driver.renderToPNG((kvtest::pictureDir("JQUIFeedback") / "refresh-white-refreshing.png").string()));
}
