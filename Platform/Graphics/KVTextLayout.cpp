#include "Graphics/KVTextLayout.h"

#include <algorithm>
#include <cmath>

#include "Foundation/KVUnicode.h"
#include "Foundation/NSString.h"
#include "Graphics/CairoSupport.h"
#include "Graphics/NSTextAttachment.h"
#include "Graphics/PangoSupport.h"

using kvgfx::AttrListPtr;
using kvgfx::GObjectPtr;

namespace {

constexpr CGFloat kUnlimited = 1e6;  // wider than any screen: treated as no limit
constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
// A wrapped paragraph longer than kWindowThreshold units is laid out a
// window of about kWindowUnits units at a time (see the layout below): the
// smaller the window, the less of the engine's own quadratic cost remains.
constexpr size_t kWindowThreshold = 1024;
constexpr size_t kWindowUnits = 128;

bool limited(CGFloat v) { return std::isfinite(v) && v > 0 && v < kUnlimited; }

double fromPango(int v) { return static_cast<double>(v) / PANGO_SCALE; }

}  // namespace

// The text as UTF-8 with the byte offset of every UTF-16 unit (both units of
// a surrogate pair map to the start of its character). Named outside the
// unnamed namespace: the layout's state keeps one.
namespace kvtextlayout {
struct Utf8Text {
    std::string bytes;
    std::vector<size_t> unitToByte;  // size() == units + 1

    explicit Utf8Text(const std::u16string& s) {
        unitToByte.reserve(s.size() + 1);
        for (size_t i = 0; i < s.size(); ++i) {
            char32_t cp = s[i];
            const size_t at = bytes.size();
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                unitToByte.push_back(at);
                unitToByte.push_back(at);
                ++i;
            } else {
                // Lone surrogates and NUL (which the engine rejects) show as U+FFFD.
                if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0) cp = 0xFFFD;
                unitToByte.push_back(at);
            }
            kv::utf8::append(bytes, cp);
        }
        unitToByte.push_back(bytes.size());
    }

    // The unit that starts at byte offset b (b at a character boundary).
    size_t byteToUnit(size_t b) const {
        return static_cast<size_t>(std::lower_bound(unitToByte.begin(), unitToByte.end(), b) - unitToByte.begin());
    }
};
}  // namespace kvtextlayout

