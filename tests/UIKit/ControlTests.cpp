/*
 * Checks the standard controls: how touches on a button become control events and actions, how an
 * action finds its receiver, and how buttons, labels, switches, spinners and image views keep
 * their state and size. The fixture shows a root controller with one system button, and an action
 * target logs each selector it receives. Some tests swap a method in a class's runtime table to
 * prove that calls pass through it; they call the original from the replacement and put it back
 * afterwards, as the table is shared by the whole class.
 */
#include <cmath>

#include "Graphics/KVTextLayout.h"
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

// A controller that answers "tapped:" itself, for actions sent up the chain.
class ChainController : public UIViewController {
    OBJC_CLASS(ChainController, UIViewController)
public:
    // Raised by the "tapped:" method that is registered below in the method table, not by a C++
    // member function.
    int taps = 0;
};

// Has no behaviour of its own; its name is what the application launch needs to create a delegate.
class TestAppDelegate : public NSObject {
    OBJC_CLASS(TestAppDelegate, NSObject)
};

}  // namespace

OBJC_REGISTER(ChainController, [](objc::Class* cls) {
    cls->addInstanceMethod("tapped:", objc::IMP::of<UIActionSig>([](NSObject* self, const id&) {
        // The method receives a plain NSObject, so it is cast down. The cast to a reference throws
        // on a wrong type and cannot yield a null pointer.
        ++dynamic_cast<ChainController&>(*self).taps;
    }));
});
OBJC_REGISTER(TestAppDelegate);

namespace {

// Width and height are in pixels; the size in points is pixels divided by the scale.
std::shared_ptr<UIImage> blankImage(size_t w, size_t h, double scale) {
    std::vector<uint8_t> pixels(w * h * 4, 255);
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(w, h, pixels.data()), scale);
}

class ControlTest : public UIKitTest {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<UIButton> button = UIButton::buttonWithType(UIButtonType::System);
    std::shared_ptr<ActionTarget> target = std::make_shared<ActionTarget>();

    void SetUp() override {
        UIKitTest::SetUp();
        show(root);
        button->setFrame(CGRectMake(100, 200, 120, 44));
        button->setTitle("Go", UIControlStateNormal);
        root->view()->addSubview(button);
        // Lets the button be laid out before a test aims touches at it.
        driver.runUntilIdle();
    }
};

TEST_F(ControlTest, TapSendsTouchUpInsideActionsInTheirSignatures) {
    button->addTarget(target, "tapped:", UIControlEventTouchUpInside);
    button->addTarget(target, "tapped:forEvent:", UIControlEventTouchUpInside);
    button->addTarget(target, "noArgument", UIControlEventTouchDown);
    button->addTarget(target, "tapped:", UIControlEventTouchUpInside);  // again: no second entry
    EXPECT_TRUE(driver.tap(button));
    // "noArgument" comes first because it is bound to the touch going down. The other two follow
    // on release, in the order they were added.
    EXPECT_EQ(target->received, (std::vector<std::string>{"noArgument", "tapped:", "tapped:forEvent:"}));
    EXPECT_EQ(target->lastSender, button);
    ASSERT_NE(target->lastEvent, nullptr);
    EXPECT_EQ(target->lastEvent->allTouches().size(), 1u);
    EXPECT_FALSE(button->isHighlighted());

    target->received.clear();
    // Takes away one action for this event; the other action of the same target stays.
    button->removeTarget(target, "tapped:", UIControlEventTouchUpInside);
    driver.tap(button);
    EXPECT_EQ(target->received, (std::vector<std::string>{"noArgument", "tapped:forEvent:"}));

    target->received.clear();
    button->setEnabled(false);
    driver.tap(button);
    EXPECT_TRUE(target->received.empty()) << "a disabled control sends nothing";
}

TEST_F(ControlTest, DraggingOutAndBackTracksInsideAndOutside) {
    std::vector<std::string> events;
    auto record = [&](const char* name, UIControlEvents e) {
        // The log is captured by reference and the name as a bare pointer, so both must outlive
        // the touches; the names passed here are literals.
        button->addActionForControlEvents([&events, name](UIControl&) { events.push_back(name); }, e);
    };
    record("down", UIControlEventTouchDown);
    record("exit", UIControlEventTouchDragExit);
    record("enter", UIControlEventTouchDragEnter);
    record("upInside", UIControlEventTouchUpInside);
    record("upOutside", UIControlEventTouchUpOutside);
    // The middle of the button: 100 + 120 / 2 and 200 + 44 / 2.
    const CGPoint centre = CGPointMake(160, 222);
    driver.touchDown(centre);
    EXPECT_TRUE(button->isHighlighted());
    // The button ends at y 244, so the slop reaches down to 314: 400 lies outside it and 280
    // inside.
    driver.touchMove(CGPointMake(160, 400));  // beyond the 70-point slop
    EXPECT_FALSE(button->isHighlighted());
    driver.touchMove(CGPointMake(160, 280));  // within the slop again
    EXPECT_TRUE(button->isHighlighted());
    driver.touchMove(CGPointMake(160, 500));
    driver.touchUp();
    // The finger is lifted outside, so the release counts as outside and no "upInside" appears.
    EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "enter", "exit", "upOutside"}));
}

