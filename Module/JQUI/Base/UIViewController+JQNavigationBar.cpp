/*
 * Styles a controller's navigation bar, fills it with buttons and handles going back, as free
 * functions over UIViewController. The chosen styles, the buttons and the tap recogniser are kept
 * on the controller as associated objects, under the keys below. A style call updates stored state
 * and status bar first and then paints the bar, by an appearance object or directly, depending on
 * the style and the system version. Painting needs a navigation controller and is skipped without
 * one. Taps on the bar are forwarded to the stored outermost controls.
 */
#include "JQUI/Base/UIViewController+JQNavigationBar.h"

#include <any>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Views/JQButton.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Support/JQUIDrawing.h"
#include "LWRouter/LWControllerRouter.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "JQFoundation/UIImage+JQColor.h"
#include "JQStyle/UINavigationBar+JQStyle.h"
#include "LWUI/Config/UINavigationBar+LWUI.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

namespace {

// ---------------------------------------------------------------- stored fields

const char* const kBackgroundStyleKey = "jq_navigationBarBackgroundStyle";
const char* const kTitleStyleKey = "jq_navigationBarTitleStyle";
const char* const kBackBtnKey = "jq_backBtn";
const char* const kTapGRKey = "tapGR";
const char* const kLeftmostViewKey = "leftmostView";
const char* const kRightmostViewKey = "rightmostView";
const char* const kStandardAppearanceKey = "jq_standardAppearance";
const char* const kScrollEdgeAppearanceKey = "jq_scrollEdgeAppearance";

// The cast matches unsigned long exactly, so a number stored as another integer type reads as 0,
// just like one that was never stored. The style types have to keep to it.
unsigned long storedNumber(const UIViewController& vc, const char* key) {
    std::any value = vc.associatedObject(key);
    if (const auto* n = std::any_cast<unsigned long>(&value)) return *n;
    return 0;
}

// The cast matches the stored pointer type exactly and does not convert between base and derived
// classes. A button stored as a UIView pointer is found only when it is read as UIView; otherwise
// the result is nullptr.
template <class T>
std::shared_ptr<T> storedObject(const NSObject& object, const char* key) {
    std::any value = object.associatedObject(key);
    if (const auto* o = std::any_cast<std::shared_ptr<T>>(&value)) return *o;
    return nullptr;
}

// Null is stored as an empty value, so a later read gives nullptr. T has to be the type that the
// matching getter names.
template <class T>
void storeObject(NSObject& object, const char* key, const std::shared_ptr<T>& value) {
    object.setAssociatedObject(key, value ? std::any(value) : std::any(), objc::AssociationPolicy::RetainNonatomic);
}

// ---------------------------------------------------------------- colours and images

using Palette = JQStyleConfiguration;

const UIColor& whiteBarColor() {
    static const UIColor c = jqui::hexColor(0xFFFFFF, 0.99);
    return c;
}
const UIColor& greyBarColor() {
    static const UIColor c = jqui::hexColor(0xF9F9F9, 0.99);
    return c;
}

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// One pixel high, as many pixels wide as the screen is points wide.
std::shared_ptr<UIImage> bottomLineImage(const UIColor& color) {
    return UIImage_imageWithColorPixSize(color, CGSizeMake(screenWidth(), 1));
}

NSAttributes titleAttributes(const UIColor& color, const char* fontCode = "18_regular") {
    NSAttributes attributes;
    attributes.foregroundColor = color;
    attributes.font = JQStyleSpec::fontWithFontCode(fontCode);
    return attributes;
}

// Gives nullptr for a controller outside a navigation stack; callers test for it before they
// paint.
std::shared_ptr<UINavigationBar> barOf(const UIViewController& vc) {
    auto nav = vc.navigationController();
    return nav ? nav->navigationBar() : nullptr;
}

// The controller sits in a container that owns its navigation controller.
bool hasContainer(const UIViewController& vc) {
    const auto* adopter = dynamic_cast<const LWContainerViewControllerProtocol*>(&vc);
    return adopter && adopter->containerController();
}

// -[UINavigationController popViewController:]: the top controller is popped
// animated, a lower one is taken out of the stack without animation.
void popViewController(UINavigationController& nav, const std::shared_ptr<UIViewController>& controller) {
    if (!controller) return;
    if (nav.topViewController() == controller) {
        // This is the virtual pop, so a navigation controller that overrides it, such as
        // JQHomePageNavigationController, runs its own steps as well. The branch below does not go
        // through it.
        nav.popViewControllerAnimated(true);
        return;
    }
    // Works on a copy of the stack. With A, B, C and B to remove, the new stack is A, C and C
    // stays on screen; a controller that is not in the stack changes nothing.
    auto stack = nav.viewControllers();
    auto it = std::find(stack.begin(), stack.end(), controller);
    if (it == stack.end()) return;
    stack.erase(it);
    nav.setViewControllers(std::move(stack), false);
}

// The style last applied by any controller, for the whole process; JQAppliedStatusBarStyle reads
// it.
std::atomic<int> gStatusBarStyle{static_cast<int>(UIStatusBarStyle::Default)};

void setApplicationStatusBarStyle(UIViewController& vc, UIStatusBarStyle style) {
    // Stored before the update is requested, so that code answering the request already reads the
    // new style.
    gStatusBarStyle = static_cast<int>(style);
    vc.setNeedsStatusBarAppearanceUpdate();
}

UIStatusBarStyle darkContentStyle() { return static_cast<UIStatusBarStyle>(JQDarkContentStatusBarStyle()); }

// ---------------------------------------------------------------- the bar's looks

// The system-15 branch: one appearance, standard (and scroll-edge when asked).
void applyAppearance(UINavigationBar& bar, const UIColor& barColor, const NSAttributes& title,
                     std::shared_ptr<UIImage> lineImage, bool alsoScrollEdge) {
    auto appearance = std::make_shared<JQNavigationBarAppearance>();
    appearance->titleTextAttributes = title;
    appearance->backgroundColor = barColor;
    appearance->backgroundEffect = false;
    appearance->shadowImage = std::move(lineImage);
    jq_setStandardAppearance(bar, appearance);
    // Passing nullptr also clears a scroll-edge appearance left by an earlier style.
    jq_setScrollEdgeAppearance(bar, alsoScrollEdge ? appearance : nullptr);
}

// The fixed styles' older path: a 1 x 1 background image (with a container
// only), the title, the default bottom line.
void applyFixedImageStyle(UIViewController& vc, const UIColor& barColor, const UIColor& titleColor) {
    auto bar = barOf(vc);
    if (!bar) return;
    const NSAttributes title = titleAttributes(titleColor);
    // From system 15 the background is painted with or without a container. On older systems only
    // a controller in a container changes it, while title and bottom line are set in both cases.
    if (JQSystemVersionAtLeast(15)) {
        applyAppearance(*bar, barColor, title, bottomLineImage(JQStylePaletteColor(&Palette::separatorLine)), true);
        bar->setTitleTextAttributes(title);
        return;
    }
    if (hasContainer(vc)) bar->setBackgroundImage(UIImage_imageWithColorSize(barColor, CGSizeMake(1, 1)), UIBarMetrics::Default);
    bar->setTitleTextAttributes(title);
    setDefaultBottomLine(*bar);
}

// Adds the two action methods to UIViewController itself, so that subclasses inherit them. The
// tests make repeated calls harmless and keep an implementation that is already there. It has to
// run before a control or recogniser sends these selectors.
void registerControllerActions() {
    // The bar back button and the bar's tap recogniser send these to the
    // controller through target-action.
    objc::Class* cls = UIViewController::class_();
    if (!cls->instancesRespondToSelector("lw_back")) {
        cls->addInstanceMethod("lw_back", objc::IMP::of<UIActionSig>([](NSObject* self, const id&) {
                                   lw_back(static_cast<UIViewController*>(self)->self_as<UIViewController>());
                               }));
    }
    if (!cls->instancesRespondToSelector("tapGestureHandler:")) {
        cls->addInstanceMethod("tapGestureHandler:", objc::IMP::of<UIActionSig>([](NSObject* self, const id& sender) {
                                   if (auto recognizer = std::dynamic_pointer_cast<UIGestureRecognizer>(sender))
                                       tapGestureHandler(*static_cast<UIViewController*>(self), *recognizer);
                               }));
    }
}

}  // namespace

