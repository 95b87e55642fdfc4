// Styled text: a string with runs of attributes over UTF-16 ranges (the
// platform counts text in UTF-16 code units), the paragraph style values,
// and the drawing additions (measure, draw into the current context).
//
// Attributes are a typed record rather than a dictionary: each platform key
// is one optional field (an unset field is a key that is absent). The key
// names still exist for removeAttribute.
//
// Ranges outside the string raise objc::NSException "NSRangeException", as
// on the platform.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Graphics/CGGeometry.h"
#include "Graphics/NSRange.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

enum NSTextAlignment {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,  // left here: right-to-left text is not laid out
};

enum NSLineBreakMode {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping,
    NSLineBreakByClipping,
    NSLineBreakByTruncatingHead,
    NSLineBreakByTruncatingTail,
    NSLineBreakByTruncatingMiddle,
};

enum NSUnderlineStyle : int {
    NSUnderlineStyleNone = 0x00,
    NSUnderlineStyleSingle = 0x01,
    NSUnderlineStyleThick = 0x02,  // drawn as a single line
    NSUnderlineStyleDouble = 0x09,
};

// NSParagraphStyle and NSMutableParagraphStyle in one value.
struct NSParagraphStyle {
    NSTextAlignment alignment = NSTextAlignmentNatural;
    NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
    CGFloat lineSpacing = 0;             // added between lines
    CGFloat paragraphSpacing = 0;        // added after a paragraph
    CGFloat paragraphSpacingBefore = 0;  // added before a paragraph (not the first)
    CGFloat minimumLineHeight = 0;       // 0: no minimum
    CGFloat maximumLineHeight = 0;       // 0: no maximum
    CGFloat lineHeightMultiple = 0;      // 0: the natural height

    static NSParagraphStyle defaultParagraphStyle() { return {}; }
    bool operator==(const NSParagraphStyle&) const = default;
};
using NSMutableParagraphStyle = NSParagraphStyle;

inline constexpr std::string_view NSFontAttributeName = "NSFont";
inline constexpr std::string_view NSForegroundColorAttributeName = "NSColor";
inline constexpr std::string_view NSBackgroundColorAttributeName = "NSBackgroundColor";
inline constexpr std::string_view NSParagraphStyleAttributeName = "NSParagraphStyle";
inline constexpr std::string_view NSBaselineOffsetAttributeName = "NSBaselineOffset";
inline constexpr std::string_view NSKernAttributeName = "NSKern";
inline constexpr std::string_view NSUnderlineStyleAttributeName = "NSUnderline";
inline constexpr std::string_view NSUnderlineColorAttributeName = "NSUnderlineColor";
inline constexpr std::string_view NSStrikethroughStyleAttributeName = "NSStrikethrough";
inline constexpr std::string_view NSStrikethroughColorAttributeName = "NSStrikethroughColor";
inline constexpr std::string_view NSLinkAttributeName = "NSLink";

struct NSAttributes {
    std::optional<UIFont> font;                      // absent: the system font at 12 points
    std::optional<UIColor> foregroundColor;          // absent: black
    std::optional<UIColor> backgroundColor;          // absent: none
    std::optional<NSParagraphStyle> paragraphStyle;  // absent: the default style
    std::optional<CGFloat> baselineOffset;           // points up from the baseline
    std::optional<CGFloat> kern;                     // extra points after each character
    std::optional<int> underlineStyle;               // NSUnderlineStyle
    std::optional<UIColor> underlineColor;           // absent: the foreground colour
    std::optional<int> strikethroughStyle;           // NSUnderlineStyle
    std::optional<UIColor> strikethroughColor;       // absent: the foreground colour
    std::optional<std::string> link;                 // a URL string

    bool operator==(const NSAttributes&) const = default;
    // Sets every field that `other` has.
    void merge(const NSAttributes& other);
    // Clears the field of that key name; false for an unknown key.
    bool remove(std::string_view key);
    bool empty() const { return *this == NSAttributes{}; }
};

