// Pass keys. A public method that only one class may call takes that
// class's key as its first parameter: only the named class can make the key,
// so the method stays closed to everyone else without opening the whole
// class to the caller as a friend would.
//
//   view->kvSetViewController(UIViewControllerKey{}, this);  // in UIViewController
#pragma once

class KVTransitionContext;
class UINavigationController;
class UIView;
class UIViewController;

// Only views can make one.
class UIViewKey {
    friend class UIView;
    UIViewKey() = default;
};

// Only view controllers can make one.
class UIViewControllerKey {
    friend class UIViewController;
    UIViewControllerKey() = default;
};

// Only navigation controllers can make one.
class UINavigationControllerKey {
    friend class UINavigationController;
    UINavigationControllerKey() = default;
};

// Only the containers' transition contexts can make one.
class KVTransitionContextKey {
    friend class KVTransitionContext;
    KVTransitionContextKey() = default;
};
