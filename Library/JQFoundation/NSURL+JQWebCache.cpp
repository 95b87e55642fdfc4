/*
 * Sorts URLs into web resource kinds by extension and looks up one query value. Two helpers supply
 * a lower-cased extension, one from the whole absolute string and one from the path alone, and the
 * tests compare it with lower-case names, so "A.PNG" counts as a PNG. The combined tests only join
 * the single ones.
 */
#include "JQFoundation/NSURL+JQWebCache.h"

#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURLComponents.h"

namespace {

std::string absoluteExtension(const NSURL& url) {
    return NSStringLowercase(NSStringPathExtension(url.absoluteString()));
}

std::string pathExtension(const NSURL& url) { return NSStringLowercase(url.pathExtension()); }

}  // namespace

bool jqwebCache_isResourceFont(const NSURL& url) {
    const std::string ext = absoluteExtension(url);
    return ext == "ttf" || ext == "otf";
}

bool jqwebCache_isResourceJS(const NSURL& url) { return absoluteExtension(url) == "js"; }

bool jqwebCache_isResourceCSS(const NSURL& url) { return absoluteExtension(url) == "css"; }

bool jqwebCache_isImageWebp(const NSURL& url) {
    const std::string ext = absoluteExtension(url);
    // "a.png?type=webp" has the extension "png?type=webp" here and "png" in the path, so it passes
    // both this test and the PNG one.
    return ext == "webp" || ext.find("type=webp") != std::string::npos;
}

bool jqwebCache_isImageJpg(const NSURL& url) {
    const std::string ext = pathExtension(url);
    return ext == "jpg" || ext == "jpeg";
}

bool jqwebCache_isImagePng(const NSURL& url) { return pathExtension(url) == "png"; }

bool jqwebCache_isImage(const NSURL& url) {
    return jqwebCache_isImagePng(url) || jqwebCache_isImageJpg(url) || jqwebCache_isImageWebp(url);
}

bool jqwebCache_isJSOrCSS(const NSURL& url) { return jqwebCache_isResourceJS(url) || jqwebCache_isResourceCSS(url); }

std::optional<std::string> jqwebCache_isHookedRequestId(const NSURL& url, const std::string& name) {
    auto components = NSURLComponents::componentsWithString(url.absoluteString());
    if (!components) return std::nullopt;
    const auto items = components->queryItems();
    if (!items) return std::nullopt;
    for (const auto& item : *items) {
        // The first match ends the search even without a value; a later duplicate that has one is
        // not consulted.
        if (item.name == name) return item.value;
    }
    return std::nullopt;
}
