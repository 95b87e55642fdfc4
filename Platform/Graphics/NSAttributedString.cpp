#include "Graphics/NSAttributedString.h"

#include "Foundation/NSString.h"
#include "Runtime/Runtime.h"

void NSAttributes::merge(const NSAttributes& o) {
    if (o.font) font = o.font;
    if (o.foregroundColor) foregroundColor = o.foregroundColor;
    if (o.backgroundColor) backgroundColor = o.backgroundColor;
    if (o.paragraphStyle) paragraphStyle = o.paragraphStyle;
    if (o.baselineOffset) baselineOffset = o.baselineOffset;
    if (o.kern) kern = o.kern;
    if (o.underlineStyle) underlineStyle = o.underlineStyle;
    if (o.underlineColor) underlineColor = o.underlineColor;
    if (o.strikethroughStyle) strikethroughStyle = o.strikethroughStyle;
    if (o.strikethroughColor) strikethroughColor = o.strikethroughColor;
    if (o.link) link = o.link;
}

bool NSAttributes::remove(std::string_view key) {
    if (key == NSFontAttributeName) font.reset();
    else if (key == NSForegroundColorAttributeName) foregroundColor.reset();
    else if (key == NSBackgroundColorAttributeName) backgroundColor.reset();
    else if (key == NSParagraphStyleAttributeName) paragraphStyle.reset();
    else if (key == NSBaselineOffsetAttributeName) baselineOffset.reset();
    else if (key == NSKernAttributeName) kern.reset();
    else if (key == NSUnderlineStyleAttributeName) underlineStyle.reset();
    else if (key == NSUnderlineColorAttributeName) underlineColor.reset();
    else if (key == NSStrikethroughStyleAttributeName) strikethroughStyle.reset();
    else if (key == NSStrikethroughColorAttributeName) strikethroughColor.reset();
    else if (key == NSLinkAttributeName) link.reset();
    else return false;
    return true;
}

// ------------------------------------------------------------ NSAttributedString

NSAttributedString::NSAttributedString(std::string_view string, const NSAttributes& attributes)
    : text_(NSStringToUTF16(string)) {
    if (!text_.empty()) runs_.push_back({text_.size(), attributes});
}

std::string NSAttributedString::string() const { return NSStringFromUTF16(text_); }

void NSAttributedString::checkRange(NSRange range) const {
    if (range.location > text_.size() || range.length > text_.size() - range.location) {
        throw objc::NSException("NSRangeException", "Range " + NSStringFromRange(range) + " out of bounds; string length " +
                                                         std::to_string(text_.size()));
    }
}

NSAttributes NSAttributedString::attributesAtIndex(size_t index, NSRange* effectiveRange) const {
    if (index >= text_.size()) {
        throw objc::NSException("NSRangeException",
                                "Index " + std::to_string(index) + " out of bounds; string length " +
                                    std::to_string(text_.size()));
    }
    size_t start = 0;
    for (const Run& run : runs_) {
        if (index < start + run.length) {
            if (effectiveRange) *effectiveRange = {start, run.length};
            return run.attributes;
        }
        start += run.length;
    }
    return {};
}

void NSAttributedString::enumerateAttributesInRange(
    NSRange range, const std::function<void(const NSAttributes&, NSRange, bool& stop)>& block) const {
    checkRange(range);
    const size_t end = NSMaxRange(range);
    size_t start = 0;
    for (const Run& run : runs_) {
        const size_t runEnd = start + run.length;
        const size_t from = std::max(start, range.location), to = std::min(runEnd, end);
        if (from < to) {
            bool stop = false;
            block(run.attributes, {from, to - from}, stop);
            if (stop) return;
        }
        if (runEnd >= end) return;
        start = runEnd;
    }
}

NSAttributedString NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    checkRange(range);
    NSAttributedString out;
    out.text_ = text_.substr(range.location, range.length);
    if (range.length == 0) return out;
    enumerateAttributesInRange(range, [&](const NSAttributes& attrs, NSRange r, bool&) {
        out.runs_.push_back({r.length, attrs});
    });
    return out;
}