// ---------------------------------------------------------------- status bar and appearance

UIStatusBarStyle JQAppliedStatusBarStyle() { return static_cast<UIStatusBarStyle>(gStatusBarStyle.load()); }

// Reads the leading number only: "15.4.1" gives 15, which passes for 11 and 15 but not for 16.
// Text without a leading number gives 0.
bool JQSystemVersionAtLeast(int major) {
    const std::string version = UIDevice::currentDevice()->systemVersion();
    return std::atoi(version.c_str()) >= major;
}

std::shared_ptr<JQNavigationBarAppearance> jq_standardAppearance(const UINavigationBar& bar) {
    return storedObject<JQNavigationBarAppearance>(bar, kStandardAppearanceKey);
}

std::shared_ptr<JQNavigationBarAppearance> jq_scrollEdgeAppearance(const UINavigationBar& bar) {
    return storedObject<JQNavigationBarAppearance>(bar, kScrollEdgeAppearanceKey);
}

void jq_setStandardAppearance(UINavigationBar& bar, const std::shared_ptr<JQNavigationBarAppearance>& appearance) {
    // The object is kept for the getter, and its values are then copied to the bar's own
    // properties, which are what shows. Null clears the stored object but leaves the bar's look as
    // it is.
    storeObject(bar, kStandardAppearanceKey, appearance);
    if (!appearance) return;
    // What the bar shows in its standard state.
    const UIColor background = appearance->backgroundColor.value_or(UIColor::clearColor());
    bar.setBackgroundImage(UIImage_imageWithColorSize(background, CGSizeMake(1, 1)), UIBarMetrics::Default);
    bar.setBarTintColor(background);
    bar.setShadowImage(appearance->shadowImage);
    if (appearance->titleTextAttributes) bar.setTitleTextAttributes(appearance->titleTextAttributes);
}

