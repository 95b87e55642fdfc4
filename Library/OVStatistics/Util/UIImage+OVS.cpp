/*
 * Looks for an image in the statistics bundle and falls back to the app's own lookup when the
 * bundle or a loadable file is absent. An empty optional gives nullptr at once.
 */
#include "OVStatistics/Util/UIImage+OVS.h"

#include <cmath>

#include "Foundation/NSBundle.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"

std::shared_ptr<UIImage> ovs_imageNamed(const std::optional<std::string>& name) {
    if (!name) return nullptr;
    auto main = NSBundle::mainBundle();
    if (auto folder = main->pathForResource("OVStatistics", "bundle")) {
        auto bundle = NSBundle::bundleWithPath(*folder);
        if (bundle) {
            const double scale = UIScreen::mainScreen()->scale();
            std::string scaled = *name;
            if (std::fabs(scale - 3) < 0.001) scaled += "@3x";
            else if (std::fabs(scale - 2) < 0.001) scaled += "@2x";
            // At scale 2 "icon" is tried as "icon@2x", then as "icon"; at scales other than 2 and
            // 3 both candidates are the plain name.
            for (const auto& candidate : {scaled, *name}) {
                if (auto path = bundle->pathForResource(candidate, "png")) {
                    if (auto image = UIImage::imageWithContentsOfFile(*path)) return image;
                }
            }
        }
    }
    return UIImage::imageNamed(*name);
}
