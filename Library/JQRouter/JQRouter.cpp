/*
 * Carries a URL from text to screen: the text is trimmed, parsed into a JQRouteModel and merged
 * with the caller's params, then offered to the delegate before the model routes itself. The
 * remaining methods push, present and pop controllers directly on the navigation stacks. They rely
 * on rootNavigationController_ holding LWContainerViewController entries, each wrapping the real
 * screen, which is why lookups go through containerRoot. That root has to be set before pushing or
 * searching has an effect.
 */
#include "JQRouter/JQRouter.h"

#include "JQPlatform/JQLifecycleManager.h"
#include "LWRouter/UIViewController+LWControllerTree.h"

OBJC_REGISTER(JQRouter);

namespace {
// Reads the module configuration on each call and keeps no copy. The fallback covers a missing
// module, a configuration that is not an object, a missing key and a value that is not a string.
std::string setting(const char* key, const char* fallback) {
    auto config = JQLifecycleManager::configurationForModuleNamed("RouterScheme");
    if (config && config->is_object() && config->contains(key) && (*config)[key].is_string())
        return (*config)[key].get<std::string>();
    return fallback;
}

std::string trim(const std::string& text) {
    const char* blanks = " \t\n\r\v\f";
    auto begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return {};
    // For " \tab \n" the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2
    // and "ab" remains.
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}
}  // namespace

std::string JQRouter::configuredScheme() { return setting("scheme", "brisval"); }
std::string JQRouter::configuredWebTarget() { return setting("web_target", "jqwebview"); }

// ------------------------------------------------------------ router

std::shared_ptr<JQRouter> JQRouter::instance() {
    static const std::shared_ptr<JQRouter> router = std::make_shared<JQRouter>();
    return router;
}

// Params are merged after unwrapping, so they land in the innermost model, and they win over query
// entries of the same name: a query id of "1" with params {"id": 2} ends as 2. Params that are not
// an object are ignored.
std::shared_ptr<JQRouteModel> JQRouter::routeModelWithUrl(const std::string& url, const nlohmann::json& params) {
    auto model = JQRouteModel::modelWithURL(trim(url));
    if (!model) return nullptr;
    if (params.is_object())
        for (const auto& [key, value] : params.items()) model->query[key] = value;
    return model;
}

// Shared path of the route, push and present calls by URL. Without a launch mode the model keeps
// its own. A URL that gives no model is still shown to the delegate, which may handle it, and only
// the last step is skipped.
void JQRouter::routeWithLaunchMode(const std::string& url, const nlohmann::json& params, std::optional<long> launchMode) {
    auto model = routeModelWithUrl(url, params);
    if (model && launchMode) model->launchMode = *launchMode;
    auto delegate = routerDelegate();
    // The login check is optional: the cast succeeds only when the registered delegate also
    // implements the interceptor interface. It runs before executeAction, so an intercepted route
    // never reaches that.
    if (auto interceptor = std::dynamic_pointer_cast<JQRouterLoginInterceptorDelegate>(delegate)) {
        // The block may be kept until a login ends, so it holds the router weakly and does nothing
        // once the router is gone. shared_from_this needs the router to be owned by a shared_ptr,
        // as the one from instance() is.
        std::weak_ptr<JQRouter> weakSelf = std::static_pointer_cast<JQRouter>(shared_from_this());
        if (interceptor->loginInterceptor(model, [weakSelf, url, params] {
                if (auto self = weakSelf.lock()) self->route(url, params);
            }))
            return;
    }
    if (delegate && delegate->executeAction(model)) return;
    if (model) model->route();
}

void JQRouter::route(const std::string& url, const nlohmann::json& params) { routeWithLaunchMode(url, params, std::nullopt); }
void JQRouter::pushViewControllerByUrl(const std::string& url, const nlohmann::json& params) {
    routeWithLaunchMode(url, params, LWControllerLaunchModePushNavigation);
}
void JQRouter::presentViewControllerByUrl(const std::string& url, const nlohmann::json& params) {
    routeWithLaunchMode(url, params, LWControllerLaunchModePresentNavigation);
}

std::string JQRouter::withSchemePrefix(const std::string& target) const {
    const std::string prefix = configuredScheme() + "://";
    return target.rfind(prefix, 0) == 0 ? target : prefix + target;
}
void JQRouter::pushViewControllerByTarget(const std::string& target, const nlohmann::json& params) {
    pushViewControllerByUrl(withSchemePrefix(target), params);
}
void JQRouter::presentViewControllerByTarget(const std::string& target, const nlohmann::json& params) {
    presentViewControllerByUrl(withSchemePrefix(target), params);
}