void jq_setScrollEdgeAppearance(UINavigationBar& bar, const std::shared_ptr<JQNavigationBarAppearance>& appearance) {
    // Only recorded for the getter; the visible look comes from the standard appearance.
    storeObject(bar, kScrollEdgeAppearanceKey, appearance);
}

// ---------------------------------------------------------------- the fields

JQNavigationBarBackgroundStyle jq_navigationBarBackgroundStyle(const UIViewController& vc) {
    return storedNumber(vc, kBackgroundStyleKey);
}
void setJq_navigationBarBackgroundStyle(UIViewController& vc, JQNavigationBarBackgroundStyle style) {
    vc.setAssociatedObject(kBackgroundStyleKey, style, objc::AssociationPolicy::RetainNonatomic);
}
JQNavigationBarTitleStyle jq_navigationBarTitleStyle(const UIViewController& vc) { return storedNumber(vc, kTitleStyleKey); }
void setJq_navigationBarTitleStyle(UIViewController& vc, JQNavigationBarTitleStyle style) {
    vc.setAssociatedObject(kTitleStyleKey, style, objc::AssociationPolicy::RetainNonatomic);
}
std::shared_ptr<UIButton> jq_backBtn(const UIViewController& vc) { return storedObject<UIButton>(vc, kBackBtnKey); }
void setJq_backBtn(UIViewController& vc, const std::shared_ptr<UIButton>& button) { storeObject(vc, kBackBtnKey, button); }
std::shared_ptr<UITapGestureRecognizer> tapGR(const UIViewController& vc) {
    return storedObject<UITapGestureRecognizer>(vc, kTapGRKey);
}
void setTapGR(UIViewController& vc, const std::shared_ptr<UITapGestureRecognizer>& recognizer) {
    storeObject(vc, kTapGRKey, recognizer);
}
std::shared_ptr<UIView> leftmostView(const UIViewController& vc) { return storedObject<UIView>(vc, kLeftmostViewKey); }
void setLeftmostView(UIViewController& vc, const std::shared_ptr<UIView>& view) { storeObject(vc, kLeftmostViewKey, view); }
std::shared_ptr<UIView> rightmostView(const UIViewController& vc) { return storedObject<UIView>(vc, kRightmostViewKey); }
void setRightmostView(UIViewController& vc, const std::shared_ptr<UIView>& view) { storeObject(vc, kRightmostViewKey, view); }

