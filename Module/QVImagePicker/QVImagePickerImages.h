// Internal to QVImagePickerHelper.cpp: the picker's pictures, drawn in code
// by name ("nav_back_ic", "assets_placeholder_picture", "photo_check_default",
// "photo_check_selected", "photo_full_image_unselected",
// "photo_full_image_selected", "image_unAuthorized"); nullptr for any other.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"

std::shared_ptr<UIImage> QVImagePickerDrawnImage(const std::string& name);