TEST_F(ControlTest, NilTargetWalksTheResponderChain) {
    auto chain = std::make_shared<ChainController>();
    show(chain);
    auto b = std::make_shared<UIButton>(CGRectMake(0, 100, 100, 40));
    chain->view()->addSubview(b);
    // With no target the action climbs from the button through its superview to the controller,
    // which answers it.
    b->addTarget(nullptr, "tapped:", UIControlEventTouchUpInside);
    driver.tap(b);
    EXPECT_EQ(chain->taps, 1);
}

TEST_F(ControlTest, AnActionNobodyAnswersIsAnUnrecognisedSelector) {
    button->addTarget(target, "missing:", UIControlEventTouchUpInside);
    // Adding the action raised nothing; the missing method is noticed when the action is sent.
    EXPECT_THROW(button->sendActionsForControlEvents(UIControlEventTouchUpInside), objc::NSException);
}

TEST_F(ControlTest, SendActionPassesThroughReplaceableMethods) {
    button->addTarget(target, "tapped:", UIControlEventTouchUpInside);
    std::vector<std::string> seen;

    // The control's own step.
    objc::Class* control = UIControl::class_();
    objc::IMP original = control->instanceMethod("sendAction:to:forEvent:");
    // Replaced in UIControl's own table, so a UIButton is reached through inheritance. The
    // replacement refers to locals of this test and must be gone before they are.
    control->replaceInstanceMethodInOwnTable(
        "sendAction:to:forEvent:",
        objc::IMP::of<UIControlSendActionSig>([&](NSObject* self, const SEL& action, const id& to,
                                                  const std::shared_ptr<UIEvent>& event) {
            seen.push_back("control:" + action);
            // Without this call the action would end here and the target would receive nothing.
            objc::callIMP<UIControlSendActionSig>(original, self, action, to, event);
        }));
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // Put back before the second half, so that the tap there logs the application's step alone.
    control->replaceInstanceMethodInOwnTable("sendAction:to:forEvent:", original);

    // The application's step, once an application runs.
    auto app = UIApplication::launch("TestAppDelegate");
    // No application ran during the first send, so a step of its own can be seen from here on.
    ASSERT_NE(app, nullptr);
    objc::Class* appClass = UIApplication::class_();
    objc::IMP appOriginal = appClass->instanceMethod("sendAction:to:from:forEvent:");
    appClass->replaceInstanceMethodInOwnTable(
        "sendAction:to:from:forEvent:",
        objc::IMP::of<UIApplicationSendActionSig>([&](NSObject* self, const SEL& action, const id& to, const id& from,
                                                      const std::shared_ptr<UIEvent>& event) {
            seen.push_back("application:" + action + (from == button ? " from button" : ""));
            // The result is handed back, as the caller of this method may depend on it.
            return objc::callIMP<UIApplicationSendActionSig>(appOriginal, self, action, to, from, event);
        }));
    driver.tap(button);
    appClass->replaceInstanceMethodInOwnTable("sendAction:to:from:forEvent:", appOriginal);
    // Ends the application, so that later tests again run without one.
    UIApplication::resetForTesting();

    EXPECT_EQ(seen, (std::vector<std::string>{"control:tapped:", "application:tapped: from button"}));
    // One action from the direct send and one from the tap, since both replacements passed it on.
    EXPECT_EQ(target->received.size(), 2u);
}

