/*
 * Builds a table row from a content view, labels and an image made on demand, an accessory, a
 * selection background and a separator. Setters that affect geometry store their value, swap
 * subviews and ask for layout; layoutSubviews then derives the frames from the cell's current
 * bounds. Selection and highlight share one routine that attaches or detaches the background
 * behind the content. Self-sizing runs that same layout at trial heights and searches for the
 * lowest one that squeezes nothing. Touches set the highlight, and a touch that ends inside the
 * cell is reported to the enclosing table.
 */
#include "UIKit/UITableViewCell.h"

#include <algorithm>
#include <cmath>

#include "Graphics/CGContext.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UITableView.h"

OBJC_REGISTER(UITableViewCell);

namespace {

using kv::uikit::kTableMargin;
using kv::uikit::kTableRowHeight;

// The standard accessories, drawn as the platform's glyphs.
class KVTableViewCellAccessoryView : public UIView {
    OBJC_CLASS(KVTableViewCellAccessoryView, UIView)
public:
    explicit KVTableViewCellAccessoryView(UITableViewCellAccessoryType type) : type_(type) {
        setOpaque(false);
        const bool check = type == UITableViewCellAccessoryType::Checkmark;
        // This size is what layoutSubviews later reads from the frame to place the accessory, so
        // it decides both the glyph's scale and how much width the content loses.
        setFrame(CGRectMake(0, 0, check ? 14 : 8, check ? 11 : 13));
        setUserInteractionEnabled(false);
    }
    UITableViewCellAccessoryType type() const { return type_; }
    void drawRect(CGRect rect) override {
        auto c = UIGraphicsGetCurrentContext();
        // Without a current context there is nothing to draw into.
        if (!c) return;
        const CGRect b = bounds();
        CGContextSetLineWidth(c, 2);
        if (type_ == UITableViewCellAccessoryType::Checkmark) {
            CGContextSetStrokeColorWithColor(c, tintColor().CGColor());
            // In the 14 by 11 frame the stroke runs from (1, 6.05) down to (5.32, 10) and up to
            // (13, 1). The one-point inset leaves room for half of the two-point line.
            CGContextMoveToPoint(c, b.origin.x + 1, b.origin.y + b.size.height * 0.55);
            CGContextAddLineToPoint(c, b.origin.x + b.size.width * 0.38, b.origin.y + b.size.height - 1);
            CGContextAddLineToPoint(c, b.origin.x + b.size.width - 1, b.origin.y + 1);
        } else {
            CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(0.78, 1).CGColor());
            // In the 8 by 13 frame this gives a chevron from (1, 1) to its tip at (6.5, 6.5) and
            // back to (1, 12).
            CGContextMoveToPoint(c, b.origin.x + 1, b.origin.y + 1);
            CGContextAddLineToPoint(c, b.origin.x + b.size.width - 1.5, b.origin.y + b.size.height / 2);
            CGContextAddLineToPoint(c, b.origin.x + 1, b.origin.y + b.size.height - 1);
        }
        CGContextStrokePath(c);
    }

private:
    UITableViewCellAccessoryType type_;
};

}  // namespace

OBJC_REGISTER(KVTableViewCellAccessoryView);

UITableViewCell::UITableViewCell() { setUpCell(); }

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setUpCell();
}

UITableViewCell::UITableViewCell(CGRect frame) : UIView(frame) { setUpCell(); }

UITableViewCell::~UITableViewCell() = default;

// Every constructor ends here, so contentView_ and separatorView_ are set for the cell's whole
// life and the other methods use them without a null check.
void UITableViewCell::setUpCell() {
    // Must come before the content view is made, since that copies the bounds. A frame with just
    // one zero side is kept as given.
    if (bounds().size.width == 0 && bounds().size.height == 0) setFrame(CGRectMake(0, 0, 320, kTableRowHeight));
    setBackgroundColor(UIColor::whiteColor());
    contentView_ = std::make_shared<UIView>(bounds());
    addSubview(contentView_);
    separatorView_ = std::make_shared<UIView>();
    separatorView_->setUserInteractionEnabled(false);
    separatorView_->setHidden(true);
    addSubview(separatorView_);
}

