// The launch module "WebImage": sizes the image cache (30 MiB of decoded
// images in memory, 512 MiB of files on disk) and adds the WebP coder,
// before the first screen loads an image.
#pragma once

#include <cstdint>

#include "JQPlatform/JQAppLifecycle.h"

inline constexpr uint64_t kJQWebImageMemoryCostLimit = 31457280;
inline constexpr uint64_t kJQWebImageDiskSizeLimit = 536870912;

class JQLifecycleWebImage : public NSObject {
    OBJC_CLASS(JQLifecycleWebImage, NSObject)
public:
    id initWithConfig(const nlohmann::json&) { return shared_from_this(); }
    bool applicationWillFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
};
