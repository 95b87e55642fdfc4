/*
 * Resolves colour codes and palette entries to colours through JQStyleSpec.
 */
#include "JQStyle/JQStylePaletteColor.h"

#include "JQStyle/JQStyleSpec.h"

UIColor JQStylePaletteColor(const std::string& colorCode) {
    return JQStyleSpec::colorWithColorCode(colorCode).value_or(UIColor::clearColor());
}

UIColor JQStylePaletteColor(JQStylePaletteEntry entry) {
    // The temporary shared_ptr lives until the full expression ends, so the raw pointer stays
    // valid during the getter call.
    return JQStylePaletteColor((JQStyleConfiguration::sharedInstance().get()->*entry)());
}

std::optional<UIColor> JQStylePaletteColorIfAny(JQStylePaletteEntry entry) {
    return JQStyleSpec::colorWithColorCode((JQStyleConfiguration::sharedInstance().get()->*entry)());
}