namespace {

using kvtextlayout::Utf8Text;

struct Paragraph {
    size_t start = 0, end = 0;  // units, without the terminator
    NSAttributes attributes;    // of its first character (or of its terminator / the text's last character)
    NSParagraphStyle style;
};

std::vector<Paragraph> splitParagraphs(const NSAttributedString& text) {
    const std::u16string& s = text.utf16String();
    std::vector<Paragraph> out;
    size_t start = 0;
    auto add = [&](size_t end) {
        Paragraph p;
        p.start = start;
        p.end = end;
        if (!s.empty()) {
            const size_t at = start < s.size() ? start : s.size() - 1;
            p.attributes = text.attributesAtIndex(at);
            p.style = p.attributes.paragraphStyle.value_or(NSParagraphStyle{});
        }
        out.push_back(std::move(p));
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'\n' || c == u'\r' || c == 0x2029) {
            add(i);
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    add(s.size());
    return out;
}

guint16 channel(CGFloat v) { return static_cast<guint16>(std::lround(std::clamp<CGFloat>(v, 0, 1) * 65535)); }

void insert(PangoAttrList* list, PangoAttribute* attr, size_t start, size_t end) {
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attr);
}

void addColor(PangoAttrList* list, const UIColor& color, size_t s, size_t e,
              PangoAttribute* (*make)(guint16, guint16, guint16), PangoAttribute* (*makeAlpha)(guint16)) {
    insert(list, make(channel(color.red()), channel(color.green()), channel(color.blue())), s, e);
    // The engine reads alpha 0 as "not set": a clear colour gets the least alpha instead.
    insert(list, makeAlpha(std::max<guint16>(1, channel(color.alpha()))), s, e);
}

void addAttributes(PangoAttrList* list, const NSAttributes& a, size_t s, size_t e) {
    if (a.font) insert(list, pango_attr_font_desc_new(kvgfx::fontDescription(*a.font).get()), s, e);
    if (a.foregroundColor) addColor(list, *a.foregroundColor, s, e, pango_attr_foreground_new, pango_attr_foreground_alpha_new);
    if (a.backgroundColor && a.backgroundColor->alpha() > 0) {
        addColor(list, *a.backgroundColor, s, e, pango_attr_background_new, pango_attr_background_alpha_new);
    }
    if (a.kern && std::isfinite(*a.kern) && *a.kern != 0) {
        insert(list, pango_attr_letter_spacing_new(static_cast<int>(std::lround(*a.kern * PANGO_SCALE))), s, e);
    }
    if (a.baselineOffset && std::isfinite(*a.baselineOffset) && *a.baselineOffset != 0) {
        insert(list, pango_attr_rise_new(static_cast<int>(std::lround(*a.baselineOffset * PANGO_SCALE))), s, e);
    }
    if (a.underlineStyle && *a.underlineStyle != NSUnderlineStyleNone) {
        const bool dbl = (*a.underlineStyle & 0x0F) == NSUnderlineStyleDouble;
        insert(list, pango_attr_underline_new(dbl ? PANGO_UNDERLINE_DOUBLE : PANGO_UNDERLINE_SINGLE), s, e);
        if (const auto& c = a.underlineColor ? a.underlineColor : a.foregroundColor) {
            insert(list, pango_attr_underline_color_new(channel(c->red()), channel(c->green()), channel(c->blue())), s, e);
        }
    }
    if (a.strikethroughStyle && *a.strikethroughStyle != NSUnderlineStyleNone) {
        insert(list, pango_attr_strikethrough_new(TRUE), s, e);
        if (const auto& c = a.strikethroughColor ? a.strikethroughColor : a.foregroundColor) {
            insert(list, pango_attr_strikethrough_color_new(channel(c->red()), channel(c->green()), channel(c->blue())),
                   s, e);
        }
    }
}

struct LineMetrics {
    double width = 0, ascent = 0, descent = 0;
};

LineMetrics metricsOf(PangoLayoutLine* line) {
    PangoRectangle ink, logical;
    pango_layout_line_get_extents(line, &ink, &logical);
    LineMetrics m;
    m.width = fromPango(logical.width);
    m.ascent = -fromPango(logical.y);
    m.descent = fromPango(logical.height) - m.ascent;
    return m;
}

}  // namespace

struct KVTextLayout::Impl {
    std::vector<KVTextLine> lines;
    std::vector<PangoLayoutLine*> engineLines;  // owned by `layouts`
    std::vector<size_t> lineBase;               // unit at which each line's engine text starts
    std::vector<size_t> lineLimit;              // end of the characters the line's engine text holds
    std::vector<bool> clipped;
    std::vector<GObjectPtr<PangoLayout>> layouts;
    CGSize used{};
    bool truncated = false;
    CGFloat width = 0;
    bool hasAttachments = false;

    // Kept for the questions asked after layout.
    NSAttributedString text;
    std::unique_ptr<Utf8Text> utf8;
    const KVTextLayoutOptions* options = nullptr;

    enum class Wrap { Word, Char, None };
    struct Spec {
        CGFloat width = 0;  // 0: no limit
        Wrap wrap = Wrap::Word;
        std::optional<PangoEllipsizeMode> ellipsize;
        bool appendEllipsis = false;
        bool justify = false;
        CGFloat indent = 0;
    };

