/*
 * Reads the primary icon's name from the main bundle's info dictionary and loads icon images by
 * name or by type. A type is turned into a name, the name into a file base, and the file base into
 * the key for the shared image cache, with the bundle as the last resort. Since no alternate name
 * is ever reported as in use, the type in use is 0.
 */
#include "JQUI/Views/UIApplication+JQAppIcon.h"

#include <cmath>

#include "JQStyle/JQStyleSpec.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "JQWebImage/Loader/KVImageCache.h"
#include "UIKit/UIScreen.h"

std::string UIApplication_primaryIconName() {
    auto bundle = NSBundle::mainBundle();
    if (!bundle) return {};
    const nlohmann::json& info = bundle->infoDictionary();
    const nlohmann::json* node = &info;
    for (const char* key : {"CFBundleIcons", "CFBundlePrimaryIcon", "CFBundleIconFiles"}) {
        // Checks each level before stepping into it, so a missing key or a value that is not an
        // object gives an empty name.
        if (!node->is_object() || !node->contains(key)) return {};
        node = &(*node)[key];
    }
    // The last entry of the list is the one used, and it must be a string.
    if (!node->is_array() || node->empty() || !node->back().is_string()) return {};
    return node->back().get<std::string>();
}

std::shared_ptr<UIImage> UIApplication_primaryIconImage() {
    return JQStyleSpec::getImageWithName(UIApplication_primaryIconName());
}

// This platform always shows the primary icon: there is no alternate icon
// to switch to.
std::optional<std::string> UIApplication_usingAlternateIconName() { return std::nullopt; }

bool UIApplication_isUsingAlternateIcon() { return UIApplication_usingAlternateIconName().has_value(); }

JQAppIconType UIApplication_usingIconType() {
    return UIApplication_alternateAppIconTypeForName(UIApplication_usingAlternateIconName());
}

JQAppIconType UIApplication_alternateAppIconTypeForName(const std::optional<std::string>& name) {
    return name && *name == "pro" ? 1 : 0;
}

std::string UIApplication_alternateAppIconNameForType(JQAppIconType type) { return type == 1 ? "pro" : ""; }

std::string UIApplication_alternateAppIconFileBase(const std::optional<std::string>& name) {
    std::string base;
    // No name and an empty name both give the primary icon's file. With "pro", a primary name of
    // "Icon" and a scale of 3, the result is "pro-Icon@3x".
    if (name && !name->empty()) base = *name + "-";
    const long scale = std::lround(UIScreen::mainScreen()->scale());
    return base + UIApplication_primaryIconName() + "@" + std::to_string(scale) + "x";
}

std::shared_ptr<UIImage> UIApplication_alternateAppIconImageForName(const std::optional<std::string>& name) {
    // No name gives no image, while an empty name goes on to the primary icon; type 0 arrives here
    // as an empty name.
    if (!name) return nullptr;
    const std::string base = UIApplication_alternateAppIconFileBase(name);
    const std::string key = base + ".png";
    // The image loader's shared cache: memory first, then its disk copy;
    // a miss reads the bundle's file and stores it in both.
    auto cache = KVImageCache::sharedImageCache();
    if (auto image = cache->imageFromMemoryCacheForKey(key)) return image;
    const double scale = UIScreen::mainScreen()->scale();
    if (auto data = cache->diskImageDataForKey(key)) {
        // Disk data that does not decode is passed over, and the bundle's file is tried instead.
        if (auto image = UIImage::imageWithData(*data, scale)) {
            cache->storeImageToMemory(image, key);
            return image;
        }
    }
    auto bundle = NSBundle::mainBundle();
    auto path = bundle ? bundle->pathForResource(base, "png") : std::nullopt;
    auto data = path ? NSFileManager::defaultManager()->contentsAtPath(*path) : std::nullopt;
    auto image = data ? UIImage::imageWithData(*data, scale) : nullptr;
    // Returns before the two stores, so data that is missing or does not decode is not cached.
    if (!image) return nullptr;
    cache->storeImageToMemory(image, key);
    cache->storeImageDataToDisk(*data, key);
    return image;
}

std::shared_ptr<UIImage> UIApplication_alternateAppIconImageForType(JQAppIconType type) {
    return UIApplication_alternateAppIconImageForName(UIApplication_alternateAppIconNameForType(type));
}