void JQRouter::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    if (!controller || !rootNavigationController_) return;
    // The container put around the controller here is what containerRoot later opens, so the
    // pop-to and visible-controller lookups depend on this wrapping.
    rootNavigationController_->pushViewController(LWContainerViewController::initWithRootViewController(controller), animated);
}

void JQRouter::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                                     std::function<void()> completion) {
    auto presenter = navigationController();
    if (!controller || !presenter) return;
    // The controller gets a navigation stack of its own, with the bar hidden, so that further
    // screens can be pushed inside the presented one.
    auto nav = std::make_shared<UINavigationController>(controller);
    nav->setModalPresentationStyle(static_cast<UIModalPresentationStyle>(0));
    nav->setNavigationBarHidden(true, false);
    presenter->presentViewController(nav, animated, std::move(completion));
}

void JQRouter::popViewControllerAnimated(bool) {
    // Going back always slides, whatever the caller asked.
    if (auto nav = navigationController(); nav && nav->viewControllers().size() >= 2) {
        nav->popViewControllerAnimated(true);
        return;
    }
    // The inner stack is down to its first screen, so the container holding the visible controller
    // is popped from the outer stack instead. Both stages need at least two entries, since the
    // first one has to stay.
    if (auto adopter = std::dynamic_pointer_cast<LWContainerViewControllerProtocol>(topVisibleViewController()))
        if (auto container = adopter->containerController())
            if (auto outer = container->navigationController(); outer && outer->viewControllers().size() >= 2)
                outer->popViewControllerAnimated(true);
}

void JQRouter::popToRootViewControllerAnimated(bool animated) {
    if (rootNavigationController_ && rootNavigationController_->viewControllers().size() >= 2)
        rootNavigationController_->popToRootViewControllerAnimated(animated);
}

namespace {
// The first controller inside a container entry, or nullptr when the entry is not a container or
// its inner stack is empty.
std::shared_ptr<UIViewController> containerRoot(const std::shared_ptr<UIViewController>& controller) {
    auto container = std::dynamic_pointer_cast<LWContainerViewController>(controller);
    if (!container || container->rootNavigationController()->viewControllers().empty()) return nullptr;
    return container->rootNavigationController()->viewControllers().front();
}
}  // namespace

bool JQRouter::popToViewControllerClass(objc::Class* cls, bool animated) {
    if (!cls || !rootNavigationController_) return false;
    for (const auto& controller : rootNavigationController_->viewControllers()) {
        auto root = containerRoot(controller);
        if (root && root->isa()->isSubclassOfClass(cls)) {
            // Searching again by the root's own class finds the same entry: any earlier match
            // would also have been a cls and would have ended this loop first.
            popToViewController(root, animated);
            return true;
        }
    }
    return false;
}

// The controller only supplies a class: the target is the lowest stack entry whose root is of that
// class or a subclass. Nothing is popped when no entry matches.
void JQRouter::popToViewController(const std::shared_ptr<UIViewController>& controller, bool animated) {
    auto nav = rootNavigationController_;
    if (!nav || !controller) return;
    // Captures the stack and the class by value because the pop may run after this method has
    // returned.
    auto pop = [nav, cls = controller->isa(), animated] {
        for (const auto& entry : nav->viewControllers()) {
            auto root = containerRoot(entry);
            if (root && root->isa()->isSubclassOfClass(cls)) {
                nav->popToViewController(entry, animated);
                return;
            }
        }
    };
    // A presented screen covers the stack, so it is dismissed first and the pop runs as the
    // completion of that dismissal.
    if (nav->presentedViewController()) nav->dismissViewControllerAnimated(animated, pop);
    else pop();
}

std::shared_ptr<UIViewController> JQRouter::topVisibleViewController() const {
    if (!rootNavigationController_) return nullptr;
    auto current = rootNavigationController_->topViewController();
    // Opens the top container before following presented controllers, so callers get the screen
    // itself; topMostViewController leaves the container in place.
    if (auto root = containerRoot(current)) current = root;
    while (current && current->presentedViewController()) current = current->presentedViewController();
    return current;
}

std::shared_ptr<UIViewController> JQRouter::topMostViewController() const {
    if (!rootNavigationController_) return nullptr;
    auto current = rootNavigationController_->topViewController();
    while (current && current->presentedViewController()) current = current->presentedViewController();
    return current;
}

std::shared_ptr<UINavigationController> JQRouter::navigationController() const {
    // Starts from the top-most controller rather than rootNavigationController_, so the result can
    // be the stack inside a presented screen.
    return lw_innerMostNavigationControllerWithNavigationBarHidden(lw_topMostController(), true);
}