    // Each character of an attachment run becomes a box of the size the
    // attachment asks for, standing on the baseline at its offset.
    void addAttachment(PangoAttrList* list, const NSAttributes& a, NSRange r, size_t b0, CGFloat lineWidth) {
        hasAttachments = true;
        const UIFont font = a.font.value_or(UIFont::systemFontOfSize(12));
        const kvgfx::FontMetrics m = kvgfx::fontMetrics(font);
        for (size_t u = r.location; u < NSMaxRange(r); ++u) {
            const CGRect proposed = CGRectMake(0, 0, lineWidth, m.ascent + m.descent);
            CGRect box = options->attachmentBounds
                             ? options->attachmentBounds(*a.attachment, u, proposed)
                             : a.attachment->attachmentBoundsForTextContainer(nullptr, proposed, CGPointZero, u);
            if (!std::isfinite(box.origin.y) || !std::isfinite(box.size.width) || !std::isfinite(box.size.height)) {
                box = CGRectZero;
            }
            PangoRectangle rect;
            rect.x = 0;
            rect.width = static_cast<int>(std::lround(std::clamp<CGFloat>(box.size.width, 0, 1e5) * PANGO_SCALE));
            rect.height = static_cast<int>(std::lround(std::clamp<CGFloat>(box.size.height, 0, 1e5) * PANGO_SCALE));
            rect.y = -static_cast<int>(std::lround(std::clamp<CGFloat>(box.origin.y, -1e5, 1e5) * PANGO_SCALE)) - rect.height;
            insert(list, pango_attr_shape_new(&rect, &rect), utf8->unitToByte[u] - b0, utf8->unitToByte[u + 1] - b0);
        }
    }

    // Where the caller forbids a break before a character, the engine is
    // told to keep the span whole.
    void keepUnbroken(PangoAttrList* list, size_t from, size_t to, size_t b0) {
        size_t u = from + 1;
        while (u < to) {
            if (options->mayBreakBefore(u)) {
                ++u;
                continue;
            }
            const size_t start = u;
            while (u < to && !options->mayBreakBefore(u)) ++u;
            insert(list, pango_attr_allow_breaks_new(FALSE), utf8->unitToByte[start - 1] - b0, utf8->unitToByte[u] - b0);
        }
    }

    // A layout of the units [from, to) of one paragraph.
    PangoLayout* build(size_t from, size_t to, const Paragraph& p, const Spec& spec) {
        const size_t b0 = utf8->unitToByte[from], b1 = utf8->unitToByte[to];
        std::string bytes = utf8->bytes.substr(b0, b1 - b0);
        AttrListPtr list(pango_attr_list_new());
        if (to > from) {
            text.enumerateAttributesInRange({from, to - from}, [&](const NSAttributes& a, NSRange r, bool&) {
                addAttributes(list.get(), a, utf8->unitToByte[r.location] - b0, utf8->unitToByte[NSMaxRange(r)] - b0);
                if (a.attachment) addAttachment(list.get(), a, r, b0, spec.width);
            });
            if (options->mayBreakBefore) keepUnbroken(list.get(), from, to, b0);
        }
        if (spec.appendEllipsis) {
            const size_t at = bytes.size();
            bytes += kEllipsis;
            const NSAttributes last = to > from ? text.attributesAtIndex(to - 1) : p.attributes;
            addAttributes(list.get(), last, at, bytes.size());
        }
        PangoLayout* layout = pango_layout_new(kvgfx::textContext());
        layouts.emplace_back(layout);
        const UIFont font = p.attributes.font.value_or(UIFont::systemFontOfSize(12));
        pango_layout_set_font_description(layout, kvgfx::fontDescription(font).get());
        pango_layout_set_text(layout, bytes.data(), static_cast<int>(bytes.size()));
        pango_layout_set_attributes(layout, list.get());
        if (spec.indent != 0) pango_layout_set_indent(layout, static_cast<int>(std::lround(spec.indent * PANGO_SCALE)));
        if (spec.width > 0 && spec.wrap != Wrap::None) {
            pango_layout_set_width(layout, static_cast<int>(std::floor(spec.width * PANGO_SCALE)));
            pango_layout_set_wrap(layout, spec.wrap == Wrap::Char ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
            pango_layout_set_justify(layout, spec.justify);
            if (spec.ellipsize) {
                pango_layout_set_ellipsize(layout, *spec.ellipsize);
                pango_layout_set_height(layout, -1);
            }
        }
        return layout;
    }
};

KVTextLayout::KVTextLayout(const NSAttributedString& text, const KVTextLayoutOptions& options)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    if (text.length() == 0) return;
    d.utf8 = std::make_unique<Utf8Text>(text.utf16String());
    const Utf8Text& utf8 = *d.utf8;
    d.text = text;
    d.options = &options;
    const CGFloat width = limited(options.size.width) ? options.size.width : 0;
    const CGFloat height = limited(options.size.height) ? options.size.height : 0;
    const std::vector<Paragraph> paragraphs = splitParagraphs(text);

