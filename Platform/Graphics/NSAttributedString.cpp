/*
 * Keeps styled text as one UTF-16 string beside a list of runs that store only a length and
 * attributes, so a run's position is the sum of the lengths before it. Lookup, enumeration and
 * splitting all walk the runs from the front, and they rely on the lengths adding up to the
 * string's length. Substrings are built through the same enumeration, which cuts runs to the range
 * asked for. Splitting a run and joining equal neighbours are opposite steps: the first makes an
 * index a run boundary, the second removes boundaries that no longer separate anything.
 */
#include "Graphics/NSAttributedString.h"

#include "Foundation/NSString.h"
#include "Runtime/KVMisuse.h"
#include "Runtime/Runtime.h"

NSAttributedString::NSAttributedString(std::string_view string, const NSAttributes& attributes)
    : text_(NSStringToUTF16(string)) {
    // Empty text gets no run, so attributes passed with it are dropped.
    if (!text_.empty()) runs_.push_back({text_.size(), attributes});
}

namespace {
objc::Class* attributedStringClass() {
    static objc::Class* const cls = objc::Class::named("NSAttributedString", NSObject::class_());
    return cls;
}

std::optional<NSAttributedString> nilString(const char* selector) {
    objc::Misuse misuse{objc::MisuseFamily::AttributedString};
    misuse.cls = attributedStringClass();
    misuse.selector = selector;
    misuse.detail = "初始化参数错误 string 不能为空";
    if (objc::reportMisuse(misuse)) return std::nullopt;
    throw objc::NSException(objc::NSInvalidArgumentException,
                            std::string("*** -[NSConcreteAttributedString ") + selector + "]: nil value");
}
}  // namespace

std::optional<NSAttributedString> NSAttributedString::initWithString(std::optional<std::string_view> string) {
    if (string) return NSAttributedString(*string);
    return nilString("initWithString:");
}

std::optional<NSAttributedString> NSAttributedString::initWithStringAttributes(std::optional<std::string_view> string,
                                                                               const NSAttributes& attributes) {
    if (string) return NSAttributedString(*string, attributes);
    return nilString("initWithString:attributes:");
}

std::string NSAttributedString::string() const { return NSStringFromUTF16(text_); }

void NSAttributedString::checkRange(NSRange range) const {
    // The location is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow. With length 5, {3, 2} and the empty {5, 0} pass, while {3, 3} raises.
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
        // With runs of 3 and 4 units and the range {2, 3}, the block gets {2, 1} and then {3, 2}.
        // An empty range yields no overlap, so the block is not called.
        const size_t from = std::max(start, range.location), to = std::min(runEnd, end);
        if (from < to) {
            bool stop = false;
            block(run.attributes, {from, to - from}, stop);
            if (stop) return;
        }
        // The range ends inside this run, so later runs cannot overlap it.
        if (runEnd >= end) return;
        start = runEnd;
    }
}

NSAttributedString NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    checkRange(range);
    NSAttributedString out;
    out.text_ = text_.substr(range.location, range.length);
    if (range.length == 0) return out;
    // The pieces arrive in order and already cut, so their lengths add up to the new text's
    // length. Their positions need no shifting because runs do not store any.
    enumerateAttributesInRange(range, [&](const NSAttributes& attrs, NSRange r, bool&) {
        out.runs_.push_back({r.length, attrs});
    });
    return out;
}

bool NSAttributedString::isEqualToAttributedString(const NSAttributedString& other) const {
    // Runs are compared as stored: the same styling cut at different places compares unequal,
    // which is why neighbours with equal attributes need joining.
    return text_ == other.text_ && runs_ == other.runs_;
}

// Runs of 5 and 3 split at 2 become 2, 3 and 3. An index already on a boundary, or at or past the
// end of the text, changes nothing.
void NSAttributedString::splitAt(size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        const size_t end = start + runs_[i].length;
        if (index == start || index >= end) {
            if (index == start) return;
            start = end;
            continue;
        }
        // The tail takes its length and attributes before the run is shortened and before the
        // insertion moves elements.
        Run tail{end - index, runs_[i].attributes};
        runs_[i].length = index - start;
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
        return;
    }
}

void NSAttributedString::normalize() {
    std::vector<Run> out;
    for (Run& run : runs_) {
        // Dropping empty runs before the comparison lets equal runs on both sides of an empty one
        // join.
        if (run.length == 0) continue;
        if (!out.empty() && out.back().attributes == run.attributes) {
            out.back().length += run.length;
        } else {
            out.push_back(std::move(run));
        }
    }
    runs_ = std::move(out);
}
