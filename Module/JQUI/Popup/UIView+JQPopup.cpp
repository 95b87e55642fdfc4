/*
 * Keeps popup state on arbitrary views as associated objects: a level on a container, a weak list
 * on a host. addSubPopupRef appends without comparing levels, so the list stays in level order
 * only if shouldShowPopup is asked first.
 */
#include "JQUI/Popup/UIView+JQPopup.h"

#include <any>

namespace {

// Only the addresses of these two serve as keys; their values are not read.
const char kPopupLevelKey = 0;
const char kPopupViewsKey = 0;

}  // namespace

double jqPopupLevel(const UIView& view) {
    const std::any stored = view.associatedObject(&kPopupLevelKey);
    if (const auto* level = std::any_cast<double>(&stored)) {
        // The level is kept boxed and read back at single precision.
        return static_cast<double>(static_cast<float>(*level));
    }
    return 0;
}

void setJqPopupLevel(UIView& view, double level) { view.setAssociatedObject(&kPopupLevelKey, level); }

std::shared_ptr<JQPopupViewList> jqPopupViews(UIView& view) {
    const std::any stored = view.associatedObject(&kPopupViewsKey);
    if (const auto* list = std::any_cast<std::shared_ptr<JQPopupViewList>>(&stored); list && *list) return *list;
    auto list = std::make_shared<JQPopupViewList>();
    // Stored before it is returned, so later reads find entries added through this pointer.
    setJqPopupViews(view, list);
    return list;
}

void setJqPopupViews(UIView& view, std::shared_ptr<JQPopupViewList> list) {
    view.setAssociatedObject(&kPopupViewsKey, std::move(list));
}

void addSubPopupRef(UIView& host, const std::shared_ptr<UIView>& container) {
    jqPopupViews(host)->addPointer(container);
}

std::shared_ptr<UIView> topmostPopup(UIView& host) {
    auto list = jqPopupViews(host);
    // Counting from one past the index lets the unsigned counter stop at 0 without wrapping.
    for (size_t i = list->count(); i > 0; --i) {
        if (auto view = list->pointerAtIndex(i - 1)) return view;
    }
    return nullptr;
}

bool shouldShowPopup(UIView* host, const UIView& candidate) {
    if (!host) return false;
    auto top = topmostPopup(*host);
    if (!top) return true;
    // Equal levels pass: 2000 goes over 2000, 1999 does not.
    return jqPopupLevel(candidate) >= jqPopupLevel(*top);
}
