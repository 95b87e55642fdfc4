#include "JQUI/Feedback/JQFeedbackSupport.h"

#include <fstream>
#include <iterator>

#include "Graphics/ImageIO.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"

namespace jqfeedback {

std::shared_ptr<UIImage> animatedImageWithGIFFile(const std::string& path) {
    if (path.empty()) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    const NSData data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto source = CGImageSourceCreateWithData(data);
    const size_t count = source ? CGImageSourceGetCount(source) : 0;
    if (count == 0) return nullptr;
    if (count == 1) return UIImage::imageWithData(data);
    std::vector<std::shared_ptr<UIImage>> frames;
    double duration = 0;
    for (size_t i = 0; i < count; ++i) {
        if (auto frame = CGImageSourceCreateImageAtIndex(source, i)) {
            frames.push_back(UIImage::imageWithCGImage(frame));
            duration += source->delayTimeAtIndex(i);
        }
    }
    return UIImage::animatedImageWithImages(frames, duration);
}

std::string resourcePath(const std::string& name, const std::string& type, const std::string& bundleName) {
    auto bundle = bundleName.empty() ? NSBundle::mainBundle() : NSBundle_jq_bundleNamed(bundleName);
    if (!bundle) return "";
    return bundle->pathForResource(name, type).value_or("");
}

}  // namespace jqfeedback