// Even a call that merely reads the label creates it, and the content view then no longer counts
// as empty when the cell is measured.
const std::shared_ptr<UILabel>& UITableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(UIFont::systemFontOfSize(17));
        textLabel_->setTextColor(UIColor::blackColor());
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

// In the Default style this returns a reference to a null pointer, so callers that don't know the
// style must check it.
const std::shared_ptr<UILabel>& UITableViewCell::detailTextLabel() {
    if (!detailTextLabel_ && style_ != UITableViewCellStyle::Default) {
        detailTextLabel_ = std::make_shared<UILabel>();
        const bool subtitle = style_ == UITableViewCellStyle::Subtitle;
        detailTextLabel_->setFont(UIFont::systemFontOfSize(subtitle ? 12 : 17));
        detailTextLabel_->setTextColor(subtitle ? UIColor::blackColor() : UIColor::grayColor());
        if (style_ == UITableViewCellStyle::Value1) detailTextLabel_->setTextAlignment(NSTextAlignmentRight);
        contentView_->addSubview(detailTextLabel_);
        setNeedsLayout();
    }
    return detailTextLabel_;
}

const std::shared_ptr<UIImageView>& UITableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = std::make_shared<UIImageView>();
        contentView_->addSubview(imageView_);
        setNeedsLayout();
    }
    return imageView_;
}

// The type is remembered even while a custom accessory view is set; the glyph is then not built
// until that view is taken away.
void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    if (standardAccessory_) standardAccessory_->removeFromSuperview();
    standardAccessory_.reset();
    if (type != UITableViewCellAccessoryType::None && !accessoryView_) {
        standardAccessory_ = std::make_shared<KVTableViewCellAccessoryView>(type);
        addSubview(standardAccessory_);
    }
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(const std::shared_ptr<UIView>& view) {
    if (accessoryView_ == view) return;
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = view;
    if (view) {
        if (standardAccessory_) standardAccessory_->removeFromSuperview();
        standardAccessory_.reset();
        addSubview(view);
    } else if (accessoryType_ != UITableViewCellAccessoryType::None) {
        const auto type = accessoryType_;
        // setAccessoryType returns early when the type is unchanged, so the stored type is cleared
        // first. With Checkmark stored and the custom view removed, calling it directly would
        // compare Checkmark with Checkmark and no glyph would come back.
        accessoryType_ = UITableViewCellAccessoryType::None;
        setAccessoryType(type);
    }
    setNeedsLayout();
}

void UITableViewCell::setBackgroundView(const std::shared_ptr<UIView>& view) {
    if (!kv::uikit::KVReplaceSlotView(backgroundView_, view)) return;
    // Index 0 puts the view beneath everything else in the cell, including a selected background
    // that is already showing.
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

void UITableViewCell::setSelectedBackgroundView(const std::shared_ptr<UIView>& view) {
    if (!kv::uikit::KVReplaceSlotView(selectedBackgroundView_, view)) return;
    // The new view isn't inserted unless the cell is selected or highlighted at this moment;
    // otherwise it waits in its slot.
    updateSelectionBackground();
    setNeedsLayout();
}

void UITableViewCell::setSeparatorInset(UIEdgeInsets insets) {
    // From here on the cell's own inset wins: later table insets are still stored by
    // kvSetSeparator, but separatorInset() no longer returns them.
    ownSeparatorInset_ = insets;
    setNeedsLayout();
}

// The animation flag is ignored, so the background changes at once. Overrides should call this
// version, or the stored state and the background go stale.
void UITableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    updateSelectionBackground();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    updateSelectionBackground();
}

// Selected and highlighted are independent, and either is enough to show the background. Ending a
// highlight on a selected cell therefore leaves it visible.
void UITableViewCell::updateSelectionBackground() {
    const bool show = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::None;
    // The default grey view is made on first need and then stays in the slot, so
    // selectedBackgroundView() returns it afterwards.
    if (show && !selectedBackgroundView_) {
        selectedBackgroundView_ = std::make_shared<UIView>();
        selectedBackgroundView_->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
    }
    if (!selectedBackgroundView_) return;
    if (show) {
        // layoutSubviews skips this view while it is detached, so its frame may be out of date by
        // the time it is shown.
        selectedBackgroundView_->setFrame(bounds());
        // Over the background view, under the content.
        if (selectedBackgroundView_->kvSuperview() != this) insertSubviewBelowSubview(selectedBackgroundView_, contentView_);
        selectedBackgroundView_->setHidden(false);
    } else if (selectedBackgroundView_->kvSuperview() == this) {
        selectedBackgroundView_->removeFromSuperview();
    }
}

