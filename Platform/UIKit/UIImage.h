// Images as the app's code finds them: by name in a bundle, with the
// @2x/@3x variants the platform prefers for the screen's scale.
#pragma once

#include <memory>
#include <string>

#include "NSBundle.h"
#include "Runtime.h"

struct CGSize {
    double width = 0;
    double height = 0;
    bool operator==(const CGSize&) const = default;
};

class UIImage : public NSObject {
    OBJC_CLASS(UIImage, NSObject)
public:
    // The image file of that name in the bundle (the main bundle when
    // nullptr): "<name>@<scale>x.png" for the preferred scale first, then the
    // other scales, then "<name>.png", "<name>.jpg" and the name as given.
    // nullptr when none exists or it cannot be read.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name, const std::shared_ptr<NSBundle>& bundle = nullptr);
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);

    // The scale asset lookups prefer (the main screen's; 3 by default).
    static void setPreferredScale(double scale);
    static double preferredScale();

    const std::string& path() const { return path_; }
    double scale() const { return scale_; }
    // In points: pixels divided by the scale.
    CGSize size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    UIImage(std::string path, double scale, int pixelWidth, int pixelHeight)
        : path_(std::move(path)), scale_(scale), pixelWidth_(pixelWidth), pixelHeight_(pixelHeight) {}

private:
    std::string path_;
    double scale_ = 1;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
};
