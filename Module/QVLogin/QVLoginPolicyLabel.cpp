/*
 * Makes ranges of a label's text tappable by laying the text out again and mapping a touch point
 * to a character, then to a link. A touch that begins on a link sets highlighted_, which then
 * decides whether the later touch events stay here or go to UILabel. The text must be set before
 * setLinks, which colours it and keeps the copy that highlighting redraws from.
 */
#include "QVLogin/QVLoginPolicyLabel.h"

#include "Graphics/KVTextLayout.h"

OBJC_REGISTER(QVLoginPolicyLabel);

QVLoginPolicyLabel::QVLoginPolicyLabel() { setUserInteractionEnabled(true); }

void QVLoginPolicyLabel::setLinks(std::vector<Link> links, UIColor linkColor) {
    links_ = std::move(links);
    // The old index refers to the replaced list, so it cannot be kept.
    highlighted_.reset();
    auto current = attributedText();
    if (!current) return;
    NSMutableAttributedString text(*current);
    for (const auto& link : links_) {
        NSAttributes attributes;
        attributes.foregroundColor = linkColor;
        text.addAttributes(attributes, link.range);
    }
    // Holds the link colours but no highlight; setHighlighted starts from this copy, which is how
    // an earlier background disappears.
    plainText_ = text;
    setAttributedText(text);
}

// Finds the line by height, then measures ever longer prefixes of it until one reaches the point.
// With line.x 0 and prefix widths 12, 24 and 36, x = 20 passes 12 and stops at 24, giving the
// line's second character.
std::optional<size_t> QVLoginPolicyLabel::characterIndexAtPoint(CGPoint point) const {
    const NSAttributedString text = kvDisplayText();
    if (text.length() == 0) return std::nullopt;
    const CGRect textRect = textRectForBounds(bounds(), numberOfLines());
    KVTextLayout layout(text, kvLayoutOptions(CGSizeMake(bounds().size.width, 0)));
    // The layout's lines start at 0, while the label may place its text lower within its bounds.
    const CGFloat y = point.y - textRect.origin.y;
    for (const KVTextLine& line : layout.lines()) {
        if (y < line.top || y >= line.top + line.height) continue;
        if (point.x < line.x || point.x > line.x + line.width) return std::nullopt;
        for (size_t i = 0; i < line.range.length; ++i) {
            const CGFloat right =
                line.x + text.attributedSubstringFromRange(NSMakeRange(line.range.location, i + 1)).size().width;
            if (point.x <= right) return line.range.location + i;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<size_t> QVLoginPolicyLabel::linkIndexAtPoint(CGPoint point) const {
    auto index = characterIndexAtPoint(point);
    if (!index) return std::nullopt;
    for (size_t i = 0; i < links_.size(); ++i) {
        if (*index >= links_[i].range.location && *index < links_[i].range.location + links_[i].range.length) return i;
    }
    return std::nullopt;
}

std::optional<CGPoint> QVLoginPolicyLabel::pointOfLink(size_t index) const {
    if (index >= links_.size()) return std::nullopt;
    // Aims at the middle character: a link at 7 of length 11 gives 7 + 5 = 12. The x returned lies
    // halfway between the widths before and through that character.
    const size_t target = links_[index].range.location + links_[index].range.length / 2;
    const NSAttributedString text = kvDisplayText();
    const CGRect textRect = textRectForBounds(bounds(), numberOfLines());
    KVTextLayout layout(text, kvLayoutOptions(CGSizeMake(bounds().size.width, 0)));
    for (const KVTextLine& line : layout.lines()) {
        if (target < line.range.location || target >= line.range.location + line.range.length) continue;
        const CGFloat before =
            text.attributedSubstringFromRange(NSMakeRange(line.range.location, target - line.range.location)).size().width;
        const CGFloat through =
            text.attributedSubstringFromRange(NSMakeRange(line.range.location, target - line.range.location + 1))
                .size()
                .width;
        return CGPointMake(line.x + (before + through) / 2, textRect.origin.y + line.top + line.height / 2);
    }
    return std::nullopt;
}

void QVLoginPolicyLabel::setHighlighted(std::optional<size_t> link) {
    // Without the copy made by setLinks there is nothing to redraw, and highlighted_ stays unset.
    if (highlighted_ == link || !plainText_) return;
    highlighted_ = link;
    NSMutableAttributedString text(*plainText_);
    if (link) {
        NSAttributes attributes;
        attributes.backgroundColor = UIColor::whiteColor();
        text.addAttributes(attributes, links_[*link].range);
    }
    setAttributedText(text);
}

void QVLoginPolicyLabel::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (touches.empty()) return;
    auto link = linkIndexAtPoint(touches.front()->locationInView(this));
    if (!link) {
        UILabel::touchesBegan(touches, event);
        return;
    }
    setHighlighted(link);
}

void QVLoginPolicyLabel::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    // A press that began on a link keeps its highlight even when the finger slides off it;
    // touchesEnded decides whether it counts.
    if (!highlighted_) UILabel::touchesMoved(touches, event);
}

void QVLoginPolicyLabel::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (!highlighted_) {
        UILabel::touchesEnded(touches, event);
        return;
    }
    // Read before the highlight is cleared, as the release point is compared with it.
    const size_t pressed = *highlighted_;
    setHighlighted(std::nullopt);
    // Lifting the finger off the links or on another link runs nothing.
    if (touches.empty() || linkIndexAtPoint(touches.front()->locationInView(this)) != pressed) return;
    // The action is copied first, so it stays alive even if it replaces the links while running.
    if (auto action = links_[pressed].action) action();
}

void QVLoginPolicyLabel::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (!highlighted_) UILabel::touchesCancelled(touches, event);
    setHighlighted(std::nullopt);
}
