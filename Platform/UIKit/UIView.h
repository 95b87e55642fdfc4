// Views: a rectangle in its superview with a hierarchy, hit testing, layout
// passes, appearance properties backed by a layer, gesture recognisers and
// block animations that set their final values at once.
//
// Geometry is kept as center, bounds and transform, as on the platform; the
// frame is derived from them. Layout runs on the main run loop: a view that
// needs layout is laid out (layoutSubviews, its constraints solved) the next
// time the loop runs, or at once with layoutIfNeeded.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Graphics/UIColor.h"
#include "UIKit/CALayer.h"
#include "UIKit/KVPassKey.h"
#include "UIKit/KVSharedFromRaw.h"
#include "UIKit/UIResponder.h"

class UIWindow;
class UIViewController;
class UIGestureRecognizer;
struct KVConstraint;

enum class UIViewContentMode {
    ScaleToFill = 0,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

using UIViewAutoresizing = unsigned;
inline constexpr UIViewAutoresizing UIViewAutoresizingNone = 0;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleLeftMargin = 1u << 0;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleWidth = 1u << 1;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleRightMargin = 1u << 2;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleTopMargin = 1u << 3;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleHeight = 1u << 4;
inline constexpr UIViewAutoresizing UIViewAutoresizingFlexibleBottomMargin = 1u << 5;

using UIViewAnimationOptions = unsigned long;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionLayoutSubviews = 1ul << 0;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAllowUserInteraction = 1ul << 1;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionBeginFromCurrentState = 1ul << 2;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionRepeat = 1ul << 3;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionAutoreverse = 1ul << 4;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseInOut = 0ul << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseIn = 1ul << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveEaseOut = 2ul << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionCurveLinear = 3ul << 16;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionNone = 0ul << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromLeft = 1ul << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionFlipFromRight = 2ul << 20;
inline constexpr UIViewAnimationOptions UIViewAnimationOptionTransitionCrossDissolve = 5ul << 20;

enum class UIViewAnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

using UILayoutPriority = float;
inline constexpr UILayoutPriority UILayoutPriorityRequired = 1000;
inline constexpr UILayoutPriority UILayoutPriorityDefaultHigh = 750;
inline constexpr UILayoutPriority UILayoutPriorityDefaultLow = 250;
inline constexpr UILayoutPriority UILayoutPriorityFittingSizeLevel = 50;

enum class UILayoutConstraintAxis { Horizontal = 0, Vertical = 1 };

// intrinsicContentSize's answer for a dimension the view has no size of its own in.
inline constexpr CGFloat UIViewNoIntrinsicMetric = -1;

class UIView : public UIResponder {
    OBJC_CLASS(UIView, UIResponder)
public:
    UIView();
    explicit UIView(CGRect frame);
    ~UIView() override;

    // ------------------------------------------------------------ geometry
    virtual CGRect frame() const;
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return bounds_; }
    virtual void setBounds(CGRect bounds);
    CGPoint center() const { return center_; }
    virtual void setCenter(CGPoint center);
    CGAffineTransform transform() const { return transform_; }
    virtual void setTransform(CGAffineTransform transform);

    // Point and rectangle conversion between the coordinate systems of two
    // views of one window (nullptr: the window's own coordinates).
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(CGRect rect, const UIView* view) const;
    CGRect convertRectFromView(CGRect rect, const UIView* view) const;

    // ------------------------------------------------------------ hierarchy
    std::shared_ptr<UIView> superview() const { return KVSharedFromRaw(superview_); }
    UIView* kvSuperview() const { return superview_; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // The window this view is in (itself for a window), or nullptr.
    virtual std::shared_ptr<UIWindow> window() const;

    // Adding a view that has another superview moves it; adding one that is
    // already a subview brings it to the front. A view cannot become its own
    // descendant: such requests are ignored.
    // Adding a view to itself changes nothing (an installed guard hears of it).
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index);
    void insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
    void insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    void exchangeSubviewAtIndexWithSubviewAtIndex(size_t index1, size_t index2);
    bool isDescendantOfView(const UIView* view) const;
    // The receiver or the first descendant (depth first) with that tag.
    std::shared_ptr<UIView> viewWithTag(long tag);

