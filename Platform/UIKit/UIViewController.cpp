/*
 * Runs a view controller's life: loading its view on demand, stepping its appearance state,
 * linking it to a parent, and showing or removing other controllers modally. Appearance moves in
 * begin/end pairs, and both halves are forwarded to the children whose views sit inside this
 * controller's view. Presentation state sits on the outermost ancestor, so lookups from a nested
 * child climb the parent links. A presentation or dismissal does its begin half at once and stores
 * the end half as a closure in a record; that closure runs immediately, after the animation, or
 * early when another dismissal needs a settled state. Lifecycle callbacks leave through the method
 * table and come back into the virtual members.
 */
#include "UIKit/UIViewController.h"

#include <algorithm>
#include <cstdlib>

#include "Foundation/NSLog.h"
#include "UIKit/KVTransitionContext.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UITabBarController.h"
#include "UIKit/UIWindow.h"

// Table entries end in a virtual call, so one registration serves subclasses too and their
// overrides still run. The cast to a reference throws std::bad_cast if the receiver is not a view
// controller.
OBJC_REGISTER(UIViewController, [](objc::Class* cls) {
    using objc::IMP;
    cls->addInstanceMethod("viewDidLoad", IMP::of<UIViewControllerDidLoadSig>([](NSObject* self) {
        dynamic_cast<UIViewController&>(*self).viewDidLoad();
    }));
    cls->addInstanceMethod("viewWillAppear:", IMP::of<UIViewControllerAppearanceSig>([](NSObject* self, bool animated) {
        dynamic_cast<UIViewController&>(*self).viewWillAppear(animated);
    }));
    cls->addInstanceMethod("viewDidAppear:", IMP::of<UIViewControllerAppearanceSig>([](NSObject* self, bool animated) {
        dynamic_cast<UIViewController&>(*self).viewDidAppear(animated);
    }));
    cls->addInstanceMethod("viewWillDisappear:", IMP::of<UIViewControllerAppearanceSig>([](NSObject* self, bool animated) {
        dynamic_cast<UIViewController&>(*self).viewWillDisappear(animated);
    }));
    cls->addInstanceMethod("viewDidDisappear:", IMP::of<UIViewControllerAppearanceSig>([](NSObject* self, bool animated) {
        dynamic_cast<UIViewController&>(*self).viewDidDisappear(animated);
    }));
});

// Only Automatic depends on the system version; an explicit style passes through. atoi reads the
// leading digits, so "12.4" gives 12 and FullScreen, "13.1" gives 13 and PageSheet, and text with
// no leading number gives 0 and FullScreen.
UIModalPresentationStyle KVResolvedPresentationStyle(UIModalPresentationStyle style) {
    if (style != UIModalPresentationStyle::Automatic) return style;
    const int major = std::atoi(KVDeviceProfile::current().systemVersion.c_str());
    return major >= 13 ? UIModalPresentationStyle::PageSheet : UIModalPresentationStyle::FullScreen;
}

// Expects a resolved style: Automatic would land in the default branch and count as not covering.
// For styles that answer false the presenter keeps its view in place and gets no appearance
// callbacks.
bool KVPresentationCoversPresenter(UIModalPresentationStyle style) {
    switch (style) {
        case UIModalPresentationStyle::FullScreen:
        case UIModalPresentationStyle::CurrentContext:
        case UIModalPresentationStyle::Popover:  // adapts to full screen on a phone
            return true;
        default:
            return false;
    }
}

// A running presentation or dismissal, kept by the presenter so that a
// later request can finish it at once.
struct UIViewController::Presentation {
    // The end half of the transition. It owns the controllers it captures, so they stay alive
    // until the record is released.
    std::function<void()> finish;
    // Set before finish is called, so that the timer and an early finish cannot both run it.
    bool done = false;
    std::shared_ptr<KVTransitionContext> context;
};

UIViewController::UIViewController() = default;