// ---------------------------------------------------------------- current style

void jq_applyBgStyle(UIViewController& vc, JQNavigationBarBackgroundStyle bgStyle, JQNavigationBarTitleStyle titleStyle) {
    // Both styles are stored first, because the two updates below read the title style back from
    // the controller. All four steps also take place without a navigation bar.
    setJq_navigationBarBackgroundStyle(vc, bgStyle);
    setJq_navigationBarTitleStyle(vc, titleStyle);
    jq_updateBackBtnStyle(vc);
    jq_updateStatusBarStyle(vc);

    // Background 1 is white with an EFEFEF line; other values are clear with a clear line. Title 1
    // is white, other values are black.
    const bool white = bgStyle == 1;
    const UIColor barColor = white ? whiteBarColor() : JQStylePaletteColor(&Palette::clear);
    const UIColor titleColor =
        titleStyle == 1 ? JQStylePaletteColor(&Palette::white) : JQStylePaletteColor(&Palette::black);
    const UIColor lineColor = white ? jqui::hexColor(0xEFEFEF) : JQStylePaletteColor(&Palette::clear);
    const auto lineImage = bottomLineImage(lineColor);
    const NSAttributes title = titleAttributes(titleColor);

    auto bar = barOf(vc);
    if (!bar) return;
    if (JQSystemVersionAtLeast(15)) {
        // Only the white style gets a scroll-edge appearance; the clear one removes it.
        applyAppearance(*bar, barColor, title, lineImage, white);
        lw_hideShadowImage(*bar, !white);
        return;
    }
    // Without a container the background and the line stay untouched on these systems, and only
    // the title changes.
    if (hasContainer(vc)) {
        if (white) {
            bar->setBackgroundImage(UIImage_imageWithColorSize(barColor, CGSizeMake(1, 1)), UIBarMetrics::Default);
            bar->setShadowImage(lineImage);
            // Takes back the hiding that an earlier clear style may have left on the same bar.
            lw_hideShadowImage(*bar, false);
        } else {
            lw_setBackgroundColor(*bar, JQStylePaletteColor(&Palette::clear));
            lw_hideShadowImage(*bar, true);
        }
    }
    bar->setTitleTextAttributes(title);
}

void jq_applyClearBgWhiteTitleStyle(UIViewController& vc) { jq_applyBgStyle(vc, 0, 1); }
void jq_applyClearBgBlackTitleStyle(UIViewController& vc) { jq_applyBgStyle(vc, 0, 0); }
void jq_applyWhiteBgBlackTitleStyle(UIViewController& vc) { jq_applyBgStyle(vc, 1, 0); }

// Does nothing until a back button is stored. jq_addNavigationBarBackButton calls it again for a
// new button, so a style may be applied before or after the button is added.
void jq_updateBackBtnStyle(UIViewController& vc) {
    auto button = jq_backBtn(vc);
    if (!button) return;
    const char* name = jq_navigationBarTitleStyle(vc) != 0 ? "nav_back_white_ic" : "nav_back_ic";
    button->setImage(UIImage_jq_imageNamed(name, "JQUI"), UIControlStateNormal);
}

