/*
 * Builds a keyboard bar whose two buttons run blocks stored on the bar as associated objects. A
 * tap sends a selector to the bar; the method registered for it on the toolbar class calls
 * okBtnTapped or cancelBtnTapped, and runHandler fetches the block by key. The key is the address
 * of a constant array, not its text, so storing and running must name the same constant.
 */
#include "JQFoundation/UIToolbar+JQUtil.h"

#include <any>

#include "JQFoundation/JQFConfig.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIScreen.h"

namespace {

// The bar's two blocks, kept on the bar under these keys.
const char kOKHandlerKey[] = "okBtnTappedHanlderKey";
const char kCancelHandlerKey[] = "cancelBtnTappedHanlderKey";

// Toolbars answer the two buttons' actions.
const bool registered = [] {
    // These selector names must match the ones the buttons get in addTarget.
    UIToolbar::class_()->addInstanceMethod(
        "okBtnTapped", objc::IMP::of<void()>([](NSObject* self) { okBtnTapped(*static_cast<UIToolbar*>(self)); }));
    UIToolbar::class_()->addInstanceMethod("cancelBtnTapped", objc::IMP::of<void()>([](NSObject* self) {
                                               cancelBtnTapped(*static_cast<UIToolbar*>(self));
                                           }));
    return true;
}();

void runHandler(UIToolbar& toolbar, const void* key) {
    // The pointer taken below points into this local, so it has to live until the block is copied.
    const std::any value = toolbar.associatedObject(key);
    // The cast matches only the exact type std::function<void()>, which is what keepHandler
    // stores. With no block the tap does nothing.
    if (const auto* block = std::any_cast<std::function<void()>>(&value); block && *block) {
        // A copy: the block may replace the bar's blocks while it runs.
        const std::function<void()> handler = *block;
        handler();
    }
}

void keepHandler(UIToolbar& toolbar, const void* key, std::function<void()> handler) {
    // An empty function goes in as an empty std::any instead of being wrapped, so runHandler's
    // cast finds no block.
    toolbar.setAssociatedObject(key, handler ? std::any(std::move(handler)) : std::any{},
                                objc::AssociationPolicy::CopyNonatomic);
}

std::shared_ptr<UIButton> barButton(const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 60, 30));
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(JQFConfig::sharedInstance().regular_15());
    button->setTitleShadowColor(UIColor::colorWithWhite(127.0 / 255.0, 1), UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRed(0, 122.0 / 255.0, 1, 1), UIControlStateNormal);
    return button;
}

}  // namespace

std::shared_ptr<UIToolbar> UIToolbar_jq_inputAccessoryViewOKHanlderCancelHanlder(std::function<void()> okHandler,
                                                                                 std::function<void()> cancelHandler) {
    return UIToolbar_jq_inputAccessoryViewOKHanlderOKTitleCancelHanlderCancelTitle(std::move(okHandler), "完成",
                                                                                   std::move(cancelHandler), "取消");
}

std::shared_ptr<UIToolbar> UIToolbar_jq_inputAccessoryViewOKHanlderOKTitleCancelHanlderCancelTitle(
    std::function<void()> okHandler, const std::string& okTitle, std::function<void()> cancelHandler,
    const std::string& cancelTitle) {
    (void)registered;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, width, 44));
    toolbar->setBackgroundColor(UIColor::colorWithRed(199.0 / 255.0, 199.0 / 255.0, 199.0 / 255.0, 1));

    auto ok = barButton(okTitle);
    ok->addTarget(toolbar, "okBtnTapped", UIControlEventTouchUpInside);
    auto cancel = barButton(cancelTitle);
    cancel->addTarget(toolbar, "cancelBtnTapped", UIControlEventTouchUpInside);

    // Item order makes the layout: the flexible space takes up the spare width and pushes cancel
    // to the left end and OK to the right.
    toolbar->setItems({std::make_shared<UIBarButtonItem>(cancel),
                       std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, SEL{}),
                       std::make_shared<UIBarButtonItem>(ok)});
    keepHandler(*toolbar, kOKHandlerKey, std::move(okHandler));
    keepHandler(*toolbar, kCancelHandlerKey, std::move(cancelHandler));
    return toolbar;
}

void okBtnTapped(UIToolbar& toolbar) { runHandler(toolbar, kOKHandlerKey); }

void cancelBtnTapped(UIToolbar& toolbar) { runHandler(toolbar, kCancelHandlerKey); }
