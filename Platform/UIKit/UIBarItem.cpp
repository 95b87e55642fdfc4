/*
 * Keeps title attributes per control state, and passes changes of an item on to the view that owns
 * it.
 */
#include "UIKit/UIBarItem.h"

OBJC_REGISTER(UIBarItem);

void UIBarItem::setTitleTextAttributes(std::optional<NSAttributes> attributes, unsigned state) {
    if (attributes) {
        titleAttributes_[state] = *attributes;
    } else {
        titleAttributes_.erase(state);
    }
    changed();
}

std::optional<NSAttributes> UIBarItem::titleTextAttributesForState(unsigned state) const {
    if (auto it = titleAttributes_.find(state); it != titleAttributes_.end()) return it->second;
    return std::nullopt;
}

// Without a living owner, the new value is just stored for a later layout.
void UIBarItem::changed() {
    if (auto owner = owner_.lock()) owner->setNeedsLayout();
}
