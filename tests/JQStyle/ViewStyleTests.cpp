// Style codes applied to buttons, views and gradient layers.
#include <gtest/gtest.h>

#include <memory>

#include "UIKit/CALayer.h"
#include "JQStyle/JQStyleSpec.h"
#include "StyleTestSupport.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "UIKit/UIButton.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "UIKit/UILabel.h"
#include "UIKit/KVViewRenderer.h"
#include "Graphics/CGContext.h"

namespace {

// Every test starts on the 2x iPhone8 profile, where fonts keep their design size, so the 16 in a
// style code is also the expected point size. The profile is shared static state and is reset
// afterwards.
class ViewStyleTest : public ::testing::Test {
protected:
    void SetUp() override { styletest::useDevice("iPhone8"); }
    void TearDown() override { KVDeviceProfile::resetCurrent(); }
};

TEST_F(ViewStyleTest, ButtonCodeStylesTitleFontAndNormalColourOnly) {
    auto button = std::make_shared<UIButton>();
    // The highlighted colour is set before the code is applied, so finding it still green at the
    // end shows that the code touched only the normal state.
    button->setTitleColor(UIColor::greenColor(), UIControlStateHighlighted);
    setStyleCode(button, "16_red_bold");
    EXPECT_EQ(styleCode(*button), "16_red_bold");
    EXPECT_DOUBLE_EQ(button->titleLabel()->font().pointSize(), 16);
    EXPECT_EQ(button->titleColorForState(UIControlStateNormal).description(),
              JQStyleSpec::colorWithCode("16_red_bold")->description());
    EXPECT_TRUE(styletest::isRGBA(button->titleColorForState(UIControlStateHighlighted), 0, 255, 0));
}

// The same call acts differently for each kind of view. A label gets full text attributes, seen in
// its line height of 20, a button gets its title font, and a plain view takes nothing from a text
// code.
TEST_F(ViewStyleTest, ViewStyleDispatchesByKindOfView) {
    auto label = std::make_shared<UILabel>();
    JQStyleSpec::setViewStyleWithCode(label, "14_gray2_regular");
    const auto shown = label->attributedText();
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->attributesAtIndex(0).paragraphStyle->minimumLineHeight, 20);

    auto button = std::make_shared<UIButton>();
    JQStyleSpec::setViewStyleWithCode(button, "12_gray2_regular");
    EXPECT_DOUBLE_EQ(button->titleLabel()->font().pointSize(), 12);

    auto plain = std::make_shared<UIView>();
    JQStyleSpec::setViewStyleWithCode(plain, "12_gray2_regular");
    EXPECT_FALSE(plain->backgroundColor());

    // This call takes a colour string instead of a text style code and fills the background of the
    // same plain view that the text code left unset.
    JQStyleSpec::setLayerStyleWithCode(plain, "#FF0000");
    EXPECT_TRUE(styletest::isRGBA(plain->backgroundColor(), 255, 0, 0));
}

// Red at the start point, blue at the end point.
JQGradientColorConfig redToBlue(CGPoint start, CGPoint end) {
    // Points are in the unit space of the layer: (0, 0.5) to (1, 0.5) runs left to right, and (0,
    // 0) to (0, 1) runs top to bottom.
    JQGradientColorConfig config;
    config.startColor = UIColor::redColor();
    config.endColor = UIColor::blueColor();
    config.startPoint = start;
    config.endPoint = end;
    return config;
}

// The order of the colours matters: index 0 belongs to the start point and index 1 to the end
// point, so swapping them would turn the gradient round.
TEST_F(ViewStyleTest, GradientLayerHasTwoColoursStartThenEnd) {
    const JQGradientColorConfig config = redToBlue(CGPointMake(0, 0.5), CGPointMake(1, 0.5));
    const auto layer = JQStyleSpec::gradientLayerOfBounds(CGRectMake(1, 2, 30, 40), config);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->frame(), CGRectMake(1, 2, 30, 40));
    EXPECT_EQ(layer->startPoint, CGPointMake(0, 0.5));
    EXPECT_EQ(layer->endPoint, CGPointMake(1, 0.5));
    ASSERT_EQ(layer->colors.size(), 2u);
    EXPECT_TRUE(CGColorEqualToColor(layer->colors[0], UIColor::redColor().CGColor()));
    EXPECT_TRUE(CGColorEqualToColor(layer->colors[1], UIColor::blueColor().CGColor()));
}