void jq_updateStatusBarStyle(UIViewController& vc) {
    setApplicationStatusBarStyle(vc, jq_navigationBarTitleStyle(vc) == 1 ? UIStatusBarStyle::LightContent : darkContentStyle());
}

void jq_setBackBtnHidden(UIViewController& vc, bool hidden) {
    if (auto button = jq_backBtn(vc)) button->setHidden(hidden);
}

// ---------------------------------------------------------------- older fixed styles

void jq_applyDefaultNavigationBarStyle(UIViewController& vc) {
    // Changes the bar alone; the status bar and the back button keep their state, unlike in the
    // styles below.
    applyFixedImageStyle(vc, greyBarColor(), JQStylePaletteColor(&Palette::gray1));
}

void applyWhiteNavigationBarStyle(UIViewController& vc) {
    setApplicationStatusBarStyle(vc, darkContentStyle());
    applyFixedImageStyle(vc, JQStylePaletteColor(&Palette::white), JQStylePaletteColor(&Palette::gray1));
    // The fixed styles store no title style, so the arrow follows the one stored earlier; with
    // none stored it is nav_back_ic.
    jq_addNavigationBarBackButton(vc);
}

// The bar here is F9F9F9 at 0.99, where applyWhiteNavigationBarStyle takes the palette's white.
// The new back button is returned so that the caller can adjust it.
std::shared_ptr<UIButton> jq_applyWhiteNavigationBarStyle(UIViewController& vc) {
    setApplicationStatusBarStyle(vc, darkContentStyle());
    applyFixedImageStyle(vc, greyBarColor(), JQStylePaletteColor(&Palette::gray1));
    return jq_addNavigationBarBackButton(vc);
}

std::shared_ptr<UIButton> jq_applyClearNavigationBarStyle(UIViewController& vc) {
    setApplicationStatusBarStyle(vc, darkContentStyle());
    // The steps depend on what is there: the title needs a navigation bar, the background needs a
    // container as well, and the status bar and back button are set in any case.
    if (auto bar = barOf(vc)) {
        if (hasContainer(vc)) {
            lw_setBackgroundColor(*bar, JQStylePaletteColor(&Palette::clear));
            lw_hideShadowImage(*bar, true);
        }
        bar->setTitleTextAttributes(titleAttributes(JQStylePaletteColor(&Palette::gray1)));
    }
    return jq_addNavigationBarBackButton(vc);
}

std::shared_ptr<UIButton> jq_applyClearBlackNavigationBarWhiteTitleStyle(UIViewController& vc) {
    setApplicationStatusBarStyle(vc, UIStatusBarStyle::LightContent);
    if (auto bar = barOf(vc)) {
        if (hasContainer(vc)) {
            lw_setBackgroundColor(*bar, JQStylePaletteColor(&Palette::blackmask).colorWithAlphaComponent(0.6));
            lw_hideShadowImage(*bar, true);
        }
        bar->setTitleTextAttributes(titleAttributes(JQStylePaletteColor(&Palette::white)));
    }
    return jq_addNavigationBarBackButton(vc);
}

