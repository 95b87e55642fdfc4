// Toolbars (items in a row, flexible spaces, titled items' actions),
// sliders (values, thumb images per state, geometry, dragging the thumb),
// labels and buttons backed by another layer class, and the scroll view's
// content-touch delay switch.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGContext.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKitTestSupport.h"

namespace {

using uikit_test::ActionTarget;
using uikit_test::UIKitTest;

// Scale 1 makes one point one pixel. The image has to be taken before the context is ended, and
// each begin needs its end so that the previous context becomes current again.
std::shared_ptr<UIImage> solidImage(CGSize size, const UIColor& colour) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetFillColorWithColor(c, colour.CGColor());
    CGContextFillRect(c, CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Spaces have no target and an empty selector, as they only take up room.
UIBarButtonItemPtr flexible() {
    return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, SEL{});
}

UIBarButtonItemPtr fixed(CGFloat width) {
    auto item = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace, nullptr, SEL{});
    item->setWidth(width);
    return item;
}

// The view's own frame gives the item its size; the origin is left at zero because the bar sets
// it.
UIBarButtonItemPtr custom(CGFloat width, CGFloat height) {
    return std::make_shared<UIBarButtonItem>(std::make_shared<UIView>(CGRectMake(0, 0, width, height)));
}

// ====================================================================== toolbar

TEST_F(UIKitTest, ToolbarPlacesItemsAndSharesSpareWidthAmongFlexibleSpaces) {
    struct Case {
        const char* name;
        std::vector<UIBarButtonItemPtr> items;
        // Spaces have no custom view and are skipped when positions are collected, so this can be
        // shorter than items.
        std::vector<CGFloat> expectedX;  // of the custom views, in order
    };
    // A 300-wide bar: 16 at each end, 8 between items.
    const std::vector<Case> cases = {
        {"packed left", {custom(40, 30), custom(60, 30)}, {16, 64}},
        {"flexible first: at the right end", {flexible(), custom(60, 30)}, {224}},
        {"flexible between: ends", {custom(40, 30), flexible(), custom(60, 30)}, {16, 224}},
        {"two flexibles centre", {flexible(), custom(60, 30), flexible()}, {120}},
        {"fixed space", {custom(40, 30), fixed(20), custom(60, 30)}, {16, 84}},
    };
    // Worked positions: packed left, the second view starts at 16 + 40 + 8 = 64. At the right end
    // a 60-wide view starts at 300 - 16 - 60 = 224, and centred at (300 - 60) / 2 = 120. A fixed
    // space adds its width to a single gap, not one on each side: 16 + 40 + 20 + 8 = 84.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 300, 44));
        bar->setItems(c.items);
        std::vector<CGFloat> xs;
        for (const auto& item : c.items) {
            if (auto view = item->customView()) {
                EXPECT_EQ(view->superview(), bar);
                // A 30-high view in the 44-high bar leaves (44 - 30) / 2 = 7 above it.
                EXPECT_DOUBLE_EQ(view->frame().origin.y, 7) << "centred vertically";
                xs.push_back(view->frame().origin.x);
            }
        }
        EXPECT_EQ(xs, c.expectedX);
    }
}

TEST_F(UIKitTest, ToolbarReplacesItsItemViewsAndPaintsItsColour) {
    auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 200, 44));
    auto first = custom(40, 30);
    bar->setItems({first});
    auto second = custom(50, 30);
    bar->setItems({flexible(), second});
    EXPECT_EQ(first->customView()->superview(), nullptr) << "an item no longer shown leaves the bar";
    EXPECT_EQ(second->customView()->superview(), bar);
    // The offered width is taken as it is, while the height is the bar's own 44 even though only
    // 10 was offered.
    EXPECT_EQ(bar->sizeThatFits(CGSizeMake(120, 10)), CGSizeMake(120, 44));

    // The tint wins over the bar's own background colour, which wins over the style's.
    bar->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    // The sampled point lies in the flexible space: the remaining view is 50 wide and starts at
    // 200 - 16 - 50 = 134, so x 100 shows the bar itself.
    EXPECT_EQ(KVRenderView(bar, 1)->pixelAt(100, 20), (KVRGBA{255, 0, 0, 255}));
    bar->setBarTintColor(UIColor::colorWithRed(0, 0, 1, 1));
    EXPECT_EQ(KVRenderView(bar, 1)->pixelAt(100, 20), (KVRGBA{0, 0, 255, 255}));
    EXPECT_EQ(bar->kvBackgroundView()->frame(), bar->bounds());
}