void UITableViewCell::kvSetSeparator(bool shown, std::optional<UIColor> color, UIEdgeInsets tableInset) {
    separatorShown_ = shown;
    tableSeparatorInset_ = tableInset;
    separatorView_->setBackgroundColor(color);
    // Takes effect immediately, while separatorShown_ lets layoutSubviews apply the same state
    // again on each pass.
    separatorView_->setHidden(!shown);
    setNeedsLayout();
}

UITableView* UITableViewCell::kvTableView() const { return kv::uikit::KVEnclosingView<UITableView>(*this); }

void UITableViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat w = b.size.width, h = b.size.height;
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_ && selectedBackgroundView_->kvSuperview() == this) selectedBackgroundView_->setFrame(b);

    CGFloat contentWidth = w;
    // A custom view takes precedence over the standard glyph. Either keeps its own size and is
    // centred vertically at the right margin. In a 320-wide, 44-high cell an 8 by 13 chevron gets
    // y = round(15.5) = 16 and x = 312 less the margin, and the content ends 10 points before it.
    if (auto accessory = accessoryView_ ? accessoryView_ : standardAccessory_) {
        const CGSize s = accessory->frame().size;
        const CGFloat x = w - kTableMargin - s.width;
        accessory->setFrame(CGRectMake(x, std::round((h - s.height) / 2), s.width, s.height));
        // The clamp keeps the content width from going negative in a cell narrower than its
        // accessory and margins.
        contentWidth = std::max<CGFloat>(0, x - 10);
    }
    contentView_->setFrame(CGRectMake(0, 0, contentWidth, h));

    // The standard parts, when the cell uses them.
    CGFloat textX = kTableMargin;
    // An image view without an image takes no room, so the text starts at the plain margin.
    if (imageView_ && imageView_->image()) {
        CGSize s = imageView_->image()->size();
        // Images are scaled down to the row height with their proportions kept, but not enlarged:
        // 100 by 88 in a 44-high cell becomes 50 by 44.
        if (s.height > h) s = CGSizeMake(s.width * h / s.height, h);
        imageView_->setFrame(CGRectMake(kTableMargin, std::round((h - s.height) / 2), s.width, s.height));
        textX = kTableMargin + s.width + kTableMargin;
    }
    const CGFloat textRight = contentWidth - kTableMargin;
    switch (style_) {
    case UITableViewCellStyle::Default:
        if (textLabel_) textLabel_->setFrame(CGRectMake(textX, 0, std::max<CGFloat>(0, textRight - textX), h));
        break;
    case UITableViewCellStyle::Value1:
    case UITableViewCellStyle::Value2: {
        // The detail label is measured first and takes what it needs; the title gets the rest less
        // a 6-point gap. With textX 15 and textRight 305, a detail 80 wide starts at 225 and the
        // title may be at most 225 - 6 - 15 = 204 wide.
        CGFloat detailX = textRight;
        if (detailTextLabel_) {
            const CGSize ds = detailTextLabel_->sizeThatFits(CGSizeMake(textRight - textX, h));
            const CGFloat dw = std::min(ds.width, std::max<CGFloat>(0, textRight - textX));
            detailX = textRight - dw;
            detailTextLabel_->setFrame(CGRectMake(detailX, 0, dw, h));
        }
        if (textLabel_) {
            const CGSize ts = textLabel_->sizeThatFits(CGSizeMake(textRight - textX, h));
            const CGFloat tw = std::max<CGFloat>(0, std::min(ts.width, detailX - 6 - textX));
            textLabel_->setFrame(CGRectMake(textX, 0, tw, h));
        }
        break;
    }
    case UITableViewCellStyle::Subtitle: {
        const CGFloat avail = std::max<CGFloat>(0, textRight - textX);
        const CGFloat th = textLabel_ ? textLabel_->sizeThatFits(CGSizeMake(avail, h)).height : 0;
        const CGFloat dh = detailTextLabel_ ? detailTextLabel_->sizeThatFits(CGSizeMake(avail, h)).height : 0;
        // The two labels are centred as one block. Heights 20 and 14 in a 44-high cell give top 5,
        // so the title spans 5 to 25 and the detail 25 to 39. If they need more than the cell has,
        // top goes negative and the block overhangs both edges.
        const CGFloat top = std::round((h - th - dh) / 2);
        if (textLabel_) textLabel_->setFrame(CGRectMake(textX, top, avail, th));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(textX, top + th, avail, dh));
        break;
    }
    }

    const UIEdgeInsets inset = separatorInset();
    const CGFloat line = kv::uikit::hairlineWidth();
    // Measured against the full cell width, not the content width, so the line also runs under the
    // accessory.
    separatorView_->setFrame(CGRectMake(inset.left, h - line, std::max<CGFloat>(0, w - inset.left - inset.right), line));
    separatorView_->setHidden(!separatorShown_);
    // Views added since the last pass would otherwise cover the line.
    bringSubviewToFront(separatorView_);
}

