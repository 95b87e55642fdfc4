/*
 * Answers the app's notification permission calls from KVPushSimulator through one shared center.
 * Both requests consult the simulator synchronously on the calling thread, then deliver the result
 * asynchronously on a global queue, so callers must not expect the main thread.
 */
#include "UIKit/UNUserNotificationCenter.h"

#include "Dispatch/Dispatch.h"
#include "UIKit/KVPushSimulator.h"

OBJC_REGISTER(UNUserNotificationCenter);

std::shared_ptr<UNUserNotificationCenter> UNUserNotificationCenter::currentNotificationCenter() {
    // Never destroyed: the application's teardown at exit may still reach it.
    static const auto* center = new std::shared_ptr<UNUserNotificationCenter>(std::make_shared<UNUserNotificationCenter>());
    // Tested on each call, so a center obtained earlier does not prevent a later call from
    // throwing.
    if (!KVPushSimulator::isCenterAvailable())
        throw objc::NSException("NSInternalInconsistencyException", "bundleProxyForCurrentProcess is nil");
    return *center;
}

void UNUserNotificationCenter::requestAuthorizationWithOptionsCompletionHandler(
    unsigned options, std::function<void(bool, NSErrorPtr)> completion) {
    // Asked even without a completion, so the simulator still sees the request.
    const bool granted = KVPushSimulator::answerAuthorizationRequest(options);
    if (!completion) return;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [completion = std::move(completion), granted] { completion(granted, nullptr); });
}

void UNUserNotificationCenter::getNotificationSettingsWithCompletionHandler(
    std::function<void(const UNNotificationSettings&)> completion) {
    if (!completion) return;
    // Captured now; a status change before the block runs is not reflected.
    UNNotificationSettings settings{KVPushSimulator::authorizationStatus()};
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [completion = std::move(completion), settings] { completion(settings); });
}
