/*
 * Builds a toolbar above the keyboard whose button ends editing in its field. The button reaches
 * the field by selector name, so a static initialiser adds that method to the text field class,
 * and a tap then runs resignKeyboard. The bar is fully set up before it is handed to the field.
 */
#include "JQFoundation/UITextField+JQUtil.h"

#include "JQFoundation/JQFConfig.h"
#include "UIKit/UIButton.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIToolbar.h"
#include "JQFoundation/UIView+JQUtil.h"

namespace {

// Text fields answer "resignKeyboard", the done button's action.
const bool registered = [] {
    // The name must match the action given to addTarget below.
    UITextField::class_()->addInstanceMethod(
        "resignKeyboard", objc::IMP::of<void()>([](NSObject* self) { resignKeyboard(*static_cast<UITextField*>(self)); }));
    return true;
}();

}  // namespace

void resignKeyboard(UITextField& field) { field.endEditing(true); }

void addDoneButtonToResginKeyboard(const std::shared_ptr<UITextField>& field) {
    if (!field) return;
    (void)registered;
    const JQFConfig& config = JQFConfig::sharedInstance();
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 0, width, 44));
    bar->setBarTintColor(UIColor_colorWithHexString("F4F4F4", 1));
    bar->setBarStyle(UIBarStyle::Black);

    auto line = UIView_jq_lineWithColor(config.gray4());
    CGRect lineFrame = line->frame();
    // Only x and width change, so the line keeps the one-pixel height it was created with.
    lineFrame.origin.x = 0;
    lineFrame.size.width = width;
    line->setFrame(lineFrame);
    bar->addSubview(line);

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle("完成", UIControlStateNormal);
    button->setTitleColor(config.gray(), UIControlStateNormal);
    button->titleLabel()->setFont(config.regular_16());
    // Sizing follows title and font, since both decide the fitted size.
    button->sizeToFit();
    CGRect frame = button->frame();
    frame.origin = CGPointMake(0, 5);
    button->setFrame(frame);
    button->addTarget(field, "resignKeyboard", UIControlEventTouchUpInside);
    // A flexible space first puts the button at the bar's right end.
    bar->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, SEL{}),
                   std::make_shared<UIBarButtonItem>(button)});

    field->setInputAccessoryView(bar);
}
