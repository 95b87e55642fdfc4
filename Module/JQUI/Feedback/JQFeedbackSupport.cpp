/*
 * Builds the parts that loading views share: a dimmed card, its caption label, an animated image
 * and a resource lookup. The functions keep no state between calls. A path from resourcePath can
 * go straight into animatedImageWithGIFFile, because the empty string that stands for a missing
 * resource gives a null image there.
 */
#include "JQUI/Feedback/JQFeedbackSupport.h"

#include <fstream>
#include <iterator>

#include "Graphics/ImageIO.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "LWCommonUtility/UIView+LWFrame.h"

namespace jqfeedback {

namespace {
constexpr const char* kCaptionStyle = "14_white_regular";
}

std::shared_ptr<UIView> loadingCard(UIView& host, CGSize size) {
    auto card = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
    // The centre is worked out once from the host's size at this moment, so the host needs its
    // final size before the call.
    card->setCenter(CGPointMake(lw_width(host) / 2, lw_height(host) / 2));
    card->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::blackmask).colorWithAlphaComponent(0.8));
    card->layer()->setCornerRadius(4);
    card->setClipsToBounds(true);
    host.addSubview(card);
    return card;
}

std::shared_ptr<UILabel> loadingCaption(size_t numberOfLines) {
    auto label = std::make_shared<UILabel>();
    label->setFont(JQStyleSpec::fontWithCode(kCaptionStyle).value_or(UIFont::systemFontOfSize(14)));
    label->setTextColor(JQStyleSpec::colorWithCode(kCaptionStyle));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setNumberOfLines(numberOfLines);
    return label;
}

std::shared_ptr<UIImage> animatedImageWithGIFFile(const std::string& path) {
    if (path.empty()) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    const NSData data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto source = CGImageSourceCreateWithData(data);
    // A source that could not be made counts as zero frames, so both failures leave by the same
    // null return.
    const size_t count = source ? CGImageSourceGetCount(source) : 0;
    if (count == 0) return nullptr;
    if (count == 1) return UIImage::imageWithData(data);
    std::vector<std::shared_ptr<UIImage>> frames;
    double duration = 0;
    for (size_t i = 0; i < count; ++i) {
        // A frame that cannot be decoded is skipped together with its delay: with delays of 0.1,
        // 0.1 and 0.2 and the second frame lost, the duration is 0.3.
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