UIViewController::~UIViewController() {
    // Children are shared and may outlive this object, so their raw back pointers must be cleared
    // here. The test leaves alone a child that now belongs to another parent.
    for (auto& child : children_) {
        if (child->parent_ == this) child->parent_ = nullptr;
    }
    // The view can outlive its controller as well; its raw pointer is cleared only if it still
    // names this one.
    if (view_ && view_->kvViewControllerRaw() == this) view_->kvSetViewController(UIViewControllerKey{}, nullptr);
}

// ------------------------------------------------------------ the view

const std::shared_ptr<UIView>& UIViewController::view() {
    // The flag stops recursion: if loadView itself asks for view(), that inner call returns the
    // still empty or just assigned pointer and does not load again.
    if (!view_ && !loadingView_) {
        loadingView_ = true;
        loadView();
        // Covers an override of loadView that returned without setting a view.
        if (!view_) setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds()));
        // Cleared before viewDidLoad goes out. By then view_ is set, so calls to view() from that
        // callback return it directly.
        loadingView_ = false;
        kvSendViewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    // The old view is released before the new one is claimed. Passing the current view again
    // therefore ends with the link in place.
    if (view_ && view_->kvViewControllerRaw() == this) view_->kvSetViewController(UIViewControllerKey{}, nullptr);
    view_ = std::move(view);
    if (view_) view_->kvSetViewController(UIViewControllerKey{}, this);
}

void UIViewController::loadView() { setView(std::make_shared<UIView>(UIScreen::mainScreen()->bounds())); }

// These senders are what the rest of the code calls; calling the virtual member directly would
// bypass an implementation replaced in the method table.
void UIViewController::kvSendViewDidLoad() { objc::send<UIViewControllerDidLoadSig>(this, "viewDidLoad"); }
void UIViewController::kvSendViewWillAppear(bool animated) {
    objc::send<UIViewControllerAppearanceSig>(this, "viewWillAppear:", animated);
}
void UIViewController::kvSendViewDidAppear(bool animated) {
    objc::send<UIViewControllerAppearanceSig>(this, "viewDidAppear:", animated);
}
void UIViewController::kvSendViewWillDisappear(bool animated) {
    objc::send<UIViewControllerAppearanceSig>(this, "viewWillDisappear:", animated);
}
void UIViewController::kvSendViewDidDisappear(bool animated) {
    objc::send<UIViewControllerAppearanceSig>(this, "viewDidDisappear:", animated);
}

// ------------------------------------------------------------ appearance

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    // A callback may drop the last outside reference to this controller; the local one keeps it
    // alive until the children have been told.
    auto keep = KVSharedFromRaw(this);
    if (isAppearing) {
        // Only a repeat in the same direction is ignored. A begin in the opposite direction is
        // accepted midway: Disappearing goes to Appearing, viewWillAppear is sent, and the
        // interrupted viewDidDisappear never comes.
        if (appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared) return;
        // Loads first, so viewDidLoad precedes viewWillAppear and still sees the state
        // Disappeared.
        loadViewIfNeeded();
        // The state changes before the callback, so a nested begin in the same direction returns
        // at the check above.
        appearance_ = AppearanceState::Appearing;
        appearanceAnimated_ = animated;
        kvSendViewWillAppear(animated);
    } else {
        if (appearance_ == AppearanceState::Disappeared || appearance_ == AppearanceState::Disappearing) return;
        appearance_ = AppearanceState::Disappearing;
        appearanceAnimated_ = animated;
        kvSendViewWillDisappear(animated);
    }
    forwardAppearance(true);
}