TEST_F(UIKitTest, ToolbarTitledItemSendsItsActionWhenTapped) {
    auto controller = std::make_shared<UIViewController>();
    show(controller);
    auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 400, 375, 44));
    controller->view()->addSubview(bar);
    auto target = std::make_shared<ActionTarget>();
    auto item = std::make_shared<UIBarButtonItem>("Send", UIBarButtonItemStyle::Plain, target, "tapped:");
    bar->setItems({flexible(), item});
    // Lets pending layout finish, so the button made for the item is in place before the tap looks
    // for its title.
    driver.runUntilIdle();

    ASSERT_TRUE(driver.tapText("Send"));
    EXPECT_EQ(target->received, std::vector<std::string>{"tapped:"});
    EXPECT_EQ(target->lastSender, item) << "the item is the sender";
    // The item is not a view; the bar shows it through a button, which is found by its title to
    // check its position.
    const auto shown = driver.findFirst<UIButton>([](const UIButton& b) { return b.currentTitle() == "Send"; });
    ASSERT_TRUE(shown);
    // The flexible space pushes the button to the right end. The tolerance allows for rounding, as
    // the button's width comes from its title.
    EXPECT_NEAR(CGRectGetMaxX(shown->frame()), 375 - UIToolbar::kEdgeMargin, 1e-9);

    // A changed title shows after the next layout.
    item->setTitle("Sent");
    driver.runUntilIdle();
    EXPECT_TRUE(driver.findByText("Sent"));
}

// ====================================================================== slider

TEST_F(UIKitTest, SliderKeepsItsValueWithinTheRange) {
    UISlider slider(CGRectMake(0, 0, 200, 31));
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(slider.minimumValue(), 0);
    EXPECT_EQ(slider.maximumValue(), 1);
    slider.setValue(2);
    EXPECT_EQ(slider.value(), 1);
    slider.setValue(-1);
    EXPECT_EQ(slider.value(), 0);
    slider.setValue(std::nanf(""));
    EXPECT_EQ(slider.value(), 0) << "NaN is ignored";

    // The maximum is raised first; with the old limit of 1, setting 7 would be cut down to 1 and
    // the next step would not start from 7.
    slider.setMaximumValue(10);
    slider.setValue(7);
    slider.setMinimumValue(8);
    EXPECT_EQ(slider.value(), 8) << "the value follows a raised minimum";
    // The new maximum 5 is below the minimum 8, so the minimum comes down to 5 and the value, also
    // 8, follows. The range is then a single point.
    slider.setMaximumValue(5);
    EXPECT_EQ(slider.minimumValue(), 5) << "the minimum follows a maximum below it";
    EXPECT_EQ(slider.value(), 5);
}

TEST_F(UIKitTest, SliderThumbImagePerStateWithRoundDefault) {
    UISlider slider(CGRectMake(0, 0, 200, 31));
    auto fallback = slider.currentThumbImage();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->size(), CGSizeMake(UISlider::kDefaultThumbSize, UISlider::kDefaultThumbSize));
    // Asking for a state's image reports only what was set, so it is null here, while the current
    // image falls back to the round default.
    EXPECT_EQ(slider.thumbImageForState(UIControlStateNormal), nullptr);

    auto normal = solidImage(CGSizeMake(10, 20), UIColor::redColor());
    auto highlighted = solidImage(CGSizeMake(30, 30), UIColor::blueColor());
    slider.setThumbImage(normal, UIControlStateNormal);
    slider.setThumbImage(highlighted, UIControlStateHighlighted);
    EXPECT_EQ(slider.currentThumbImage(), normal);
    EXPECT_EQ(slider.thumbImageForState(UIControlStateSelected), normal) << "falls back to the normal image";
    slider.setHighlighted(true);
    EXPECT_EQ(slider.currentThumbImage(), highlighted);
    slider.setHighlighted(false);
    // Null removes the image for that state. The highlighted image is still set but does not apply
    // to a slider that is not highlighted, so the default returns; sizes are compared, which does
    // not require the same image object.
    slider.setThumbImage(nullptr, UIControlStateNormal);
    EXPECT_EQ(slider.currentThumbImage()->size(), fallback->size());
}