    struct Placed {
        size_t paragraph;
        size_t lineStart;  // units
        bool lastInParagraph;
    };
    std::vector<Placed> placed;
    bool more = false;
    double bottom = 0;
    double pendingSpacing = 0;

    for (size_t pi = 0; pi < paragraphs.size() && !more; ++pi) {
        const Paragraph& p = paragraphs[pi];
        const NSParagraphStyle& style = p.style;
        const NSLineBreakMode mode = options.lineBreakMode.value_or(style.lineBreakMode);
        Impl::Spec spec;
        spec.width = width;
        spec.wrap = mode == NSLineBreakByCharWrapping ? Impl::Wrap::Char : Impl::Wrap::Word;
        spec.justify = style.alignment == NSTextAlignmentJustified;
        spec.indent = style.firstLineHeadIndent;
        if (pi > 0) pendingSpacing += style.paragraphSpacingBefore;
        double spacingBefore = pi > 0 ? style.paragraphSpacingBefore : 0;
        if (pi > 0 && options.spacingBeforeParagraph) {
            const double extra = options.spacingBeforeParagraph(p.start);
            pendingSpacing += extra;
            spacingBefore += extra;
        }
        // The engine's wrapping of one long paragraph costs about the square
        // of its length when its words are long (each line is fitted by
        // shaping the rest of the paragraph again). A long wrapped paragraph
        // is therefore laid out a window at a time: every line of a window
        // but its last (which the window's end may have cut) is kept, and
        // the next window starts where that last line did. Greedy breaking
        // makes those lines the ones the whole paragraph would have; the
        // cost grows with the length, not its square, and a label of a few
        // lines lays out only the windows it shows.
        const bool windowed = spec.width > 0 && spec.indent >= 0 && p.end - p.start > kWindowThreshold;
        size_t lineFrom = p.start;
        size_t window = kWindowUnits;
        bool firstWindow = true;
        while (!more) {
            size_t windowEnd = windowed ? std::min(p.end, lineFrom + window) : p.end;
            // Never between the two units of one character.
            while (windowEnd < p.end && utf8.unitToByte[windowEnd] == utf8.unitToByte[windowEnd - 1]) ++windowEnd;
            const bool finalWindow = windowEnd == p.end;
            spec.indent = firstWindow ? style.firstLineHeadIndent : 0;
            PangoLayout* layout = d.build(lineFrom, windowEnd, p, spec);
            GSList* list = pango_layout_get_lines_readonly(layout);
            if (!finalWindow && (!list || !list->next)) {
                // One line fills the whole window: too narrow a window for
                // this width.
                window *= 2;
                continue;
            }
            const size_t windowByte = utf8.unitToByte[lineFrom];
            size_t nextFrom = lineFrom;
            for (GSList* it = list; it; it = it->next) {
                auto* line = static_cast<PangoLayoutLine*>(it->data);
                if (!finalWindow && !it->next) {
                    nextFrom = utf8.byteToUnit(windowByte + static_cast<size_t>(line->start_index));
                    break;
                }
                if (options.numberOfLines > 0 && d.lines.size() == options.numberOfLines) {
                    more = true;
                    break;
                }
                const LineMetrics m = metricsOf(line);
                double h = m.ascent + m.descent;
                if (options.usesFontLeading) h += p.attributes.font.value_or(UIFont::systemFontOfSize(12)).leading();
                if (style.lineHeightMultiple > 0) h *= style.lineHeightMultiple;
                if (style.minimumLineHeight > 0) h = std::max<double>(h, style.minimumLineHeight);
                if (style.maximumLineHeight > 0) h = std::min<double>(h, style.maximumLineHeight);
                const double top = d.lines.empty() ? 0 : bottom + pendingSpacing;
                // A line that does not fit the height is left out, but the first
                // line always shows.
                if (height > 0 && !d.lines.empty() && top + h > height + 1e-6) {
                    more = true;
                    break;
                }
                KVTextLine out;
                const size_t startUnit = utf8.byteToUnit(windowByte + static_cast<size_t>(line->start_index));
                const size_t endUnit = std::min(
                    windowEnd, utf8.byteToUnit(windowByte + static_cast<size_t>(line->start_index + line->length)));
                out.range = {startUnit, endUnit - startUnit};
                out.top = top;
                out.height = h;
                out.baseline = top + h - m.descent;
                out.width = m.width;
                const bool firstInParagraph = firstWindow && it == list;
                out.fragmentTop = firstInParagraph && !d.lines.empty() ? top - spacingBefore : top;
                double after = 0;
                if (options.spacingAfterLine && endUnit > startUnit) after = options.spacingAfterLine(endUnit - 1);
                // Until the next line is placed; the slots tile (below).
                out.fragmentHeight = top + h + after - out.fragmentTop;
                d.lines.push_back(out);
                d.engineLines.push_back(line);
                d.lineBase.push_back(lineFrom);
                d.lineLimit.push_back(windowEnd);
                d.clipped.push_back(false);
                placed.push_back({pi, startUnit, finalWindow && it->next == nullptr});
                bottom = top + h;
                pendingSpacing = style.lineSpacing + after;
            }
            if (finalWindow || more) break;
            // A window's last line that starts where the window does would
            // start the same window again.
            if (nextFrom <= lineFrom) {
                window *= 2;
                continue;
            }
            lineFrom = nextFrom;
            window = kWindowUnits;
            firstWindow = false;
        }
        if (!more && pi + 1 < paragraphs.size()) {
            pendingSpacing += style.paragraphSpacing;
            if (options.spacingAfterParagraph && p.end > p.start) pendingSpacing += options.spacingAfterParagraph(p.end - 1);
        }
    }
    // A line's slot reaches down to the next one's, the spacing between them included.
    for (size_t i = 1; i < d.lines.size(); ++i) {
        d.lines[i - 1].fragmentHeight = d.lines[i].fragmentTop - d.lines[i - 1].fragmentTop;
    }
    // A line left out by the line limit or the height means text was left out.
    d.truncated = more;