// A layer becomes a picture of its frame's size at the screen's scale, and
// stays where it was.
TEST_F(ViewStyleTest, ALayerBecomesAnImageOfItsFrame) {
    const JQGradientColorConfig config = redToBlue(CGPointMake(0, 0.5), CGPointMake(1, 0.5));
    const auto layer = JQStyleSpec::gradientLayerOfBounds(CGRectMake(5, 7, 40, 10), config);
    auto parent = CALayer::layer();
    // A sibling on each side makes the position check below meaningful: a layer that was taken out
    // and appended again would end at index 2 instead of 1.
    parent->addSublayer(CALayer::layer());
    parent->addSublayer(layer);
    parent->addSublayer(CALayer::layer());

    const auto image = JQStyleSpec::imageFromLayer(layer);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(40, 10));
    const double scale = UIScreen::mainScreen()->scale();
    // Size is in points and pixelWidth in pixels: 40 points at the 2x scale give 80 pixels.
    EXPECT_EQ(image->pixelWidth(), static_cast<size_t>(40 * scale));
    // Samples one pixel in from each side, x = 1 and x = 78 of 80. The gradient has already mixed
    // a little there, so the checks use limits instead of exact red and blue.
    const KVRGBA left = image->CGImage()->pixelAt(1, 5), right = image->CGImage()->pixelAt(image->pixelWidth() - 2, 5);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 60);

    EXPECT_EQ(layer->frame(), CGRectMake(5, 7, 40, 10));
    EXPECT_EQ(layer->superlayer(), parent);
    EXPECT_EQ(parent->sublayers()[1], layer);
    EXPECT_FALSE(JQStyleSpec::imageFromLayer(nullptr));
    // A new layer has a zero frame, which leaves no area to draw, so no image comes back.
    EXPECT_FALSE(JQStyleSpec::imageFromLayer(CALayer::layer())) << "an empty frame";
}

// The gradient becomes a pattern colour of its picture: a view drawn with it
// shows the start colour at its top and the end colour at its bottom, and a
// view taller than the picture shows it again below (tiled).
TEST_F(ViewStyleTest, AViewsGradientBackgroundIsAPatternOfTheGradientsPicture) {
    const JQGradientColorConfig config = redToBlue(CGPointMake(0, 0), CGPointMake(0, 1));
    // The view is 40 points high and the gradient frame only 20, so the picture has to repeat once
    // to fill it.
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 30, 40));
    JQStyleSpec::setView(view, CGRectMake(0, 0, 30, 20), config);
    ASSERT_TRUE(view->backgroundColor());
    ASSERT_TRUE(view->backgroundColor()->patternImage());

    // Scale 1 makes one pixel equal one point, so the y values sampled below can be read as view
    // coordinates.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(30, 40), true, 1);
    KVDrawViewInContext(UIGraphicsGetCurrentContext(), view);
    const auto drawn = UIGraphicsGetImageFromCurrentImageContext();
    // The image must be taken before this call, which pops the context. Each begin needs its end,
    // or later drawing would land in this context.
    UIGraphicsEndImageContext();
    ASSERT_TRUE(drawn);
    // Rows 1 and 18 lie near the two ends of the first 20-row tile. Row 21 is the second row of
    // the next tile, so it must be red again.
    const KVRGBA top = drawn->CGImage()->pixelAt(15, 1), bottom = drawn->CGImage()->pixelAt(15, 18);
    const KVRGBA again = drawn->CGImage()->pixelAt(15, 21);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 60);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 60);
    EXPECT_GT(again.r, 200) << "the picture starts again below its height";

    // Nothing for a view that is not there or an empty frame.
    JQStyleSpec::setView(nullptr, CGRectMake(0, 0, 30, 20), config);
    auto plain = std::make_shared<UIView>(CGRectMake(0, 0, 30, 40));
    // A zero frame makes no picture, so the background stays unset instead of becoming an empty
    // pattern.
    JQStyleSpec::setView(plain, CGRectMake(0, 0, 0, 0), config);
    EXPECT_FALSE(plain->backgroundColor());
}

}  // namespace