    // Hierarchy callbacks, called around every move.
    virtual void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(const std::shared_ptr<UIView>& subview) {}
    virtual void willRemoveSubview(const std::shared_ptr<UIView>& subview) {}

    // ------------------------------------------------------------ appearance
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isHidden() const { return layer_->isHidden(); }
    virtual void setHidden(bool hidden);
    CGFloat alpha() const { return layer_->opacity(); }
    virtual void setAlpha(CGFloat alpha);
    std::optional<UIColor> backgroundColor() const;
    virtual void setBackgroundColor(std::optional<UIColor> color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    // The layer behind the view: corner radius, border, shadow, masking and
    // sublayers live there.
    const std::shared_ptr<CALayer>& layer() const;
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
    // The view's own tint colour, else its superview's, else the system blue.
    UIColor tintColor() const;
    void setTintColor(std::optional<UIColor> color);
    virtual void tintColorDidChange() {}

    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    virtual void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

    // Accessibility: what a screen reader says and what tests look views up by.
    virtual std::string accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    const std::string& accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(std::string hint) { accessibilityHint_ = std::move(hint); }
    bool isAccessibilityElement() const { return accessibilityElement_; }
    void setIsAccessibilityElement(bool element) { accessibilityElement_ = element; }

    // Drawing is the renderer's; views mark what needs drawing again.
    void setNeedsDisplay();
    virtual void drawRect(CGRect rect) {}

    // ------------------------------------------------------------ layout
    UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }

    // Marks the view for the next layout pass (run on the main run loop).
    void setNeedsLayout();
    bool kvNeedsLayout() const { return needsLayout_; }
    // Lays out now every view of this subtree that needs it, top down.
    void layoutIfNeeded();
    // The view's own layout: solves the constraints of its subviews. Views
    // that arrange their subviews by hand override it and call it first.
    virtual void layoutSubviews();

    // The size the view would like within `size`; a plain view answers its
    // current size.
    virtual CGSize sizeThatFits(CGSize size) const;
    // Resizes the view to sizeThatFits(its size), keeping its origin. Sent
    // through the method table ("sizeToFit"), so it can be replaced.
    void sizeToFit();
    // The size the content needs (UIViewNoIntrinsicMetric where it has none).
    virtual CGSize intrinsicContentSize() const;
    void invalidateIntrinsicContentSize();
    UILayoutPriority contentHuggingPriorityForAxis(UILayoutConstraintAxis axis) const;
    void setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis);
    UILayoutPriority contentCompressionResistancePriorityForAxis(UILayoutConstraintAxis axis) const;
    void setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis);

    // Insets of the parts of the view that the status bar, the notch, the
    // home indicator and the bars of containing controllers cover.
    virtual UIEdgeInsets safeAreaInsets() const;
    // The safe area as a rectangle in the view's coordinates.
    CGRect safeAreaFrame() const { return UIEdgeInsetsInsetRect(bounds(), safeAreaInsets()); }
    // Called when the view enters a window with other safe-area insets than
    // its last layout saw (a controller's view laid out before it was put
    // on screen): the base marks the view for layout and tells its
    // controller (viewSafeAreaInsetsDidChange). Overrides call it.
    virtual void safeAreaInsetsDidChange();

    // Ends editing in this subtree: the first responder inside resigns
    // (force: even when it would refuse). Answers whether it resigned.
    bool endEditing(bool force);

    // ------------------------------------------------------------ touches
    // The deepest visible, interactive descendant containing the point
    // (in this view's coordinates): subviews front to back. Hidden views,
    // views with user interaction off and views with alpha below 0.01 are
    // skipped with their subviews; a subview that lies outside its
    // superview cannot be hit there.
    virtual std::shared_ptr<UIView> hitTest(CGPoint point, UIEvent* event);
    virtual bool pointInside(CGPoint point, UIEvent* event) const;

    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // Asked before a recogniser attached to this view begins.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) { return true; }

    std::shared_ptr<UIResponder> nextResponder() const override;

    // ------------------------------------------------------------ animation
    // Animations finish at once: the block's values are set before the call
    // returns. The completion is called with true on the main run loop when
    // `delay + duration` seconds of KVClock have passed, never during the
    // call; a repeating animation never completes.
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool)> completion = {});
    static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                    const std::function<void()>& animations,
                                    std::function<void(bool)> completion = {});
    // The spring form: the same with damping and initial velocity.
    static void animateWithDuration(double duration, double delay, CGFloat dampingRatio, CGFloat initialVelocity,
                                    UIViewAnimationOptions options, const std::function<void()>& animations,
                                    std::function<void(bool)> completion = {});
    static void transitionWithView(const std::shared_ptr<UIView>& view, double duration, UIViewAnimationOptions options,
                                   const std::function<void()>& animations, std::function<void(bool)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& actions);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // Animations whose completion has not run yet.
    static size_t kvPendingAnimationCount();

    std::string description() const override;

    // ------------------------------------------------------------ internals
    // The controller whose root view this is (weak), set by the controller.
    std::shared_ptr<UIViewController> kvViewController() const;
    UIViewController* kvViewControllerRaw() const { return viewController_; }
    void kvSetViewController(UIViewControllerKey, UIViewController* vc) { viewController_ = vc; }
    // Constraints whose first item is this view (see KVLayout.h).
    std::vector<std::shared_ptr<KVConstraint>>& kvConstraints() { return constraints_; }
    const std::vector<std::shared_ptr<KVConstraint>>& kvConstraints() const { return constraints_; }
    bool kvIsInLayout() const { return inLayout_; }
    // Bumped whenever the drawing of the view may have changed.
    uint64_t kvDisplayGeneration() const { return displayGeneration_; }