bool NSAttributedString::isEqualToAttributedString(const NSAttributedString& other) const {
    return text_ == other.text_ && runs_ == other.runs_;
}

void NSAttributedString::splitAt(size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        const size_t end = start + runs_[i].length;
        if (index == start || index >= end) {
            if (index == start) return;
            start = end;
            continue;
        }
        Run tail{end - index, runs_[i].attributes};
        runs_[i].length = index - start;
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
        return;
    }
}

void NSAttributedString::normalize() {
    std::vector<Run> out;
    for (Run& run : runs_) {
        if (run.length == 0) continue;
        if (!out.empty() && out.back().attributes == run.attributes) {
            out.back().length += run.length;
        } else {
            out.push_back(std::move(run));
        }
    }
    runs_ = std::move(out);
}

// ------------------------------------------------------------ NSMutableAttributedString

void NSMutableAttributedString::replaceCharactersInRangeWithString(NSRange range, std::string_view string) {
    checkRange(range);
    NSAttributes inherited;
    if (!text_.empty()) {
        if (range.length > 0) {
            inherited = attributesAtIndex(range.location);
        } else if (range.location > 0) {
            inherited = attributesAtIndex(range.location - 1);
        } else {
            inherited = attributesAtIndex(0);
        }
    }
    replaceCharactersInRangeWithAttributedString(range, NSAttributedString(string, inherited));
}

void NSMutableAttributedString::replaceCharactersInRangeWithAttributedString(NSRange range,
                                                                             const NSAttributedString& string) {
    checkRange(range);
    // Copy first: `string` may be this very object.
    const std::u16string insertedText = string.text_;
    const std::vector<Run> insertedRuns = string.runs_;
    splitAt(range.location);
    splitAt(NSMaxRange(range));
    std::vector<Run> runs;
    size_t start = 0;
    bool inserted = false;
    auto insert = [&] {
        runs.insert(runs.end(), insertedRuns.begin(), insertedRuns.end());
        inserted = true;
    };
    for (Run& run : runs_) {
        if (!inserted && start >= range.location) insert();
        const size_t end = start + run.length;
        if (start >= range.location && end <= NSMaxRange(range) && range.length > 0) {
            start = end;
            continue;  // replaced
        }
        runs.push_back(std::move(run));
        start = end;
    }
    if (!inserted) insert();
    runs_ = std::move(runs);
    text_.replace(range.location, range.length, insertedText);
    normalize();
}

void NSMutableAttributedString::insertAttributedString(const NSAttributedString& string, size_t location) {
    replaceCharactersInRangeWithAttributedString({location, 0}, string);
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString& string) {
    replaceCharactersInRangeWithAttributedString({text_.size(), 0}, string);
}

void NSMutableAttributedString::deleteCharactersInRange(NSRange range) {
    replaceCharactersInRangeWithAttributedString(range, NSAttributedString());
}

void NSMutableAttributedString::setAttributedString(const NSAttributedString& string) {
    NSAttributedString::operator=(string);
}

void NSMutableAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
    checkRange(range);
    if (range.length == 0) return;
    splitAt(range.location);
    splitAt(NSMaxRange(range));
    size_t start = 0;
    for (Run& run : runs_) {
        if (start >= range.location && start < NSMaxRange(range)) run.attributes = attributes;
        start += run.length;
    }
    normalize();
}

void NSMutableAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
    checkRange(range);
    if (range.length == 0) return;
    splitAt(range.location);
    splitAt(NSMaxRange(range));
    size_t start = 0;
    for (Run& run : runs_) {
        if (start >= range.location && start < NSMaxRange(range)) run.attributes.merge(attributes);
        start += run.length;
    }
    normalize();
}

void NSMutableAttributedString::removeAttribute(std::string_view name, NSRange range) {
    checkRange(range);
    if (range.length == 0) return;
    splitAt(range.location);
    splitAt(NSMaxRange(range));
    size_t start = 0;
    for (Run& run : runs_) {
        if (start >= range.location && start < NSMaxRange(range)) run.attributes.remove(name);
        start += run.length;
    }
    normalize();
}
