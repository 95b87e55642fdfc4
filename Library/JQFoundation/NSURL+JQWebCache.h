// File-type tests of the web cache. The font, script, style and WebP tests
// read the extension of the URL's absolute string, which runs to its end,
// query included ("a.js?v=2" is no script; a processed CDN image ending in
// "type=webp" is WebP); the JPEG and PNG tests read the path's own extension.
#pragma once

#include <optional>
#include <string>

#include "Foundation/NSURL.h"

bool jqwebCache_isResourceFont(const NSURL& url);  // ttf, otf
bool jqwebCache_isResourceJS(const NSURL& url);    // js
bool jqwebCache_isResourceCSS(const NSURL& url);   // css
bool jqwebCache_isImageWebp(const NSURL& url);     // webp, or "type=webp" in the extension
bool jqwebCache_isImageJpg(const NSURL& url);      // jpg, jpeg (path only)
bool jqwebCache_isImagePng(const NSURL& url);      // png (path only)
bool jqwebCache_isImage(const NSURL& url);         // PNG, JPEG or WebP
bool jqwebCache_isJSOrCSS(const NSURL& url);

// The value of the first query item of that name; nil when there is none
// or it has no value.
std::optional<std::string> jqwebCache_isHookedRequestId(const NSURL& url, const std::string& name);
