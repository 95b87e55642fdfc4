// Internal plumbing shared by the UIKit stand-in's sources.
#pragma once

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Graphics/NSAttributedString.h"
#include "Graphics/NSRange.h"
#include "Graphics/UIFont.h"
#include "Runtime/Runtime.h"
#include "UIKit/NSIndexPath.h"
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
// While one lives on this thread, layouts are trials: a self-sizing cell
// laid out at heights it is being measured against, below its fitting height
// too, where a rigid chain of required constraints cannot hold. No trial is
// ever shown, so the solver reports none of their conflicts; the layout at
// the measured size reports its own.
class TrialLayoutScope {
public:
    TrialLayoutScope();
    ~TrialLayoutScope();
    TrialLayoutScope(const TrialLayoutScope&) = delete;
    TrialLayoutScope& operator=(const TrialLayoutScope&) = delete;
    static bool active();
};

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

// Text editing that text fields and text views share (UTF-16 ranges).
// The range clamped to a text of `length` units.
NSRange clampRange(NSRange range, size_t length);
// Replaces the range of the text (clamped to it) with the replacement;
// answers the caret after the inserted text.
size_t replaceCharacters(std::string& text, NSRange range, const std::string& replacement);
// What a backspace deletes: the selection, else the character before the
// caret (a surrogate pair as one); nullopt at the start of the text.
std::optional<NSRange> backwardDeletionRange(const std::string& text, NSRange selection);
// The attributes an input draws its plain text with.
NSAttributes textAttributes(const UIFont& font, const UIColor& color, NSTextAlignment alignment);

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

// The shown view of a key, or nullptr.
template <class Map>
typename Map::mapped_type KVShownViewAt(const Map& shown, const typename Map::key_type& key) {
    auto it = shown.find(key);
    return it == shown.end() ? nullptr : it->second;
}

// Puts a view that left the screen in the pool of its reuse identifier; a
// view without one is not reused.
template <class View>
void KVReturnToPool(KVReusePools<std::string, View>& pools, std::shared_ptr<View> view) {
    if (!view || view->reuseIdentifier().empty()) return;
    auto& pool = pools[view->reuseIdentifier()];
    pool.push_back(std::move(view));
}

// Factories of reusable views by reuse key: one that makes instances of a
// runtime class (none for no class), and setting a key's (an empty factory
// removes it).
template <class View>
std::function<std::shared_ptr<View>()> KVFactoryOfClass(objc::Class* cls) {
    if (!cls) return {};
    return [cls] { return std::dynamic_pointer_cast<View>(cls->createInstance()); };
}
template <class Map>
void KVSetFactory(Map& factories, const typename Map::key_type& key, typename Map::mapped_type factory) {
    if (factory) factories[key] = std::move(factory);
    else factories.erase(key);
}

// A table's or collection view's background view: view goes behind the
// owner's other subviews, in place of the one in the slot.
inline void KVSetBackgroundView(UIView& owner, std::shared_ptr<UIView>& slot, const std::shared_ptr<UIView>& view) {
    if (slot && slot != view) slot->removeFromSuperview();
    slot = view;
    if (view) owner.insertSubviewAtIndex(view, 0);
    owner.setNeedsLayout();
}

// The nearest superview of a view that is a T (a cell's table or
// collection view), or nullptr.
template <class T>
T* KVEnclosingView(const UIView& view) {
    for (UIView* v = view.kvSuperview(); v; v = v->kvSuperview())
        if (auto* t = dynamic_cast<T*>(v)) return t;
    return nullptr;
}

// Selections of table and collection views kept in step with their data:
// the index paths after rows (items) or sections were inserted, deleted or
// reloaded. Paths of deleted or reloaded sections and items leave the set.
void KVShiftForInsertedItems(std::set<NSIndexPath>& paths, std::vector<NSIndexPath> inserted);
void KVShiftForDeletedItems(std::set<NSIndexPath>& paths, std::vector<NSIndexPath> deleted);
void KVShiftForInsertedSections(std::set<NSIndexPath>& paths, std::vector<long> inserted);
void KVShiftForDeletedSections(std::set<NSIndexPath>& paths, std::vector<long> deleted);
void KVForgetSections(std::set<NSIndexPath>& paths, const std::vector<long>& sections);

// Sends a delegate's message through its runtime class's method table when
// the class has an entry for the selector (so that the entry can be
// replaced). False when it has none: the caller then calls the C++ method.
template <class Sig, class Delegate, class... Args>
bool KVSendThroughMethodTable(Delegate* delegate, const SEL& sel, Args&&... args) {
    auto* object = dynamic_cast<NSObject*>(delegate);
    if (!object || !object->isa()->instanceMethod(sel)) return false;
    objc::send<Sig>(object, sel, std::forward<Args>(args)...);
    return true;
}

}  // namespace kv::uikit
