/*
 * Splits underscore-separated codes and turns them into colours, fonts and images, and scales font
 * sizes and lengths to the device. A style code is taken apart into a colour code and a font code,
 * which colorWithColorCode and fontWithFontCodeFontName then resolve. Those two and
 * getImageWithName ask an installed hook first and run the built-in lookup when it answers
 * nothing. The hooks sit in one shared instance behind a mutex and can be replaced at run time,
 * while the palette is read once and stays fixed for the process.
 */
#include "JQStyle/JQStyleSpec.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "Foundation/NSString.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "UIKit/UIDevice.h"
#include "JQStyle/UIFont+JQGilroy.h"
#include "UIKit/UIScreen.h"

namespace {

constexpr CGFloat kDesignWidth = 375;

bool isPad() { return UIDevice::currentDevice()->model().find("Pad") != std::string::npos; }

// The leading decimal number of the text, as single precision, 0 when there
// is none: leading whitespace is skipped, then an optional sign, digits with
// an optional fraction and exponent ("14", "14.5px" -> 14.5, "x" -> 0).
float floatValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digitsStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    // Without a digit there is no number: "x" stops at digitsStart, and "." or "-." stops one past
    // it on the bare point, while ".5" goes on. Past this test text[start] exists, which the sign
    // checks below rely on.
    if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.')) return 0;
    // An exponent counts only when a digit follows it, so "2em" stays 2 while "1e3" is 1000. The
    // look-ahead uses j, and i moves only once the exponent proves complete.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    // from_chars takes no leading "+".
    const size_t from = text[start] == '+' ? start + 1 : start;
    float value = 0;
    const auto result = std::from_chars(text.data() + from, text.data() + i, value);
    if (result.ec == std::errc::result_out_of_range) {
        return text[start] == '-' ? -HUGE_VALF : HUGE_VALF;
    }
    return value;
}

// The match is exact and case-sensitive: "Bold" or an empty part falls through to regular instead
// of failing, so a font code is never rejected for its weight.
UIFontWeight weightNamed(const std::string& name) {
    if (name == "bold") return UIFontWeightSemibold;
    if (name == "light") return UIFontWeightLight;
    if (name == "medium") return UIFontWeightMedium;
    return UIFontWeightRegular;
}

std::vector<std::string> partsOf(const std::string& code) { return NSStringComponentsSeparatedByString(code, "_"); }

// Palette name -> colour code, read from the palette once and then fixed.
const std::unordered_map<std::string, std::string>& paletteNames() {
    // A function-local static is initialised once even when several threads arrive together; after
    // that the map is only read, so lookups need no lock.
    static const std::unordered_map<std::string, std::string> names = [] {
        const auto p = JQStyleConfiguration::sharedInstance();
        return std::unordered_map<std::string, std::string>{
            {"brand", p->brand()},   {"red", p->red()},         {"white", p->white()}, {"black", p->black()},
            {"gray", p->gray()},     {"gold", p->gold()},       {"green", p->green()}, {"blue", p->blue()},
            {"yellow", p->yellow()}, {"blackmask", p->blackmask()}, {"gray1", p->gray1()},
            {"gray2", p->gray2()},   {"gray3", p->gray3()},     {"gray4", p->gray4()},
        };
    }();
    return names;
}

}  // namespace

std::shared_ptr<JQStyleSpec> JQStyleSpec::sharedInstance() {
    static const auto instance = std::make_shared<JQStyleSpec>();
    return instance;
}

JQStyleSpec::FontHandler JQStyleSpec::handleFont() const {
    // The hook is copied out under the lock and called by the lookups after it is released.
    // Calling it with the lock held would deadlock a hook that reads or sets a hook itself, since
    // std::mutex is not recursive. The copy also keeps the function alive if another thread
    // replaces it meanwhile.
    std::lock_guard lock(mutex_);
    return handleFont_;
}
// Passing an empty function removes the hook, because the lookups test it before calling.
void JQStyleSpec::setHandleFont(FontHandler hook) {
    std::lock_guard lock(mutex_);
    handleFont_ = std::move(hook);
}
JQStyleSpec::ColorHandler JQStyleSpec::handleColor() const {
    std::lock_guard lock(mutex_);
    return handleColor_;
}
void JQStyleSpec::setHandleColor(ColorHandler hook) {
    std::lock_guard lock(mutex_);
    handleColor_ = std::move(hook);
}
JQStyleSpec::ImageHandler JQStyleSpec::handleImage() const {
    std::lock_guard lock(mutex_);
    return handleImage_;
}
void JQStyleSpec::setHandleImage(ImageHandler hook) {
    std::lock_guard lock(mutex_);
    handleImage_ = std::move(hook);
}

// ------------------------------------------------------------------ colours