TEST_F(UIKitTest, SliderTrackAndThumbGeometry) {
    // The width is the 28-point thumb plus 200 points of travel, which keeps the expected
    // positions whole numbers.
    UISlider slider(CGRectMake(0, 0, 228, 40));
    slider.setMinimumValue(-1);
    slider.setMaximumValue(3);
    const CGRect bounds = slider.bounds();
    const CGRect track = slider.trackRectForBounds(bounds);
    // The track is centred vertically: a height of 2 in 40 leaves (40 - 2) / 2 = 19 above it.
    EXPECT_EQ(track, CGRectMake(0, 19, 228, UISlider::kTrackHeight));
    struct Case {
        float value;
        CGFloat x;
    };
    // The 28-point thumb travels 200 points over the range of 4.
    for (const Case c : {Case{-1, 0}, Case{0, 50}, Case{1, 100}, Case{3, 200}, Case{9, 200}}) {
        SCOPED_TRACE(c.value);
        // The thumb's left edge is (value - minimum) / range * travel: for 0 that is 1 / 4 * 200 =
        // 50. A value of 9 lies past the maximum 3 and stays at 200. Vertically, (40 - 28) / 2 =
        // 6.
        EXPECT_EQ(slider.thumbRectForBounds(bounds, track, c.value), CGRectMake(c.x, 6, 28, 28));
    }

    // Layout shows the thumb and splits the track at its centre.
    slider.setValue(1);
    slider.layoutIfNeeded();
    EXPECT_EQ(slider.kvThumbView()->frame(), CGRectMake(100, 6, 28, 28));
    // With the thumb at x 100 its centre is 100 + 14 = 114, so each part of the track gets half of
    // the 228 points.
    EXPECT_EQ(slider.kvMinimumTrackView()->frame(), CGRectMake(0, 19, 114, 2));
    EXPECT_EQ(slider.kvMaximumTrackView()->frame(), CGRectMake(114, 19, 114, 2));
    EXPECT_EQ(slider.sizeThatFits(CGSizeMake(80, 0)).width, 80);
}

TEST_F(UIKitTest, SliderDrawsTracksAndThumb) {
    auto slider = std::make_shared<UISlider>(CGRectMake(0, 0, 228, 40));
    slider->setMinimumTrackTintColor(UIColor::colorWithRed(1, 0, 0, 1));
    slider->setMaximumTrackTintColor(UIColor::colorWithRed(0, 0, 1, 1));
    // Half of the default range from 0 to 1 puts the thumb at x 100 to 128 and y 6 to 34, with its
    // centre at (114, 20). The sampled pixels below are chosen around that square.
    slider->setValue(0.5);
    const auto image = KVRenderView(slider, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelAt(40, 19), (KVRGBA{255, 0, 0, 255})) << "left of the thumb";
    EXPECT_EQ(image->pixelAt(190, 19), (KVRGBA{0, 0, 255, 255})) << "right of the thumb";
    // Ten points above the centre is inside the radius of 14 and clear of the track, so only the
    // thumb can give this colour.
    EXPECT_EQ(image->pixelAt(114, 10), (KVRGBA{255, 255, 255, 255})) << "the round white thumb";
    // About 12.5 points away from the centre in both directions is nearly 18 in all, beyond the
    // radius of 14. Nothing else is drawn there, so the pixel stays transparent.
    EXPECT_EQ(image->pixelAt(101, 7).a, 0) << "outside the disc, in the thumb's corner";
}

