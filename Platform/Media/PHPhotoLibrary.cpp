#include "Media/PHPhotoLibrary.h"

#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVPermissionSetting.h"

OBJC_REGISTER(PHPhotoLibrary);

namespace {

struct PhotoLibraryState {
    std::mutex mutex;
    PHAuthorizationStatus status = PHAuthorizationStatus::NotDetermined;
    PHAuthorizationStatus answer = PHAuthorizationStatus::Authorized;
    int requests = 0;
};

PHAuthorizationStatus startStatus() {
    const auto setting = KVPermissionSetting("photos");
    if (!setting) return PHAuthorizationStatus::NotDetermined;
    if (*setting == "denied") return PHAuthorizationStatus::Denied;
    if (*setting == "restricted") return PHAuthorizationStatus::Restricted;
    if (*setting == "authorized") return PHAuthorizationStatus::Authorized;
    if (*setting == "limited") return PHAuthorizationStatus::Limited;
    return PHAuthorizationStatus::NotDetermined;
}

PhotoLibraryState& state() {
    static PhotoLibraryState* s = [] {
        auto* made = new PhotoLibraryState;  // reached by handlers still queued at exit
        made->status = startStatus();
        return made;
    }();
    return *s;
}

}  // namespace

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus() {
    std::lock_guard lock(state().mutex);
    return state().status;
}

void PHPhotoLibrary::requestAuthorization(std::function<void(PHAuthorizationStatus)> handler) {
    PHAuthorizationStatus status;
    {
        std::lock_guard lock(state().mutex);
        ++state().requests;
        if (state().status == PHAuthorizationStatus::NotDetermined) state().status = state().answer;
        status = state().status;
    }
    if (!handler) return;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [handler = std::move(handler), status] { handler(status); });
}

void PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus status) {
    std::lock_guard lock(state().mutex);
    state().status = status;
}

void PHPhotoLibrary::kvSetAuthorizationAnswer(PHAuthorizationStatus answer) {
    std::lock_guard lock(state().mutex);
    state().answer = answer;
}

int PHPhotoLibrary::kvAuthorizationRequestCount() {
    std::lock_guard lock(state().mutex);
    return state().requests;
}

void PHPhotoLibrary::kvReset() {
    std::lock_guard lock(state().mutex);
    state().status = startStatus();
    state().answer = PHAuthorizationStatus::Authorized;
    state().requests = 0;
}
