/*
 * Takes one screen off a navigation stack, with an animated pop if it is on top, otherwise by
 * setting a filtered copy of the stack.
 */
#include "JQFoundation/UINavigationController+JQUtil.h"

#include <algorithm>

void popViewController(UINavigationController& navigationController,
                       const std::shared_ptr<UIViewController>& viewController) {
    if (!viewController) return;
    if (navigationController.topViewController() == viewController) {
        navigationController.popViewControllerAnimated(true);
        return;
    }
    std::vector<std::shared_ptr<UIViewController>> stack = navigationController.viewControllers();
    std::erase(stack, viewController);
    navigationController.setViewControllers(std::move(stack), false);
}
