/*
 * Implements the base view: geometry, tree, appearance, layout, hit testing and block animations.
 * Position is stored as centre, bounds and transform, and the frame is derived from them. A parent
 * owns its subviews through shared pointers while each child points back with a raw pointer, so
 * tree edits update both sides between the will and did hooks. Visible changes bump
 * displayGeneration_; those that affect layout set needsLayout_, and one queued main-queue pass
 * serves many such requests. Animation blocks apply their changes at once, and only the completion
 * waits for the duration.
 */
#include "UIKit/UIView.h"

#include "Runtime/KVMisuse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

// Besides registering the class, this makes some methods callable by name. The getters wrap their
// result in std::any and convert numbers to fixed types, long long for the tag and double for
// alpha, so readers know what to cast to.
OBJC_REGISTER(UIView, [](objc::Class* cls) {
    cls->addInstanceMethod("sizeToFit", objc::IMP::of<void()>([](NSObject* self) {
        auto& view = dynamic_cast<UIView&>(*self);
        CGRect f = view.frame();
        // The current size is the proposal, and the frame's origin is kept, so an untransformed
        // view grows or shrinks at its right and bottom edges.
        f.size = view.sizeThatFits(view.bounds().size);
        view.setFrame(f);
    }));
    // Key-value reads (valueForKey): the hierarchy as objects (id, a list
    // of id) and the plain values.
    cls->addInstanceMethod("subviews", objc::IMP::of<std::any()>([](NSObject* self) -> std::any {
                               const auto& subviews = dynamic_cast<UIView&>(*self).subviews();
                               // The list is a copy holding its own references, so later changes
                               // to the tree do not affect it.
                               return std::vector<id>(subviews.begin(), subviews.end());
                           }));
    cls->addInstanceMethod("superview", objc::IMP::of<std::any()>([](NSObject* self) -> std::any {
                               return id(dynamic_cast<UIView&>(*self).superview());
                           }));
    cls->addInstanceMethod("tag", objc::IMP::of<std::any()>([](NSObject* self) -> std::any {
                               return static_cast<long long>(dynamic_cast<UIView&>(*self).tag());
                           }));
    cls->addInstanceMethod("hidden", objc::IMP::of<std::any()>([](NSObject* self) -> std::any {
                               return dynamic_cast<UIView&>(*self).isHidden();
                           }));
    cls->addInstanceMethod("alpha", objc::IMP::of<std::any()>([](NSObject* self) -> std::any {
                               return static_cast<double>(dynamic_cast<UIView&>(*self).alpha());
                           }));
});

UIColor KVSystemBlueColor() { return UIColor::colorWithRed(0, 122.0 / 255.0, 1, 1); }

// ================================================================== layout pass

namespace {

// True while a pass is waiting on the main queue, which lets any number of setNeedsLayout calls
// share one pass.
bool gLayoutScheduled = false;

void scheduleLayoutPass() {
    if (gLayoutScheduled) return;
    gLayoutScheduled = true;
    dispatch_async(dispatch_get_main_queue(), [] {
        // Cleared before the pass runs, so that a view marked during layout can queue another
        // pass.
        gLayoutScheduled = false;
        KVLayoutAllWindows();
    });
}

}  // namespace

void KVLayoutAllWindows() {
    for (const auto& window : UIWindow::kvVisibleWindows()) window->layoutIfNeeded();
}

// ================================================================== UIView

UIView::UIView() : layer_(std::make_shared<CALayer>()) {}

UIView::UIView(CGRect frame) : UIView() {
    // The fields are set directly, without the change handling of setFrame, as there are no
    // subviews yet. A frame of (10, 20, 100, 50) gives centre (60, 45) and bounds (0, 0, 100, 50).
    center_ = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    bounds_ = CGRectMake(0, 0, frame.size.width, frame.size.height);
}

// A null layer is replaced by a plain one, so the rest of the class can use layer_ without a
// check.
UIView::UIView(std::shared_ptr<CALayer> layer, CGRect frame)
    : layer_(layer ? std::move(layer) : std::make_shared<CALayer>()) {
    center_ = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    bounds_ = CGRectMake(0, 0, frame.size.width, frame.size.height);
}

UIView::~UIView() {
    // Subviews and recognizers may be owned elsewhere and outlive this view; their raw pointers
    // back to it must be cleared or they would dangle.
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& r : recognizers_) r->kvSetView(UIViewKey{}, nullptr);
}

