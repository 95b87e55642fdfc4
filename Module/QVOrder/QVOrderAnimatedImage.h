// The animated pictures of the order screens' "QVOrder" resource bundle.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"

// The GIF "<name>.gif" of the "QVOrder" bundle as one animated image: every
// frame in turn, each for its own delay, looping (a single-frame file is a
// still image). nullptr when the bundle or the file is missing or the bytes
// are not a picture.
std::shared_ptr<UIImage> QVOrderAnimatedImage(const std::string& name);