TEST_F(ControlTest, ButtonStatesFallBackToNormal) {
    auto b = UIButton::buttonWithType(UIButtonType::Custom);
    b->setTitle("Normal", UIControlStateNormal);
    b->setTitle("Selected", UIControlStateSelected);
    b->setTitleColor(UIColor::redColor(), UIControlStateHighlighted);
    EXPECT_EQ(b->currentTitle(), "Normal");
    EXPECT_EQ(b->currentTitleColor(), UIColor::whiteColor()) << "custom buttons default to white";
    b->setSelected(true);
    EXPECT_EQ(b->currentTitle(), "Selected");
    EXPECT_EQ(b->titleLabel()->text(), "Selected");
    b->setSelected(false);
    // A colour was set for this state but no title, so the title falls back to the normal one
    // while the colour changes. Each property falls back separately.
    b->setHighlighted(true);
    EXPECT_EQ(b->currentTitle(), "Normal");
    EXPECT_EQ(b->currentTitleColor(), UIColor::redColor());
    EXPECT_EQ(b->titleLabel()->textColor(), UIColor::redColor());
    EXPECT_EQ(b->state(), UIControlStateHighlighted);
    b->setEnabled(false);
    // The button was highlighted a moment ago, so a combined state would fail here.
    EXPECT_EQ(b->state(), UIControlStateDisabled) << "disabling drops the highlight";

    EXPECT_EQ(button->currentTitleColor(), button->tintColor()) << "system buttons take the tint";
    EXPECT_EQ(button->accessibilityLabel(), "Go");
}

TEST_F(ControlTest, ButtonSizesAndLaysOutImageAndTitle) {
    auto b = UIButton::buttonWithType(UIButtonType::Custom);
    auto image = blankImage(40, 20, 2);  // 20 x 10 points
    ASSERT_NE(image, nullptr);
    b->setImage(image, UIControlStateNormal);
    b->setTitle("Buy", UIControlStateNormal);
    b->setContentEdgeInsets(UIEdgeInsetsMake(5, 10, 5, 10));
    // Measured and not written as a number, because the text's size depends on the font.
    const CGSize title = b->titleLabel()->sizeThatFits(CGSizeZero);
    const CGSize fit = b->sizeThatFits(CGSizeZero);
    // Width is the 20-point image, the title and 10 points of inset on each side. Height is the
    // taller of the two parts plus 5 above and below.
    EXPECT_EQ(fit, CGSizeMake(20 + title.width + 20, std::max<CGFloat>(10, title.height) + 10));

    b->setFrame(CGRectMake(0, 0, 200, 60));
    b->layoutIfNeeded();
    // Image and title are centred as one group in the 200 points, the image first. The equal
    // insets left and right do not shift it.
    const CGFloat groupLeft = 100 - (20 + title.width) / 2;
    EXPECT_DOUBLE_EQ(b->imageView()->frame().origin.x, groupLeft);
    EXPECT_DOUBLE_EQ(b->titleLabel()->frame().origin.x, groupLeft + 20);
    // The image is 10 points high in a button of 60, so it starts at (60 - 10) / 2 = 25.
    EXPECT_DOUBLE_EQ(b->imageView()->frame().origin.y, 25);

    // Insets move the parts by half their difference when centred.
    b->setTitleEdgeInsets(UIEdgeInsetsMake(0, -20, 0, 20));
    // The title moves by (-20 - 20) / 2 = -20 points and the image by its mirror, half of twice
    // the title width. The two parts thus change places within the group.
    b->setImageEdgeInsets(UIEdgeInsetsMake(0, title.width, 0, -title.width));
    b->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(b->titleLabel()->frame().origin.x, groupLeft);
    EXPECT_DOUBLE_EQ(b->imageView()->frame().origin.x, groupLeft + title.width);
}

TEST_F(ControlTest, LabelMeasuresWithTheTextLayout) {
    auto label = std::make_shared<UILabel>();
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(100, 100)), CGSizeZero) << "no text, no size";
    EXPECT_FALSE(label->isUserInteractionEnabled());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setText("A rather long line of text that wraps");
    NSAttributes attrs;
    attrs.font = UIFont::systemFontOfSize(15);
    // The same text and font measured without a label, to compare with the label's own result.
    const CGSize oneLine = NSAttributedString(label->text(), attrs).size();
    const CGSize single = label->sizeThatFits(CGSizeMake(100, 0));
    // Widths are rounded up to whole points, so the last glyph is not cut off.
    EXPECT_EQ(single.width, std::ceil(oneLine.width)) << "one line ignores the width";
    label->setNumberOfLines(0);
    const CGSize wrapped = label->sizeThatFits(CGSizeMake(100, 0));
    EXPECT_LE(wrapped.width, 100);
    // At 100 points the text needs more than two lines, which the two-line limit below then cuts
    // down.
    EXPECT_GT(wrapped.height, single.height * 2);
    label->setNumberOfLines(2);
    EXPECT_LT(label->sizeThatFits(CGSizeMake(100, 0)).height, wrapped.height);

    label->sizeToFit();
    EXPECT_EQ(label->frame().size, label->sizeThatFits(CGSizeZero));
}

