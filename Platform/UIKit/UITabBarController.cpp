/*
 * Keeps one child controller per tab and shows the selected child's view behind the tab bar. A tap
 * runs from the bar's handler through kvTabTappedAtIndex, where the delegate may refuse, to
 * setSelectedIndex, which swaps the views and, while on screen, wraps the swap in appearance
 * calls. controllers_ and selectedIndex_ decide what is shown; the bar holds copies of the items
 * and the selection, so code that changes either must update the bar as well.
 */
#include "UIKit/UITabBarController.h"

#include <algorithm>

#include "UIKit/UINavigationController.h"
#include "UIKit/UIWindow.h"

namespace {
// The tab bar controller's own view: the selected child's view under the bar.
class KVTabLayoutContainerView : public UIView {
    OBJC_CLASS(KVTabLayoutContainerView, UIView)
public:
    using UIView::UIView;
    // Runs after the view's own layout and lets the controller place the bar and the child.
    std::function<void()> onLayout;
    void layoutSubviews() override {
        UIView::layoutSubviews();
        if (onLayout) onLayout();
    }
};
}  // namespace

OBJC_REGISTER(KVTabLayoutContainerView);
OBJC_REGISTER(UITabBarController);

UITabBarController::UITabBarController() = default;
UITabBarController::~UITabBarController() {
    // The view and the bar may outlive the controller: they stop calling it.
    if (auto v = std::dynamic_pointer_cast<KVTabLayoutContainerView>(viewIfLoaded())) v->onLayout = nullptr;
    if (tabBar_) tabBar_->kvSetTapHandler(nullptr);
}

// Made on first use, so tabs set earlier are copied in here; later changes reach the bar through
// setViewControllers and setSelectedIndex.
const std::shared_ptr<UITabBar>& UITabBarController::tabBar() const {
    if (!tabBar_) {
        tabBar_ = std::make_shared<UITabBar>();
        auto* self = const_cast<UITabBarController*>(this);
        tabBar_->kvSetTapHandler([self](size_t index) { self->kvTabTappedAtIndex(index); });
        std::vector<std::shared_ptr<UITabBarItem>> items;
        for (const auto& c : controllers_) items.push_back(c->tabBarItem());
        tabBar_->setItems(items);
        // Without tabs the index is NSNotFound, which fails this check and leaves the bar with no
        // selection.
        if (selectedIndex_ < items.size()) tabBar_->setSelectedItem(items[selectedIndex_]);
    }
    return tabBar_;
}

void UITabBarController::loadView() {
    auto view = std::make_shared<KVTabLayoutContainerView>(UIScreen::mainScreen()->bounds());
    UITabBarController* self = this;
    // A raw pointer, because the controller owns the view and a shared_ptr in its closure would
    // form a cycle.
    view->onLayout = [self] { self->layoutContent(); };
    setView(view);
    view->addSubview(tabBar());
}

void UITabBarController::viewDidLoad() {
    UIViewController::viewDidLoad();
    installSelectedView();
    kvUpdateTabBarVisibility();
}

void UITabBarController::layoutContent() {
    auto v = viewIfLoaded();
    if (!v) return;
    const CGRect b = v->bounds();
    const auto& bar = tabBar();
    // In a view 844 high with a bottom inset of 34, the bar is 83 high and starts at 761.
    const CGFloat height = UITabBar::kHeight + v->safeAreaInsets().bottom;
    bar->setFrame(CGRectMake(0, b.size.height - height, b.size.width, height));
    // The child's view fills the whole bounds and would otherwise cover the bar.
    v->bringSubviewToFront(bar);
    if (auto selected = selectedViewController()) {
        if (auto sv = selected->viewIfLoaded(); sv && sv->kvSuperview() == v.get()) sv->setFrame(b);
    }
}

UIEdgeInsets UITabBarController::kvInsetsCoveredForChild(const UIViewController*) const {
    auto v = viewIfLoaded();
    if (!v || !tabBar_ || tabBar_->isHidden()) return UIEdgeInsetsZero;
    UIEdgeInsets insets{};
    // The strip the bar covers at the bottom, so a child that runs under it can keep its content
    // clear: 844 - 761 = 83.
    insets.bottom = std::max<CGFloat>(0, v->bounds().size.height - CGRectGetMinY(tabBar_->frame()));
    return insets;
}

bool UITabBarController::isOnScreen() const {
    auto v = viewIfLoaded();
    if (!v || !v->window()) return false;
    // Being in a window is not enough: children get appearance calls from here just while this
    // controller is itself appearing or has appeared.
    const auto s = kvAppearanceState();
    return s == AppearanceState::Appearing || s == AppearanceState::Appeared;
}

// Can be called repeatedly, since a view already in place is left alone. Unselected children are
// checked through viewIfLoaded, so this does not load their views.
void UITabBarController::installSelectedView() {
    auto v = viewIfLoaded();
    if (!v) return;
    auto selected = selectedViewController();
    for (const auto& c : controllers_) {
        if (c == selected) continue;
        if (auto cv = c->viewIfLoaded(); cv && cv->kvSuperview() == v.get()) cv->removeFromSuperview();
    }
    if (!selected) return;
    const auto& sv = selected->view();
    if (sv->kvSuperview() != v.get()) {
        sv->setFrame(v->bounds());
        sv->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        v->insertSubviewBelowSubview(sv, tabBar());
    }
}

