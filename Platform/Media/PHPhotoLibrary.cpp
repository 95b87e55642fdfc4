/*
 * Keeps one process-wide permission record behind a mutex, and runs photo changes one after
 * another on a serial queue. A change block's creation requests gather in a list found through a
 * thread-local pointer; the list is committed after the block returns, then observers and the
 * completion handler are told. App callbacks are called with neither mutex held, so they may call
 * back into the library.
 */
#include "Media/PHPhotoLibrary.h"

#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVPermissionSetting.h"
#include "Media/KVPhotoChange.h"
#include "Media/PHLimitedLibraryPickerController.h"

OBJC_REGISTER(PHPhotoLibrary);

// Returns the pointer by reference so that performChanges can set it. It is null on a thread that
// is not inside a change block.
std::vector<KVPhotoCreation>*& KVCurrentPhotoChange() {
    thread_local std::vector<KVPhotoCreation>* current = nullptr;
    return current;
}

namespace {

struct PhotoLibraryState {
    std::mutex mutex;
    PHAuthorizationStatus status = PHAuthorizationStatus::NotDetermined;
    PHAuthorizationStatus answer = PHAuthorizationStatus::Authorized;
    int requests = 0;
};

// A missing setting, "ask" and an unknown word all give NotDetermined.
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
        // Only an undecided status takes the prepared answer. With Limited prepared, the first
        // request turns NotDetermined into Limited; preparing Denied afterwards changes nothing
        // for the second request.
        if (state().status == PHAuthorizationStatus::NotDetermined) state().status = state().answer;
        // Copied under the lock, so the handler gets the status as of this request even if it
        // changes before the handler runs.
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
    // Reads the setting again while the mutex is held, so startStatus must not take that mutex
    // itself.
    state().status = startStatus();
    state().answer = PHAuthorizationStatus::Authorized;
    state().requests = 0;
}

std::shared_ptr<PHPhotoLibrary> PHPhotoLibrary::sharedPhotoLibrary() {
    // The pointer is never deleted, so the library stays alive for blocks still queued at exit.
    static auto* shared = new std::shared_ptr<PHPhotoLibrary>(std::make_shared<PHPhotoLibrary>());
    return *shared;
}

namespace {

dispatch_queue_t changeQueue() {
    static dispatch_queue_t queue = dispatch_queue_create("com.kv.photolibrary.changes", DISPATCH_QUEUE_SERIAL);
    return queue;
}

}  // namespace

void PHPhotoLibrary::performChanges(std::function<void()> changeBlock,
                                    std::function<void(bool, const NSErrorPtr&)> completionHandler) {
    // Needs the library to be owned by a shared_ptr. The captured copy keeps it alive until the
    // change has run.
    auto self = std::static_pointer_cast<PHPhotoLibrary>(shared_from_this());
    dispatch_async(changeQueue(), [self, changeBlock = std::move(changeBlock),
                                   completionHandler = std::move(completionHandler)] {
        std::vector<KVPhotoCreation> creations;
        KVCurrentPhotoChange() = &creations;
        if (changeBlock) changeBlock();
        // Cleared before the list goes out of scope, since the thread may later run other work
        // that would find a dangling pointer.
        KVCurrentPhotoChange() = nullptr;
        NSErrorPtr error = KVPhotoLibrary::commit(creations);
        // An empty or failed change tells no observer, yet its completion handler still runs.
        // Observers are only queued here, so they may hear before or after that handler.
        if (!error && !creations.empty()) self->kvLibraryDidChange();
        if (completionHandler) completionHandler(!error, error);
    });
}

void PHPhotoLibrary::registerChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(observersMutex_);
    // Duplicates are kept: an observer registered twice is told twice per change.
    observers_.push_back(observer);
}

void PHPhotoLibrary::unregisterChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer) {
    std::lock_guard lock(observersMutex_);
    // Removes each entry for this observer, double registrations included, and sweeps out those
    // whose observer is gone. A null argument does only the sweep.
    std::erase_if(observers_, [&](const auto& weak) {
        auto held = weak.lock();
        return !held || held == observer;
    });
}

void PHPhotoLibrary::kvLibraryDidChange() {
    // Strong references are gathered under the lock and used after it. An observer unregistered
    // after this point is still told once more, and the queued block keeps it alive until then.
    std::vector<std::shared_ptr<PHPhotoLibraryChangeObserver>> told;
    {
        std::lock_guard lock(observersMutex_);
        std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : observers_)
            if (auto held = weak.lock()) told.push_back(std::move(held));
    }
    for (auto& observer : told) {
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                       [observer] { observer->photoLibraryDidChange(PHChange{}); });
    }
}

void PHPhotoLibrary::presentLimitedLibraryPickerFromViewController(const std::shared_ptr<UIViewController>& controller) {
    if (!controller) return;
    auto picker = std::make_shared<PHLimitedLibraryPickerController>();
    picker->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    controller->presentViewController(picker, true);
}
