/*
 * Builds the navigation controller together with its transition delegate, and runs a hook of the
 * top screen before a pop. The factory constructs the object first and calls doInit afterwards,
 * because doInit hands the delegate a shared pointer to the finished controller. The delegate's
 * work on the view is started from doInit or from viewDidLoad, whichever finds both the view and
 * the delegate present.
 */
#include "JQUI/Base/JQHomePageNavigationController.h"

#include "JQUI/Base/JQNavigationPanGestureHandler.h"
#include "JQRouter/JQRouter.h"

OBJC_REGISTER(JQHomePageNavigationController);

namespace {

constexpr double kBackSwipeEdgeFraction = 0.15;

}  // namespace

std::shared_ptr<JQHomePageNavigationController> JQHomePageNavigationController::initWithRootViewController(
    const std::shared_ptr<UIViewController>& root) {
    auto nav = std::make_shared<JQHomePageNavigationController>(root);
    nav->doInit();
    return nav;
}

void JQHomePageNavigationController::doInit() {
    auto self = self_as<UINavigationController>();
    auto delegate = std::make_shared<JQHomePageNavigationTransitionDelegate>();
    delegate->initWithParentViewControllerGestureHandler(self, JQNavigationPanGestureHandler::class_());
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    // On a screen 390 points wide the limit is 0.15 * 390 = 58.5 points.
    delegate->setMaxAllowedSlideDistanceToLeftEdge(static_cast<float>(kBackSwipeEdgeFraction * screenWidth));
    transitionDelegate_ = delegate;
    setDelegate(delegate);
    // A view loaded before this point went through viewDidLoad without a delegate, so the call
    // missed there is made here.
    if (isViewLoaded()) delegate->navigationViewDidLoad();
}

void JQHomePageNavigationController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    if (transitionDelegate_) transitionDelegate_->navigationViewDidLoad();
}

std::shared_ptr<UIViewController> JQHomePageNavigationController::popViewControllerAnimated(bool animated) {
    // The hook runs before the pop, while the screen is still on top; a screen without it is
    // popped all the same.
    if (auto top = JQRouter::instance()->topMostViewController(); top && top->respondsToSelector(JQNeedRecordActionSelector)) {
        objc::send<void()>(top, JQNeedRecordActionSelector);
    }
    return UINavigationController::popViewControllerAnimated(animated);
}
