// Small helpers shared by the feedback views (not part of their interface).
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"

namespace jqfeedback {

// The animated image of a GIF file (its frames and their timing), or
// nullptr when the path is empty, missing or not a decodable image.
std::shared_ptr<UIImage> animatedImageWithGIFFile(const std::string& path);

// The path of a resource of the named bundle ("" for the main bundle), or "".
std::string resourcePath(const std::string& name, const std::string& type, const std::string& bundleName);

}  // namespace jqfeedback
