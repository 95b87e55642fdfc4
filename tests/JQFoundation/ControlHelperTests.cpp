// Gradient labels and buttons and how the gradient setters treat each of the
// three gradient classes, the keyboard bars, the slider's thumb frame and the
// sub-tree switch of content-touch delays. The gradient label is also
// written as a PNG under kvtest::pictureDir("JQFoundation") for a look by
// eye.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/CGContext.h"
#include "ImageTestSupport.h"
#include "JQFoundation/JQFConfig.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQFoundation/JQGradientButton.h"
#include "JQFoundation/JQGradientLabel.h"
#include "JQFoundation/JQGradientView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"
#include "JQFoundation/UISlider+JQUtil.h"
#include "JQFoundation/UITextField+JQUtil.h"
#include "JQFoundation/UIToolbar+JQUtil.h"
#include "support/TestSupport.h"
#include "JQFoundation/UIView+JQUtil.h"

namespace {

using jqtest::pixelNear;

// Prepares the UI environment for each test and afterwards clears the UI state and the device
// profile, both of which are shared by the whole process. Tests that need touches call showScreen
// first and add their views to the view it answers; the others render or inspect views without a
// window.
class JQControlHelperTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override {
        KVTestDriver::resetUIState();
        KVDeviceProfile::resetCurrent();
    }

    // A key window showing a plain controller; answers its view.
    std::shared_ptr<UIView> showScreen() {
        controller = std::make_shared<UIViewController>();
        window = std::make_shared<UIWindow>();
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        // Lets pending layout finish, so that callers get a view that already has its final size.
        driver.runUntilIdle();
        return controller->view();
    }

    // The fixture holds the controller and window for the whole test, since showScreen hands out
    // only the view.
    std::shared_ptr<UIViewController> controller;
    std::shared_ptr<UIWindow> window;
    KVTestDriver driver;
};

// Takes points, while pixelAt takes pixels; on a context of scale 2 the point (1, 2) lies at pixel
// (2, 4).
KVRGBA at(const CGContextRef& context, CGFloat x, CGFloat y) { return context->pixelAtPoint(CGPointMake(x, y)); }

// Draws at scale 1, so the size in points is also the size in pixels. The image has to be taken
// before the context is ended, and each begin needs its end to restore the previous context.
std::shared_ptr<UIImage> solidImage(CGSize size) {
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), UIColor::redColor().CGColor());
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// ====================================================================== gradients

TEST_F(JQControlHelperTest, GradientLabelAndButtonAreBackedByAGradientLayer) {
    auto label = UIView_gradientLabel();
    auto button = UIView_gradientButton();
    ASSERT_TRUE(label && button);
    EXPECT_TRUE(label->gradientLayer());
    // The gradient is the view's backing layer and not a sublayer, so it follows the view's frame
    // without any resizing code.
    EXPECT_EQ(label->gradientLayer(), label->layer()) << "the label's own layer";
    EXPECT_TRUE(button->gradientLayer());
    EXPECT_EQ(button->gradientLayer(), button->layer());
    EXPECT_EQ(button->buttonType(), UIButtonType::Custom);
    // Made by class name as well.
    auto byName = objc::lookUpClass("JQGradientLabel")->createInstance();
    // Creation through the runtime must give the same kind of view as the factory function, so the
    // layer's type is checked again on this path.
    ASSERT_TRUE(byName);
    EXPECT_TRUE(std::dynamic_pointer_cast<CAGradientLayer>(std::dynamic_pointer_cast<UIView>(byName)->layer()));
    EXPECT_TRUE(std::dynamic_pointer_cast<CAGradientLayer>(JQGradientButton(CGRectMake(0, 0, 10, 10)).layer()));
}

