// The photo library: its permission (the member's answer to the
// photo-library question), its changes (change blocks that create assets,
// run on the library's own serial queue) and the observers told of changes. The status starts as KV_PERMISSIONS'
// "photos" says (KVPermissionSetting.h): "ask", "denied", "restricted",
// "authorized" or "limited"; without it the member was never asked. The
// answer a pending request gets is set in advance (default: full access).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/NSError.h"

#include "Runtime/Runtime.h"

enum class PHAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

// What changed; the observers here read the library again.
struct PHChange {};

class UIViewController;

class PHPhotoLibraryChangeObserver {
public:
    virtual ~PHPhotoLibraryChangeObserver() = default;
    // On a queue of the library's, never the main thread.
    virtual void photoLibraryDidChange(const PHChange& change) = 0;
};

class PHPhotoLibrary : public NSObject {
    OBJC_CLASS(PHPhotoLibrary, NSObject)
public:
    static std::shared_ptr<PHPhotoLibrary> sharedPhotoLibrary();

    // Runs the block on the library's serial queue, where asset creation
    // requests (PHAssetChangeRequest) may be made, then writes what they ask
    // all or nothing and calls the handler on that queue (the library's
    // completion queue) with success and the error. Observers hear of a
    // change that wrote something.
    void performChanges(std::function<void()> changeBlock,
                        std::function<void(bool success, const NSErrorPtr& error)> completionHandler);

    // Held weakly; told on a global queue.
    void registerChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer);
    void unregisterChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer);
    // Tells the observers the folder changed (a save, or a test that moved
    // files by hand).
    void kvLibraryDidChange();

    static PHAuthorizationStatus authorizationStatus();
    // Asks the member when never asked (the status becomes the prepared
    // answer), else answers the status as it stands. The handler runs on a
    // global queue, as the system's does.
    static void requestAuthorization(std::function<void(PHAuthorizationStatus status)> handler);
    // Shows the page on which a member with limited access changes it
    // (PHLimitedLibraryPickerController), presented from `controller`.
    void presentLimitedLibraryPickerFromViewController(const std::shared_ptr<UIViewController>& controller);

    // Steering.
    static void kvSetAuthorizationStatus(PHAuthorizationStatus status);
    static void kvSetAuthorizationAnswer(PHAuthorizationStatus answer);
    // How often the app asked.
    static int kvAuthorizationRequestCount();
    // The start state above, full access as the answer, no requests.
    static void kvReset();

private:
    std::mutex observersMutex_;
    std::vector<std::weak_ptr<PHPhotoLibraryChangeObserver>> observers_;
};
