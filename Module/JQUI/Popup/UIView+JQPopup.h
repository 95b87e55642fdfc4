// Popup bookkeeping on any view. A popup's container carries a level; a
// host view keeps weak references to the containers shown on it, in the
// order they were shown. A new popup is admitted when the host shows no live
// popup or when its level is at least that of the last live one, so the live
// entries always stand in non-decreasing level order.
#pragma once

#include <memory>
#include <vector>

#include "UIKit/UIView.h"

// The containers shown on one host, held weakly. Entries are only appended;
// an entry reads as empty once its container is destroyed.
class JQPopupViewList {
public:
    void addPointer(const std::shared_ptr<UIView>& view) { entries_.push_back(view); }
    size_t count() const { return entries_.size(); }
    // The view at index, nullptr once it is gone (or for an index out of range).
    std::shared_ptr<UIView> pointerAtIndex(size_t index) const {
        return index < entries_.size() ? entries_[index].lock() : nullptr;
    }

private:
    std::vector<std::weak_ptr<UIView>> entries_;
};

// -[UIView jqPopupLevel]: the stored level, read back at single precision;
// 0 for a view whose level was never set.
double jqPopupLevel(const UIView& view);
void setJqPopupLevel(UIView& view, double level);

// -[UIView jqPopupViews]: the host's list, made on first read.
std::shared_ptr<JQPopupViewList> jqPopupViews(UIView& view);
void setJqPopupViews(UIView& view, std::shared_ptr<JQPopupViewList> list);

// -[UIView addSubPopupRef:]: appends a weak reference to the container.
void addSubPopupRef(UIView& host, const std::shared_ptr<UIView>& container);

// -[UIView topmostPopup]: the last entry still alive, or nullptr.
std::shared_ptr<UIView> topmostPopup(UIView& host);

// -[UIView shouldShowPopup:]: true when the host shows no live popup, or when
// the candidate's level is at least the topmost popup's. A null host (no
// screen to show on) answers false.
bool shouldShowPopup(UIView* host, const UIView& candidate);
