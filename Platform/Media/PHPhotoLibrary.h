// The photo library as far as apps ask about its permission: the member's
// answer to the photo-library question. The status starts as KV_PERMISSIONS'
// "photos" says (KVPermissionSetting.h): "ask", "denied", "restricted",
// "authorized" or "limited"; without it the member was never asked. The
// answer a pending request gets is set in advance (default: full access).
#pragma once

#include <functional>

#include "Runtime/Runtime.h"

enum class PHAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

class PHPhotoLibrary : public NSObject {
    OBJC_CLASS(PHPhotoLibrary, NSObject)
public:
    static PHAuthorizationStatus authorizationStatus();
    // Asks the member when never asked (the status becomes the prepared
    // answer), else answers the status as it stands. The handler runs on a
    // global queue, as the system's does.
    static void requestAuthorization(std::function<void(PHAuthorizationStatus status)> handler);

    // Steering.
    static void kvSetAuthorizationStatus(PHAuthorizationStatus status);
    static void kvSetAuthorizationAnswer(PHAuthorizationStatus answer);
    // How often the app asked.
    static int kvAuthorizationRequestCount();
    // The start state above, full access as the answer, no requests.
    static void kvReset();
};
