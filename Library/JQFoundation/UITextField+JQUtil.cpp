#include "UITextField+JQUtil.h"

#include "JQFConfig.h"
#include "UIButton.h"
#include "UIColor+JQHex.h"
#include "UIScreen.h"
#include "UIView+JQUtil.h"

namespace {

// Text fields answer "resignKeyboard", the done button's action.
const bool registered = [] {
    UITextField::class_()->addInstanceMethod(
        "resignKeyboard", objc::IMP::of<void()>([](NSObject* self) { resignKeyboard(*static_cast<UITextField*>(self)); }));
    return true;
}();

// Where a bar's item sits from the bar's edge.
constexpr CGFloat kBarItemMargin = 16;

}  // namespace

void resignKeyboard(UITextField& field) { field.endEditing(true); }

void addDoneButtonToResginKeyboard(const std::shared_ptr<UITextField>& field) {
    if (!field) return;
    (void)registered;
    const JQFConfig& config = JQFConfig::sharedInstance();
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // The platform layer has no toolbar yet: the bar is a plain view laid
    // out as a toolbar with a flexible space and one custom item would be.
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, width, 44));
    bar->setBackgroundColor(UIColor_colorWithHexString("F4F4F4", 1));

    auto line = UIView_jq_lineWithColor(config.gray4());
    CGRect lineFrame = line->frame();
    lineFrame.origin.x = 0;
    lineFrame.size.width = width;
    line->setFrame(lineFrame);
    bar->addSubview(line);

    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle("完成", UIControlStateNormal);
    button->setTitleColor(config.gray(), UIControlStateNormal);
    button->titleLabel()->setFont(config.regular_16());
    button->sizeToFit();
    CGRect frame = button->frame();
    frame.origin = CGPointMake(width - kBarItemMargin - frame.size.width, 5);
    button->setFrame(frame);
    button->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    button->addTarget(field, "resignKeyboard", UIControlEventTouchUpInside);
    bar->addSubview(button);

    field->setInputAccessoryView(bar);
}