TEST_F(JQControlHelperTest, StartAndEndColoursColourAllThreeWhileColorListsOnlyTheView) {
    // All three classes go through the same steps, and the only expected difference is in how they
    // treat the colour list.
    const std::vector<std::shared_ptr<UIView>> views = {UIView_gradientLabel(), UIView_gradientButton(),
                                                        UIView_gradientView()};
    for (const auto& view : views) {
        SCOPED_TRACE(view->className());
        view->setFrame(CGRectMake(0, 0, 100, 20));
        const auto layer = std::dynamic_pointer_cast<CAGradientLayer>(view->layer());
        ASSERT_TRUE(layer);

        // Both points lie at half height, so the gradient runs strictly from left to right and the
        // sampled row does not matter.
        setStartColor(*view, UIColor::redColor(), UIColor::blueColor(), CGPointMake(0, 0.5), CGPointMake(1, 0.5));
        EXPECT_EQ(layer->colors, (std::vector<CGColor>{UIColor::redColor().CGColor(), UIColor::blueColor().CGColor()}));
        EXPECT_EQ(layer->startPoint, CGPointMake(0, 0.5));
        EXPECT_EQ(layer->endPoint, CGPointMake(1, 0.5));
        const auto context = KVRenderViewToContext(view, 1);
        ASSERT_TRUE(context);
        // Half a point in from the edge of 100 the blend has moved by 0.5 percent, about 1.3 of
        // 255, which the tolerance of 4 absorbs.
        EXPECT_TRUE(pixelNear(at(context, 0.5, 10), {255, 0, 0, 255}, 4));
        EXPECT_TRUE(pixelNear(at(context, 99.5, 10), {0, 0, 255, 255}, 4));

        // The class alone decides which branch is expected, because the setter can be called on
        // any of the views.
        const bool isPlainGradientView = dynamic_cast<JQGradientView*>(view.get()) != nullptr;
        setColors(*view, {UIColor::greenColor(), UIColor::whiteColor(), UIColor::blackColor()}, {0, 0.2, 1},
                  CGPointMake(0, 0), CGPointMake(0, 1));
        if (isPlainGradientView) {
            EXPECT_EQ(layer->colors.size(), 3u);
            EXPECT_EQ(layer->locations, (std::vector<CGFloat>{0, 0.2, 1}));
            EXPECT_EQ(layer->endPoint, CGPointMake(0, 1));
        } else {
            // Everything still stands as setStartColor left it: two colours, no locations and the
            // end point at the right edge.
            EXPECT_EQ(layer->colors.size(), 2u) << "the label and the button keep their colours";
            EXPECT_TRUE(layer->locations.empty());
            EXPECT_EQ(layer->endPoint, CGPointMake(1, 0.5));
        }

        // A missing colour leaves every class alone.
        const auto before = layer->colors;
        // With one colour missing the whole call is ignored, including the colour that was given.
        // The comparison is with the colours just read, which are three for the gradient view and
        // two for the others.
        setStartColor(*view, UIColor::blackColor(), std::nullopt, CGPointMake(0, 0), CGPointMake(1, 1));
        EXPECT_EQ(layer->colors, before);
    }
}

TEST_F(JQControlHelperTest, GradientLabelDrawsItsTextOverTheGradient) {
    auto label = UIView_gradientLabel();
    label->setFrame(CGRectMake(0, 0, 220, 44));
    label->setText("渐变标签 Gradient");
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::boldSystemFontOfSize(20));
    label->setTextAlignment(NSTextAlignmentCenter);
    setStartColor(*label, UIColor_colorWithHexString("FF5A1F", 1), UIColor_colorWithHexString("DD1A21", 1),
                  CGPointMake(0, 0.5), CGPointMake(1, 0.5));

    const auto context = KVRenderViewToContext(label, 2);
    ASSERT_TRUE(context);
    // Samples near opposite corners, clear of the centred text, see only the gradient.
    EXPECT_TRUE(pixelNear(at(context, 1, 2), {0xFF, 0x5A, 0x1F, 255}, 6)) << "the gradient's start at the left";
    EXPECT_TRUE(pixelNear(at(context, 219, 42), {0xDD, 0x1A, 0x21, 255}, 6)) << "its end at the right";
    int white = 0;
    // The loops run over pixels: 220 x 44 points at scale 2 make 440 x 88.
    for (int x = 0; x < 440; ++x) {
        for (int y = 0; y < 88; ++y) {
            const KVRGBA p = context->pixelAt(x, y);
            // The gradient's green goes from 0x5A down to 0x1A, far below 240, so only pixels of
            // the white text can pass.
            if (p.r > 240 && p.g > 240 && p.b > 240) ++white;
        }
    }
    EXPECT_GT(white, 200) << "the text is drawn over the gradient";

    const auto dir = kvtest::pictureDir("JQFoundation");
    EXPECT_TRUE(KVRenderViewToPNG(label, (dir / "gradient-label.png").string(), 2));
}

// ====================================================================== keyboard bars