    if (more && !d.lines.empty()) {
        const Placed& last = placed.back();
        const Paragraph& p = paragraphs[last.paragraph];
        const NSLineBreakMode mode = options.lineBreakMode.value_or(p.style.lineBreakMode);
        const bool truncating = mode == NSLineBreakByTruncatingHead || mode == NSLineBreakByTruncatingTail ||
                                mode == NSLineBreakByTruncatingMiddle;
        KVTextLine& line = d.lines.back();
        Impl::Spec spec;
        bool replace = false;
        if (truncating && options.truncatesLastVisibleLine) {
            spec.width = width;
            // When the text left out starts a new paragraph the line itself
            // fits, so the ellipsis goes after it whatever the mode.
            spec.appendEllipsis = last.lastInParagraph;
            spec.ellipsize = PANGO_ELLIPSIZE_END;
            if (!last.lastInParagraph && mode == NSLineBreakByTruncatingHead) spec.ellipsize = PANGO_ELLIPSIZE_START;
            if (!last.lastInParagraph && mode == NSLineBreakByTruncatingMiddle) spec.ellipsize = PANGO_ELLIPSIZE_MIDDLE;
            replace = true;
        } else if (mode == NSLineBreakByClipping) {
            spec.wrap = Impl::Wrap::None;
            replace = !last.lastInParagraph;
            if (replace) d.clipped.back() = width > 0;
        }
        if (replace) {
            // The replacing line shows the start (or, truncated at its head,
            // the end) of the rest of the paragraph: a bounded piece of it
            // shows the same when that piece does not fit the line either,
            // so a long paragraph is not shaped whole for one line.
            size_t from = last.lineStart, to = p.end;
            const size_t shown = std::max<size_t>(kWindowUnits, 8 * line.range.length);
            const bool head = spec.ellipsize == PANGO_ELLIPSIZE_START;
            const bool bounded = width > 0 && to - from > shown && spec.ellipsize != PANGO_ELLIPSIZE_MIDDLE;
            if (bounded) {
                if (head) {
                    from = to - shown;
                    while (from > last.lineStart && utf8.unitToByte[from] == utf8.unitToByte[from - 1]) --from;
                } else {
                    to = from + shown;
                    while (to < p.end && utf8.unitToByte[to] == utf8.unitToByte[to - 1]) ++to;
                }
            }
            PangoLayout* layout = d.build(from, to, p, spec);
            auto overflows = [&](PangoLayout* built) {
                if (spec.ellipsize) return pango_layout_is_ellipsized(built) != FALSE;
                auto* first = pango_layout_get_line_readonly(built, 0);
                return first && metricsOf(first).width > width;
            };
            if (bounded && !overflows(layout)) {
                from = last.lineStart;
                layout = d.build(from, p.end, p, spec);
            }
            auto* engineLine = pango_layout_get_line_readonly(layout, 0);
            if (engineLine) {
                const LineMetrics m = metricsOf(engineLine);
                d.engineLines.back() = engineLine;
                d.lineBase.back() = from;
                d.lineLimit.back() = p.end;
                line.width = width > 0 ? std::min<double>(m.width, width) : m.width;
                line.baseline = line.top + line.height - m.descent;
                line.range = {last.lineStart, p.end - last.lineStart};
                line.truncated = true;
            }
        }
    }

