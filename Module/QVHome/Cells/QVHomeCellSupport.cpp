#include "QVHome/Cells/QVHomeCellSupport.h"

#include <cctype>

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/Loader/KVImageCoder.h"
#include "JQWebImage/Loader/UIImageView+KVWebCache.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "UIKit/UIScreen.h"

namespace QVHomeCellSupport {

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

UIColor rgb(unsigned value) {
    return UIColor::colorWithRed(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
                                 1);
}

std::optional<UIColor> colorWithHex(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
    unsigned digits[8] = {};
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (c >= '0' && c <= '9') digits[i] = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digits[i] = static_cast<unsigned>(c - 'a' + 10);
        else return std::nullopt;
    }
    auto channel = [&](size_t i) -> CGFloat {
        if (text.size() == 3) return (digits[i] * 17) / 255.0;
        return (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0;
    };
    const CGFloat alpha = text.size() == 8 ? channel(3) : 1;
    return UIColor::colorWithRed(channel(0), channel(1), channel(2), alpha);
}

bool isRemote(std::string_view text) { return text.starts_with("http"); }

void setPicture(const std::shared_ptr<UIImageView>& view, const std::string& source) {
    if (!view) return;
    if (!source.empty() && !isRemote(source)) {
        // A load still running for the view's previous picture must not land over this one.
        kv_cancelCurrentImageLoad(view);
        view->setImage(JQStyleSpec::getImageWithName(source));
        return;
    }
    jq_setImageWithURL(view, source);
}

bool setResourceGIF(const std::shared_ptr<UIImageView>& view, const std::string& name) {
    if (!view) return false;
    const auto path = NSBundle::mainBundle()->pathForResource(name, "gif");
    if (!path) return false;
    const auto data = NSFileManager::defaultManager()->contentsAtPath(*path);
    if (!data) return false;
    auto image = KVImageCodersManager::sharedManager()->decodedImageWithData(*data);
    if (!image) return false;
    kv_cancelCurrentImageLoad(view);
    view->setImage(image);
    return true;
}

bool open(const std::string& url) {
    if (url.empty()) return false;
    JQRouter::instance()->pushViewControllerByUrl(url);
    return true;
}

}  // namespace QVHomeCellSupport
