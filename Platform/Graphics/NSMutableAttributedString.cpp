/*
 * Edits styled text held as UTF-16 units in text_ and a list of attribute runs in runs_, whose
 * lengths must add up to the text's. Text edits end in
 * replaceCharactersInRangeWithAttributedString, and attribute edits in changeAttributesInRange.
 * Both check the range, split runs at its two ends so that no run straddles an edge, work on whole
 * runs and then normalize. Only setAttributedString skips this and takes over the other string
 * whole.
 */
#include "Graphics/NSMutableAttributedString.h"

void NSMutableAttributedString::replaceCharactersInRangeWithString(NSRange range, std::string_view string) {
    checkRange(range);
    NSAttributes inherited;
    // Empty text has no character to take attributes from, so the new characters get an empty set.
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
        // With one run of 6 and range {2, 2}, the splits give runs of 2, 2 and 2: the first is
        // kept, the new runs go in at start 2, the second is dropped and the last is kept.
        if (!inserted && start >= range.location) insert();
        const size_t end = start + run.length;
        if (start >= range.location && end <= NSMaxRange(range) && range.length > 0) {
            start = end;
            continue;  // replaced
        }
        runs.push_back(std::move(run));
        start = end;
    }
    // When the range starts at the end of the text, as in an append or with empty text, no run
    // starts there and the loop never inserts.
    if (!inserted) insert();
    runs_ = std::move(runs);
    text_.replace(range.location, range.length, insertedText);
    normalize();
}

void NSMutableAttributedString::insertAttributedString(const NSAttributedString& string, size_t location) {
    replaceCharactersInRangeWithAttributedString({location, 0}, string);
}

// The location counts UTF-16 units, not bytes or code points.
void NSMutableAttributedString::appendAttributedString(const NSAttributedString& string) {
    replaceCharactersInRangeWithAttributedString({text_.size(), 0}, string);
}

void NSMutableAttributedString::deleteCharactersInRange(NSRange range) {
    replaceCharactersInRangeWithAttributedString(range, NSAttributedString());
}

void NSMutableAttributedString::setAttributedString(const NSAttributedString& string) {
    NSAttributedString::operator=(string);
}

void NSMutableAttributedString::changeAttributesInRange(NSRange range,
                                                        const std::function<void(NSAttributes&)>& change) {
    checkRange(range);
    if (range.length == 0) return;
    splitAt(range.location);
    splitAt(NSMaxRange(range));
    size_t start = 0;
    for (Run& run : runs_) {
        // After the splits a run lies wholly inside or outside the range, so testing its start is
        // enough.
        if (start >= range.location && start < NSMaxRange(range)) change(run.attributes);
        start += run.length;
    }
    normalize();
}

void NSMutableAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
    changeAttributesInRange(range, [&](NSAttributes& run) { run = attributes; });
}

// Unlike setAttributes, which overwrites the whole set, this merges into each run's own set, so
// runs that differed elsewhere stay different.
void NSMutableAttributedString::addAttributes(const NSAttributes& attributes, NSRange range) {
    changeAttributesInRange(range, [&](NSAttributes& run) { run.merge(attributes); });
}

void NSMutableAttributedString::removeAttribute(std::string_view name, NSRange range) {
    changeAttributesInRange(range, [&](NSAttributes& run) { run.remove(name); });
}