    double widest = 0;
    for (const KVTextLine& l : d.lines) widest = std::max<double>(widest, l.width);
    d.width = width > 0 ? width : widest;
    for (size_t i = 0; i < d.lines.size(); ++i) {
        KVTextLine& l = d.lines[i];
        const NSTextAlignment alignment = paragraphs[placed[i].paragraph].style.alignment;
        const double room = std::max(0.0, d.width - l.width);
        l.x = alignment == NSTextAlignmentCenter ? room / 2 : alignment == NSTextAlignmentRight ? room : 0;
        // The engine leaves a first line's indent to whoever places it.
        const Paragraph& p = paragraphs[placed[i].paragraph];
        if (p.style.firstLineHeadIndent != 0 && l.range.location == p.start && !l.truncated) {
            l.x += p.style.firstLineHeadIndent;
        }
    }
    if (!d.lines.empty()) d.used = {widest, d.lines.back().top + d.lines.back().height};
    d.options = nullptr;
}

KVTextLayout::~KVTextLayout() = default;

const std::vector<KVTextLine>& KVTextLayout::lines() const { return impl_->lines; }

CGSize KVTextLayout::usedSize() const { return impl_->used; }

NSRange KVTextLayout::visibleRange() const {
    if (impl_->lines.empty()) return {0, 0};
    return {0, NSMaxRange(impl_->lines.back().range)};
}

bool KVTextLayout::isTruncated() const { return impl_->truncated; }

void KVTextLayout::drawInContext(const CGContextRef& context, CGPoint origin) const {
    if (!context || impl_->lines.empty()) return;
    const Impl& d = *impl_;
    context->paint([&](cairo_t* cr) {
        for (size_t i = 0; i < d.lines.size(); ++i) {
            const KVTextLine& line = d.lines[i];
            cairo_save(cr);
            if (d.clipped[i]) {
                cairo_rectangle(cr, origin.x, origin.y + line.top, d.width, line.height);
                cairo_clip(cr);
            }
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_move_to(cr, origin.x + line.x, origin.y + line.baseline);
            pango_cairo_show_layout_line(cr, d.engineLines[i]);
            cairo_restore(cr);
        }
        cairo_new_path(cr);
    });
    if (d.hasAttachments) {
        enumerateRuns([&](const KVTextRun& run) {
            if (!run.attributes.attachment || run.range.length == 0) return;
            run.attributes.attachment->drawInRect(
                context, CGRectMake(origin.x + run.origin.x, origin.y + run.origin.y - run.ascent, run.width,
                                    run.ascent + run.descent));
        });
    }
}