const std::shared_ptr<CALayer>& UIView::layer() const {
    if (!layerLinked_) {
        // The link needs a shared owner, which does not exist yet during construction, so it is
        // made on the first call that finds one. A view without a shared owner stays unlinked and
        // the attempt is repeated on the next call.
        if (auto self = std::dynamic_pointer_cast<UIView>(const_cast<UIView*>(this)->weak_from_this().lock())) {
            layer_->kvSetView(UIViewKey{}, self);
            layerLinked_ = true;
        }
    }
    return layer_;
}

// ------------------------------------------------------------ geometry

CGRect UIView::frame() const {
    const CGSize s = bounds_.size;
    if (CGAffineTransformIsIdentity(transform_)) {
        return CGRectMake(center_.x - s.width / 2, center_.y - s.height / 2, s.width, s.height);
    }
    // The bounds are transformed around their own middle, then moved to the centre, giving the
    // enclosing upright rect. A 100 by 50 view centred at (60, 45) and turned by 90 degrees has
    // the frame (35, -5, 50, 100).
    CGRect r = CGRectApplyAffineTransform(CGRectMake(-s.width / 2, -s.height / 2, s.width, s.height), transform_);
    return CGRectOffset(r, center_.x, center_.y);
}

void UIView::setFrame(CGRect frame) {
    const CGSize old = bounds_.size;
    const CGPoint oldCenter = center_;
    center_ = CGPointMake(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2);
    // Under a transform the frame is only an enclosing rect, so the size is left alone and just
    // the centre moves. The bounds origin, which holds any scroll offset, is kept in both cases.
    if (CGAffineTransformIsIdentity(transform_)) bounds_.size = frame.size;
    // Setting the same frame again does nothing, so layout code may repeat its assignments without
    // causing another pass.
    if (old != bounds_.size || oldCenter != center_) frameDidChange(old);
}

void UIView::setBounds(CGRect bounds) {
    const CGRect old = bounds_;
    // The centre stays put, so a new size grows or shrinks the view around its middle. A 100-point
    // wide view at x 10 has centre x 60; widened to 200 its frame starts at -40.
    bounds_ = bounds;
    if (old != bounds_) frameDidChange(old.size);
}

void UIView::setCenter(CGPoint center) {
    if (center == center_) return;
    center_ = center;
    // Passing the current size says that the view moved without resizing, so its own layout is not
    // marked.
    frameDidChange(bounds_.size);
}

void UIView::setTransform(CGAffineTransform transform) {
    if (transform == transform_) return;
    transform_ = transform;
    ++displayGeneration_;
    // A superview in the middle of its own layout is skipped: it is the one placing its subviews,
    // and marking it would make it lay out again for its own changes.
    if (UIView* sup = superview_; sup && !sup->inLayout_ && kv::uikit::hasConstrainedSubviews(*sup)) sup->setNeedsLayout();
}

void UIView::frameDidChange(CGSize oldSize) {
    ++displayGeneration_;
    // Subviews are first resized by their masks and then marked for layout through this view, so
    // layoutSubviews starts from the adjusted frames and has the last word.
    if (oldSize != bounds_.size) {
        if (autoresizesSubviews_) resizeSubviewsWithOldSize(oldSize);
        setNeedsLayout();
    }
    // Siblings may be tied to this view by constraints.
    if (UIView* sup = superview_; sup && !sup->inLayout_ && kv::uikit::hasConstrainedSubviews(*sup)) sup->setNeedsLayout();
}

namespace {

// Shares a size change among the flexible parts of one axis in proportion
// to their current lengths (evenly when they are all zero).
void autoresizeAxis(CGFloat delta, bool flexMin, bool flexSize, bool flexMax, CGFloat& min, CGFloat& size,
                    CGFloat oldTotal) {
    // The trailing margin is not stored; it is what remains of the old length after the leading
    // margin and the size.
    const CGFloat max = oldTotal - min - size;
    // Negative lengths count as zero, since a negative share would move that part against the
    // change.
    const CGFloat parts[3] = {flexMin ? std::max<CGFloat>(min, 0) : 0, flexSize ? std::max<CGFloat>(size, 0) : 0,
                              flexMax ? std::max<CGFloat>(max, 0) : 0};
    const int count = int(flexMin) + int(flexSize) + int(flexMax);
    // With nothing flexible the position and size stay, and the trailing margin takes up the whole
    // change.
    if (count == 0) return;
    const CGFloat sum = parts[0] + parts[1] + parts[2];
    auto share = [&](int i, bool flex) -> CGFloat {
        if (!flex) return 0;
        // For a parent going from 320 to 480, a 280-point view with flexible margins of 20 on both
        // sides gets 160 * 20 / 40 = 80 on each, so it stays centred at x 100. When all flexible
        // parts are zero, each gets an equal part of the change.
        return sum > 0 ? delta * parts[i] / sum : delta / count;
    };
    // The trailing share is not written anywhere: it appears by itself as the space left over in
    // the new length.
    min += share(0, flexMin);
    size += share(1, flexSize);
}

}  // namespace

