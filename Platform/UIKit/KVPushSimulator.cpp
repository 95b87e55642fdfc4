/*
 * Plays the device's part in notification permission and delivery, from one process-wide state
 * behind a mutex. Tests set the user's answer or the status, and the permission request reads and
 * updates them. An arriving notification is first recorded on the main queue, then offered to the
 * centre's delegate if the app is active; the delegate's answer is written back into that record.
 * Taps go to the delegate without being recorded.
 */
#include "UIKit/KVPushSimulator.h"

#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVPermissionSetting.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UNNotification.h"
#include "UIKit/UNNotificationResponse.h"

namespace {

struct State {
    std::mutex mutex;
    bool userAllows = true;
    bool centerAvailable = true;
    UNAuthorizationStatus status = UNAuthorizationStatus::NotDetermined;
    size_t requests = 0;
    std::vector<KVPushSimulator::Presentation> presentations;
};

// The permission as KV_PERMISSIONS' "notifications" describes it.
UNAuthorizationStatus startStatus() {
    const auto setting = KVPermissionSetting("notifications");
    if (!setting) return UNAuthorizationStatus::NotDetermined;
    if (*setting == "denied") return UNAuthorizationStatus::Denied;
    if (*setting == "authorized") return UNAuthorizationStatus::Authorized;
    if (*setting == "provisional") return UNAuthorizationStatus::Provisional;
    if (*setting == "ephemeral") return UNAuthorizationStatus::Ephemeral;
    return UNAuthorizationStatus::NotDetermined;
}

State& state() {
    // Allocated once and never destroyed, so late callbacks can still lock the mutex while the
    // process shuts down. The initial status is read on first use.
    static State* s = [] {
        auto* made = new State;
        made->status = startStatus();
        return made;
    }();
    return *s;
}

std::shared_ptr<UNNotification> notificationOf(const nlohmann::json& userInfo) {
    auto notification = std::make_shared<UNNotification>();
    // The object's address makes the identifier differ between notifications that are alive at the
    // same time.
    notification->identifier = "kv-push-" + std::to_string(reinterpret_cast<uintptr_t>(notification.get()));
    notification->userInfo = userInfo;
    return notification;
}

}  // namespace

void KVPushSimulator::setUserAllowsNotifications(bool allows) {
    std::lock_guard lock(state().mutex);
    state().userAllows = allows;
}

UNAuthorizationStatus KVPushSimulator::authorizationStatus() {
    std::lock_guard lock(state().mutex);
    return state().status;
}

void KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus status) {
    std::lock_guard lock(state().mutex);
    state().status = status;
}

size_t KVPushSimulator::authorizationRequests() {
    std::lock_guard lock(state().mutex);
    return state().requests;
}

void KVPushSimulator::setCenterAvailable(bool available) {
    std::lock_guard lock(state().mutex);
    state().centerAvailable = available;
}

bool KVPushSimulator::isCenterAvailable() {
    std::lock_guard lock(state().mutex);
    return state().centerAvailable;
}

// Counts each request, but the user's answer matters only while the status is undetermined. After
// a denial, a later setUserAllowsNotifications(true) changes nothing until the status is set or
// reset.
bool KVPushSimulator::answerAuthorizationRequest(unsigned) {
    std::lock_guard lock(state().mutex);
    ++state().requests;
    if (state().status == UNAuthorizationStatus::NotDetermined)
        state().status = state().userAllows ? UNAuthorizationStatus::Authorized : UNAuthorizationStatus::Denied;
    return state().status == UNAuthorizationStatus::Authorized;
}

void KVPushSimulator::deliverRemoteNotification(const nlohmann::json& userInfo) {
    // The lambda takes its own copy of userInfo, since the caller's may be gone when the main
    // queue runs it.
    dispatch_async(dispatch_get_main_queue(), [userInfo] {
        size_t index;
        {
            // The lock covers only the recording. The delegate may answer inside the call below,
            // and its handler takes the same non-recursive mutex, so holding the lock would
            // deadlock.
            std::lock_guard lock(state().mutex);
            index = state().presentations.size();
            state().presentations.push_back({userInfo, std::nullopt});
        }
        auto app = UIApplication::sharedApplication();
        // The record stays with empty options here, as it does when no delegate handles the
        // message.
        if (!app || app->applicationState() != UIApplicationState::Active) return;
        auto center = UNUserNotificationCenter::currentNotificationCenter();
        id delegate = center->delegate.lock();
        if (!delegate || !delegate->respondsToSelector(UIAppEvent::willPresentNotification)) return;
        // The handler holds the record's index, not a reference, because later deliveries may move
        // the vector's elements while the answer is pending.
        objc::send<UIAppEvent::WillPresentNotification>(
            delegate, UIAppEvent::willPresentNotification, center.get(), notificationOf(userInfo),
            std::function<void(UNNotificationPresentationOptions)>([index](UNNotificationPresentationOptions options) {
                std::lock_guard lock(state().mutex);
                // A reset in between empties the list.
                if (index < state().presentations.size()) state().presentations[index].options = options;
            }));
    });
}

void KVPushSimulator::tapNotification(const nlohmann::json& userInfo) {
    dispatch_async(dispatch_get_main_queue(), [userInfo] {
        auto center = UNUserNotificationCenter::currentNotificationCenter();
        // Locking the weak delegate keeps it alive for the whole call.
        id delegate = center->delegate.lock();
        if (!delegate || !delegate->respondsToSelector(UIAppEvent::didReceiveNotificationResponse)) return;
        auto response = std::make_shared<UNNotificationResponse>();
        response->notification = notificationOf(userInfo);
        objc::send<UIAppEvent::DidReceiveResponse>(delegate, UIAppEvent::didReceiveNotificationResponse, center.get(),
                                                   response, std::function<void()>([] {}));
    });
}

std::vector<KVPushSimulator::Presentation> KVPushSimulator::presentations() {
    std::lock_guard lock(state().mutex);
    return state().presentations;
}

void KVPushSimulator::reset() {
    std::lock_guard lock(state().mutex);
    state().userAllows = true;
    state().centerAvailable = true;
    // Reads the permission setting again, so a configured "denied" survives a reset.
    state().status = startStatus();
    state().requests = 0;
    state().presentations.clear();
}