TEST_F(ControlTest, LabelTextSettersGoThroughTheMethodTable) {
    auto label = std::make_shared<UILabel>();
    label->setTextColor(UIColor::blueColor());
    objc::Class* cls = UILabel::class_();
    std::vector<std::string> seen;
    objc::IMP original = cls->instanceMethod("setText:");
    // The replacement sits in the class's table, and the plain C++ call to setText still has to go
    // through it.
    cls->replaceInstanceMethodInOwnTable("setText:", objc::IMP::of<UILabelSetTextSig>([&](NSObject* self, const std::string& t) {
        seen.push_back(t);
        objc::callIMP<UILabelSetTextSig>(original, self, "[" + t + "]");
    }));
    label->setText("hello");
    cls->replaceInstanceMethodInOwnTable("setText:", original);
    // The replacement sees the text as the caller gave it, while the label keeps the text in
    // brackets.
    EXPECT_EQ(seen, (std::vector<std::string>{"hello"}));
    EXPECT_EQ(label->text(), "[hello]");

    // Attributed text keeps its runs' attributes and takes the label's for the rest.
    NSMutableAttributedString styled("red and plain");
    NSAttributes red;
    red.foregroundColor = UIColor::redColor();
    styled.addAttributes(red, NSMakeRange(0, 3));
    label->setAttributedText(styled);
    EXPECT_EQ(label->text(), "red and plain");
    auto shown = label->attributedText();
    ASSERT_TRUE(shown.has_value());
    // Index 0 lies in "red", covered by the range of three characters. Index 5 lies in "and",
    // which has no attributes and takes the label's blue and its font.
    EXPECT_EQ(shown->attributesAtIndex(0).foregroundColor, UIColor::redColor());
    EXPECT_EQ(shown->attributesAtIndex(5).foregroundColor, UIColor::blueColor());
    EXPECT_EQ(shown->attributesAtIndex(5).font, label->font());
    // A font set later applies over all of it; setting text drops the runs.
    label->setFont(UIFont::boldSystemFontOfSize(20));
    EXPECT_EQ(label->attributedText()->attributesAtIndex(0).font, UIFont::boldSystemFontOfSize(20));
    label->setText("plain");
    // The red run covered this character before; after setText it shows the label's own colour.
    EXPECT_EQ(label->attributedText()->attributesAtIndex(0).foregroundColor, UIColor::blueColor());
    // An empty optional clears the plain text as well, not just the attributes.
    label->setAttributedText(std::nullopt);
    EXPECT_EQ(label->text(), "");
    EXPECT_FALSE(label->attributedText().has_value());
}

TEST_F(ControlTest, SwitchTogglesOnTapButNotFromCode) {
    auto s = std::make_shared<UISwitch>(CGRectMake(20, 300, 0, 0));
    root->view()->addSubview(s);
    int changes = 0;
    s->addActionForControlEvents([&](UIControl&) { ++changes; }, UIControlEventValueChanged);
    // The frame was given with no size, so the switch supplies its own.
    EXPECT_EQ(s->frame().size, CGSizeMake(51, 31));
    driver.tap(s);
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(changes, 1);
    s->setOn(false, true);
    EXPECT_FALSE(s->isOn());
    // Still 1 from the tap: setting the value by code changes the state without sending the event.
    EXPECT_EQ(changes, 1);
}

TEST_F(ControlTest, ActivityIndicatorHidesWhenStopped) {
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->frame().size, CGSizeMake(37, 37));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    // Turned off before the stop, as the stop would otherwise hide the spinner.
    spinner->setHidesWhenStopped(false);
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden());
}

TEST_F(ControlTest, ImageViewAnimationFramesFollowTheClock) {
    auto a = blankImage(2, 2, 1);
    auto b = blankImage(4, 4, 1);
    auto view = std::make_shared<UIImageView>(a);
    // Created without a frame, the view takes its size from the image, here 2 pixels at scale 1.
    EXPECT_EQ(view->frame().size, CGSizeMake(2, 2));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    view->setAnimationImages({a, b});
    view->setAnimationDuration(1);
    view->setAnimationRepeatCount(1);
    view->startAnimating();
    EXPECT_EQ(view->kvDisplayedImage(), a);
    // Two images share one second, so the second is due from 0.5 on.
    driver.advance(0.6);
    EXPECT_EQ(view->kvDisplayedImage(), b);
    EXPECT_TRUE(view->isAnimating());
    // At 1.1 seconds the single repeat is over, and the view returns to its plain image.
    driver.advance(0.5);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->kvDisplayedImage(), a);
    view->setHighlightedImage(b);
    view->setHighlighted(true);
    view->stopAnimating();
    // Stopping with no animation running must leave the highlighted image in place.
    EXPECT_EQ(view->kvDisplayedImage(), b);
}

}  // namespace