TEST_F(JQControlHelperTest, TwoButtonBarRunsItsBlocksWhenTapped) {
    const auto screen = showScreen();
    int ok = 0;
    int cancel = 0;
    // The blocks capture the counters by reference, so both stay readable in the test after each
    // tap.
    auto bar = UIToolbar_jq_inputAccessoryViewOKHanlderCancelHanlder([&] { ++ok; }, [&] { ++cancel; });
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 375, 44));
    bar->setFrame(CGRectMake(0, 500, 375, 44));
    // Taps are aimed at what is on screen, so the bar has to be in the window and laid out before
    // the first one.
    screen->addSubview(bar);
    driver.runUntilIdle();

    // Both counters are checked after each tap, so blocks wired to the wrong button would show up.
    ASSERT_TRUE(driver.tapText("完成"));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 0);
    ASSERT_TRUE(driver.tapText("取消"));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(cancel, 1);

    // Cancel at the left end, OK at the right, both 60 x 30 in the settings' font.
    const auto titled = [&](const char* title) {
        return driver.findFirst<UIButton>([&](const UIButton& b) { return b.currentTitle() == title; });
    };
    const auto okButton = titled("完成");
    const auto cancelButton = titled("取消");
    ASSERT_TRUE(okButton && cancelButton);
    // 7 is half of 44 - 30, which centres the buttons vertically in the bar.
    EXPECT_EQ(cancelButton->frame(), CGRectMake(UIToolbar::kEdgeMargin, 7, 60, 30));
    // Measured from the right: the bar's width less the margin and the button's own 60.
    EXPECT_EQ(okButton->frame(), CGRectMake(375 - UIToolbar::kEdgeMargin - 60, 7, 60, 30));
    EXPECT_EQ(okButton->titleLabel()->font(), JQFConfig::sharedInstance().regular_15());
    EXPECT_EQ(okButton->titleColorForState(UIControlStateNormal), UIColor::colorWithRed(0, 122.0 / 255, 1, 1));
    EXPECT_EQ(cancelButton->titleShadowColorForState(UIControlStateNormal), UIColor::colorWithWhite(127.0 / 255, 1));
    EXPECT_TRUE(pixelNear(KVRenderView(bar, 1)->pixelAt(150, 20), {199, 199, 199, 255}));
}

TEST_F(JQControlHelperTest, TwoButtonBarWithOwnTitlesAndAMissingBlock) {
    const auto screen = showScreen();
    int ok = 0;
    // The null cancel block is deliberate; the button must still appear and accept a tap.
    auto bar = UIToolbar_jq_inputAccessoryViewOKHanlderOKTitleCancelHanlderCancelTitle([&] { ++ok; }, "确定", nullptr,
                                                                                       "关闭");
    bar->setFrame(CGRectMake(0, 500, 375, 44));
    screen->addSubview(bar);
    driver.runUntilIdle();
    // Own titles replace the default ones and do not add further buttons.
    EXPECT_FALSE(driver.findByText("完成"));
    // The tap itself succeeds because the button is found and hit; only the effect is absent.
    ASSERT_TRUE(driver.tapText("关闭")) << "a tap without a block does nothing";
    EXPECT_EQ(ok, 0);
    ASSERT_TRUE(driver.tapText("确定"));
    EXPECT_EQ(ok, 1);

    // The bar's actions answer as runtime messages too.
    objc::send<void()>(bar, "okBtnTapped");
    // The message reaches the same stored block as a tap, so the count goes from 1 to 2.
    EXPECT_EQ(ok, 2);
    // The message for the missing cancel block must return quietly, just as the tap did.
    objc::send<void()>(bar, "cancelBtnTapped");
    // A toolbar made elsewhere has no blocks at all.
    auto plain = std::make_shared<UIToolbar>();
    // Called directly on a toolbar that was never given blocks, both actions must cope with
    // finding none.
    okBtnTapped(*plain);
    cancelBtnTapped(*plain);
}

TEST_F(JQControlHelperTest, DoneBarIsAToolbarWithTheButtonAtTheRight) {
    auto field = std::make_shared<UITextField>(CGRectMake(20, 100, 200, 30));
    addDoneButtonToResginKeyboard(field);
    // The bar is reached through the field, which holds it as its accessory view; nothing has to
    // be on screen for this.
    const auto bar = std::dynamic_pointer_cast<UIToolbar>(field->inputAccessoryView());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->barStyle(), UIBarStyle::Black);
    EXPECT_EQ(bar->barTintColor(), UIColor_colorWithHexString("F4F4F4", 1));
    // The flexible space takes up the free width and so pushes the button, the second item, to the
    // right end.
    ASSERT_EQ(bar->items().size(), 2u);
    EXPECT_EQ(bar->items()[0]->systemItem(), UIBarButtonSystemItem::FlexibleSpace);
    const auto done = std::dynamic_pointer_cast<UIButton>(bar->items()[1]->customView());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->titleForState(UIControlStateNormal), "完成");
    EXPECT_EQ(done->titleLabel()->font(), JQFConfig::sharedInstance().regular_16());
    // Compared with a small allowance because the edge is a sum of laid-out coordinates.
    EXPECT_NEAR(CGRectGetMaxX(done->frame()), 375 - UIToolbar::kEdgeMargin, 1e-9);
    // The hairline along the top edge (one device pixel), in gray4, screen-wide.
    const auto image = KVRenderView(bar, 3);
    // At scale 3 row 0 is a third of a point. The bar is 1125 pixels wide, so samples at 3 and
    // 1100 test the line near both ends.
    EXPECT_TRUE(pixelNear(image->pixelAt(3, 0), {0xCC, 0xCC, 0xCC, 255}, 2));
    EXPECT_TRUE(pixelNear(image->pixelAt(1100, 0), {0xCC, 0xCC, 0xCC, 255}, 2));
    // Pixel (300, 60) is the point (100, 20), well below the hairline, and shows the bar's tint.
    EXPECT_TRUE(pixelNear(image->pixelAt(300, 60), {0xF4, 0xF4, 0xF4, 255}));
}