namespace {

// The characters of one engine run with their horizontal extent from the
// run's start, in visual order.
struct CharacterSpan {
    size_t unit;
    size_t units;  // 1, or 2 for a surrogate pair
    double x0, x1;
};

}  // namespace

namespace {

using Impl = KVTextLayout::Impl;

size_t unitOfEngineByte(const Impl& d, size_t line, size_t layoutByte) {
    const size_t base = d.utf8->unitToByte[d.lineBase[line]];
    return std::min(d.lineLimit[line], d.utf8->byteToUnit(base + layoutByte));
}

// Calls f(run, first unit, end unit, x) for each run of line i, in visual order.
template <class F>
void eachRun(const Impl& d, size_t i, F&& f) {
    PangoLayoutLine* line = d.engineLines[i];
    double x = 0;
    for (GSList* it = line->runs; it; it = it->next) {
        auto* run = static_cast<PangoGlyphItem*>(it->data);
        const size_t u0 = unitOfEngineByte(d, i, static_cast<size_t>(run->item->offset));
        const size_t u1 = unitOfEngineByte(d, i, static_cast<size_t>(run->item->offset + run->item->length));
        const double w = fromPango(pango_glyph_string_get_width(run->glyphs));
        f(run, u0, u1, x, w);
        x += w;
    }
}

// Each character of a run with its extent, left to right.
std::vector<CharacterSpan> charactersOf(const Impl& d, size_t i, PangoGlyphItem* run, double runX) {
    std::vector<CharacterSpan> out;
    PangoLayout* layout = d.engineLines[i]->layout;
    const char* text = pango_layout_get_text(layout);
    const int chars = run->item->num_chars;
    if (chars <= 0) return out;
    std::vector<int> widths(static_cast<size_t>(chars));
    pango_glyph_item_get_logical_widths(run, text, widths.data());
    const bool rtl = run->item->analysis.level % 2 == 1;
    double total = 0;
    for (int w : widths) total += fromPango(w);
    double x = rtl ? runX + total : runX;
    const char* p = text + run->item->offset;
    for (int c = 0; c < chars; ++c) {
        const size_t byte = static_cast<size_t>(p - text);
        const size_t unit = unitOfEngineByte(d, i, byte);
        const gunichar cp = g_utf8_get_char(p);
        const size_t units = cp >= 0x10000 ? 2 : 1;
        const double w = fromPango(widths[static_cast<size_t>(c)]);
        if (rtl) {
            out.push_back({unit, units, x - w, x});
            x -= w;
        } else {
            out.push_back({unit, units, x, x + w});
            x += w;
        }
        p = g_utf8_next_char(p);
    }
    return out;
}

}  // namespace

size_t KVTextLayout::lineForCharacter(size_t index) const {
    const Impl& d = *impl_;
    if (d.lines.empty()) return NSNotFound;
    for (size_t i = 0; i < d.lines.size(); ++i) {
        if (index < NSMaxRange(d.lines[i].range)) return i;
        // A paragraph's terminator belongs to the line before it.
        if (i + 1 < d.lines.size() && index < d.lines[i + 1].range.location) return i;
    }
    return d.lines.size() - 1;
}

