#include "App/AppDelegate.h"

#include <utility>

#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Base/JQHomePageNavigationController.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVLog/QVLogger.h"
#include "QVUser/QVUserManager.h"
#include "QVUtils/QVInstallUtils.h"
#include "QVUtils/QVNavigationSwitch.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(AppDelegate, [](objc::Class* c) {
    c->addMethod(UIAppEvent::willFinishLaunching, &AppDelegate::applicationWillFinishLaunchingWithOptions);
    c->addMethod(UIAppEvent::didFinishLaunching, &AppDelegate::applicationDidFinishLaunchingWithOptions);
    c->addMethod("endPlay", &AppDelegate::endPlay);
});

namespace {

// A controller of a class linked in from another module, made by name;
// nullptr when the class is not linked or makes no controller.
std::shared_ptr<UIViewController> makeController(const char* className) {
    objc::Class* cls = objc::lookUpClass(className);
    auto object = cls ? cls->createInstance() : nullptr;
    return std::dynamic_pointer_cast<UIViewController>(object);
}

std::shared_ptr<UIWindow> appWindow() {
    auto app = UIApplication::sharedApplication();
    auto delegate = app ? std::dynamic_pointer_cast<JQPlatformAppDelegate>(app->delegate()) : nullptr;
    return delegate ? delegate->window() : nullptr;
}

}  // namespace

std::shared_ptr<UIViewController> QVMakeLoginRootController() {
    auto login = makeController(kQVLoginViewControllerClassName);
    if (!login) {
        QVLog(5, "QVLifecycle", "Cannot create root screen %s", kQVLoginViewControllerClassName);
        login = std::make_shared<UIViewController>();
    }
    return LWContainerViewController::initWithRootViewController(login);
}

bool AppDelegate::applicationWillFinishLaunchingWithOptions(UIApplication* app,
                                                            const UIApplicationLaunchOptions& options) {
    // Styled labels keep their style whenever their text changes: the
    // label's text setter is replaced before any screen exists.
    UILabel_StyleSpecLoad();
    // A member record found on a fresh installation was left in the keychain
    // (which outlives the app) by an earlier install. It goes before any
    // module is loaded: the networking module copies the record's token into
    // the base headers, and a module may send a request long before the
    // start-up screen ends and the root is chosen.
    clearSessionOfEarlierInstall();
    // The window and the start-up screen come before the modules: the
    // screen's video opens and decodes its first frames on a background
    // queue while the modules set up on this thread. What the window shows
    // is still decided once the modules have launched.
    makeWindowAndStartUp();
    JQLifecycleManager::loadLifecycles();
    callSuper<UIAppEvent::Launch>(class_(), UIAppEvent::willFinishLaunching, app, options);
    return true;
}

void AppDelegate::makeWindowAndStartUp() {
    if (!window()) setWindow(std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds()));
    if (!startUp_) startUp_ = splashIfNeeded();
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication* app,
                                                           const UIApplicationLaunchOptions& options) {
    callSuper<UIAppEvent::Launch>(class_(), UIAppEvent::didFinishLaunching, app, options);

    QVNavigationSwitch::setLoginSwitchHandler(&AppDelegate::switchToLogin);

    makeWindowAndStartUp();  // a launch that skipped the will-finish step
    auto window = this->window();
    auto white = JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->white());
    window->setBackgroundColor(white.value_or(UIColor::whiteColor()));
    installRoot(window, std::exchange(startUp_, nullptr));
    return true;
}

std::shared_ptr<QVStartUpViewController> AppDelegate::splashIfNeeded() {
    auto startUp = std::make_shared<QVStartUpViewController>();
    startUp->setDelegate(std::dynamic_pointer_cast<QVStartUpViewControllerDelegate>(shared_from_this()));
    return startUp;
}

void AppDelegate::endPlay() {
    if (auto w = window()) installRoot(w, initializeRootViewController());
}

std::shared_ptr<UIViewController> AppDelegate::initializeRootViewController() {
    const bool loggedIn = QVUserManager::isUserLoggedIn();
    if (loggedIn && QVInstallUtils::isInstalled()) {
        if (auto tabBar = makeController(kQVTabBarControllerClassName)) return tabBar;
        // The member's session is valid; only the screen is missing from the
        // build. Keep the session (this is not a reinstall) and offer the
        // login screen as the only way on.
        QVLog(5, "QVLifecycle", "Cannot create root screen %s for a logged-in member: showing the login screen",
              kQVTabBarControllerClassName);
        Bugly::reportError(
            NSError::errorWithDomain(std::string("[AppDelegate , msg:root screen missing ") +
                                         kQVTabBarControllerClassName + "]",
                                     205));
        return QVMakeLoginRootController();
    }
    auto root = QVMakeLoginRootController();
    QVInstallUtils::setInstalledWithClearInfo(loggedIn);
    return root;
}

void AppDelegate::clearSessionOfEarlierInstall() {
    if (QVInstallUtils::isInstalled() || !QVUserManager::isUserLoggedIn()) return;
    // Only the record and the session context: the cookies, caches and
    // storage of that install went with its container. The install flag is
    // still set by the root choice, as on any first launch.
    QVUserManager::currentUser()->logout();
    QVUserManager::clearSessionContext();
    QVLog(3, "QVLifecycle", "Cleared the member session of an earlier install");
}

void AppDelegate::installRoot(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIViewController>& root) {
    auto navigation = JQHomePageNavigationController::initWithRootViewController(root);
    navigation->setNavigationBarHidden(true);
    JQRouter::instance()->setRootNavigationController(navigation);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
}

void AppDelegate::switchToLogin() {
    auto window = appWindow();
    if (!window) return;
    auto login = QVMakeLoginRootController();
    std::weak_ptr<UIWindow> weakWindow = window;
    UIView::transitionWithView(window, 0.5, UIViewAnimationOptionTransitionFlipFromLeft, [weakWindow, login] {
        auto w = weakWindow.lock();
        if (!w) return;
        const bool enabled = UIView::areAnimationsEnabled();
        UIView::setAnimationsEnabled(false);
        installRoot(w, login);
        UIView::setAnimationsEnabled(enabled);
    });
}
