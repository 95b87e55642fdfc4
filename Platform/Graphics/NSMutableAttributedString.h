#pragma once

#include <functional>
#include <string_view>

#include "Graphics/NSAttributedString.h"
#include "Graphics/NSAttributes.h"
#include "Graphics/NSRange.h"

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

private:
    // Applies `change` to the attributes of every character in range.
    void changeAttributesInRange(NSRange range, const std::function<void(NSAttributes&)>& change);
};
