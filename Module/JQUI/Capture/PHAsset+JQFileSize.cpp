/*
 * Reads the byte size of an asset's first resource and keeps it on the asset object, so later
 * calls skip the resource lookup; whatever yields no number gives -1.
 */
#include "JQUI/Capture/PHAsset+JQFileSize.h"

#include <optional>

#include "Media/PHAssetResource.h"

namespace {

// The key is this variable's address; its value 0 plays no part.
const char kFileSizeKey = 0;

// The integer value of a number however key-value coding boxed it.
std::optional<long> integerIn(const std::any& value) {
    // any_cast matches the exact stored type only, so each boxing is tried in turn.
    if (const auto* n = std::any_cast<long long>(&value)) return static_cast<long>(*n);
    if (const auto* n = std::any_cast<long>(&value)) return *n;
    if (const auto* n = std::any_cast<unsigned long long>(&value)) return static_cast<long>(*n);
    if (const auto* n = std::any_cast<int>(&value)) return *n;
    if (const auto* n = std::any_cast<double>(&value)) return static_cast<long>(*n);
    return std::nullopt;
}

}  // namespace

long PHAsset_fileSize(const std::shared_ptr<PHAsset>& asset) {
    if (!asset) return -1;
    if (auto held = integerIn(asset->associatedObject(&kFileSizeKey))) return *held;
    const auto resources = PHAssetResource::assetResourcesForAsset(asset);
    if (resources.empty()) return -1;
    const std::any value = resources.front()->valueForKey("fileSize");
    const auto size = integerIn(value);
    if (!size) return -1;
    asset->setAssociatedObject(&kFileSizeKey, value);
    return *size;
}
