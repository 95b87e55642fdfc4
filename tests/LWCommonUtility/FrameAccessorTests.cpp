// Frame accessors on views.
#include <gtest/gtest.h>

#include <memory>

#include "UIKit/UIDevice.h"
#include "LWCommonUtility/UIView+LWFrame.h"

namespace {

TEST(LWFrameTest, SettersMoveOrResizeKeepingTheRestOfTheFrame) {
    auto view = std::make_shared<UIView>(CGRectMake(10, 20, 100, 40));
    // Derived from the frame: bottom 20 + 40, tail 10 + 100, middle 10 + 100 / 2 and 20 + 40 / 2.
    EXPECT_DOUBLE_EQ(lw_bottom(*view), 60);
    EXPECT_DOUBLE_EQ(lw_tail(*view), 110);
    EXPECT_DOUBLE_EQ(lw_middleX(*view), 60);
    EXPECT_DOUBLE_EQ(lw_middleY(*view), 40);

    lw_setBottom(*view, 100);  // moves, keeps the height
    EXPECT_EQ(view->frame(), CGRectMake(10, 60, 100, 40));
    // The width stays 100, so a tail of 300 puts x at 200.
    lw_setTail(*view, 300);
    EXPECT_EQ(view->frame(), CGRectMake(200, 60, 100, 40));
    lw_setMiddleX(*view, 50);
    lw_setMiddleY(*view, 50);
    // The origin is the middle less half the size: 50 - 50 = 0 and 50 - 20 = 30.
    EXPECT_EQ(view->frame(), CGRectMake(0, 30, 100, 40));
    lw_setWidth(*view, 10);
    lw_setHeight(*view, 5);
    EXPECT_EQ(view->frame(), CGRectMake(0, 30, 10, 5));
    lw_setOrigin(*view, CGPointMake(1.2, 3.7));
    // Rounds the origin up, 1.2 to 2 and 3.7 to 4, and leaves the size alone.
    lw_ceilFrameXY(*view);
    EXPECT_EQ(view->frame(), CGRectMake(2, 4, 10, 5));
    lw_setSize(*view, CGSizeMake(7, 8));
    EXPECT_EQ(lw_size(*view), CGSizeMake(7, 8));
    EXPECT_EQ(lw_origin(*view), CGPointMake(2, 4));
}

TEST(LWFrameTest, ProperFrameFollowsTheScreenScale) {
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhone8"));  // 2x
    // A coordinate fits when multiplied by the scale it is whole: 10.5 x 2 = 21 passes, 10.25 x 2
    // = 20.5 does not. At 3x the same 10.5 gives 31.5 and fails.
    EXPECT_TRUE(lw_isProperFrame(CGRectMake(10.5, 10.0, 1, 1)));
    EXPECT_FALSE(lw_isProperFrame(CGRectMake(10.25, 10.0, 1, 1)));
    EXPECT_FALSE(lw_isProperFrame(CGRectMake(10.0, 10.3, 1, 1)));
    ASSERT_TRUE(KVDeviceProfile::setCurrent("iPhoneX"));  // 3x: thirds are on the grid
    EXPECT_TRUE(lw_isProperFrame(CGRectMake(10 + 1.0 / 3, 2.0 / 3, 1, 1)));
    EXPECT_FALSE(lw_isProperFrame(CGRectMake(10.5, 0, 1, 1)));
    KVDeviceProfile::resetCurrent();
}

}  // namespace