void UIView::resizeSubviewsWithOldSize(CGSize oldSize) {
    const CGSize now = bounds_.size;
    const CGFloat dw = now.width - oldSize.width;
    const CGFloat dh = now.height - oldSize.height;
    if (dw == 0 && dh == 0) return;
    // A copy is walked because setting frames can run code that changes subviews_.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(subviews_)) {
        const UIViewAutoresizing m = sub->autoresizingMask_;
        if (m == UIViewAutoresizingNone) continue;
        // For a transformed subview this is the enclosing rect, and setFrame then moves only the
        // centre, so such a view is shifted but not resized.
        CGRect f = sub->frame();
        autoresizeAxis(dw, m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
                       m & UIViewAutoresizingFlexibleRightMargin, f.origin.x, f.size.width, oldSize.width);
        autoresizeAxis(dh, m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
                       m & UIViewAutoresizingFlexibleBottomMargin, f.origin.y, f.size.height, oldSize.height);
        sub->setFrame(f);
    }
}

namespace {

// A point of `view`'s bounds in its superview's coordinates.
CGPoint toSuperview(const UIView& v, CGPoint p) {
    const CGRect b = v.bounds();
    // The middle of the bounds lands on the centre, and measuring from there takes out the bounds
    // origin too. With bounds (0, 100, 320, 480) and centre (160, 240), the point (10, 110) maps
    // to (10, 10).
    CGPoint local = CGPointMake(p.x - (b.origin.x + b.size.width / 2), p.y - (b.origin.y + b.size.height / 2));
    if (!CGAffineTransformIsIdentity(v.transform())) local = CGPointApplyAffineTransform(local, v.transform());
    return CGPointMake(v.center().x + local.x, v.center().y + local.y);
}

CGPoint fromSuperview(const UIView& v, CGPoint p) {
    const CGRect b = v.bounds();
    // Undoes toSuperview in reverse order: first the centre, then the transform, then the bounds
    // offset.
    CGPoint local = CGPointMake(p.x - v.center().x, p.y - v.center().y);
    if (!CGAffineTransformIsIdentity(v.transform())) {
        local = CGPointApplyAffineTransform(local, CGAffineTransformInvert(v.transform()));
    }
    return CGPointMake(local.x + b.origin.x + b.size.width / 2, local.y + b.origin.y + b.size.height / 2);
}

// Coordinates of the space the root of the view's tree sits in (the screen
// for a window).
CGPoint toBase(const UIView* v, CGPoint p) {
    // The root's own step is included, which gives views in different windows a common space to
    // convert through.
    for (; v; v = v->kvSuperview()) p = toSuperview(*v, p);
    return p;
}

CGPoint fromBase(const UIView* v, CGPoint p) {
    std::vector<const UIView*> chain;
    // The chain is collected from the view up but applied from the root down, because each step
    // needs the point in the coordinates of that view's superview.
    for (; v; v = v->kvSuperview()) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuperview(**it, p);
    return p;
}

// The view that "nullptr" stands for in conversions: the window, else the
// root of the tree.
const UIView* conversionRoot(const UIView* v) {
    const UIView* root = v;
    for (const UIView* c = v; c; c = c->kvSuperview()) {
        root = c;
        // The nearest window ends the search even if it has a superview itself.
        if (dynamic_cast<const UIWindow*>(c)) break;
    }
    return root;
}

// The bounding rect of the rect's four corners, each mapped by `map`.
template <class Map>
CGRect mappedRect(CGRect rect, const Map& map) {
    // Standardizing turns negative widths and heights into positive ones, so the corners below are
    // real minimum and maximum corners.
    rect = CGRectStandardize(rect);
    const CGPoint corners[4] = {map(rect.origin), map(CGPointMake(CGRectGetMaxX(rect), rect.origin.y)),
                                map(CGPointMake(rect.origin.x, CGRectGetMaxY(rect))),
                                map(CGPointMake(CGRectGetMaxX(rect), CGRectGetMaxY(rect)))};
    CGFloat minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    // All four corners count because a rotation can make any of them the extreme one. Converting a
    // rect there and back through a rotated view can therefore return a larger rect.
    for (const auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

// The view's bounds in its superview's coordinates.
CGRect boundsInSuperview(const UIView& v) {
    return mappedRect(v.bounds(), [&v](CGPoint p) { return toSuperview(v, p); });
}

}  // namespace

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
    if (view == this) return point;
    if (!view) view = conversionRoot(this);
    // Checked again because the root chosen for a null view may be this view itself.
    if (view == this) return point;
    return fromBase(view, toBase(this, point));
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
    if (view == this) return point;
    if (!view) view = conversionRoot(this);
    if (view == this) return point;
    return fromBase(this, toBase(view, point));
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const {
    return mappedRect(rect, [&](CGPoint p) { return convertPointToView(p, view); });
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const {
    return mappedRect(rect, [&](CGPoint p) { return convertPointFromView(p, view); });
}

// ------------------------------------------------------------ hierarchy

std::shared_ptr<UIWindow> UIView::window() const {
    // The search begins at the superview, so the view's own type is not considered; moveSubview
    // handles a receiver that is a window separately.
    for (UIView* v = superview_; v; v = v->superview_) {
        if (auto* w = dynamic_cast<UIWindow*>(v)) return KVSharedFromRaw(w);
    }
    return nullptr;
}

bool UIView::isDescendantOfView(const UIView* view) const {
    if (!view) return false;
    // A view counts as its own descendant. The cycle check in moveSubview and the first responder
    // checks depend on this.
    for (const UIView* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

void UIView::notifyWillMoveToWindow(UIView* view, const std::shared_ptr<UIWindow>& window) {
    view->willMoveToWindow(window);
    // The parent hears of the move before its subviews. The copy keeps the subviews alive and the
    // loop valid if a hook edits the tree.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(view->subviews_)) notifyWillMoveToWindow(sub.get(), window);
}

void UIView::notifyDidMoveToWindow(UIView* view) {
    // Insets depend on where the view sits in its window: a view laid out
    // off screen (no insets) is laid out again with the window's.
    if (view->laidOut_ && view->window() && view->safeAreaInsets() != view->laidOutSafeArea_)
        view->safeAreaInsetsDidChange();
    // By now the tree links have been changed, so window() inside the hook gives the new window,
    // or null after a removal.
    view->didMoveToWindow();
    // The controller is told after its view and before the views below it.
    if (auto vc = view->kvViewController()) vc->kvViewDidMoveToWindow(UIViewKey{});
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(view->subviews_)) notifyDidMoveToWindow(sub.get());
}

namespace {
// The first responder, when it lies inside `root`'s subtree, resigns.
void resignFirstResponderInside(const UIView* root) {
    // The local shared pointer keeps the responder alive while it resigns. Responders that are not
    // views are left alone.
    if (auto fr = UIResponder::currentFirstResponder()) {
        if (auto* frView = dynamic_cast<UIView*>(fr.get()); frView && frView->isDescendantOfView(root)) {
            frView->resignFirstResponder();
        }
    }
}
}  // namespace

void UIView::moveSubview(const std::shared_ptr<UIView>& view, size_t index) {
    // Adding an ancestor, or the view itself, would close a loop in the tree and make the walks up
    // and down it endless.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    UIView* oldSuper = view->superview_;
    // Within the same superview only the order changes, so no hooks run and no layout is marked.
    if (oldSuper == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        const size_t from = static_cast<size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // The index counts positions before the removal, so it drops by one when the view came
        // from further down. In A, B, C, moving A to index 2 erases it, inserts at 1 and gives B,
        // A, C.
        if (index > from) --index;
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
        ++displayGeneration_;
        return;
    }
    auto self = KVSharedFromRaw(this);
    auto oldWindow = view->window();
    auto newWindow = window();
    // window() looks only above this view, so when this view is the window it has to stand in for
    // itself.
    if (!newWindow) newWindow = std::dynamic_pointer_cast<UIWindow>(self);
    view->willMoveToSuperview(self);
    // The will hooks run while the view still sits in its old place. A move inside one window
    // skips the window hooks and keeps the first responder.
    if (oldWindow != newWindow) notifyWillMoveToWindow(view.get(), newWindow);
    if (oldSuper) {
        // Resigning comes before the removal, while the responder can still reach its old
        // superviews.
        if (oldWindow != newWindow) resignFirstResponderInside(view.get());
        oldSuper->willRemoveSubview(view);
        auto& list = oldSuper->subviews_;
        list.erase(std::remove(list.begin(), list.end(), view), list.end());
        ++oldSuper->displayGeneration_;
    }
    // Clamped only now, because the hooks above may have changed the list. An index past the end
    // places the view on top.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = this;
    if (oldWindow != newWindow) notifyDidMoveToWindow(view.get());
    view->didMoveToSuperview();
    didAddSubview(view);
    // The new child and its new parent are both marked: the child may have a different
    // environment, and the parent may have to place it.
    view->setNeedsLayout();
    setNeedsLayout();
    ++displayGeneration_;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    if (view.get() == this) return refuseAddingSelf();
    moveSubview(view, subviews_.size());
}

void UIView::refuseAddingSelf() {
    // The platform refuses it; so does moveSubview, silently. A guard may
    // want to hear of it.
    objc::Misuse misuse{objc::MisuseFamily::View};
    misuse.cls = isa();
    misuse.receiver = this;
    misuse.selector = "addSubview:";
    misuse.detail = "Can't add self as subview";
    objc::reportMisuse(misuse);
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index) { moveSubview(view, index); }

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // With a sibling that is not a subview here, the view is simply added on top.
    if (it == subviews_.end()) return addSubview(view);
    // One past the sibling, counted before any removal. In A, B, C, putting A above B asks for
    // index 2, which moveSubview corrects to 1.
    moveSubview(view, static_cast<size_t>(it - subviews_.begin()) + 1);
}

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown sibling puts the view on top here as well, not at the back.
    if (it == subviews_.end()) return addSubview(view);
    moveSubview(view, static_cast<size_t>(it - subviews_.begin()));
}

void UIView::removeFromSuperview() {
    UIView* sup = superview_;
    if (!sup) return;
    // The superview's list may hold the last reference to this view, and a hook may release the
    // superview. Both are kept alive until the end of the method.
    auto self = KVSharedFromRaw(this);
    auto keepSuper = KVSharedFromRaw(sup);
    auto oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWillMoveToWindow(this, nullptr);
    // Done while the view is still attached, so the responder resigns with its superviews and
    // window in reach.
    resignFirstResponderInside(this);
    sup->willRemoveSubview(self);
    auto& list = sup->subviews_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    superview_ = nullptr;
    // Runs after superview_ is cleared, so the hooks see no window. A view that was not in a
    // window gets only the superview hooks.
    if (oldWindow) notifyDidMoveToWindow(this);
    didMoveToSuperview();
    ++sup->displayGeneration_;
    // Remaining siblings may have been tied to this view by constraints. Without constrained
    // subviews the superview is not laid out again.
    if (kv::uikit::hasConstrainedSubviews(*sup)) sup->setNeedsLayout();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    // The end of the list is the front: hitTest walks it from there. Only the order changes, so no
    // layout is marked.
    subviews_.push_back(view);
    ++displayGeneration_;
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), view);
    ++displayGeneration_;
}