std::shared_ptr<UIButton> jq_applyClearNavigationBarStyleBigTitle(UIViewController& vc, const std::string& title) {
    setApplicationStatusBarStyle(vc, darkContentStyle());
    if (auto bar = barOf(vc)) {
        if (hasContainer(vc)) {
            bar->setBackgroundImage(UIImage_imageWithColorSize(JQStylePaletteColor(&Palette::clear), CGSizeMake(1, 1)),
                                    UIBarMetrics::Default);
            lw_hideShadowImage(*bar, true);
        }
        // The big title is a label placed in the bar itself and not in the navigation item, so it
        // stays there until it is removed from the bar.
        auto label = std::make_shared<UILabel>();
        label->setText(title);
        label->setTextColor(JQStylePaletteColor(&Palette::gray1));
        if (auto font = JQStyleSpec::fontWithFontCode("20_bold")) label->setFont(*font);
        // Has to follow the text and the font, because the centring below uses the resulting
        // height.
        label->sizeToFit();
        // The iPhone XR has a screen scale of 2 and would fail the first test, so it is named
        // separately.
        const bool wide = UIScreen::mainScreen()->scale() > 2 || deviceModel(*UIDevice::currentDevice()) == "iPhone XR";
        CGRect frame = label->frame();
        frame.origin.x = wide ? 38 : 35;
        // Centres the label vertically: a bar 44 high and a label 24 high give 22 - 12 = 10.
        frame.origin.y = bar->bounds().size.height / 2 - frame.size.height / 2;
        label->setFrame(frame);
        bar->addSubview(label);
    }
    auto back = jq_addNavigationBarBackButton(vc);
    CGRect frame = back->frame();
    // Replaces the -5 or -1 that jq_addNavigationBarBackButton chose by screen width.
    frame.origin.x = -6;
    back->setFrame(frame);
    return back;
}

// ---------------------------------------------------------------- bar items

std::shared_ptr<UIButton> jq_addNavigationBarBackButton(UIViewController& vc) {
    // The class needs the lw_back method before the button can send it.
    registerControllerActions();
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, 52, 44));
    auto button = std::make_shared<UIButton>();
    const CGFloat x = screenWidth() == 414 ? -5 : -1;
    button->setFrame(CGRectMake(x, 0, 37, 44));
    auto arrow = UIImage_jq_imageNamed("nav_back_ic", "JQUI");
    const CGFloat arrowWidth = arrow ? arrow->size().width : 0;
    // Moves the centred arrow to the button's left edge. For an arrow 12 wide the inset is 12 - 37
    // = -25, the content area becomes 62 wide from x = -25, and the arrow starts at -25 + (62 -
    // 12) / 2 = 0.
    button->setContentEdgeInsets(UIEdgeInsetsMake(0, arrowWidth - 37, 0, 0));
    button->setAccessibilityLabel("返回");
    container->addSubview(button);
    // Replaces the left items as a whole, so calling this again does not pile up back buttons.
    vc.navigationItem()->setLeftBarButtonItems({std::make_shared<UIBarButtonItem>(container)});
    // shared_from_this requires that the controller is already owned by a shared_ptr, so this
    // cannot run from its constructor.
    button->addTarget(vc.shared_from_this(), "lw_back", UIControlEventTouchUpInside);
    // Tells the tap forwarding which control to test on the left side.
    setLeftmostView(vc, button);
    // Has to come before the update on the next line, which looks the button up here and gives it
    // its image.
    setJq_backBtn(vc, button);
    jq_updateBackBtnStyle(vc);
    addTapGestureIfNecessary(vc);
    return button;
}

std::shared_ptr<UIButton> jq_addRightItemWithTitle(UIViewController& vc, const std::string& title) {
    return jq_addRightItemWithTitleShowBadge(vc, title, false);
}

