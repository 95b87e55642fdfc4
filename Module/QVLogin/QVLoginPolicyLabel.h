// A label whose link ranges react to touches: drawn in the link colour,
// with a white background while touched, running their action on a tap.
// The agreement line (QVLoginPolicyView) shows its two titles with it.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "Graphics/NSAttributedString.h"
#include "UIKit/UILabel.h"

class QVLoginPolicyLabel : public UILabel {
    OBJC_CLASS(QVLoginPolicyLabel, UILabel)
public:
    struct Link {
        NSRange range;
        std::function<void()> action;
    };

    QVLoginPolicyLabel();

    void setLinks(std::vector<Link> links, UIColor linkColor);
    const std::vector<Link>& links() const { return links_; }
    // The link under a point of the label (its index), or nullopt.
    std::optional<size_t> linkIndexAtPoint(CGPoint point) const;
    // The middle of a link's first character, for a finger to aim at.
    std::optional<CGPoint> pointOfLink(size_t index) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    std::optional<size_t> highlightedLink() const { return highlighted_; }

private:
    std::optional<size_t> characterIndexAtPoint(CGPoint point) const;
    void setHighlighted(std::optional<size_t> link);

    std::vector<Link> links_;
    std::optional<size_t> highlighted_;
    std::optional<NSAttributedString> plainText_;
};