void UIView::exchangeSubviewAtIndexWithSubviewAtIndex(size_t index1, size_t index2) {
    // An index out of range leaves the order as it is.
    if (index1 >= subviews_.size() || index2 >= subviews_.size()) return;
    std::swap(subviews_[index1], subviews_[index2]);
    ++displayGeneration_;
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag) {
    // The view itself is tested first, then its subviews depth first in list order, so the first
    // match in that order wins when tags repeat.
    if (tag_ == tag) return KVSharedFromRaw(this);
    for (const auto& sub : subviews_) {
        if (auto hit = sub->viewWithTag(tag)) return hit;
    }
    return nullptr;
}

// ------------------------------------------------------------ appearance

void UIView::setHidden(bool hidden) {
    if (hidden == layer_->isHidden()) return;
    layer_->setHidden(hidden);
    ++displayGeneration_;
    // Hiding a view also ends input in any field inside it. Showing it again does not give the
    // first responder back.
    if (hidden) resignFirstResponderInside(this);
}

void UIView::setAlpha(CGFloat alpha) {
    // Values outside 0 to 1 are clamped, so 1.5 is stored as 1. The layer keeps a float, so a
    // value such as 0.1 is rounded to float precision.
    layer_->setOpacity(static_cast<float>(std::clamp<CGFloat>(alpha, 0, 1)));
    ++displayGeneration_;
}

