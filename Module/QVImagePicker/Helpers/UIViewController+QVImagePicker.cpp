/*
 * Builds custom buttons for a controller's navigation bar, with an image, a text or both. Each
 * builder sets the look and the insets that shift the content sideways, then hands the button to
 * one shared helper, which attaches the action, wraps the button in a bar item and installs it.
 * The item is also returned to the caller.
 */
#include "QVImagePicker/Helpers/UIViewController+QVImagePicker.h"

#include "QVImagePicker/Helpers/UIColor+QVImagePicker.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationItem.h"

namespace {

// Position 0 is the left side and 1 the right. With another value the navigation item is left as
// it is, and the caller has to place the returned item itself.
UIBarButtonItemPtr place(UIViewController& controller, long position, const std::shared_ptr<UIButton>& button,
                         std::function<void()> action) {
    // An empty action leaves a button that does nothing when tapped. Otherwise the button keeps
    // the action and all it captured, so an action holding a strong reference to the controller
    // would keep it alive through its own navigation item.
    if (action) {
        button->addActionForControlEvents([action = std::move(action)](UIControl&) { action(); },
                                          UIControlEventTouchUpInside);
    }
    auto item = std::make_shared<UIBarButtonItem>(button);
    if (position == 0) controller.navigationItem()->setLeftBarButtonItem(item);
    if (position == 1) controller.navigationItem()->setRightBarButtonItem(item);
    return item;
}

}  // namespace

UIBarButtonItemPtr createBarButtonItemAtPosition(UIViewController& controller, long position,
                                                 const std::shared_ptr<UIImage>& normalImage,
                                                 const std::shared_ptr<UIImage>& highlightImage,
                                                 std::function<void()> action) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 44, 44));
    button->setImage(normalImage, UIControlStateNormal);
    button->setImage(highlightImage, UIControlStateHighlighted);
    // Opposite insets of equal size move the image without resizing it: 20 points to the left
    // here, 13 to the right for position 1, each time towards the screen's edge.
    if (position == 0) button->setImageEdgeInsets(UIEdgeInsetsMake(0, -20, 0, 20));
    if (position == 1) button->setImageEdgeInsets(UIEdgeInsetsMake(0, 13, 0, -13));
    return place(controller, position, button, std::move(action));
}

UIBarButtonItemPtr createBarButtonItemAtPosition(UIViewController& controller, long position, const std::string& text,
                                                 std::function<void()> action) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 64, 30));
    button->setTitle(text, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    button->setTitleColor(UIColor::grayColor(), UIControlStateNormal);
    button->setTitleColor(zq_hexStringToColor("#808080"), UIControlStateHighlighted);
    // The title's area runs from -23 to 64 - 19 = 45, so its middle moves from 32 to 11, 21 points
    // to the left. For position 1 it runs from 23 to 83, with the middle 21 points to the right.
    if (position == 0) button->setTitleEdgeInsets(UIEdgeInsetsMake(0, -23, 0, 19));
    if (position == 1) button->setTitleEdgeInsets(UIEdgeInsetsMake(0, 23, 0, -19));
    return place(controller, position, button, std::move(action));
}

UIBarButtonItemPtr createBackBarButtonItemStatusNormalImage(UIViewController& controller,
                                                            const std::shared_ptr<UIImage>& normalImage,
                                                            const std::shared_ptr<UIImage>& highlightImage,
                                                            const std::string& title, std::function<void()> action) {
    (void)highlightImage;  // only the normal image is given to the button
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 84, 44));
    button->setTitleColor(UIColor::lightGrayColor(), UIControlStateNormal);
    button->setTitleColor(zq_hexStringToColor("#808080"), UIControlStateHighlighted);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    // In a width of 84 the image's area runs from -20 to 24, which keeps it 44 wide but shifts it
    // 20 points to the left.
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, -20, 0, 60));
    // A button's title starts after its image; the left inset of -45 pulls it back towards the
    // image, and the negative right inset widens the room for the text.
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, -45, 0, -15));
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    button->setTitle(title, UIControlStateNormal);
    button->setTitle(title, UIControlStateHighlighted);
    button->setImage(normalImage, UIControlStateNormal);
    // A back button belongs on the left, so the position is fixed at 0 and replaces the
    // controller's left item.
    return place(controller, 0, button, std::move(action));
}
