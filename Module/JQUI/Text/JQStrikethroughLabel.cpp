/*
 * Installs its own setAttributedText: at class registration, which passes the text through the
 * baseline adjustment and hands the result to kvPlatformSetAttributedText. The adjustment first
 * walks the original text and notes the ranges to change, then writes to a copy, so the runs being
 * read do not shift during the walk.
 */
#include "JQUI/Text/JQStrikethroughLabel.h"

#include <vector>

#include "Graphics/NSMutableAttributedString.h"

OBJC_REGISTER(JQStrikethroughLabel, [](objc::Class* cls) {
    cls->addInstanceMethod("setAttributedText:",
                           objc::IMP::of<UILabelSetAttributedTextSig>([](NSObject* self, const std::optional<NSAttributedString>& text) {
                               // Sending setAttributedText: again from here would come straight
                               // back to this method and never end.
                               dynamic_cast<UILabel&>(*self).kvPlatformSetAttributedText(
                                   JQStrikethroughLabel::addBaselineOffsetOnStrikethroughRangeIfNecessary(text));
                           }));
});

std::optional<NSAttributedString> JQStrikethroughLabel::addBaselineOffsetOnStrikethroughRangeIfNecessary(
    const std::optional<NSAttributedString>& text) {
    if (!text) return std::nullopt;
    NSMutableAttributedString copy(*text);
    std::vector<NSRange> noted;
    size_t index = 0;
    while (index < text->length()) {
        NSRange run{};
        const NSAttributes attributes = text->attributesAtIndex(index, &run);
        // An empty run would leave index where it is and loop for ever.
        if (run.length == 0) break;
        if (attributes.strikethroughStyle && *attributes.strikethroughStyle == NSUnderlineStyleSingle) {
            // Uniform when one offset covers the whole strike-through run.
            bool uniform = true;
            std::optional<CGFloat> first;
            bool firstSeen = false;
            size_t i = run.location;
            while (i < run.location + run.length) {
                NSRange part{};
                const NSAttributes inner = text->attributesAtIndex(i, &part);
                if (!firstSeen) {
                    first = inner.baselineOffset;
                    // Optionals are compared, so an unset offset differs from an explicit 0.
                    firstSeen = true;
                } else if (inner.baselineOffset != first) {
                    uniform = false;
                }
                i = part.location + part.length;
                if (part.length == 0) break;
            }
            // Parts that all lack an offset compare equal, so this check is what catches a run
            // with none set.
            if (!first) uniform = false;
            if (!uniform) noted.push_back(run);
        }
        index = run.location + run.length;
    }
    for (const NSRange& range : noted) {
        // Uneven offsets inside the range are overwritten as well, which puts the whole run on one
        // baseline.
        NSAttributes offset;
        offset.baselineOffset = 0;
        copy.addAttributes(offset, range);
    }
    return NSAttributedString(copy);
}