std::optional<UIColor> UIView::backgroundColor() const {
    // The layer holds the only copy of the colour used here, so a colour set on the layer directly
    // is seen as well.
    if (auto c = layer_->backgroundColor()) return UIColor(*c);
    return std::nullopt;
}

void UIView::setBackgroundColor(std::optional<UIColor> color) {
    layer_->setBackgroundColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
    ++displayGeneration_;
}

UIColor UIView::tintColor() const {
    // The nearest view with a tint of its own decides, beginning with this one; if none has one,
    // the system blue is used.
    for (const UIView* v = this; v; v = v->superview_) {
        if (v->tintColor_) return *v->tintColor_;
    }
    return KVSystemBlueColor();
}

void UIView::setTintColor(std::optional<UIColor> color) {
    tintColor_ = std::move(color);
    ++displayGeneration_;
    // Called after the colour is stored, so an override can read the new tintColor().
    tintColorDidChange();
}

void UIView::setNeedsDisplay() {
    ++displayGeneration_;
    layer_->setNeedsDisplay();
}

// ------------------------------------------------------------ layout

void UIView::setNeedsLayout() {
    needsLayout_ = true;
    // Outside a window only the flag is set. It stays until a layout pass reaches the view or
    // layoutIfNeeded is called.
    if (window()) scheduleLayoutPass();
}

