// Internal plumbing shared by the UIKit stand-in's sources.
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

#include "UIKit/UIView.h"

class UIWindow;

namespace kv::uikit {

// While a capture is installed, UIView animations keep their completions in
// it instead of scheduling them (the percent-driven transition holds them).
struct AnimationCapture {
    std::vector<std::function<void(bool)>> completions;
    double longest = 0;
};
void pushAnimationCapture(AnimationCapture* capture);
void popAnimationCapture();

// The distance between two points.
inline CGFloat distanceBetween(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Schedules a callback on the main run loop after `seconds` of KVClock,
// counted as a pending animation until it runs.
void afterAnimation(double seconds, std::function<void()> block);

// Solves the constraints of view's subviews (KVLayout.cpp).
void solveConstraintsOfSubviews(UIView& view);
// True when any subview of view carries constraints.
bool hasConstrainedSubviews(const UIView& view);

// Touch dispatch of a window (UIGestureRecognizer.cpp).
void dispatchTouchEvent(UIWindow& window, const std::shared_ptr<UIEvent>& event);
// Forgets recognisers of a finished sequence (tests start clean).
void resetTouchDispatch();

// The keyboard (UITextField.cpp): shown while a text input is first
// responder; posts the platform's keyboard notifications.
void keyboardInputDidBecomeFirstResponder();
void keyboardInputDidResignFirstResponder();
bool keyboardIsVisible();
// A text input taking over from another: the keyboard stays up.
void setTextInputSwitching(bool switching);
// endEditing(force): text inputs resign without asking their delegates.
void setForcingResign(bool forcing);
bool isForcingResign();
CGRect keyboardFrame();
void resetKeyboard();

// One device pixel of the main screen in points (1 / scale, at most 1 point):
// the width of separators and bar hairlines (UIScreen.cpp).
CGFloat hairlineWidth();

// The subpaths of a path as polylines (curves flattened, closes included).
std::vector<std::vector<CGPoint>> flattenSubpaths(const CGPath& path);

// Metrics of table views that their cells and header / footer views share:
// the side margin of the standard content, the height of a row (and of a
// new cell), the height of a section header or footer that shows content.
inline constexpr CGFloat kTableMargin = 15;
inline constexpr CGFloat kTableRowHeight = 44;
inline constexpr CGFloat kTablePlainHeaderHeight = 28;

// Reuse pools of table and collection views: views waiting to be shown
// again, by reuse key.
template <class Key, class View>
using KVReusePools = std::map<Key, std::vector<std::shared_ptr<View>>>;

// Puts view in one of a cell's view slots (background, selected
// background): the view it replaces leaves the cell. False when the slot
// already holds it.
inline bool KVReplaceSlotView(std::shared_ptr<UIView>& slot, const std::shared_ptr<UIView>& view) {
    if (slot == view) return false;
    if (slot) slot->removeFromSuperview();
    slot = view;
    return true;
}

// A pooled view of the key, prepared for reuse; nullptr when none waits.
template <class Key, class View>
std::shared_ptr<View> KVTakeReusable(KVReusePools<Key, View>& pools, const Key& key) {
    auto& pool = pools[key];
    if (pool.empty()) return nullptr;
    auto view = std::move(pool.back());
    pool.pop_back();
    view->prepareForReuse();
    return view;
}

template <class Key, class View>
size_t KVReusableCount(const KVReusePools<Key, View>& pools) {
    size_t n = 0;
    for (const auto& [key, pool] : pools) n += pool.size();
    return n;
}

// The shown views of a table or collection view, by index path: views,
// keys, and the key of one view.
template <class Map>
std::vector<typename Map::mapped_type> KVShownViews(const Map& shown) {
    std::vector<typename Map::mapped_type> out;
    for (const auto& [key, view] : shown) out.push_back(view);
    return out;
}
template <class Map>
std::vector<typename Map::key_type> KVShownKeys(const Map& shown) {
    std::vector<typename Map::key_type> out;
    for (const auto& [key, view] : shown) out.push_back(key);
    return out;
}
template <class Map, class View>
std::optional<typename Map::key_type> KVShownKeyOf(const Map& shown, const View* view) {
    for (const auto& [key, v] : shown)
        if (v.get() == view) return key;
    return std::nullopt;
}

}  // namespace kv::uikit
