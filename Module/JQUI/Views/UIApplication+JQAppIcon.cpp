#include "JQUI/Views/UIApplication+JQAppIcon.h"

#include <cmath>
#include <map>
#include <mutex>

#include "JQStyle/JQStyleSpec.h"
#include "Foundation/NSBundle.h"
#include "UIKit/UIScreen.h"

std::string UIApplication_primaryIconName() {
    auto bundle = NSBundle::mainBundle();
    if (!bundle) return {};
    const nlohmann::json& info = bundle->infoDictionary();
    const nlohmann::json* node = &info;
    for (const char* key : {"CFBundleIcons", "CFBundlePrimaryIcon", "CFBundleIconFiles"}) {
        if (!node->is_object() || !node->contains(key)) return {};
        node = &(*node)[key];
    }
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
    if (name && !name->empty()) base = *name + "-";
    const long scale = std::lround(UIScreen::mainScreen()->scale());
    return base + UIApplication_primaryIconName() + "@" + std::to_string(scale) + "x";
}

std::shared_ptr<UIImage> UIApplication_alternateAppIconImageForName(const std::optional<std::string>& name) {
    if (!name) return nullptr;
    const std::string base = UIApplication_alternateAppIconFileBase(name);
    const std::string key = base + ".png";
    // Images already read stay in memory under their key.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<UIImage>> cache;
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto bundle = NSBundle::mainBundle();
    auto path = bundle ? bundle->pathForResource(base, "png") : std::nullopt;
    auto image = path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
    if (image) cache[key] = image;
    return image;
}

std::shared_ptr<UIImage> UIApplication_alternateAppIconImageForType(JQAppIconType type) {
    return UIApplication_alternateAppIconImageForName(UIApplication_alternateAppIconNameForType(type));
}