void UIView::layoutSubtree(int depthGuard) {
    // The layout hooks may remove this view from its superview; the reference keeps it alive until
    // the method ends.
    auto keep = KVSharedFromRaw(this);
    // Laying out can mark the view again, for example by adding a subview, so it repeats until
    // settled. Four rounds stop a view that marks itself each time; its flag then stays set for a
    // later pass.
    for (int round = 0; round < 4 && needsLayout_; ++round) {
        // Cleared before the hooks run, because a mark made during them has to count for the next
        // round.
        needsLayout_ = false;
        inLayout_ = true;
        auto vc = kvViewController();
        if (vc) vc->viewWillLayoutSubviews();
        layoutSubviews();
        // The hooks may have given the view another controller, and one that no longer belongs to
        // it is not told.
        if (vc && vc.get() == viewController_) vc->viewDidLayoutSubviews();
        inLayout_ = false;
        laidOut_ = true;
        // Kept so that a later move into a window can tell whether the insets differ from those
        // used here.
        laidOutSafeArea_ = safeAreaInsets();
    }
    if (depthGuard > 200) return;
    // Subviews are visited even when this view itself needed nothing, since one deeper down may be
    // marked.
    for (const auto& sub : std::vector<std::shared_ptr<UIView>>(subviews_)) {
        // Laying out an earlier sibling can detach a subview that is still in the copied list.
        if (sub->superview_ == this) sub->layoutSubtree(depthGuard + 1);
    }
}

void UIView::safeAreaInsetsDidChange() {
    // Recorded first, so the same insets are not taken for a new change at the next window move.
    laidOutSafeArea_ = safeAreaInsets();
    setNeedsLayout();
    if (viewController_) {
        auto vc = kvViewController();
        if (vc && vc.get() == viewController_) vc->viewSafeAreaInsetsDidChange();
    }
}

void UIView::layoutIfNeeded() {
    auto keep = KVSharedFromRaw(this);
    // Constraints tie a view's frame to its ancestors' layout: lay out from
    // the outermost ancestor that still needs it.
    UIView* top = nullptr;
    for (UIView* v = superview_; v; v = v->superview_) {
        // The walk continues to the root, so the last hit is the outermost marked ancestor.
        if (v->needsLayout_) top = v;
    }
    if (top) top->layoutSubtree(0);
    // Mostly finds clean flags if the ancestor's pass already came through here, and does the work
    // when no ancestor was marked.
    layoutSubtree(0);
}

// An override that does not call this base method leaves the constraints of its subviews unsolved.
void UIView::layoutSubviews() { kv::uikit::solveConstraintsOfSubviews(*this); }

// The proposed size is ignored and the current one returned, so sizeToFit leaves a plain view's
// size unchanged.
CGSize UIView::sizeThatFits(CGSize size) const { return bounds_.size; }

// Sent by name through the runtime rather than done here, so the implementation registered under
// that name is the one that runs.
void UIView::sizeToFit() { objc::send<void()>(this, "sizeToFit"); }

// No natural size on either axis; a view whose content has a size of its own overrides this.
CGSize UIView::intrinsicContentSize() const { return CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric); }

void UIView::invalidateIntrinsicContentSize() {
    // The superview solves the constraints of its subviews, so it must run again when this view's
    // natural size changes.
    if (superview_ && !constraints_.empty()) superview_->setNeedsLayout();
    setNeedsLayout();
}

UILayoutPriority UIView::contentHuggingPriorityForAxis(UILayoutConstraintAxis axis) const {
    return hugging_[static_cast<int>(axis)];
}
void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    hugging_[static_cast<int>(axis)] = priority;
    invalidateIntrinsicContentSize();
}
UILayoutPriority UIView::contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const {
    return compression_[static_cast<int>(axis)];
}
void UIView::setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    compression_[static_cast<int>(axis)] = priority;
    invalidateIntrinsicContentSize();
}