void UIViewController::endAppearanceTransition() {
    auto keep = KVSharedFromRaw(this);
    // The direction and the animated flag come from the matching begin. With no transition open,
    // nothing is sent and the children are not visited.
    if (appearance_ == AppearanceState::Appearing) {
        appearance_ = AppearanceState::Appeared;
        kvSendViewDidAppear(appearanceAnimated_);
    } else if (appearance_ == AppearanceState::Disappearing) {
        appearance_ = AppearanceState::Disappeared;
        kvSendViewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    forwardAppearance(false);
}

void UIViewController::forwardAppearance(bool begin) {
    if (!shouldAutomaticallyForwardAppearanceMethods()) return;
    // The list is a separate vector of strong references, so callbacks may add or remove children
    // without disturbing the loop.
    for (const auto& child : kvChildViewControllersForAppearance()) {
        if (begin) {
            // Read afresh for each child, because a callback may have moved this controller on to
            // another state.
            const bool appearing = appearance_ == AppearanceState::Appearing || appearance_ == AppearanceState::Appeared;
            child->beginAppearanceTransition(appearing, appearanceAnimated_);
        } else {
            child->endAppearanceTransition();
        }
    }
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::kvChildViewControllersForAppearance() const {
    std::vector<std::shared_ptr<UIViewController>> out;
    // Neither this view nor a child's is loaded just to answer the question; a child without a
    // loaded view is left out.
    if (!view_) return out;
    for (const auto& child : children_) {
        if (auto v = child->viewIfLoaded(); v && v->isDescendantOfView(view_.get())) out.push_back(child);
    }
    return out;
}

// Catches a child's view being added to or taken out of a parent that is already on screen.
// Example: under an Appeared parent, adding the view of a Disappeared child takes the child
// through Appearing to Appeared within this call, unanimated.
void UIViewController::kvViewDidMoveToWindow(UIViewKey) {
    UIViewController* parent = parent_;
    if (!parent || parent->kvManagesAppearanceOfChild(this) || !parent->shouldAutomaticallyForwardAppearanceMethods()) {
        return;
    }
    if (parent->appearance_ != AppearanceState::Appeared) return;  // the parent's own transition carries it
    const bool inWindow = view_ && view_->window();
    // Only the two settled states are acted on, so a window change during the child's own
    // transition sends no extra callbacks.
    if (inWindow && appearance_ == AppearanceState::Disappeared) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!inWindow && appearance_ == AppearanceState::Appeared) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

// ------------------------------------------------------------ containment

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this || child->parent_ == this) return;
    // Leaving the old parent first keeps a controller in one children list at a time.
    if (child->parent_) child->removeFromParentViewController();
    // Sent before the link is made, so parentViewController() is still null inside this callback.
    child->willMoveToParentViewController(KVSharedFromRaw(this));
    children_.push_back(child);
    child->parent_ = this;
}

void UIViewController::removeFromParentViewController() {
    UIViewController* parent = parent_;
    if (!parent) return;
    // The parent's list may hold the last reference; without this one the erase below could
    // destroy the object while it is still running.
    auto keep = KVSharedFromRaw(this);
    auto& list = parent->children_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == this; }), list.end());
    // Unlinked before the callback, which therefore already sees no parent.
    parent_ = nullptr;
    didMoveToParentViewController(nullptr);
}