class NSAttributedString {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string_view string, const NSAttributes& attributes = {});
    virtual ~NSAttributedString() = default;
    NSAttributedString(const NSAttributedString&) = default;
    NSAttributedString& operator=(const NSAttributedString&) = default;

    std::string string() const;
    const std::u16string& utf16String() const { return text_; }
    size_t length() const { return text_.size(); }

    // The attributes of the character at index; *effectiveRange gets the
    // whole run that shares them.
    NSAttributes attributesAtIndex(size_t index, NSRange* effectiveRange = nullptr) const;
    // Calls block for each run inside range (cut to the range); setting
    // stop ends the walk.
    void enumerateAttributesInRange(NSRange range,
                                    const std::function<void(const NSAttributes&, NSRange, bool& stop)>& block) const;
    NSAttributedString attributedSubstringFromRange(NSRange range) const;

    bool isEqualToAttributedString(const NSAttributedString& other) const;
    bool operator==(const NSAttributedString& other) const { return isEqualToAttributedString(other); }

    // Drawing additions. Options are NSStringDrawingOptions.
    CGSize size() const;
    CGRect boundingRectWithSize(CGSize size, unsigned options) const;
    void drawAtPoint(CGPoint point) const;
    void drawInRect(CGRect rect) const;
    void drawWithRect(CGRect rect, unsigned options) const;

protected:
    friend class NSMutableAttributedString;
    struct Run {
        size_t length;
        NSAttributes attributes;
        bool operator==(const Run&) const = default;
    };
    void checkRange(NSRange range) const;
    // Splits the run containing `index` so that a run starts there.
    void splitAt(size_t index);
    // Joins neighbouring runs with equal attributes and drops empty ones.
    void normalize();
    std::u16string text_;
    std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;
    NSMutableAttributedString() = default;
    explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}

    // New characters take the attributes of the first replaced character;
    // for an empty range, of the character before it (else the one after).
    void replaceCharactersInRangeWithString(NSRange range, std::string_view string);
    void replaceCharactersInRangeWithAttributedString(NSRange range, const NSAttributedString& string);
    void insertAttributedString(const NSAttributedString& string, size_t location);
    void appendAttributedString(const NSAttributedString& string);
    void deleteCharactersInRange(NSRange range);
    void setAttributedString(const NSAttributedString& string);

    // Replaces all attributes in range.
    void setAttributes(const NSAttributes& attributes, NSRange range);
    // Sets the fields that `attributes` has, keeping the others.
    void addAttributes(const NSAttributes& attributes, NSRange range);
    void removeAttribute(std::string_view name, NSRange range);
};

// Options of the measuring and drawing calls.
enum NSStringDrawingOptions : unsigned {
    // Lay out in lines inside the size, the rectangle's origin at the top-left
    // of the first line. Without it the text is one line and the origin is
    // its baseline.
    NSStringDrawingUsesLineFragmentOrigin = 1u << 0,
    // Add the fonts' own line gap to line heights.
    NSStringDrawingUsesFontLeading = 1u << 1,
    NSStringDrawingUsesDeviceMetrics = 1u << 3,  // accepted; measurements are typographic
    // Truncate the last line that fits when text is left over (with a
    // truncating line break mode).
    NSStringDrawingTruncatesLastVisibleLine = 1u << 5,
};

// The same for plain strings (NSString's drawing additions). Without a font
// attribute the system font at 12 points is used.
CGSize NSStringSizeWithAttributes(std::string_view text, const NSAttributes& attributes);
CGRect NSStringBoundingRectWithSize(std::string_view text, CGSize size, unsigned options, const NSAttributes& attributes);
void NSStringDrawAtPoint(std::string_view text, CGPoint point, const NSAttributes& attributes);
void NSStringDrawInRect(std::string_view text, CGRect rect, const NSAttributes& attributes);