TEST_F(UIKitTest, DraggingTheThumbChangesTheValue) {
    auto controller = std::make_shared<UIViewController>();
    show(controller);
    auto slider = std::make_shared<UISlider>(CGRectMake(20, 300, 228, 40));
    controller->view()->addSubview(slider);
    int changes = 0;
    slider->addActionForControlEvents([&](UIControl&) { ++changes; }, UIControlEventValueChanged);
    driver.runUntilIdle();

    // The thumb's centre is at x 14 in the slider (value 0); grab it 4
    // points right of its centre and drag 100 points right: the centre
    // moves to 114, half of the 200-point travel.
    const CGPoint grab = slider->convertPointToView(CGPointMake(18, 20), nullptr);
    // The null view above asks for window coordinates, which the driver's touches use. Grabbing
    // off centre shows that the offset is kept: a thumb that jumped to the finger would end at
    // 118, not 114.
    driver.pan(grab, CGPointMake(grab.x + 100, grab.y), 0.3, 10);
    EXPECT_NEAR(slider->value(), 0.5, 1e-6);
    // Only a lower bound, so the test does not depend on how many of the drag's steps raise a
    // report.
    EXPECT_GE(changes, 2) << "a continuous slider reports while dragging";
    EXPECT_FALSE(slider->isTracking());

    // Not continuous: one report at the end; dragging past the end stops at the maximum.
    slider->setContinuous(false);
    changes = 0;
    // The first drag left the thumb's centre at 114, so the second one has to start there. It asks
    // for 300 points where only 100 remain.
    const CGPoint thumb = slider->convertPointToView(CGPointMake(114, 20), nullptr);
    driver.pan(thumb, CGPointMake(thumb.x + 300, thumb.y), 0.3, 10);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(changes, 1);

    // A touch on the track away from the thumb moves nothing.
    changes = 0;
    // At the maximum the thumb covers x 200 to 228, so a touch at 40 is on the track well to its
    // left.
    const CGPoint track = slider->convertPointToView(CGPointMake(40, 20), nullptr);
    driver.pan(track, CGPointMake(track.x + 50, track.y), 0.3, 5);
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(changes, 0);

    // Set by code: no report.
    slider->setValue(0.25);
    // The count is still 0 from the reset above, so a report caused by setting the value would
    // show here.
    EXPECT_EQ(changes, 0);
}

// ====================================================================== other layer classes

class ShapeLabel : public UILabel {
    OBJC_CLASS(ShapeLabel, UILabel)
public:
    // The layer is handed to the base class, which uses it in place of its usual one. The frame
    // has four different numbers, so a swapped or dropped one shows in the test.
    ShapeLabel() : UILabel(CAShapeLayer::layer(), CGRectMake(1, 2, 30, 40)) {}
};

class ShapeButton : public UIButton {
    OBJC_CLASS(ShapeButton, UIButton)
public:
    ShapeButton() : UIButton(CAShapeLayer::layer(), CGRectMake(1, 2, 30, 40)) {}
};

TEST_F(UIKitTest, LabelAndButtonBackedByAnotherLayerClass) {
    ShapeLabel label;
    // The cast gives null for any other layer class, so this checks the type of the layer in use
    // and not just that there is one.
    EXPECT_TRUE(std::dynamic_pointer_cast<CAShapeLayer>(label.layer()));
    EXPECT_EQ(label.frame(), CGRectMake(1, 2, 30, 40));
    EXPECT_FALSE(label.isUserInteractionEnabled()) << "still a label";
    ShapeButton button;
    EXPECT_TRUE(std::dynamic_pointer_cast<CAShapeLayer>(button.layer()));
    EXPECT_EQ(button.frame(), CGRectMake(1, 2, 30, 40));
    EXPECT_EQ(button.buttonType(), UIButtonType::Custom);
}

TEST_F(UIKitTest, ButtonTitleShadowColourFallsBackToNormal) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    EXPECT_FALSE(button->titleShadowColorForState(UIControlStateNormal));
    button->setTitleShadowColor(UIColor::grayColor(), UIControlStateNormal);
    button->setTitleShadowColor(UIColor::redColor(), UIControlStateSelected);
    // Nothing was set for the highlighted state, so the normal colour answers for it.
    EXPECT_EQ(button->titleShadowColorForState(UIControlStateHighlighted), UIColor::grayColor());
    EXPECT_EQ(button->titleShadowColorForState(UIControlStateSelected), UIColor::redColor());
    // An empty optional removes the state's own colour, so the selected state falls back to the
    // normal one again.
    button->setTitleShadowColor(std::nullopt, UIControlStateSelected);
    EXPECT_EQ(button->titleShadowColorForState(UIControlStateSelected), UIColor::grayColor());
}

TEST_F(UIKitTest, ScrollViewDelaysContentTouchesByDefault) {
    UIScrollView scroll;
    EXPECT_TRUE(scroll.delaysContentTouches());
    scroll.setDelaysContentTouches(false);
    EXPECT_FALSE(scroll.delaysContentTouches());
}

}  // namespace

// Registration stands outside the unnamed namespace, whose names can still be used in the rest of
// the same source file. Each line pairs with the OBJC_CLASS line in its class.
OBJC_REGISTER(ShapeLabel);
OBJC_REGISTER(ShapeButton);