std::shared_ptr<UIButton> jq_addRightItemWithTitleShowBadge(UIViewController& vc, const std::string& title, bool showBadge) {
    auto button = std::make_shared<UIButton>();
    button->setTitle(title, UIControlStateNormal);
    // The colour is chosen once, at creation; a later style change does not recolour the title.
    // Apply the style first.
    button->setTitleColor(jq_navigationBarTitleStyle(vc) == 1 ? JQStylePaletteColor(&Palette::white)
                                                              : JQStylePaletteColor(&Palette::black),
                          UIControlStateNormal);
    if (auto font = JQStyleSpec::fontWithFontCode("15_regular")) button->titleLabel()->setFont(*font);
    button->sizeToFit();
    // Takes the button's frame before the shift below, so the button ends up reaching 2 points
    // past the container's right edge.
    auto container = std::make_shared<UIView>(button->frame());
    container->addSubview(button);
    CGRect frame = button->frame();
    frame.origin.x += 2;
    button->setFrame(frame);
    vc.navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(container));
    if (showBadge) {
        const auto& label = button->titleLabel();
        label->sizeToFit();
        auto dot = std::make_shared<UIView>();
        // Puts the dot level with the top of the text: a button 34 high and a label 18 high give
        // (34 - 18) * 0.5 = 8. Horizontally the dot covers the last 3 points of the title and
        // sticks out by 3 more; the radius of 3 makes the 6 x 6 view round.
        const CGFloat top = (button->frame().size.height - label->frame().size.height) * 0.5;
        dot->setFrame(CGRectMake(CGRectGetMaxX(label->frame()) - 3, top, 6, 6));
        dot->setBackgroundColor(JQStylePaletteColor(&Palette::brand));
        dot->layer()->setCornerRadius(3);
        button->addSubview(dot);
    }
    return button;
}

std::vector<std::shared_ptr<UIButton>> jq_addRightBarButtonItemCount(UIViewController& vc, long count) {
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, 50, 44));
    // The right item is replaced even when the count is 0, which leaves an empty container there.
    vc.navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(container));
    addTapGestureIfNecessary(vc);
    std::vector<std::shared_ptr<UIButton>> buttons;
    // Buttons are placed from right to left, starting at 50 - 7 + 16 = 59. The first spans 28 to
    // 59, 9 points past the container, and the second spans -9 to 22, after a gap of 6.
    CGFloat right = container->frame().size.width - 7 + 16;
    for (long i = 0; i < count; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(right - 31, (44 - 44) / 2.0, 31, 44));
        container->addSubview(button);
        buttons.push_back(button);
        right = button->frame().origin.x - 6;
    }
    // The first button is the rightmost one, and only it takes part in the tap forwarding. That
    // serves its overhang, since touches outside a superview's bounds do not reach a view in the
    // normal way. An empty result leaves the stored view as it was.
    if (!buttons.empty()) setRightmostView(vc, buttons.front());
    return buttons;
}

std::shared_ptr<UIButton> jq_addRightItemWithNormalImage(UIViewController& vc, std::shared_ptr<UIImage> image) {
    // A count of 1 always yields one button, so front() is valid.
    auto button = jq_addRightBarButtonItemCount(vc, 1).front();
    button->setImage(std::move(image), UIControlStateNormal);
    return button;
}

std::shared_ptr<UIButton> jq_addRightItemWithNormalImageHighlightedImage(UIViewController& vc, std::shared_ptr<UIImage> image,
                                                                        std::shared_ptr<UIImage> highlightedImage) {
    auto button = jq_addRightItemWithNormalImage(vc, std::move(image));
    button->setImage(std::move(highlightedImage), UIControlStateHighlighted);
    return button;
}

std::vector<std::shared_ptr<JQButton>> jq_addRightBarButtonItemForCart(UIViewController& vc) {
    std::vector<std::shared_ptr<JQButton>> buttons;
    auto bar = barOf(vc);
    // The container is placed in the bar's own coordinates: on a screen 390 points wide it starts
    // at 390 - 124 - 5 = 261.
    auto container = std::make_shared<UIView>(CGRectMake(screenWidth() - 124 - 5, 0, 124, 44));
    // Without a bar the buttons are still made and returned, but nothing shows them.
    if (bar) bar->addSubview(container);
    addTapGestureIfNecessary(vc);
    CGFloat right = container->frame().size.width;
    // The buttons touch each other, from right to left: they start at 80, 36 and -8, so the third
    // one reaches 8 points past the container's left edge.
    for (int i = 0; i < 3; ++i) {
        auto button = std::make_shared<JQButton>();
        button->setFrame(CGRectMake(right - 44, 0, 44, 44));
        container->addSubview(button);
        buttons.push_back(button);
        right = button->frame().origin.x;
    }
    setRightmostView(vc, buttons.front());
    return buttons;
}

