// Processors that rewrite a styled text before a rich label shows it. Each
// takes a text and answers the text to show (a processed copy, or the input
// itself when it has nothing to do); the input is never changed, and a
// missing text gives a missing text. They keep nothing between calls but
// their settings, so a label may run them on its processing queue.
//
// Fault mended: a replacement longer or shorter than the text it replaces
// (a regular processor's hook or the emoji handler returning more than one
// character) shifts the later matches by its real length, so their ranges
// stay right.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

class LWEmojiModel;

class LWTextAbstractDetectorProcessor {
public:
    virtual ~LWTextAbstractDetectorProcessor() = default;
    // The base answers nothing.
    virtual std::optional<NSAttributedString> processString(const std::optional<NSAttributedString>& text);
};

// Replacements driven by a pattern (compiled with dot-matches-line-
// separators, anchors-match-lines and Unicode word boundaries).
class LWRegularProcessor : public LWTextAbstractDetectorProcessor {
public:
    std::optional<NSAttributedString> attString;  // settings for subclasses
    std::optional<UIColor> textColor;
    int underlineStyle = 0;
    std::optional<UIFont> font;
    std::string regexString;

    std::optional<NSAttributedString> processString(const std::optional<NSAttributedString>& text) override;
    // The text to put in place of a match (its range in the text as it is
    // now, and its text), or nothing to keep it. The base keeps it.
    virtual std::optional<NSAttributedString> regularProcessorShouldReplaceRange(NSRange range,
                                                                               const NSAttributedString& match);
};

// The platform's text-checking types.
enum : uint64_t {
    NSTextCheckingTypeDate = 1ull << 3,
    NSTextCheckingTypeAddress = 1ull << 4,
    NSTextCheckingTypeLink = 1ull << 5,
    NSTextCheckingTypePhoneNumber = 1ull << 11,
    NSTextCheckingTypeTransitInformation = 1ull << 12,
};

// One thing the detector found: its kind (one NSTextCheckingType bit), its
// range (UTF-16) and its link value, when it has one.
struct LWDetectedData {
    uint64_t type = 0;
    NSRange range;
    std::optional<std::string> link;
};

// Finds links (http, https and www. addresses checked by the URL parser),
// phone numbers (libphonenumber, Chinese numbering as home, and the region's
// short numbers such as 10086) and dates (written with digits: 2024-05-01,
// 2024/5/1, 2024年5月1日). Addresses and transit information are not
// recognised here: asking for them finds nothing.
std::vector<LWDetectedData> LWDetectData(const std::u16string& text, uint64_t types);

class LWDataDetectorProcessor : public LWTextAbstractDetectorProcessor {
public:
    std::optional<UIColor> textColor;
    int underlineStyle = 0;
    std::optional<UIFont> font;
    uint64_t checkType = NSTextCheckingTypeLink | NSTextCheckingTypePhoneNumber;  // 2080

    std::optional<NSAttributedString> processString(const std::optional<NSAttributedString>& text) override;
};

// The emoji quick-symbol pattern: a name of ASCII letters, digits or CJK
// ideographs in square brackets.
inline constexpr const char* kLWEmojiPattern = "\\[[a-zA-Z0-9\\u4e00-\\u9fa5]+\\]";

// Replaces quick symbols of picture emoji of the app's emoji store
// (the "Emoji" folder of the main bundle) by what the handler makes of them.
class LWEmojiProcessor : public LWTextAbstractDetectorProcessor {
public:
    using Handler = std::function<std::optional<NSAttributedString>(const std::shared_ptr<LWEmojiModel>&)>;
    std::string regexString = kLWEmojiPattern;
    Handler quickSymbolReplaceHandler;

    std::optional<NSAttributedString> processString(const std::optional<NSAttributedString>& text) override;
    // The store's root; the main bundle's "Emoji" folder unless set.
    static std::string emojiDirectory();
    static void kvSetEmojiDirectory(const std::string& path);
};

// The pattern options the two pattern-driven processors compile with (88).
unsigned LWProcessorRegexOptions();
