// Styled text: a string with runs of attributes over UTF-16 ranges (the
// platform counts text in UTF-16 code units), and its drawing additions
// (measure, draw into the current context).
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
#include "Graphics/NSAttributes.h"
#include "Graphics/NSParagraphStyle.h"
#include "Graphics/NSRange.h"
#include "Graphics/NSStringDrawing.h"
#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"

class NSAttributedString {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string_view string, const NSAttributes& attributes = {});
    // initWithString: and initWithString:attributes: with a string that may
    // be nil: nil raises NSInvalidArgumentException as the platform's does,
    // unless an installed guard (Runtime/KVMisuse.h) takes the misuse over,
    // then the answer is nil.
    static std::optional<NSAttributedString> initWithString(std::optional<std::string_view> string);
    static std::optional<NSAttributedString> initWithStringAttributes(std::optional<std::string_view> string,
                                                                      const NSAttributes& attributes);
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

// The platform declares the mutable subclass with the class; includers of
// this header get it too.
#include "Graphics/NSMutableAttributedString.h"
