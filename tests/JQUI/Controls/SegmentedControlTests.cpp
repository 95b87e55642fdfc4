/*
 * Checks a row of equally wide buttons of which at most one is selected. The fixture's make
 * creates the control, connects it to a Selections recorder, adds it to root and lays it out at
 * once, so frames can be read and touches sent right after. A selection made by a tap or by
 * setSelectedIndex arrives in the recorder, which tests compare together with the selected state
 * of the buttons. Geometry depends on the screen scale in the current device profile, because
 * neighbouring segments overlap by one hairline.
 */
#include <limits>

#include "ControlsTestSupport.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Controls/JQSegmentedControl.h"
#include "UIKit/KVDeviceProfile.h"

using controls_test::ControlsTest;

namespace {

// Keeps the reported indexes in order and with duplicates, so a repeated report of the same
// segment is visible.
class Selections : public JQSegmentedControlDelegate {
public:
    void segmentedControlDidSelectAtIndex(JQSegmentedControl*, int64_t index) override { indexes.push_back(index); }
    std::vector<int64_t> indexes;
};

class SegmentedControlTest : public ControlsTest {
protected:
    // Returns null when create refuses the titles, before anything is attached. The explicit
    // layout is needed because the button frames are read straight afterwards.
    std::shared_ptr<JQSegmentedControl> make(CGRect frame, std::vector<std::string> titles,
                                             std::optional<UIFont> font = std::nullopt) {
        auto control = JQSegmentedControl::create(frame, titles, font);
        if (!control) return nullptr;
        control->setDelegate(selections);
        root->addSubview(control);
        control->layoutIfNeeded();
        return control;
    }
    // One flag per button in segment order, which lets a test check in a single comparison that
    // the others were deselected.
    static std::vector<bool> selectedStates(const JQSegmentedControl& control) {
        std::vector<bool> states;
        for (const auto& b : control.buttons()) states.push_back(b->isSelected());
        return states;
    }
    // Owned by the fixture, so the recorder lives through the whole test; controls made in the
    // same test share it.
    std::shared_ptr<Selections> selections = std::make_shared<Selections>();
};

}  // namespace

TEST_F(SegmentedControlTest, SegmentsShareTheWidthWithOverlappingHairlinesAtEveryLayoutPass) {
    auto profile = KVDeviceProfile::current();
    profile.scale = 2;
    // Set before the control is made, since the hairline follows from it: at scale 2 it is 1 / 2 =
    // 0.5 points wide.
    KVDeviceProfile::setCurrent(profile);
    auto control = make(CGRectMake(20, 100, 300, 30), {"全部", "待付款", "已完成"});
    ASSERT_TRUE(control);
    ASSERT_EQ(control->buttons().size(), 3u);
    const CGFloat xs[] = {0, 100, 200};
    for (size_t i = 0; i < 3; ++i) {
        // 300 points over three segments give 100 each, plus the 0.5-point hairline that reaches
        // into the next segment.
        EXPECT_EQ(control->buttons()[i]->frame(), CGRectMake(xs[i], 0, 100.5, 30)) << i;
        EXPECT_EQ(control->buttons()[i]->tag(), 200 + static_cast<long>(i));
    }
    // Half the height of 30, which makes the ends round; after the resize to a height of 40 the
    // radius has to become 20.
    EXPECT_EQ(control->containerView()->layer()->cornerRadius(), 15);
    EXPECT_EQ(control->containerView()->layer()->borderWidth(), 0.5);
    EXPECT_EQ(selectedStates(*control), (std::vector<bool>{false, false, false})) << "nothing stored yet";

    // Resized later: laid out again from the new size.
    control->setFrame(CGRectMake(20, 100, 150, 40));
    control->layoutIfNeeded();
    // The same sum for the new width: 150 / 3 = 50, so the third segment starts at 100 and is 50.5
    // wide.
    EXPECT_EQ(control->buttons()[2]->frame(), CGRectMake(100, 0, 50.5, 40));
    EXPECT_EQ(control->containerView()->frame(), CGRectMake(0, 0, 150, 40));
    EXPECT_EQ(control->containerView()->layer()->cornerRadius(), 20);
    // The profile is shared state, and the test with 200 titles expects a hairline of a third of a
    // point, so the changed scale must not stay behind.
    KVDeviceProfile::resetCurrent();
}

