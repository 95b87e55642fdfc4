// Names, types and images of the app's primary and alternate icons.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIImage.h"

// Icon types: 0 the primary icon, 1 the "pro" icon.
using JQAppIconType = unsigned long;

// The last entry at "CFBundleIcons.CFBundlePrimaryIcon.CFBundleIconFiles" of
// the main bundle's information ("" when there is none).
std::string UIApplication_primaryIconName();
std::shared_ptr<UIImage> UIApplication_primaryIconImage();
// The current alternate icon name; nullopt while the primary icon is in use.
std::optional<std::string> UIApplication_usingAlternateIconName();
bool UIApplication_isUsingAlternateIcon();
JQAppIconType UIApplication_usingIconType();
JQAppIconType UIApplication_alternateAppIconTypeForName(const std::optional<std::string>& name);
std::string UIApplication_alternateAppIconNameForType(JQAppIconType type);
// "<name>-<primary icon>@<scale>x": the file base of an alternate icon image.
std::string UIApplication_alternateAppIconFileBase(const std::optional<std::string>& name);
// The image from the image loader's shared cache (KVImageCache: memory, then
// disk) under "<file base>.png", else read from the main bundle and stored in
// that cache, memory and disk. A missing name answers nullptr.
std::shared_ptr<UIImage> UIApplication_alternateAppIconImageForName(const std::optional<std::string>& name);
std::shared_ptr<UIImage> UIApplication_alternateAppIconImageForType(JQAppIconType type);
