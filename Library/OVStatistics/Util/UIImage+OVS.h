// Images of the statistics package's own resource bundle ("OVStatistics.bundle"
// in the main bundle), at the screen's scale first, else the app's image.
#pragma once

#include <memory>
#include <optional>
#include <string>

class UIImage;

std::shared_ptr<UIImage> ovs_imageNamed(const std::optional<std::string>& name);