// ====================================================================== slider

TEST_F(JQControlHelperTest, ThumbFrameFollowsTheValue) {
    // One slider setting and the thumb frame expected for it; the name goes into the trace so that
    // a failing row can be told apart.
    struct Case {
        const char* name;
        float minimum, maximum, value;
        CGSize thumb;  // zero: the slider's own thumb
        CGRect expected;
    };
    // A slider of 200 x 30; its own thumb is 28 x 28.
    const std::vector<Case> cases = {
        {"at the minimum", 0, 1, 0, CGSizeZero, CGRectMake(-14, 1, 28, 28)},
        {"half way", 0, 1, 0.5, CGSizeZero, CGRectMake(86, 1, 28, 28)},
        {"at the maximum", 0, 1, 1, CGSizeZero, CGRectMake(186, 1, 28, 28)},
        {"shifted range", 10, 20, 12.5, CGSizeZero, CGRectMake(36, 1, 28, 28)},
        {"own thumb image", 0, 4, 1, CGSizeMake(10, 20), CGRectMake(45, 5, 10, 20)},
        {"empty range", 5, 5, 5, CGSizeZero, CGRectMake(-14, 1, 28, 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UISlider slider(CGRectMake(30, 40, 200, 30));
        // The maximum goes first because the default range is 0 to 1: a minimum of 10 set first
        // would lie above the maximum. The value comes last, since a slider clamps it to the range
        // in force.
        slider.setMaximumValue(c.maximum);
        slider.setMinimumValue(c.minimum);
        slider.setValue(c.value);
        if (c.thumb.width > 0) slider.setThumbImage(solidImage(c.thumb), UIControlStateNormal);
        // The thumb's centre sits at the value's fraction of the full 200, so it overhangs by half
        // its width at either end. For 12.5 in 10 to 20 that is 0.25 * 200 - 14 = 36; for the 10 x
        // 20 image at 1 of 4 it is 50 - 5 = 45, with y (30 - 20) / 2 = 5. The slider's origin of
        // (30, 40) plays no part, as the frame is in its own coordinates. An empty range counts as
        // fraction 0 instead of dividing by zero.
        EXPECT_EQ(thumbFrame(slider), c.expected);
    }

    // The thumb of the current state counts.
    UISlider slider(CGRectMake(0, 0, 100, 40));
    slider.setValue(0.5);
    slider.setThumbImage(solidImage(CGSizeMake(20, 20)), UIControlStateSelected);
    slider.setSelected(true);
    // The 20 x 20 image of the selected state gives 50 - 10 = 40 and (40 - 20) / 2 = 10; the
    // slider's own 28 x 28 thumb would give 36 and 6.
    EXPECT_EQ(thumbFrame(slider), CGRectMake(40, 10, 20, 20));
}

// ====================================================================== sub-tree switches

TEST_F(JQControlHelperTest, ContentTouchDelaysOffThroughoutTheSubtree) {
    auto root = std::make_shared<UIScrollView>();
    // A plain view between the scroll views: the walk has to pass through it although it has no
    // delay of its own.
    auto wrapper = std::make_shared<UIView>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 100, 100));
    // Sits inside the table, so the walk must not stop at the first scroll view it finds on a
    // branch.
    auto deep = std::make_shared<UIScrollView>();
    auto hidden = std::make_shared<UIScrollView>();
    // Hidden views count too, because they may be shown later without the switch being applied
    // again.
    hidden->setHidden(true);
    root->addSubview(wrapper);
    wrapper->addSubview(table);
    table->addSubview(deep);
    wrapper->addSubview(hidden);
    auto outside = std::make_shared<UIScrollView>();
    auto parent = std::make_shared<UIView>();
    // The parent holds the root and an untouched sibling, so a walk that went up or sideways would
    // be noticed.
    parent->addSubview(outside);
    parent->addSubview(root);

    disableAllDelaysContentTouches(*root);
    for (const auto& scroll : std::vector<std::shared_ptr<UIScrollView>>{root, table, deep, hidden}) {
        EXPECT_FALSE(scroll->delaysContentTouches()) << scroll->description();
    }
    EXPECT_TRUE(outside->delaysContentTouches()) << "a sibling outside the subtree keeps its delay";
    EXPECT_TRUE(root->scrollsToTop()) << "scroll-to-top is a separate switch";
}

}  // namespace
