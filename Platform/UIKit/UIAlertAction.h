// The buttons of an alert controller: a title, a style and a handler that
// runs once the alert is gone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/UIColor.h"
#include "Runtime/Runtime.h"

class UIButton;
class UIAlertController;

enum class UIAlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

// Key-value coding knows the key "titleTextColor" (a UIColor; nil goes back
// to the style's own colour): the colour of the action's title on screen.
class UIAlertAction : public NSObject {
    OBJC_CLASS(UIAlertAction, NSObject)
public:
    using Handler = std::function<void(const std::shared_ptr<UIAlertAction>& action)>;

    UIAlertAction() = default;
    static std::shared_ptr<UIAlertAction> actionWithTitle(std::optional<std::string> title, UIAlertActionStyle style,
                                                          Handler handler = {});

    const std::optional<std::string>& title() const { return title_; }
    UIAlertActionStyle style() const { return style_; }
    const Handler& handler() const { return handler_; }
    // A disabled action's button cannot be tapped; changing it shows at once
    // on an alert already on screen.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The colour set through "titleTextColor".
    const std::optional<UIColor>& kvTitleTextColor() const { return titleTextColor_; }
    void kvSetTitleTextColor(std::optional<UIColor> color);

    // The alert controller shows the action with this button.
    void kvAttachButton(const std::shared_ptr<UIButton>& button);
    std::shared_ptr<UIButton> kvButton() const { return button_.lock(); }
    // Styles the attached button from the action's state.
    void kvUpdateButton() const;

    std::string description() const override;

private:
    std::optional<std::string> title_;
    UIAlertActionStyle style_ = UIAlertActionStyle::Default;
    Handler handler_;
    bool enabled_ = true;
    std::optional<UIColor> titleTextColor_;
    std::weak_ptr<UIButton> button_;
};