namespace {

// The height a view asks for: its required fixed height (or least height),
// else its intrinsic height; 0 when it asks for none.
CGFloat desiredHeight(const UIView& view) {
    CGFloat want = 0;
    bool fixed = false;
    for (const auto& c : view.kvConstraints()) {
        // A height tied to another item says nothing definite about this view alone, and an
        // optional one may be given up by the layout, so neither counts.
        if (!c || c->priority < UILayoutPriorityRequired || c->hasSecond) continue;
        if (c->firstAttribute != KVLayoutAttribute::Height) continue;
        if (c->relation == KVLayoutRelation::Equal || c->relation == KVLayoutRelation::GreaterThanOrEqual) {
            // The largest constant wins: Equal 40 together with at least 50 asks for 50.
            want = std::max(want, c->constant);
            fixed = true;
        }
    }
    // The flag, rather than a test for want > 0, lets a view fixed at height 0 ask for 0 instead
    // of falling back to its intrinsic height.
    if (fixed) return want;
    const CGSize intrinsic = view.intrinsicContentSize();
    return intrinsic.height > 0 ? intrinsic.height : 0;
}

// Whether the content is squeezed at this height: a view of root's subtree
// lower than it asks to be, or a child of root reaching past its bottom.
// (Stretching is allowed: above its natural height the content still fits.)
// What a fit may miss by: the solver's rounding, no more. A looser slack let
// the measured height come out a hundredth short of the content's, and the
// row shown at it broke the content's chain.
constexpr CGFloat kFitSlack = 1e-4;

// A required bottom of the view on its superview's bottom that the layout
// had to break: the view hangs lower than it is tied (it kept its height
// instead), so the content does not fit.
bool bottomTieBroken(const UIView& view, const UIView& parent, CGFloat height) {
    for (const auto& c : view.kvConstraints()) {
        if (!c || c->priority < UILayoutPriorityRequired || c->firstAttribute != KVLayoutAttribute::Bottom) continue;
        if (c->relation != KVLayoutRelation::Equal || !c->hasSecond || c->secondAttribute != KVLayoutAttribute::Bottom)
            continue;
        // Ties to a sibling or a more distant view are skipped, because the height passed in is
        // the direct parent's.
        if (!c->superviewSecond && c->second != &parent) continue;
        // With height 60, multiplier 1 and constant -10 the view may end at 50; ending at 55
        // counts as broken. Ending above the tie isn't reported.
        if (CGRectGetMaxY(view.frame()) > height * c->multiplier + c->constant + kFitSlack) return true;
    }
    return false;
}

// The top flag limits the overflow test to the content view's direct children; deeper down only
// heights and bottom ties are judged.
bool squeezed(const UIView& root, CGFloat height, bool top) {
    for (const auto& v : root.subviews()) {
        // A hidden view is skipped with its whole subtree, so it adds nothing to the measured
        // height.
        if (v->isHidden()) continue;
        const CGRect f = v->frame();
        // This is what catches the Subtitle labels, which keep their measured heights at any cell
        // height: 20 and 14 in a 30-high cell start at -2 and end at 32, past the bottom.
        if (top && CGRectGetMaxY(f) > height + kFitSlack) return true;
        if (f.size.height < desiredHeight(*v) - kFitSlack) return true;
        if (bottomTieBroken(*v, root, height)) return true;
        // The children's frames are in v's coordinates, so the height to compare with is that of
        // v's own bounds.
        if (squeezed(*v, v->bounds().size.height, false)) return true;
    }
    return false;
}

void markSubtreeForLayout(UIView& view) {
    view.setNeedsLayout();
    for (const auto& v : view.subviews()) markSubtreeForLayout(*v);
}

}  // namespace