// The search starts at the parent, so a navigation controller asked for its own does not return
// itself. For a controller inside a navigation controller inside a tab bar controller, this finds
// the former and tabBarController() the latter.
std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (UIViewController* p = parent_; p; p = p->parent_) {
        if (auto* nav = dynamic_cast<UINavigationController*>(p)) return KVSharedFromRaw(nav);
    }
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    for (UIViewController* p = parent_; p; p = p->parent_) {
        if (auto* tab = dynamic_cast<UITabBarController*>(p)) return KVSharedFromRaw(tab);
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::rootAncestor() const {
    const UIViewController* v = this;
    while (v->parent_) v = v->parent_;
    return KVSharedFromRaw(v);
}

// ------------------------------------------------------------ presentation

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    for (const UIViewController* v = this; v; v = v->parent_) {
        if (v->presented_) return v->presented_;
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    for (const UIViewController* v = this; v; v = v->parent_) {
        if (auto p = v->presenting_.lock()) return p;
    }
    return nullptr;
}

void UIViewController::finishPresentationTransition() {
    // The done test makes a nested call, from a callback of the closure itself, do nothing.
    if (presentation_ && !presentation_->done) {
        // finish clears presentation_, so this copy keeps the record, and the closure inside it,
        // alive while it runs.
        auto running = presentation_;
        running->done = true;
        running->finish();
    }
}

namespace {

CGRect presentedFrame(const UIWindow& window, UIModalPresentationStyle style) {
    const CGRect b = window.bounds();
    if (style == UIModalPresentationStyle::PageSheet || style == UIModalPresentationStyle::FormSheet) {
        // A sheet starts 10 below the status bar and reaches the window's bottom edge. With a
        // status bar of 20 and a window 667 high, top is 30 and the height 637.
        const CGFloat top = UIScreen::mainScreen()->statusBarHeight() + 10;
        return CGRectMake(0, top, b.size.width, b.size.height - top);
    }
    return b;
}

std::shared_ptr<KVTransitionContext> makeContext(const std::shared_ptr<UIView>& container,
                                                 const std::shared_ptr<UIViewController>& from,
                                                 const std::shared_ptr<UIViewController>& to, bool animated,
                                                 UIModalPresentationStyle style, double duration) {
    KVTransitionContext::Setup setup;
    setup.container = container;
    setup.from = from;
    setup.to = to;
    setup.animated = animated;
    setup.style = style;
    auto context = std::make_shared<KVTransitionContext>(std::move(setup));
    // An unanimated transition gets a coordinator too, with duration 0.
    context->coordinator = std::make_shared<UIViewControllerTransitionCoordinator>(context, animated ? duration : 0);
    return context;
}

}  // namespace

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                             std::function<void()> completion) {
    if (!controller) return;
    auto presenter = rootAncestor();
    if (presenter->presented_) {
        NSLog("Warning: Attempt to present %s on %s which is already presenting %s", controller->description().c_str(),
              presenter->description().c_str(), presenter->presented_->description().c_str());
        return;
    }
    // presentingViewController() climbs through parents, but a controller with a parent is already
    // refused by the test before it, so here it reports the controller's own presenter.
    if (controller == presenter || controller->parent_ || controller->presentingViewController()) {
        NSLog("Warning: Application tried to present modally an active controller %s", controller->description().c_str());
        return;
    }
    // Reads view_ rather than view(), so a refused request does not load the presenter's view.
    auto window = presenter->view_ ? presenter->view_->window() : nullptr;
    if (!window) {
        NSLog("Warning: Attempt to present %s on %s whose view is not in the window hierarchy",
              controller->description().c_str(), presenter->description().c_str());
        return;
    }
    // Linked before any callback runs, so a nested request from viewDidLoad or viewWillAppear is
    // refused as already presenting. The presenter owns the controller; the link back is weak,
    // which avoids a cycle.
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    const UIModalPresentationStyle style = KVResolvedPresentationStyle(controller->modalPresentationStyle());
    const bool covers = KVPresentationCoversPresenter(style);
    // Set before view() below may load the view, so viewDidLoad can already see it.
    controller->beingPresented_ = true;
    const auto& view = controller->view();
    view->setFrame(presentedFrame(*window, style));
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Sampled before the transition changes the state. The finish closure uses the same value, so
    // the presenter's end half runs only if its begin half did.
    const bool presenterShown = presenter->appearance_ != AppearanceState::Disappeared;
    auto context = makeContext(window, presenter, controller, animated, style, KVModalTransitionDuration);
    // Assigned before the begin calls so that viewWillAppear and viewWillDisappear can reach the
    // coordinator.
    controller->coordinator_ = context->coordinator;
    presenter->coordinator_ = context->coordinator;
    if (covers && presenterShown) presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    window->addSubview(view);
    view->layoutIfNeeded();

    auto record = std::make_shared<Presentation>();
    record->context = context;
    // The closure is stored inside the record, so a strong capture would make the record own
    // itself and never be freed.
    std::weak_ptr<Presentation> weakRecord = record;
    record->finish = [presenter, controller, covers, presenterShown, weakRecord, completion = std::move(completion)] {
        controller->endAppearanceTransition();
        if (covers && presenterShown) {
            presenter->endAppearanceTransition();
            // The covered view leaves only now, so it stays visible beneath the incoming one
            // during the animation. Its superview is noted before the removal clears it, for
            // runDismissal to restore.
            if (auto v = presenter->viewIfLoaded(); v && v->superview()) {
                presenter->coveredByPresentation_ = true;
                presenter->coveredViewSuperview_ = v->superview();
                v->removeFromSuperview();
            }
        }
        controller->beingPresented_ = false;
        // A callback above may have started another transition and stored its own record; that one
        // must not be cleared.
        if (auto r = weakRecord.lock(); r && presenter->presentation_ == r) {
            r->context->coordinator->kvTransitionEnded();
            presenter->presentation_.reset();
        }
        controller->coordinator_.reset();
        presenter->coordinator_.reset();
        // Runs last, when this transition's record is gone, so the completion can start a new one.
        if (completion) completion();
    };
    presenter->presentation_ = record;
    if (!animated) {
        record->done = true;
        record->finish();
        return;
    }
    // The timer holds the record, so it remains valid even if the presenter has dropped it. If the
    // transition was finished early, done is set and the timer does nothing.
    kv::uikit::afterAnimation(KVModalTransitionDuration, [record] {
        if (record->done) return;
        record->done = true;
        record->finish();
    });
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    auto root = rootAncestor();
    // Settles a transition in progress before presented_ is read, since finishing a dismissal
    // clears that link.
    root->finishPresentationTransition();
    // Presenting takes precedence over being presented. If A presents B and B presents C,
    // dismissing from A removes B and C, while dismissing from B or from C removes only C.
    if (root->presented_) return root->runDismissal(animated, std::move(completion));
    if (auto presenter = root->presenting_.lock()) {
        presenter->finishPresentationTransition();
        return presenter->runDismissal(animated, std::move(completion));
    }
}