UIEdgeInsets UIView::safeAreaInsets() const {
    UIEdgeInsets insets{};
    if (const UIView* sup = superview_) {
        const UIEdgeInsets s = sup->safeAreaInsets();
        const CGRect sb = sup->bounds();
        // One step up, not through the root and back: every view of a
        // layout asks this, and the way through the root made it cost the
        // square of the tree's depth.
        const CGRect r = boundsInSuperview(*this);
        // The inner maximum keeps the upper limit from going below zero, as std::clamp needs its
        // bounds in order.
        auto clampTo = [](CGFloat v, CGFloat limit) { return std::clamp<CGFloat>(v, 0, std::max<CGFloat>(limit, 0)); };
        // Each inset is how far the superview's unsafe strip reaches into this view. With a top
        // strip of 20, a view at y 0 gets 20 and one at y 50 gets 0, while a view only 10 high at
        // y 0 gets 10.
        insets.top = clampTo(CGRectGetMinY(sb) + s.top - CGRectGetMinY(r), r.size.height);
        insets.left = clampTo(CGRectGetMinX(sb) + s.left - CGRectGetMinX(r), r.size.width);
        insets.bottom = clampTo(CGRectGetMaxY(r) - (CGRectGetMaxY(sb) - s.bottom), r.size.height);
        insets.right = clampTo(CGRectGetMaxX(r) - (CGRectGetMaxX(sb) - s.right), r.size.width);
    }
    if (const UIViewController* vc = viewController_) {
        if (const UIViewController* parent = vc->kvParentRaw()) {
            const UIEdgeInsets c = parent->kvInsetsCoveredForChild(vc);
            // The larger value wins instead of the sum, because both may describe the same strip:
            // 20 from the superview and 64 covered by the parent controller give 64.
            insets.top = std::max(insets.top, c.top);
            insets.left = std::max(insets.left, c.left);
            insets.bottom = std::max(insets.bottom, c.bottom);
            insets.right = std::max(insets.right, c.right);
        }
        const UIEdgeInsets a = vc->additionalSafeAreaInsets();
        // Additional insets are added last and are not clamped, so 10 more on top of 64 makes 74
        // whatever the view's height.
        insets.top += a.top;
        insets.left += a.left;
        insets.bottom += a.bottom;
        insets.right += a.right;
    }
    return insets;
}

bool UIView::endEditing(bool force) {
    auto fr = UIResponder::currentFirstResponder();
    auto* frView = dynamic_cast<UIView*>(fr.get());
    // With no first responder inside this view there is nothing to end, which counts as success.
    if (!frView || !frView->isDescendantOfView(this)) return true;
    // Without force the responder may refuse, and its answer is passed on.
    if (!force) return frView->resignFirstResponder();
    kv::uikit::setForcingResign(true);
    const bool resigned = frView->resignFirstResponder();
    kv::uikit::setForcingResign(false);
    // If the responder still declines, it is cleared directly and the keyboard is told here, since
    // the normal path did not finish. A forced call thus returns true either way.
    if (!resigned) {
        kvSetFirstResponder(nullptr);
        kv::uikit::keyboardInputDidResignFirstResponder();
    }
    return true;
}

// ------------------------------------------------------------ touches

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, UIEvent* event) {
    // Each of these conditions shuts out the whole subtree, not just this view.
    if (isHidden() || !userInteractionEnabled_ || alpha() < 0.01) return nullptr;
    // A subview that sticks out of these bounds cannot be hit on the part outside them.
    if (!pointInside(point, event)) return nullptr;
    // From the last subview to the first, so the frontmost one under the point wins.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        if (auto hit = sub->hitTest(fromSuperview(*sub, point), event)) return hit;
    }
    // No subview took the point, so it belongs to this view.
    return KVSharedFromRaw(this);
}

bool UIView::pointInside(CGPoint point, UIEvent* event) const { return CGRectContainsPoint(bounds_, point); }

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer serves one view at a time, so it is first detached from the view it was on.
    if (auto old = recognizer->view(); old && old.get() != this) old->removeGestureRecognizer(recognizer);
    // Adding the same recognizer twice leaves a single entry.
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) == recognizers_.end()) {
        recognizers_.push_back(recognizer);
    }
    recognizer->kvSetView(UIViewKey{}, this);
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    recognizers_.erase(it);
    // Clears the raw pointer back, as the recognizer may live on after its removal.
    recognizer->kvSetView(UIViewKey{}, nullptr);
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // A controller stands between its view and the view's superview in the responder chain.
    if (viewController_) return KVSharedFromRaw<UIResponder>(viewController_);
    return superview();
}

std::shared_ptr<UIViewController> UIView::kvViewController() const { return KVSharedFromRaw(viewController_); }

