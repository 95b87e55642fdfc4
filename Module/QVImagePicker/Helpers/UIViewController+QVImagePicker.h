// Bar buttons of the image picker's screens: an image or text button placed
// as the navigation item's left (position 0) or right (position 1) item; any
// other position makes the item without placing it. The action runs on
// touch-up-inside.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIViewController.h"

// A 44 x 44 image button (insets: position 0 left -20 right 20, position 1
// left 13 right -13).
UIBarButtonItemPtr createBarButtonItemAtPosition(UIViewController& controller, long position,
                                                 const std::shared_ptr<UIImage>& normalImage,
                                                 const std::shared_ptr<UIImage>& highlightImage,
                                                 std::function<void()> action);
// A 64 x 30 title button, system font 15, gray / #808080 highlighted.
UIBarButtonItemPtr createBarButtonItemAtPosition(UIViewController& controller, long position, const std::string& text,
                                                 std::function<void()> action);
// An 84 x 44 back button with image and title, always the left item.
UIBarButtonItemPtr createBackBarButtonItemStatusNormalImage(UIViewController& controller,
                                                            const std::shared_ptr<UIImage>& normalImage,
                                                            const std::shared_ptr<UIImage>& highlightImage,
                                                            const std::string& title, std::function<void()> action);
