// Tab bar items: the title, images and badge of one tab.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIBarItem.h"
#include "UIKit/UIOffset.h"
#include "UIKit/UIView.h"

// Holds what UITabBarButton shows for one tab. The setters here report each change through
// changed(), even when the value is the same.
class UITabBarItem : public UIBarItem {
    OBJC_CLASS(UITabBarItem, UIBarItem)
public:
    UITabBarItem() = default;
    UITabBarItem(std::string title, std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> selectedImage);
    UITabBarItem(std::string title, std::shared_ptr<UIImage> image, long tag);

    // The image shown while selected; the image when none was set.
    std::shared_ptr<UIImage> selectedImage() const { return selectedImage_ ? selectedImage_ : image(); }
    // Null brings back the fallback to the normal image.
    void setSelectedImage(std::shared_ptr<UIImage> image) { selectedImage_ = std::move(image); changed(); }
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    // An empty optional hides the badge, while an empty string still counts as a value.
    void setBadgeValue(std::optional<std::string> value) { badgeValue_ = std::move(value); changed(); }
    std::optional<UIColor> badgeColor() const { return badgeColor_; }
    void setBadgeColor(std::optional<UIColor> color) { badgeColor_ = std::move(color); changed(); }
    UIOffset titlePositionAdjustment() const { return titlePositionAdjustment_; }
    void setTitlePositionAdjustment(UIOffset offset) { titlePositionAdjustment_ = offset; changed(); }

private:
    // Stays null unless set; selectedImage() does the fallback.
    std::shared_ptr<UIImage> selectedImage_;
    std::optional<std::string> badgeValue_;
    // When empty, the button picks its own default red.
    std::optional<UIColor> badgeColor_;
    // Moves the title alone, not the image or badge; a positive vertical value moves it down.
    UIOffset titlePositionAdjustment_{};
};