void UIViewController::runDismissal(bool animated, std::function<void()> completion) {
    auto presenter = KVSharedFromRaw(this);
    finishPresentationTransition();
    if (!presented_) return;
    std::vector<std::shared_ptr<UIViewController>> chain;
    // Ordered from the nearest controller outwards: for A presenting B presenting C, called on A,
    // the chain is B, C and top is C.
    for (auto c = presented_; c; c = c->presented_) chain.push_back(c);
    // Running transitions above finish first.
    for (const auto& c : chain) c->finishPresentationTransition();
    auto top = chain.back();
    auto firstView = chain.front()->viewIfLoaded();
    auto window = firstView ? firstView->window() : nullptr;
    // The nearest controller's view has no window when a full-screen presentation above it took
    // the view out.
    if (!window) window = UIWindow::kvKeyWindow();
    // Set before the begin calls so that viewWillDisappear can tell a dismissal from other causes.
    for (const auto& c : chain) c->beingDismissed_ = true;

    // A presenter that the presentation took off screen comes back under
    // what covered it.
    const bool presenterReturns = presenter->coveredByPresentation_;
    presenter->coveredByPresentation_ = false;
    if (presenterReturns) {
        const auto& pv = presenter->view();
        // The old superview is held weakly; if it no longer exists, the window takes its place.
        auto home = presenter->coveredViewSuperview_.lock();
        if (!home) home = window;
        // A view that already has a superview again is left where it is.
        if (home && !pv->superview()) {
            if (firstView && firstView->kvSuperview() == home.get()) {
                home->insertSubviewBelowSubview(pv, firstView);
            } else {
                home->addSubview(pv);
            }
        }
    }
    auto context = makeContext(window, top, presenter, animated,
                               KVResolvedPresentationStyle(chain.front()->modalPresentationStyle()),
                               KVModalTransitionDuration);
    top->coordinator_ = context->coordinator;
    presenter->coordinator_ = context->coordinator;
    std::vector<std::shared_ptr<UIViewController>> alsoLeaving;
    for (const auto& c : chain) {
        // Controllers between the presenter and the top need callbacks only if still showing. With
        // C as a page sheet over B, B leaves together with C; with C full screen, B has already
        // disappeared and must not be told twice.
        if (c != top && c->appearance_ != AppearanceState::Disappeared) alsoLeaving.push_back(c);
    }
    top->beginAppearanceTransition(false, animated);
    for (const auto& c : alsoLeaving) c->beginAppearanceTransition(false, animated);
    // A presenter under a sheet never left the screen, so it gets no appearance callbacks on the
    // way back.
    if (presenterReturns) {
        presenter->beginAppearanceTransition(true, animated);
        presenter->view()->layoutIfNeeded();
    }

    auto record = std::make_shared<Presentation>();
    record->context = context;
    std::weak_ptr<Presentation> weakRecord = record;
    // The chain is captured by strong references, because clearing the presented_ links below
    // would otherwise destroy controllers still being visited.
    record->finish = [presenter, chain, top, alsoLeaving, presenterReturns, weakRecord,
                      completion = std::move(completion)] {
        // The views go first, so viewDidDisappear finds its view already removed.
        for (const auto& c : chain) {
            if (auto v = c->viewIfLoaded()) v->removeFromSuperview();
        }
        top->endAppearanceTransition();
        for (const auto& c : alsoLeaving) c->endAppearanceTransition();
        if (presenterReturns) presenter->endAppearanceTransition();
        // Links and flags are cleared after the callbacks, which can thus still see
        // isBeingDismissed() and the presenter.
        for (const auto& c : chain) {
            c->presenting_.reset();
            c->presented_.reset();
            c->beingDismissed_ = false;
            c->coordinator_.reset();
        }
        presenter->presented_.reset();
        presenter->coordinator_.reset();
        if (auto r = weakRecord.lock(); r && presenter->presentation_ == r) {
            r->context->coordinator->kvTransitionEnded();
            presenter->presentation_.reset();
        }
        // By now presented_ is empty, so the completion may present another controller from the
        // same presenter.
        if (completion) completion();
    };
    // Shares the slot used by presentations, so finishPresentationTransition() can end either
    // kind.
    presentation_ = record;
    if (!animated) {
        record->done = true;
        record->finish();
        return;
    }
    kv::uikit::afterAnimation(KVModalTransitionDuration, [record] {
        if (record->done) return;
        record->done = true;
        record->finish();
    });
}

