// Small helpers shared by the feedback views (not part of their interface).
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

namespace jqfeedback {

// The dark card of the big loading views: `size`, centred in `host`, black
// at 0.8 with corner radius 4, clipping; added to `host`.
std::shared_ptr<UIView> loadingCard(UIView& host, CGSize size);
// The caption of a loading card ("14_white_regular", centred) with at most
// `numberOfLines` lines (0: any number); the caller places it.
std::shared_ptr<UILabel> loadingCaption(size_t numberOfLines);

// The animated image of a GIF file (its frames and their timing), or
// nullptr when the path is empty, missing or not a decodable image.
std::shared_ptr<UIImage> animatedImageWithGIFFile(const std::string& path);

// The path of a resource of the named bundle ("" for the main bundle), or "".
std::string resourcePath(const std::string& name, const std::string& type, const std::string& bundleName);

}  // namespace jqfeedback