std::vector<std::shared_ptr<UIViewController>> UITabBarController::kvChildViewControllersForAppearance() const {
    // The selected view is put in place before its controller is handed out for appearance calls.
    const_cast<UITabBarController*>(this)->installSelectedView();
    if (auto selected = selectedViewController()) return {selected};
    return {};
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
    return selectedIndex_ < controllers_.size() ? controllers_[selectedIndex_] : nullptr;
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool) {
    auto self = KVSharedFromRaw<UIViewController>(this);
    auto oldSelected = selectedViewController();
    // Taken before anything changes, like oldSelected, because the steps below alter both answers.
    const bool onScreen = isOnScreen();
    for (const auto& old : controllers_) {
        if (std::find(controllers.begin(), controllers.end(), old) != controllers.end()) continue;
        old->willMoveToParentViewController(nullptr);
        if (auto ov = old->viewIfLoaded()) {
            // Just the child that was showing gets the disappearance pair, wrapped around the
            // removal of its view.
            if (old == oldSelected && onScreen) old->beginAppearanceTransition(false, false);
            ov->removeFromSuperview();
            if (old == oldSelected && onScreen) old->endAppearanceTransition();
        }
        old->removeFromParentViewController();
    }
    controllers_.clear();
    for (auto& c : controllers) {
        // Drops nulls and repeats: {A, null, A, B} becomes {A, B}.
        if (!c || std::find(controllers_.begin(), controllers_.end(), c) != controllers_.end()) continue;
        controllers_.push_back(c);
        // Children kept from the old list already have this parent and get no second round of
        // parent calls.
        if (c->kvParentRaw() != this) {
            addChildViewController(c);
            c->didMoveToParentViewController(self);
        }
    }
    if (controllers_.empty()) {
        selectedIndex_ = NSNotFound;
    } else if (selectedIndex_ >= controllers_.size()) {
        // Also taken when the index was NSNotFound, so the first tabs ever set select the first
        // one.
        selectedIndex_ = 0;
    }
    if (tabBar_) {
        std::vector<std::shared_ptr<UITabBarItem>> items;
        for (const auto& c : controllers_) items.push_back(c->tabBarItem());
        tabBar_->setItems(items);
        tabBar_->setSelectedItem(selectedIndex_ < items.size() ? items[selectedIndex_] : nullptr);
    }
    auto newSelected = selectedViewController();
    if (onScreen && newSelected && newSelected != oldSelected) newSelected->beginAppearanceTransition(true, false);
    installSelectedView();
    if (onScreen && newSelected && newSelected != oldSelected) {
        // Layout finishes before the transition ends, so the child has its final frames by then.
        newSelected->view()->layoutIfNeeded();
        newSelected->endAppearanceTransition();
    }
    kvUpdateTabBarVisibility();
}

void UITabBarController::setSelectedIndex(size_t index) {
    if (index >= controllers_.size() || index == selectedIndex_) return;
    // Appearance calls run code of the children, which may release this controller.
    auto keep = KVSharedFromRaw(this);
    auto from = selectedViewController();
    auto to = controllers_[index];
    if (viewIfLoaded()) to->loadViewIfNeeded();  // loads before the appearance calls
    selectedIndex_ = index;
    if (tabBar_) tabBar_->setSelectedItem(to->tabBarItem());
    const bool onScreen = isOnScreen();
    if (onScreen) {
        // Both transitions begin before the views are swapped and end after it, the outgoing child
        // first each time.
        if (from) from->beginAppearanceTransition(false, false);
        to->beginAppearanceTransition(true, false);
    }
    installSelectedView();
    if (onScreen) {
        to->view()->layoutIfNeeded();
        if (from) from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
    kvUpdateTabBarVisibility();
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller) {
    auto it = std::find(controllers_.begin(), controllers_.end(), controller);
    if (it != controllers_.end()) setSelectedIndex(static_cast<size_t>(it - controllers_.begin()));
}

void UITabBarController::kvTabTappedAtIndex(size_t index) {
    if (index >= controllers_.size()) return;
    auto keep = KVSharedFromRaw(this);
    auto controller = controllers_[index];
    // A refusal needs nothing undone, as the bar does not change its selection on a tap.
    if (auto d = delegate(); d && !d->tabBarControllerShouldSelectViewController(this, controller)) return;
    if (index == selectedIndex_) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(controller)) nav->popToRootViewControllerAnimated(true);
    } else {
        setSelectedIndex(index);
    }
    // Sent for a tap on the current tab too.
    if (auto d = delegate()) d->tabBarControllerDidSelectViewController(this, controller);
}

void UITabBarController::kvUpdateTabBarVisibility() {
    bool hide = false;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(selectedViewController())) {
        // Looks at the whole stack: a hiding controller keeps the bar hidden even below one that
        // does not hide it.
        for (const auto& c : nav->viewControllers()) hide = hide || c->hidesBottomBarWhenPushed();
    }
    const auto& bar = tabBar();
    if (bar->isHidden() == hide) return;
    bar->setHidden(hide);
    if (auto selected = selectedViewController()) {
        // Hiding or showing the bar changes the insets the child is given, so it must lay out
        // again.
        if (auto sv = selected->viewIfLoaded()) sv->setNeedsLayout();
    }
}
