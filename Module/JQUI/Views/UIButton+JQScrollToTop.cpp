/*
 * Makes a button that takes its size from its own artwork and leaves position and tap handling to
 * the caller.
 */
#include "JQUI/Views/UIButton+JQScrollToTop.h"

#include "JQPodBundle/NSBundle+JQPodBundle.h"

std::shared_ptr<UIButton> UIButton_jq_scrollToTopButton() {
    auto button = std::make_shared<UIButton>();
    auto normal = UIImage_jq_imageNamed("homepage_ic_stick_nor", "JQUI");
    button->setBackgroundImage(normal, UIControlStateNormal);
    button->setBackgroundImage(UIImage_jq_imageNamed("homepage_ic_stick_pressed", "JQUI"), UIControlStateHighlighted);
    CGRect bounds = button->bounds();
    // A missing normal image gives a zero size instead of a null dereference.
    bounds.size = normal ? normal->size() : CGSizeZero;
    button->setBounds(bounds);
    return button;
}
