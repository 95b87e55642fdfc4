/*
 * Keeps an alert action's state and pushes it onto the button that shows it. The setters store
 * their value and then call kvUpdateButton, which restyles the attached button in full, so changes
 * may come before or after a button is attached. The key-value accessors registered with the
 * runtime end in the same colour setter as direct calls.
 */
#include "UIKit/UIAlertAction.h"

#include <typeinfo>

#include "Graphics/UIFont.h"
#include "UIKit/UIButton.h"

namespace {

// The colour to store for a value given through key-value coding: a colour,
// an optional colour, or nil.
std::optional<UIColor> colourFromValue(const std::any& value) {
    if (!value.has_value()) return std::nullopt;
    // The pointer form of any_cast answers null on a type mismatch instead of throwing, so the
    // accepted types can be tried in turn.
    if (const auto* colour = std::any_cast<UIColor>(&value)) return *colour;
    if (const auto* maybe = std::any_cast<std::optional<UIColor>>(&value)) return *maybe;
    throw objc::NSException(objc::NSInvalidArgumentException,
                            std::string("[UIAlertAction setValue:forKey:]: titleTextColor takes a UIColor, not ") +
                                value.type().name());
}

}  // namespace

OBJC_REGISTER(UIAlertAction, [](objc::Class* cls) {
    cls->addInstanceMethod("titleTextColor", objc::IMP::of<std::any()>([](NSObject* self) {
        const auto& colour = dynamic_cast<UIAlertAction&>(*self).kvTitleTextColor();
        // The optional is unwrapped, so a reader gets either a UIColor or an empty value.
        return colour ? std::any(*colour) : std::any();
    }));
    cls->addInstanceMethod("setTitleTextColor:", objc::IMP::of<void(const std::any&)>([](NSObject* self, const std::any& value) {
        dynamic_cast<UIAlertAction&>(*self).kvSetTitleTextColor(colourFromValue(value));
    }));
});

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle(std::optional<std::string> title, UIAlertActionStyle style,
                                                              Handler handler) {
    auto action = std::make_shared<UIAlertAction>();
    action->title_ = std::move(title);
    action->style_ = style;
    action->handler_ = std::move(handler);
    return action;
}

void UIAlertAction::setEnabled(bool enabled) {
    enabled_ = enabled;
    kvUpdateButton();
}

void UIAlertAction::kvSetTitleTextColor(std::optional<UIColor> color) {
    titleTextColor_ = std::move(color);
    kvUpdateButton();
}

void UIAlertAction::kvAttachButton(const std::shared_ptr<UIButton>& button) {
    // Held weakly: the action does not keep its button alive. Attaching another button replaces
    // the earlier one as the target of later updates.
    button_ = button;
    kvUpdateButton();
}

void UIAlertAction::kvUpdateButton() const {
    // With no live button there is nothing to style; the stored state is applied when one is
    // attached.
    auto button = button_.lock();
    if (!button) return;
    button->setTitle(title_.value_or(""), UIControlStateNormal);
    button->titleLabel()->setFont(style_ == UIAlertActionStyle::Cancel ? UIFont::systemFontOfSizeWeight(17, UIFontWeightSemibold)
                                                                       : UIFont::systemFontOfSize(17));
    // Without a colour of its own the title follows the tint (the alert's,
    // or whatever its view was tinted); a destructive action is red.
    std::optional<UIColor> normal = titleTextColor_;
    // A colour set through the key beats the red of the destructive style.
    if (!normal && style_ == UIAlertActionStyle::Destructive) normal = UIColor::colorWithRed(1, 59 / 255.0, 48 / 255.0, 1);
    button->setTitleColor(normal, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithWhite(0.5, 0.5), UIControlStateDisabled);
    button->setEnabled(enabled_);
}

std::string UIAlertAction::description() const {
    // Indexed by the style's numeric value, so the order must match UIAlertActionStyle.
    static const char* const styles[] = {"default", "cancel", "destructive"};
    return "<UIAlertAction: title=\"" + title_.value_or("") + "\" style=" + styles[static_cast<int>(style_)] + ">";
}