// ---------------------------------------------------------------- tap forwarding

void addTapGestureIfNecessary(UIViewController& vc) {
    // One recogniser per controller. It joins the bar only in the call that makes it, so the
    // controller has to be inside its navigation controller by then.
    if (tapGR(vc)) return;
    registerControllerActions();
    auto recognizer = std::make_shared<UITapGestureRecognizer>(vc.shared_from_this(), "tapGestureHandler:");
    setTapGR(vc, recognizer);
    if (auto bar = barOf(vc)) bar->addGestureRecognizer(recognizer);
}

void tapGestureHandler(UIViewController& vc, UIGestureRecognizer& recognizer) {
    // Both sides get the tap, and each control decides by its own bounds whether it was hit.
    hitTestControl(vc, rightmostView(vc), recognizer);
    hitTestControl(vc, leftmostView(vc), recognizer);
}

void hitTestControl(UIViewController&, const std::shared_ptr<UIView>& view, UIGestureRecognizer& recognizer) {
    auto control = std::dynamic_pointer_cast<UIControl>(view);
    // The stored control may have been taken out of the bar since, when items were replaced. One
    // without a superview, hidden or closed to touches is passed over, as is a view that is not a
    // control.
    if (!control || !control->kvSuperview() || control->isHidden() || !control->isUserInteractionEnabled()) return;
    // The point is converted to the control's own coordinates, so the offsets of its containers do
    // not matter.
    if (!CGRectContainsPoint(control->bounds(), recognizer.locationInView(control.get()))) return;
    // Sends the event that a direct touch would cause, so the button's usual targets run.
    control->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

// ---------------------------------------------------------------- other

void jq_back(UIViewController& vc) {
    // Tries the ways back from the inside out: pop from the own stack, pop the container from the
    // outer stack, dismiss the presented screen. A stack of one has nothing to return to, so the
    // search moves on; when nothing fits, the call has no effect. The strong reference keeps the
    // controller alive while the stack drops it.
    auto self = vc.self_as<UIViewController>();
    if (auto nav = vc.navigationController(); nav && nav->viewControllers().size() >= 2) {
        popViewController(*nav, self);
        return;
    }
    if (const auto* adopter = dynamic_cast<const LWContainerViewControllerProtocol*>(&vc)) {
        if (auto container = adopter->containerController()) {
            if (auto nav = container->navigationController(); nav && nav->viewControllers().size() > 1) {
                // The outer stack holds the container and not this controller, so the container is
                // what has to go.
                popViewController(*nav, container);
                return;
            }
        }
    }
    // Asked of the presenter, which dismisses what it has presented.
    if (auto presenter = vc.presentingViewController()) presenter->dismissViewControllerAnimated(true);
}

nlohmann::json currentPageSchemeUrl(UIViewController& vc) {
    // Starts as an empty object, so a page without any address gives {} and not null. The two keys
    // are independent, and a web screen with a registered path gets both.
    nlohmann::json page = nlohmann::json::object();
    if (auto path = JQClassUrlPath(vc.isa()); path && !path->empty()) page["kUrlSchemeUrl"] = *path;
    // Looked up by name, so this code does not depend on the class's header; if the class is not
    // registered, the step is skipped.
    objc::Class* web = objc::lookUpClass("QVWebViewController");
    if (web && vc.isKindOfClass(web) && vc.respondsToSelector("url")) {
        // The signature given here has to match the method's, which takes no arguments and returns
        // a string.
        const std::string url = objc::send<std::string()>(&vc, "url");
        if (!url.empty()) page["kUrlH5"] = url;
    }
    return page;
}