size_t KVTextLayout::characterIndexNearestPoint(CGPoint point, size_t* lineOut) const {
    const Impl& d = *impl_;
    if (d.lines.empty()) return NSNotFound;
    size_t best = d.lines.size() - 1;
    for (size_t i = 0; i < d.lines.size(); ++i) {
        if (point.y < d.lines[i].fragmentTop + d.lines[i].fragmentHeight) {
            best = i;
            break;
        }
    }
    if (lineOut) *lineOut = best;
    const KVTextLine& line = d.lines[best];
    const double x = point.x - line.x;
    size_t found = NSNotFound;
    double nearest = 0;
    eachRun(d, best, [&](PangoGlyphItem* run, size_t, size_t, double runX, double) {
        for (const CharacterSpan& c : charactersOf(d, best, run, runX)) {
            if (c.unit >= NSMaxRange(line.range) && line.range.length > 0) continue;
            const double distance = x < c.x0 ? c.x0 - x : x >= c.x1 ? x - c.x1 : 0;
            if (found == NSNotFound || distance < nearest) {
                found = c.unit;
                nearest = distance;
            }
        }
    });
    return found == NSNotFound ? line.range.location : found;
}

std::vector<CGRect> KVTextLayout::rectsForCharacterRange(NSRange range) const {
    const Impl& d = *impl_;
    std::vector<CGRect> out;
    if (range.length == 0) return out;
    const size_t end = NSMaxRange(range);
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const KVTextLine& line = d.lines[i];
        if (line.range.location >= end || NSMaxRange(line.range) <= range.location) continue;
        double x0 = 0, x1 = 0;
        bool any = false;
        eachRun(d, i, [&](PangoGlyphItem* run, size_t u0, size_t u1, double runX, double) {
            if (u1 <= range.location || u0 >= end) return;
            for (const CharacterSpan& c : charactersOf(d, i, run, runX)) {
                if (c.unit + c.units <= range.location || c.unit >= end) continue;
                x0 = any ? std::min(x0, c.x0) : c.x0;
                x1 = any ? std::max(x1, c.x1) : c.x1;
                any = true;
            }
        });
        if (any) out.push_back(CGRectMake(line.x + x0, line.fragmentTop, x1 - x0, line.fragmentHeight));
    }
    return out;
}

void KVTextLayout::enumerateRuns(const std::function<void(const KVTextRun&)>& block) const {
    const Impl& d = *impl_;
    for (size_t i = 0; i < d.lines.size(); ++i) {
        const KVTextLine& line = d.lines[i];
        eachRun(d, i, [&](PangoGlyphItem* run, size_t u0, size_t u1, double runX, double w) {
            KVTextRun r;
            r.line = i;
            // The ellipsis of a truncated line stands for no character.
            r.range = {u0, u1 > u0 ? u1 - u0 : 0};
            const size_t at = std::min(u0, d.text.length() - 1);
            r.attributes = d.text.attributesAtIndex(at);
            r.origin = {line.x + runX, line.baseline};
            if (r.attributes.baselineOffset && std::isfinite(*r.attributes.baselineOffset)) {
                r.origin.y -= *r.attributes.baselineOffset;
            }
            r.width = w;
            PangoRectangle ink, logical;
            pango_glyph_string_extents(run->glyphs, run->item->analysis.font, &ink, &logical);
            r.ascent = -fromPango(logical.y);
            r.descent = fromPango(logical.height) - r.ascent;
            r.engineRun = run;
            block(r);
        });
    }
}

void KVTextLayout::drawGlyphs(const CGContextRef& context, const KVTextRun& run, CGPoint origin) const {
    if (!context || !run.engineRun || run.attributes.attachment) return;
    auto* item = static_cast<PangoGlyphItem*>(const_cast<void*>(run.engineRun));
    const CGColor& fill = context->state().fill;
    const auto& c = fill.components;
    const bool grey = fill.space == CGColorSpaceModel::Monochrome;
    context->paint([&](cairo_t* cr) {
        cairo_save(cr);
        if (grey) cairo_set_source_rgba(cr, c[0], c[0], c[0], c[1]);
        else cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
        cairo_move_to(cr, origin.x + run.origin.x, origin.y + run.origin.y);
        pango_cairo_show_glyph_string(cr, item->item->analysis.font, item->glyphs);
        cairo_restore(cr);
        cairo_new_path(cr);
    });
}
