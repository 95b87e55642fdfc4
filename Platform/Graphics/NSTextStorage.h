// The styled text a layout manager lays out (TextKit's text storage): an
// attributed string whose every change is counted, so the layout managers
// added to it lay out again. It owns its layout managers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Graphics/NSAttributedString.h"

class NSLayoutManager;

class NSTextStorage {
public:
    NSTextStorage() = default;
    ~NSTextStorage();
    NSTextStorage(const NSTextStorage&) = delete;
    NSTextStorage& operator=(const NSTextStorage&) = delete;

    const NSAttributedString& attributedString() const { return text_; }
    operator const NSAttributedString&() const { return text_; }
    size_t length() const { return text_.length(); }
    std::string string() const { return text_.string(); }
    NSAttributes attributesAtIndex(size_t index, NSRange* effectiveRange = nullptr) const {
        return text_.attributesAtIndex(index, effectiveRange);
    }

    // The editing calls of a mutable attributed string; ranges outside the
    // text raise NSRangeException and change nothing.
    void setAttributedString(const NSAttributedString& text);
    void replaceCharactersInRangeWithAttributedString(NSRange range, const NSAttributedString& text);
    void addAttributes(const NSAttributes& attributes, NSRange range);
    void removeAttribute(std::string_view name, NSRange range);

    void addLayoutManager(const std::shared_ptr<NSLayoutManager>& manager);
    void removeLayoutManager(const std::shared_ptr<NSLayoutManager>& manager);
    const std::vector<std::shared_ptr<NSLayoutManager>>& layoutManagers() const { return layoutManagers_; }

    uint64_t revision() const { return revision_; }

private:
    NSMutableAttributedString text_;
    std::vector<std::shared_ptr<NSLayoutManager>> layoutManagers_;
    uint64_t revision_ = 0;
};