TEST_F(SegmentedControlTest, TapsAndStoresSelectOneSegmentAndAreAlwaysReported) {
    auto control = make(CGRectMake(20, 100, 300, 30), {"全部", "待付款", "已完成"});
    ASSERT_TRUE(driver.tapText("待付款"));
    EXPECT_EQ(control->selectedIndex(), 1);
    EXPECT_EQ(selectedStates(*control), (std::vector<bool>{false, true, false}));
    // A tap on the segment already selected is reported again, hence the two entries of 1 below.
    ASSERT_TRUE(driver.tapText("待付款"));
    control->setSelectedIndex(2);
    EXPECT_EQ(selections->indexes, (std::vector<int64_t>{1, 1, 2}));
    EXPECT_EQ(selectedStates(*control), (std::vector<bool>{false, false, true}));
    // 3 is the first index past the end. An index outside the range is not clamped: it deselects
    // all segments and is still reported unchanged.
    for (int64_t outside : {int64_t(-1), int64_t(3), std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::min()}) {
        control->setSelectedIndex(outside);
        EXPECT_EQ(selectedStates(*control), (std::vector<bool>{false, false, false})) << outside;
        EXPECT_EQ(selections->indexes.back(), outside);
    }
}

TEST_F(SegmentedControlTest, DraggingOffASegmentCancelsAndBackOnSelects) {
    auto control = make(CGRectMake(20, 100, 300, 30), {"一", "二", "三"});
    control->setSelectedIndex(0);
    // Selecting from code is reported as well, so that entry is dropped before the touches are
    // checked.
    selections->indexes.clear();
    // From the first segment far below the control: a release outside.
    driver.pan(CGPointMake(70, 115), CGPointMake(70, 400));
    EXPECT_TRUE(selections->indexes.empty());
    EXPECT_EQ(control->selectedIndex(), 0);
    // From the third segment, away and back onto it.
    driver.touchDown(CGPointMake(270, 115));
    driver.touchMove(CGPointMake(270, 400));
    driver.touchMove(CGPointMake(265, 112));
    driver.touchUp();
    EXPECT_EQ(selections->indexes, (std::vector<int64_t>{2}));
    EXPECT_EQ(selectedStates(*control), (std::vector<bool>{false, false, true}));
}

TEST_F(SegmentedControlTest, NoTitlesGiveNoControlAndManyStillFit) {
    EXPECT_FALSE(JQSegmentedControl::create(CGRectMake(0, 0, 300, 30), {}));
    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i) many.push_back(std::to_string(i));
    auto control = make(CGRectMake(0, 100, 375, 30), many);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->buttons().size(), 200u);
    // Here the hairline is 1 / 3 of a point. Each share is 375 / 200 = 1.875 points, so the last
    // segment starts at 373.125 and ends at 375.333.
    EXPECT_NEAR(CGRectGetMaxX(control->buttons().back()->frame()), 375 + 1.0 / 3, 1e-9) << "the last hairline overlaps the edge";
    EXPECT_NEAR(control->buttons()[199]->frame().origin.x, 199 * 375.0 / 200, 1e-9);
    control->setSelectedIndex(199);
    EXPECT_TRUE(control->buttons()[199]->isSelected());
}

TEST_F(SegmentedControlTest, TitlesUseTheGivenFontOrTheStyleFont) {
    auto styled = make(CGRectMake(20, 100, 300, 30), {"一", "二"});
    const auto styleFont = JQStyleSpec::fontWithFontCode("14_regular");
    // The style lookup returns something that can be empty and is dereferenced in the loop, so the
    // test must stop here if it fails.
    ASSERT_TRUE(styleFont);
    for (const auto& b : styled->buttons()) EXPECT_EQ(b->titleLabel()->font().pointSize(), styleFont->pointSize());
    auto given = make(CGRectMake(20, 150, 300, 30), {"一", "二"}, UIFont::boldSystemFontOfSize(17));
    for (const auto& b : given->buttons()) EXPECT_EQ(b->titleLabel()->font().pointSize(), 17);
}

TEST_F(SegmentedControlTest, TheControlLooksFinished) {
    auto control = make(CGRectMake(20, 100, 335, 32), {"全部", "待付款", "待收货", "已完成"});
    control->setSelectedIndex(1);
    auto wider = make(CGRectMake(20, 150, 200, 28), {"左", "右"});
    // Widened after its first layout, so the picture also shows segments that were laid out a
    // second time.
    wider->setFrame(CGRectMake(20, 150, 335, 28));
    wider->setSelectedIndex(0);
    driver.runUntilIdle();
    ASSERT_TRUE(driver.renderToPNG(picture("segmented.png")));
}
