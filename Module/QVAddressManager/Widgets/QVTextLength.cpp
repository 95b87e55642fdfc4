/*
 * Shortens text by converting it to UTF-16 and asking ICU for the last character boundary that
 * fits.
 */
#include "QVAddressManager/Widgets/QVTextLength.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <memory>

#include "Foundation/NSString.h"

std::string QVTextCutToLength(const std::string& text, size_t maxUnits) {
    std::u16string units = NSStringToUTF16(text);
    if (units.size() <= maxUnits) return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(units.data()),
                  static_cast<int32_t>(units.size()), &status),
        &ubrk_close);
    size_t cut = 0;
    if (U_SUCCESS(status)) {
        // ubrk_preceding looks strictly before its offset, hence the + 1 to let a boundary at
        // maxUnits itself count. For "ab" plus a two-unit emoji and a maxUnits of 3, the
        // boundaries are 0, 1, 2 and 4, so the cut falls at 2.
        const int32_t boundary = ubrk_preceding(breaks.get(), static_cast<int32_t>(maxUnits) + 1);
        cut = boundary == UBRK_DONE ? 0 : static_cast<size_t>(boundary);
    } else {
        // Without the break rules, at least never split a surrogate pair.
        cut = maxUnits;
        if (cut > 0 && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
    }
    return NSStringFromUTF16(std::u16string_view(units).substr(0, cut));
}
