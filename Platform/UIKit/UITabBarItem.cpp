/*
 * Builds a tab's item from a title, an image and either a selected image or a tag.
 */
#include "UIKit/UITabBarItem.h"

OBJC_REGISTER(UITabBarItem);

UITabBarItem::UITabBarItem(std::string title, std::shared_ptr<UIImage> image, std::shared_ptr<UIImage> selectedImage)
    : selectedImage_(std::move(selectedImage)) {
    UIBarItem::setTitle(std::move(title));
    UIBarItem::setImage(std::move(image));
}

// Leaves selectedImage_ null, so the normal image also serves while selected.
UITabBarItem::UITabBarItem(std::string title, std::shared_ptr<UIImage> image, long tag) {
    UIBarItem::setTitle(std::move(title));
    UIBarItem::setImage(std::move(image));
    setTag(tag);
}
