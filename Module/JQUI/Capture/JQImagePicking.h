// The answer of the pages that hand taken or picked images back (the camera
// page, the image picker page): the images, or word that the page went away
// without any. Both are optional; the defaults do nothing. Called on the
// main thread.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LWRouter/LWControllerRouteParam.h"
#include "LWUI/Assets/LWAsset.h"

class JQImagePicking {
public:
    virtual ~JQImagePicking() = default;
    virtual void didSelectImages(const std::vector<std::shared_ptr<LWAsset>>& assets) {}
    virtual void didCancelPicker() {}
};

// The parameters of a route to such a page, which carry objects: "maxCount"
// (long), "delegate" (std::shared_ptr<NSObject> adopting JQImagePicking,
// held weakly by the page) and "selectedAssets"
// (std::vector<std::shared_ptr<LWAsset>>).
using JQImagePickingRouteParams = std::map<std::string, std::any>;

// Pushes the page of `url` with those parameters on the app's navigation.
void JQImagePickingPushURL(const std::string& url, JQImagePickingRouteParams params);

// What such a route asks, read from a JQImagePickingRouteParams or from the
// JSON object of a plain route ("maxCount" only); the delegate also comes
// from the route's own delegate.
struct JQImagePickingRoute {
    std::optional<long> maxCount;
    std::shared_ptr<JQImagePicking> delegate;
    std::vector<std::shared_ptr<LWAsset>> selectedAssets;
    // maxCount minus the chosen assets, at least 0.
    unsigned long remainingCount() const;
};
JQImagePickingRoute JQImagePickingReadRoute(const LWControllerRouteParam& param);
