// The rich label's detectors and processors over text from outside (server
// data, messages a member typed): links, phone numbers, dates, emoji quick
// symbols and pattern replacements. The first byte picks how the rest is
// read: even, as UTF-8 text; odd, as raw UTF-16 units (lone surrogates
// included). Every range found must lie inside the text, and processing
// must keep the text's characters except where it replaces them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Foundation/NSString.h"
#include "LWUI/RichLabel/LWTextProcessors.h"

namespace {

class Doubler : public LWRegularProcessor {
public:
    std::optional<NSAttributedString> regularProcessorShouldReplaceRange(NSRange r, const NSAttributedString& m) override {
        if (r.length % 2) return std::nullopt;
        return NSAttributedString(m.string() + m.string());
    }
};

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 64 * 1024) return 0;
    std::u16string units;
    if (data[0] % 2 == 0) {
        units = NSStringToUTF16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } else {
        for (size_t i = 1; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    const uint64_t all = NSTextCheckingTypeDate | NSTextCheckingTypeAddress | NSTextCheckingTypeLink |
                         NSTextCheckingTypePhoneNumber | NSTextCheckingTypeTransitInformation;
    size_t last = 0;
    for (const LWDetectedData& d : LWDetectData(units, all)) {
        check(d.range.location <= units.size() && d.range.length <= units.size() - d.range.location);
        check(d.range.length > 0 && d.range.location >= last);
        last = NSMaxRange(d.range);
    }

    const NSAttributedString text(NSStringFromUTF16(units));
    LWDataDetectorProcessor detector;
    detector.checkType = all;
    const auto marked = detector.processString(text);
    check(marked && marked->utf16String() == text.utf16String());

    static const bool once = [] {
        LWEmojiProcessor::kvSetEmojiDirectory("/nonexistent-emoji-root");
        return true;
    }();
    (void)once;
    LWEmojiProcessor emoji;
    emoji.quickSymbolReplaceHandler = [](const std::shared_ptr<LWEmojiModel>&) { return NSAttributedString("xy"); };
    const auto same = emoji.processString(text);
    check(same && same->utf16String() == text.utf16String());

    Doubler doubler;
    doubler.regexString = "[0-9]+|\\[[a-z]+\\]";
    const auto doubled = doubler.processString(text);
    check(doubled && doubled->length() >= text.length());
    return 0;
}