std::string UIView::description() const {
    const CGRect f = frame();
    char buf[200];
    // snprintf cuts off a class name too long for the buffer instead of writing past it. The
    // optional parts are appended to the string, giving for example "; hidden = YES; tag = 3"
    // before the closing bracket.
    std::snprintf(buf, sizeof buf, "<%s: %p; frame = (%g %g; %g %g)", className().c_str(), static_cast<const void*>(this),
                  f.origin.x, f.origin.y, f.size.width, f.size.height);
    std::string out = buf;
    if (isHidden()) out += "; hidden = YES";
    if (tag_) out += "; tag = " + std::to_string(tag_);
    return out + ">";
}

// ================================================================== animation

namespace {
bool gAnimationsEnabled = true;
// Counts blocks queued by afterAnimation that have not started yet.
size_t gPendingAnimations = 0;
// A stack of raw pointers, innermost capture last. A capture must stay alive until it is popped.
std::vector<kv::uikit::AnimationCapture*> gCaptures;

void finishAnimation(double duration, double delay, UIViewAnimationOptions options,
                     std::function<void(bool)> completion) {
    if (options & UIViewAnimationOptionRepeat) return;  // runs until removed: never completes
    // Negative times count as zero; a duration of 0.25 with a delay of 0.1 completes after 0.35
    // seconds.
    const double total = std::max(0.0, duration) + std::max(0.0, delay);
    if (!gCaptures.empty()) {
        auto* capture = gCaptures.back();
        // While a capture is active nothing is queued here. It collects the completions and the
        // longest total time, and whoever pushed it decides when to run them.
        capture->longest = std::max(capture->longest, total);
        if (completion) capture->completions.push_back(std::move(completion));
        return;
    }
    // Goes through the queue even for a total of zero, so the completion does not run inside the
    // call that started the animation.
    kv::uikit::afterAnimation(total, [completion = std::move(completion)] {
        if (completion) completion(true);
    });
}
}  // namespace

namespace kv::uikit {
void pushAnimationCapture(AnimationCapture* capture) { gCaptures.push_back(capture); }
void popAnimationCapture() {
    if (!gCaptures.empty()) gCaptures.pop_back();
}
void afterAnimation(double seconds, std::function<void()> block) {
    ++gPendingAnimations;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(std::max(0.0, seconds) * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [block = std::move(block)] {
                       // Lowered before the block runs, so a completion that reads the count or
                       // starts another animation no longer finds itself counted.
                       --gPendingAnimations;
                       if (block) block();
                   });
}
}  // namespace kv::uikit

void UIView::animateWithDuration(double duration, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    animateWithDuration(duration, 0, 0, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                 const std::function<void()>& animations, std::function<void(bool)> completion) {
    // The block runs at once, so views hold their final values when this method returns.
    if (animations) animations();
    // Layout requested inside the block is carried out now instead of in the queued pass.
    if (options & UIViewAnimationOptionLayoutSubviews) KVLayoutAllWindows();
    // With animations disabled the times become zero, but the completion is still delivered.
    finishAnimation(gAnimationsEnabled ? duration : 0, gAnimationsEnabled ? delay : 0, options, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, CGFloat dampingRatio, CGFloat initialVelocity,
                                 UIViewAnimationOptions options, const std::function<void()>& animations,
                                 std::function<void(bool)> completion) {
    (void)dampingRatio;
    (void)initialVelocity;
    // Damping and initial velocity have no effect on the final values or on when the completion
    // runs.
    animateWithDuration(duration, delay, options, animations, std::move(completion));
}

void UIView::transitionWithView(const std::shared_ptr<UIView>& view, double duration, UIViewAnimationOptions options,
                                const std::function<void()>& animations, std::function<void(bool)> completion) {
    // Marked for redraw before the block, so the view is drawn again even if the block changes
    // nothing on it.
    if (view) view->setNeedsDisplay();
    animateWithDuration(duration, 0, options, animations, std::move(completion));
}

void UIView::performWithoutAnimation(const std::function<void()>& actions) {
    // The earlier setting is restored rather than set to true, which keeps nested calls and a
    // prior setAnimationsEnabled(false) in force.
    const bool was = gAnimationsEnabled;
    gAnimationsEnabled = false;
    if (actions) actions();
    gAnimationsEnabled = was;
}

bool UIView::areAnimationsEnabled() { return gAnimationsEnabled; }
void UIView::setAnimationsEnabled(bool enabled) { gAnimationsEnabled = enabled; }
size_t UIView::kvPendingAnimationCount() { return gPendingAnimations; }