std::shared_ptr<UIViewControllerTransitionCoordinator> UIViewController::transitionCoordinator() const {
    for (const UIViewController* v = this; v; v = v->parent_) {
        // A coordinator that has ended counts as absent even if it is still stored, and the climb
        // goes on.
        if (v->coordinator_ && !v->coordinator_->kvHasEnded(UIViewControllerKey{})) return v->coordinator_;
    }
    return nullptr;
}

// ------------------------------------------------------------ items

void UIViewController::setTitle(std::string title) {
    // Stored first, because the two accessors below may create their items from title_.
    title_ = std::move(title);
    navigationItem()->setTitle(title_);
    tabBarItem()->setTitle(title_);
}

// Created on first request, which is why a const method can write the mutable member. Later calls
// return the same item.
const std::shared_ptr<UINavigationItem>& UIViewController::navigationItem() const {
    if (!navigationItem_) navigationItem_ = std::make_shared<UINavigationItem>(title_);
    return navigationItem_;
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem() const {
    // Also replaces an item that was set to null, using the current title.
    if (!tabBarItem_) tabBarItem_ = std::make_shared<UITabBarItem>(title_, nullptr, nullptr);
    return tabBarItem_;
}

void UIViewController::setAdditionalSafeAreaInsets(UIEdgeInsets insets) {
    additionalSafeAreaInsets_ = insets;
    // Does not load the view just to mark it for layout.
    if (view_) view_->setNeedsLayout();
}

void UIViewController::setNeedsStatusBarAppearanceUpdate() {
    // The status bar reads the preferences when asked (statusBarStyle).
}

// Events go from the root view's superview if it has one, then to the parent, then to the
// presenter. The result is null when there is no parent and the weak presenter link is empty.
std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    if (view_ && view_->kvSuperview()) return view_->superview();
    if (parent_) return KVSharedFromRaw<UIResponder>(parent_);
    return presenting_.lock();
}