protected:
    // The platform's +layerClass: a subclass backed by a layer of another
    // class (a gradient or shape layer) hands its layer to this constructor,
    // e.g. `GradientView() : UIView(CAGradientLayer::layer()) {}`. A null
    // layer gets a plain one.
    explicit UIView(std::shared_ptr<CALayer> layer, CGRect frame = CGRectZero);

    // Re-positions subviews by their autoresizing masks after a size change.
    void resizeSubviewsWithOldSize(CGSize oldSize);

private:
    void refuseAddingSelf();
    void moveSubview(const std::shared_ptr<UIView>& view, size_t index);
    void frameDidChange(CGSize oldSize);
    static void notifyWillMoveToWindow(UIView* view, const std::shared_ptr<UIWindow>& window);
    static void notifyDidMoveToWindow(UIView* view);
    void layoutSubtree(int depthGuard);

    std::shared_ptr<CALayer> layer_;
    CGPoint center_{};
    CGRect bounds_{};
    CGAffineTransform transform_ = CGAffineTransformIdentity;
    UIView* superview_ = nullptr;  // cleared by the superview's destructor
    std::vector<std::shared_ptr<UIView>> subviews_;
    UIViewController* viewController_ = nullptr;  // cleared by the controller's destructor
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    std::vector<std::shared_ptr<KVConstraint>> constraints_;
    long tag_ = 0;
    bool opaque_ = true;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    bool inLayout_ = false;
    bool laidOut_ = false;
    UIEdgeInsets laidOutSafeArea_{};  // what the last layoutSubviews saw
    bool accessibilityElement_ = false;
    mutable bool layerLinked_ = false;
    UIViewAutoresizing autoresizingMask_ = UIViewAutoresizingNone;
    UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
    std::optional<UIColor> tintColor_;
    std::string accessibilityLabel_;
    std::string accessibilityIdentifier_;
    std::string accessibilityHint_;
    UILayoutPriority hugging_[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
    UILayoutPriority compression_[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
    uint64_t displayGeneration_ = 0;
};

// The system tint (0, 122, 255).
UIColor KVSystemBlueColor();

// Runs a layout pass over every visible window now (the pass the run loop
// runs on its own after setNeedsLayout).
void KVLayoutAllWindows();
