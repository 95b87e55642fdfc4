/*
 * Keeps one login-switch handler behind a mutex and runs it on the main thread. The handler is
 * looked up only when the switch runs, so a queued switch uses whichever one is installed by then.
 */
#include "QVUtils/QVNavigationSwitch.h"

#include <mutex>

#include "Dispatch/Dispatch.h"

namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

QVNavigationSwitch::SwitchHandler& handlerSlot() {
    static QVNavigationSwitch::SwitchHandler handler;
    return handler;
}

void runHandler() {
    QVNavigationSwitch::SwitchHandler handler;
    {
        std::lock_guard lk(handlerMutex());
        // Copied so that it runs unlocked and may install another handler.
        handler = handlerSlot();
    }
    if (handler) handler();
}

}  // namespace

void QVNavigationSwitch::switchNavigationControllerToLogin() {
    if (KVIsMainThread())
        runHandler();
    else
        dispatch_async(dispatch_get_main_queue(), runHandler);
}

void QVNavigationSwitch::setLoginSwitchHandler(SwitchHandler handler) {
    std::lock_guard lk(handlerMutex());
    handlerSlot() = std::move(handler);
}
