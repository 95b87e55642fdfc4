// The attributes of a run of styled text.
//
// Attributes are a typed record rather than a dictionary: each platform key
// is one optional field (an unset field is a key that is absent). The key
// names still exist for removeAttribute.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Graphics/CGGeometry.h"
#include "Graphics/NSParagraphStyle.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

enum NSUnderlineStyle : int {
    NSUnderlineStyleNone = 0x00,
    NSUnderlineStyleSingle = 0x01,
    NSUnderlineStyleThick = 0x02,  // drawn as a single line
    NSUnderlineStyleDouble = 0x09,
};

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
inline constexpr std::string_view NSAttachmentAttributeName = "NSAttachment";

class NSTextAttachment;

// The value of an attribute of the system's own (a name the platform does
// not know): a number, a colour or a text.
using NSCustomAttributeValue = std::variant<double, UIColor, std::string>;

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
    // Shown in place of its character (U+FFFC), compared by identity.
    std::shared_ptr<NSTextAttachment> attachment;
    // Attributes under names of the system's own; an absent name is unset.
    std::map<std::string, NSCustomAttributeValue, std::less<>> custom;

    bool operator==(const NSAttributes&) const = default;
    // Sets every field that `other` has.
    void merge(const NSAttributes& other);
    // Clears the field of that key name; false for an unknown key.
    bool remove(std::string_view key);
    bool empty() const { return *this == NSAttributes{}; }

    // The custom attribute of that name, when it holds a value of that type.
    template <class T>
    std::optional<T> customValue(std::string_view name) const {
        auto it = custom.find(name);
        if (it == custom.end()) return std::nullopt;
        if (const T* v = std::get_if<T>(&it->second)) return *v;
        return std::nullopt;
    }
};