std::optional<UIColor> JQStyleSpec::colorWithColorCode(const std::string& colorCode) {
    // The hook is copied out first, so it may itself call back in here.
    if (const ColorHandler hook = sharedInstance()->handleColor()) {
        if (std::optional<UIColor> color = hook(colorCode)) return color;
    }
    if (colorCode.starts_with("#")) {
        const std::string value = colorCode.substr(1);
        // Exactly eight characters after "#" select the form with alpha: "#80FF0000" is red at
        // alpha 0x80, "#FF0000" is the same red at alpha 1.
        if (NSStringLength(value) == 8) return UIColor_colorWithHexAlphaColor(value);
        return UIColor_colorWithHexString(value, 1);
    }
    // Fetched before the "clear" test, so even a lookup of "clear" fixes the palette. Palette
    // colours must therefore be configured before the first code without "#" gets this far.
    const auto& names = paletteNames();
    if (colorCode == "clear") return UIColor::clearColor();
    if (const auto it = names.find(colorCode); it != names.end()) return UIColor_colorWithHexString(it->second, 1);
    return std::nullopt;
}

std::optional<UIColor> JQStyleSpec::colorWithCode(const std::string& styleCode) {
    const std::vector<std::string> parts = partsOf(styleCode);
    // Two parts are enough here: "14_red" has a colour, although fontCodeWithCode gives it no font
    // code.
    if (parts.size() < 2) return std::nullopt;
    return colorWithColorCode(parts[1]);
}

// ------------------------------------------------------------------ fonts

bool JQStyleSpec::hasScaleFontInCurrentDevice() {
    if (isPad()) return true;
    if (UIScreen::mainScreen()->scale() < 3) return false;
    // The portrait status bar of the device: 20 points on phones without a
    // notch, whether or not a window exists yet.
    return KVDeviceProfile::current().statusBarHeight <= 20;
}

CGFloat JQStyleSpec::fontSizeFactor() {
    // The iPad must be tested first, because hasScaleFontInCurrentDevice is also true there and
    // would give 1.05.
    if (isPad()) return 1.1;
    return hasScaleFontInCurrentDevice() ? 1.05 : 1.0;
}

std::optional<UIFont> JQStyleSpec::fontWithFontCode(const std::string& fontCode) {
    return fontWithFontCodeFontName(fontCode, kJQFontNameSystem);
}

std::optional<UIFont> JQStyleSpec::fontWithFontCodeFontName(const std::string& fontCode, const std::string& fontName) {
    const std::vector<std::string> parts = partsOf(fontCode);
    if (parts.size() < 2) return std::nullopt;
    // A size without a number is not rejected; it becomes 0 and a font of size 0 is asked for.
    const float size = floatValue(parts[0]);
    const UIFontWeight weight = weightNamed(parts[1]);
    // Scaling happens before the hook is asked, so the hook receives the final size (14 becomes
    // about 15.4 on an iPad) and its font is returned without further scaling.
    const CGFloat pointSize = fontSizeFactor() * size;
    if (const FontHandler hook = sharedInstance()->handleFont()) {
        if (std::optional<UIFont> font = hook(fontName, pointSize, weight)) return font;
    }
    if (fontName == kJQFontNameGilroy) return UIFont_jq_gilroyFontOfSizeWeight(pointSize, weight);
    return UIFont::systemFontOfSizeWeight(pointSize, weight);
}

std::optional<std::string> JQStyleSpec::fontCodeWithCode(const std::string& styleCode) {
    const std::vector<std::string> parts = partsOf(styleCode);
    if (parts.size() < 3) return std::nullopt;
    // The colour part is dropped: "16_black_bold_read" becomes "16_bold_read". With five or more
    // parts only size and weight survive, so "14_red_bold_x_read" becomes "14_bold".
    std::string fontCode = parts[0] + "_" + parts[2];
    if (parts.size() == 4) fontCode += "_" + parts[3];
    return fontCode;
}

// Only the end of the text is tested, not the number of parts. "14_gray2_read" is read mode too,
// and its third part "read" then counts as a regular weight.
bool JQStyleSpec::isReadModeCode(std::string_view styleCode) { return styleCode.ends_with("_read"); }

std::optional<UIFont> JQStyleSpec::fontWithCode(const std::string& styleCode) {
    return fontWithCodeFontName(styleCode, kJQFontNameSystem);
}

std::optional<UIFont> JQStyleSpec::fontWithCodeFontName(const std::string& styleCode, const std::string& fontName) {
    const std::optional<std::string> fontCode = fontCodeWithCode(styleCode);
    if (!fontCode) return std::nullopt;
    return fontWithFontCodeFontName(*fontCode, fontName);
}

// ------------------------------------------------------------------ images and sizes

std::shared_ptr<UIImage> JQStyleSpec::getImageWithName(const std::string& name) {
    if (const ImageHandler hook = sharedInstance()->handleImage()) {
        if (std::shared_ptr<UIImage> image = hook(name)) return image;
    }
    return UIImage::imageNamed(name);
}

CGFloat JQStyleSpec::relativeSize(CGFloat length) { return relativeSizeInWidth(length, kDesignWidth); }

CGFloat JQStyleSpec::relativeSizeInWidth(CGFloat length, CGFloat designWidth) {
    // Written as !(designWidth > 0) so that NaN is caught along with zero and negative widths;
    // this also keeps the division below from dividing by zero.
    if (isPad() || designWidth > kDesignWidth || !(designWidth > 0)) return length;
    const CGFloat margin = kDesignWidth - designWidth;
    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    // For a 335-point design the margin is 40. On a 414-point screen a length of 335 becomes (414
    // - 40) * 335 / 335 = 374, which leaves the same 40 points free.
    return JQPixelRound(((screenWidth - margin) * length) / designWidth);
}