// Measures by resizing this very cell, so layoutSubviews, overrides included, runs many times per
// call and must give the same result for the same size. The target's height isn't used, and a
// width of 0 or less means the current width.
CGSize UITableViewCell::systemLayoutSizeFittingSize(CGSize target) {
    const CGFloat width = target.width > 0 ? target.width : bounds().size.width;
    if (contentView_->subviews().empty()) return CGSizeMake(width, kTableRowHeight);
    const CGRect saved = frame();
    // The probes below the fitting height break the content's required
    // chain by design (that is how a squeezed height shows): they are trials.
    const kv::uikit::TrialLayoutScope trial;
    // Lays out the whole cell rather than the content view alone, so the accessory narrows the
    // content just as it will in the shown row.
    const auto fits = [&](CGFloat height) {
        setFrame(CGRectMake(0, 0, width, height));
        // Views whose size didn't change between two probes must still be laid out again, so the
        // whole subtree is marked.
        markSubtreeForLayout(*this);
        layoutIfNeeded();
        return !squeezed(*contentView_, contentView_->bounds().size.height, true);
    };
    // The least height at which nothing is squeezed, found by halving: the
    // content fits at every height above it.
    CGFloat result = kTableRowHeight;
    constexpr CGFloat kLimit = 10000;
    // If even this height squeezes something, more room won't help, and the standard row height is
    // returned.
    if (fits(kLimit)) {
        // Throughout the search hi is a height known to fit, while lo is 0 or a height that
        // failed. From 10000 it takes 21 halvings to get the gap under 0.005, each costing a full
        // layout.
        CGFloat lo = 0, hi = kLimit;
        while (hi - lo > 0.005) {
            const CGFloat mid = (lo + hi) / 2;
            (fits(mid) ? hi : lo) = mid;
        }
        // hi stops less than 0.005 above the true limit, so rounding to hundredths removes the
        // search's leftover: 60.004 becomes 60.
        result = std::round(hi * 100) / 100;
        // Content that asks for no height fits everywhere, hi shrinks towards 0 and rounds to 0;
        // such a row gets the standard height.
        if (result <= 0) result = kTableRowHeight;
    }
    setFrame(saved);
    // The subviews still have the frames of the last probe, so they must be laid out again before
    // they are used at the restored size.
    markSubtreeForLayout(*this);
    return CGSizeMake(width, result);
}

void UITableViewCell::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // Recorded even if the table refuses the highlight, since touchesEnded uses it to tell whether
    // a touch began here.
    touchInside_ = true;
    if (auto* table = kvTableView(); table && table->kvShouldHighlightCell(this)) setHighlighted(true, false);
    UIView::touchesBegan(touches, event);
}

void UITableViewCell::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // The calls below can run code that drops the last other reference to this cell; this one
    // keeps it alive until the method returns.
    auto keep = KVSharedFromRaw(this);
    const bool wasTouched = touchInside_;
    // Cleared before any handler runs, so a second end without a new begin isn't taken for a tap.
    touchInside_ = false;
    bool inside = wasTouched;
    // Just the first touch is tested; with an empty set, having begun in the cell is enough.
    if (!touches.empty()) inside = inside && pointInside(touches.front()->locationInView(this), event);
    setHighlighted(false, false);
    UIView::touchesEnded(touches, event);
    if (inside) {
        // The table is looked up after the base handler, so a cell that has left its table by then
        // reports no tap.
        if (auto* table = kvTableView()) table->kvCellWasTapped(this);
    }
}

void UITableViewCell::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    // After this, a touchesEnded without a new touchesBegan doesn't count as a tap.
    touchInside_ = false;
    setHighlighted(false, false);
    UIView::touchesCancelled(touches, event);
}
