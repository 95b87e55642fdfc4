#include "UIKit/UITableView.h"

#include <algorithm>
#include <cmath>

#include "Graphics/CGContext.h"
#include "Dispatch/Dispatch.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(UITableViewCell);
OBJC_REGISTER(UITableViewHeaderFooterView);
OBJC_REGISTER(UITableView, [](objc::Class* cls) {
    cls->addInstanceMethod("setDelegate:", objc::IMP::of<UITableViewSetDelegateSig>(
                                               [](NSObject* self, const std::shared_ptr<UITableViewDelegate>& delegate) {
                                                   dynamic_cast<UITableView&>(*self).kvSetDelegate(delegate);
                                               }));
});

namespace {

constexpr CGFloat kMargin = 15;
constexpr CGFloat kDefaultRowHeight = 44;
constexpr CGFloat kPlainHeaderHeight = 28;
constexpr CGFloat kGroupedHeaderHeight = 18;
const char* const kStandardHeaderIdentifier = "kv.standard.headerFooter";

// The standard accessories, drawn as the platform's glyphs.
class KVTableViewCellAccessoryView : public UIView {
    OBJC_CLASS(KVTableViewCellAccessoryView, UIView)
public:
    explicit KVTableViewCellAccessoryView(UITableViewCellAccessoryType type) : type_(type) {
        setOpaque(false);
        const bool check = type == UITableViewCellAccessoryType::Checkmark;
        setFrame(CGRectMake(0, 0, check ? 14 : 8, check ? 11 : 13));
        setUserInteractionEnabled(false);
    }
    UITableViewCellAccessoryType type() const { return type_; }
    void drawRect(CGRect rect) override {
        auto c = UIGraphicsGetCurrentContext();
        if (!c) return;
        const CGRect b = bounds();
        CGContextSetLineWidth(c, 2);
        if (type_ == UITableViewCellAccessoryType::Checkmark) {
            CGContextSetStrokeColorWithColor(c, tintColor().CGColor());
            CGContextMoveToPoint(c, b.origin.x + 1, b.origin.y + b.size.height * 0.55);
            CGContextAddLineToPoint(c, b.origin.x + b.size.width * 0.38, b.origin.y + b.size.height - 1);
            CGContextAddLineToPoint(c, b.origin.x + b.size.width - 1, b.origin.y + 1);
        } else {
            CGContextSetStrokeColorWithColor(c, UIColor::colorWithWhite(0.78, 1).CGColor());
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

// ================================================================== cells

UITableViewCell::UITableViewCell() { setUpCell(); }

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setUpCell();
}

UITableViewCell::UITableViewCell(CGRect frame) : UIView(frame) { setUpCell(); }

UITableViewCell::~UITableViewCell() = default;

void UITableViewCell::setUpCell() {
    if (bounds().size.width == 0 && bounds().size.height == 0) setFrame(CGRectMake(0, 0, 320, kDefaultRowHeight));
    setBackgroundColor(UIColor::whiteColor());
    contentView_ = std::make_shared<UIView>(bounds());
    addSubview(contentView_);
    separatorView_ = std::make_shared<UIView>();
    separatorView_->setUserInteractionEnabled(false);
    separatorView_->setHidden(true);
    addSubview(separatorView_);
}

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
        accessoryType_ = UITableViewCellAccessoryType::None;
        setAccessoryType(type);
    }
    setNeedsLayout();
}

void UITableViewCell::setBackgroundView(const std::shared_ptr<UIView>& view) {
    if (!kv::uikit::KVReplaceSlotView(backgroundView_, view)) return;
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

void UITableViewCell::setSelectedBackgroundView(const std::shared_ptr<UIView>& view) {
    if (!kv::uikit::KVReplaceSlotView(selectedBackgroundView_, view)) return;
    updateSelectionBackground();
    setNeedsLayout();
}

void UITableViewCell::setSeparatorInset(UIEdgeInsets insets) {
    ownSeparatorInset_ = insets;
    setNeedsLayout();
}

void UITableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    updateSelectionBackground();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    highlighted_ = highlighted;
    updateSelectionBackground();
}

void UITableViewCell::updateSelectionBackground() {
    const bool show = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyle::None;
    if (show && !selectedBackgroundView_) {
        selectedBackgroundView_ = std::make_shared<UIView>();
        selectedBackgroundView_->setBackgroundColor(UIColor::colorWithWhite(0.85, 1));
    }
    if (!selectedBackgroundView_) return;
    if (show) {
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
    separatorView_->setHidden(!shown);
    setNeedsLayout();
}

UITableView* UITableViewCell::kvTableView() const {
    for (UIView* v = kvSuperview(); v; v = v->kvSuperview())
        if (auto* t = dynamic_cast<UITableView*>(v)) return t;
    return nullptr;
}

void UITableViewCell::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat w = b.size.width, h = b.size.height;
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_ && selectedBackgroundView_->kvSuperview() == this) selectedBackgroundView_->setFrame(b);

    CGFloat contentWidth = w;
    if (auto accessory = accessoryView_ ? accessoryView_ : standardAccessory_) {
        const CGSize s = accessory->frame().size;
        const CGFloat x = w - kMargin - s.width;
        accessory->setFrame(CGRectMake(x, std::round((h - s.height) / 2), s.width, s.height));
        contentWidth = std::max<CGFloat>(0, x - 10);
    }
    contentView_->setFrame(CGRectMake(0, 0, contentWidth, h));

    // The standard parts, when the cell uses them.
    CGFloat textX = kMargin;
    if (imageView_ && imageView_->image()) {
        CGSize s = imageView_->image()->size();
        if (s.height > h) s = CGSizeMake(s.width * h / s.height, h);
        imageView_->setFrame(CGRectMake(kMargin, std::round((h - s.height) / 2), s.width, s.height));
        textX = kMargin + s.width + kMargin;
    }
    const CGFloat textRight = contentWidth - kMargin;
    switch (style_) {
    case UITableViewCellStyle::Default:
        if (textLabel_) textLabel_->setFrame(CGRectMake(textX, 0, std::max<CGFloat>(0, textRight - textX), h));
        break;
    case UITableViewCellStyle::Value1:
    case UITableViewCellStyle::Value2: {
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
        const CGFloat top = std::round((h - th - dh) / 2);
        if (textLabel_) textLabel_->setFrame(CGRectMake(textX, top, avail, th));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(textX, top + th, avail, dh));
        break;
    }
    }

    const UIEdgeInsets inset = separatorInset();
    const CGFloat line = kv::uikit::hairlineWidth();
    separatorView_->setFrame(CGRectMake(inset.left, h - line, std::max<CGFloat>(0, w - inset.left - inset.right), line));
    separatorView_->setHidden(!separatorShown_);
    bringSubviewToFront(separatorView_);
}

namespace {

// The height a view asks for: its required fixed height (or least height),
// else its intrinsic height; 0 when it asks for none.
CGFloat desiredHeight(const UIView& view) {
    CGFloat want = 0;
    bool fixed = false;
    for (const auto& c : view.kvConstraints()) {
        if (!c || c->priority < UILayoutPriorityRequired || c->hasSecond) continue;
        if (c->firstAttribute != KVLayoutAttribute::Height) continue;
        if (c->relation == KVLayoutRelation::Equal || c->relation == KVLayoutRelation::GreaterThanOrEqual) {
            want = std::max(want, c->constant);
            fixed = true;
        }
    }
    if (fixed) return want;
    const CGSize intrinsic = view.intrinsicContentSize();
    return intrinsic.height > 0 ? intrinsic.height : 0;
}

// Whether the content is squeezed at this height: a view of root's subtree
// lower than it asks to be, or a child of root reaching past its bottom.
// (Stretching is allowed: above its natural height the content still fits.)
bool squeezed(const UIView& root, CGFloat height, bool top) {
    for (const auto& v : root.subviews()) {
        if (v->isHidden()) continue;
        const CGRect f = v->frame();
        if (top && CGRectGetMaxY(f) > height + 0.01) return true;
        if (f.size.height < desiredHeight(*v) - 0.01) return true;
        if (squeezed(*v, v->bounds().size.height, false)) return true;
    }
    return false;
}

void markSubtreeForLayout(UIView& view) {
    view.setNeedsLayout();
    for (const auto& v : view.subviews()) markSubtreeForLayout(*v);
}

}  // namespace

CGSize UITableViewCell::systemLayoutSizeFittingSize(CGSize target) {
    const CGFloat width = target.width > 0 ? target.width : bounds().size.width;
    if (contentView_->subviews().empty()) return CGSizeMake(width, kDefaultRowHeight);
    const CGRect saved = frame();
    const auto fits = [&](CGFloat height) {
        setFrame(CGRectMake(0, 0, width, height));
        markSubtreeForLayout(*this);
        layoutIfNeeded();
        return !squeezed(*contentView_, contentView_->bounds().size.height, true);
    };
    // The least height at which nothing is squeezed, found by halving: the
    // content fits at every height above it.
    CGFloat result = kDefaultRowHeight;
    constexpr CGFloat kLimit = 10000;
    if (fits(kLimit)) {
        CGFloat lo = 0, hi = kLimit;
        while (hi - lo > 0.005) {
            const CGFloat mid = (lo + hi) / 2;
            (fits(mid) ? hi : lo) = mid;
        }
        result = std::round(hi * 100) / 100;
        if (result <= 0) result = kDefaultRowHeight;
    }
    setFrame(saved);
    markSubtreeForLayout(*this);
    return CGSizeMake(width, result);
}

void UITableViewCell::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    touchInside_ = true;
    if (auto* table = kvTableView(); table && table->kvShouldHighlightCell(this)) setHighlighted(true, false);
    UIView::touchesBegan(touches, event);
}

void UITableViewCell::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    auto keep = KVSharedFromRaw(this);
    const bool wasTouched = touchInside_;
    touchInside_ = false;
    bool inside = wasTouched;
    if (!touches.empty()) inside = inside && pointInside(touches.front()->locationInView(this), event);
    setHighlighted(false, false);
    UIView::touchesEnded(touches, event);
    if (inside) {
        if (auto* table = kvTableView()) table->kvCellWasTapped(this);
    }
}

void UITableViewCell::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    touchInside_ = false;
    setHighlighted(false, false);
    UIView::touchesCancelled(touches, event);
}

// ================================================================== header / footer views

UITableViewHeaderFooterView::UITableViewHeaderFooterView() : UITableViewHeaderFooterView(std::string()) {}

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)) {
    setFrame(CGRectMake(0, 0, 320, kPlainHeaderHeight));
    contentView_ = std::make_shared<UIView>(bounds());
    addSubview(contentView_);
}

UITableViewHeaderFooterView::~UITableViewHeaderFooterView() = default;

const std::shared_ptr<UILabel>& UITableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = std::make_shared<UILabel>();
        textLabel_->setFont(UIFont::systemFontOfSize(13));
        textLabel_->setTextColor(UIColor::grayColor());
        contentView_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return textLabel_;
}

void UITableViewHeaderFooterView::setBackgroundView(const std::shared_ptr<UIView>& view) {
    if (!kv::uikit::KVReplaceSlotView(backgroundView_, view)) return;
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

void UITableViewHeaderFooterView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    contentView_->setFrame(b);
    if (textLabel_) textLabel_->setFrame(CGRectMake(kMargin, 0, std::max<CGFloat>(0, b.size.width - 2 * kMargin), b.size.height));
}

// ================================================================== delegate defaults

CGFloat UITableViewDelegate::tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath&) {
    return tableView->rowHeight();
}
CGFloat UITableViewDelegate::tableViewHeightForHeaderInSection(UITableView* tableView, long) {
    return tableView->sectionHeaderHeight();
}
CGFloat UITableViewDelegate::tableViewHeightForFooterInSection(UITableView* tableView, long) {
    return tableView->sectionFooterHeight();
}
CGFloat UITableViewDelegate::tableViewEstimatedHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath&) {
    return tableView->estimatedRowHeight();
}

// ================================================================== the table

UITableView::UITableView() : UITableView(CGRectZero, UITableViewStyle::Plain) {}

UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {
    setAlwaysBounceVertical(true);
    if (style != UITableViewStyle::Plain) setBackgroundColor(UIColor::colorWithRed(0.95, 0.95, 0.97, 1));
    else setBackgroundColor(UIColor::whiteColor());
}

UITableView::~UITableView() = default;

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    objc::send<UITableViewSetDelegateSig>(this, "setDelegate:", delegate);
}

void UITableView::kvSetDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
    needsGeometry_ = true;
    setNeedsLayout();
}

// ------------------------------------------------------------ settings

void UITableView::setRowHeight(CGFloat h) {
    rowHeight_ = h;
    needsGeometry_ = true;
    setNeedsLayout();
}
void UITableView::setSectionHeaderHeight(CGFloat h) {
    sectionHeaderHeight_ = h;
    needsGeometry_ = true;
    setNeedsLayout();
}
void UITableView::setSectionFooterHeight(CGFloat h) {
    sectionFooterHeight_ = h;
    needsGeometry_ = true;
    setNeedsLayout();
}
void UITableView::setEstimatedRowHeight(CGFloat h) {
    estimatedRowHeight_ = h;
    needsGeometry_ = true;
    setNeedsLayout();
}
void UITableView::setSectionHeaderTopPadding(CGFloat p) {
    sectionHeaderTopPadding_ = p;
    needsGeometry_ = true;
    setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    for (const auto& [ip, cell] : visibleCells_) configureSeparator(*cell, ip);
}

UIColor UITableView::separatorColor() const {
    return separatorColor_.value_or(UIColor::colorWithRed(0.78, 0.78, 0.8, 1));
}

void UITableView::setSeparatorColor(std::optional<UIColor> color) {
    separatorColor_ = std::move(color);
    for (const auto& [ip, cell] : visibleCells_) configureSeparator(*cell, ip);
}

void UITableView::setSeparatorInset(UIEdgeInsets insets) {
    separatorInset_ = insets;
    for (const auto& [ip, cell] : visibleCells_) configureSeparator(*cell, ip);
}

void UITableView::setTableHeaderView(const std::shared_ptr<UIView>& view) {
    if (tableHeaderView_ && tableHeaderView_ != view) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = view;
    if (view) addSubview(view);
    needsGeometry_ = true;
    setNeedsLayout();
}

void UITableView::setTableFooterView(const std::shared_ptr<UIView>& view) {
    if (tableFooterView_ && tableFooterView_ != view) tableFooterView_->removeFromSuperview();
    tableFooterView_ = view;
    if (view) addSubview(view);
    needsGeometry_ = true;
    setNeedsLayout();
}

void UITableView::setBackgroundView(const std::shared_ptr<UIView>& view) {
    if (backgroundView_ && backgroundView_ != view) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

// ------------------------------------------------------------ reuse

void UITableView::registerClassForCellReuseIdentifier(objc::Class* cellClass, const std::string& identifier) {
    if (!cellClass) {
        cellFactories_.erase(identifier);
        return;
    }
    registerCellFactory(identifier, [cellClass]() -> std::shared_ptr<UITableViewCell> {
        return std::dynamic_pointer_cast<UITableViewCell>(cellClass->createInstance());
    });
}

void UITableView::registerCellFactory(const std::string& identifier,
                                      std::function<std::shared_ptr<UITableViewCell>()> factory) {
    if (factory) cellFactories_[identifier] = std::move(factory);
    else cellFactories_.erase(identifier);
}

void UITableView::registerClassForHeaderFooterViewReuseIdentifier(objc::Class* viewClass, const std::string& identifier) {
    if (!viewClass) {
        headerFooterFactories_.erase(identifier);
        return;
    }
    registerHeaderFooterFactory(identifier, [viewClass]() -> std::shared_ptr<UITableViewHeaderFooterView> {
        return std::dynamic_pointer_cast<UITableViewHeaderFooterView>(viewClass->createInstance());
    });
}

void UITableView::registerHeaderFooterFactory(const std::string& identifier,
                                              std::function<std::shared_ptr<UITableViewHeaderFooterView>()> factory) {
    if (factory) headerFooterFactories_[identifier] = std::move(factory);
    else headerFooterFactories_.erase(identifier);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    if (auto cell = kv::uikit::KVTakeReusable(cellPool_, identifier)) return cell;
    auto it = cellFactories_.find(identifier);
    if (it == cellFactories_.end()) return nullptr;
    auto cell = it->second();
    if (cell) {
        cell->kvSetReuseIdentifier(identifier);
        CGRect f = cell->frame();
        f.size.width = bounds().size.width > 0 ? bounds().size.width : f.size.width;
        cell->setFrame(f);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                             const NSIndexPath&) {
    auto cell = dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        throw objc::NSException("NSInternalInconsistencyException",
                                "unable to dequeue a cell with identifier " + identifier +
                                    " - must register a nib or a class for the identifier");
    }
    return cell;
}

std::shared_ptr<UITableViewHeaderFooterView> UITableView::dequeueReusableHeaderFooterViewWithIdentifier(
    const std::string& identifier) {
    if (auto view = kv::uikit::KVTakeReusable(headerFooterPool_, identifier)) return view;
    std::shared_ptr<UITableViewHeaderFooterView> view;
    if (auto it = headerFooterFactories_.find(identifier); it != headerFooterFactories_.end()) view = it->second();
    else if (identifier == kStandardHeaderIdentifier) view = std::make_shared<UITableViewHeaderFooterView>();
    if (view) view->kvSetReuseIdentifier(identifier);
    return view;
}

size_t UITableView::kvReusePoolSize() const { return kv::uikit::KVReusableCount(cellPool_); }

// ------------------------------------------------------------ data and geometry

void UITableView::ensureData() const {
    if (!needsReload_ && !needsGeometry_) return;
    auto* self = const_cast<UITableView*>(this);
    if (needsReload_) self->recycleAllCells();
    needsReload_ = false;
    self->computeGeometry();
}

CGFloat UITableView::resolveRowHeight(const NSIndexPath& indexPath, UITableViewDelegate* d) {
    CGFloat h = d ? d->tableViewHeightForRowAtIndexPath(this, indexPath) : rowHeight_;
    if (h >= 0) return h;
    // Self-sizing: the cell the data source gives for the row, measured at
    // the table's width, then put back for reuse.
    if (estimatedRowHeight_ == 0) return kDefaultRowHeight;
    auto ds = dataSource();
    if (!ds) return kDefaultRowHeight;
    auto cell = ds->tableViewCellForRowAtIndexPath(this, indexPath);
    if (!cell) return kDefaultRowHeight;
    h = cell->systemLayoutSizeFittingSize(CGSizeMake(bounds().size.width, 0)).height;
    if (!cell->reuseIdentifier().empty()) cellPool_[cell->reuseIdentifier()].push_back(cell);
    return h;
}

CGFloat UITableView::resolveHeaderFooterHeight(long section, bool header, UITableViewDelegate* d) {
    CGFloat h = d ? (header ? d->tableViewHeightForHeaderInSection(this, section)
                            : d->tableViewHeightForFooterInSection(this, section))
                  : (header ? sectionHeaderHeight_ : sectionFooterHeight_);
    const bool grouped = style_ != UITableViewStyle::Plain;
    // A grouped table takes 0 as "the standard height" (hence the habit of
    // answering the least positive number for "none").
    if (grouped && h == 0) h = UITableViewAutomaticDimension;
    if (h >= 0) return h;
    bool hasContent = false;
    if (auto ds = dataSource()) {
        hasContent = header ? ds->tableViewTitleForHeaderInSection(this, section).has_value()
                            : ds->tableViewTitleForFooterInSection(this, section).has_value();
    }
    if (!hasContent && d) {
        hasContent = header ? d->tableViewViewForHeaderInSection(this, section) != nullptr
                            : d->tableViewViewForFooterInSection(this, section) != nullptr;
    }
    if (grouped) return hasContent ? kPlainHeaderHeight : kGroupedHeaderHeight;
    return hasContent ? kPlainHeaderHeight : 0;
}

void UITableView::computeGeometry() {
    needsGeometry_ = false;
    auto keep = KVSharedFromRaw(this);
    auto ds = dataSource();
    auto d = delegate();
    const CGFloat width = bounds().size.width;
    geometryWidth_ = width;
    sections_.clear();
    CGFloat y = 0;
    tableHeaderHeight_ = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    y += tableHeaderHeight_;
    const long count = ds ? std::max(0L, ds->numberOfSectionsInTableView(this)) : 0;
    const CGFloat padding =
        style_ == UITableViewStyle::Plain && sectionHeaderTopPadding_ > 0 ? sectionHeaderTopPadding_ : 0;
    // Counts first, so that a delegate asking numberOfRowsInSection while
    // answering heights gets the new answers.
    sections_.resize(static_cast<size_t>(count));
    for (long s = 0; s < count; ++s) {
        const auto rows = static_cast<size_t>(std::max(0L, ds->tableViewNumberOfRowsInSection(this, s)));
        auto& g = sections_[static_cast<size_t>(s)];
        g.rowTops.assign(rows, 0);
        g.rowHeights.assign(rows, 0);
    }
    for (long s = 0; s < count; ++s) {
        auto& g = sections_[static_cast<size_t>(s)];
        g.top = y;
        g.headerHeight = resolveHeaderFooterHeight(s, true, d.get());
        if (g.headerHeight > 0) y += padding;
        g.headerTop = y;
        y += g.headerHeight;
        for (size_t r = 0; r < g.rowTops.size(); ++r) {
            const CGFloat h =
                std::max<CGFloat>(0, resolveRowHeight(NSIndexPath::indexPathForRow(static_cast<long>(r), s), d.get()));
            g.rowTops[r] = y;
            g.rowHeights[r] = h;
            y += h;
        }
        g.footerHeight = resolveHeaderFooterHeight(s, false, d.get());
        g.footerTop = y;
        y += g.footerHeight;
        g.bottom = y;
    }
    if (tableFooterView_) y += tableFooterView_->frame().size.height;
    setContentSizeIfChanged(CGSizeMake(width, y));
}

void UITableView::setContentSizeIfChanged(CGSize size) {
    if (contentSize() != size) setContentSize(size);
}

long UITableView::numberOfSections() const {
    ensureData();
    return static_cast<long>(sections_.size());
}

long UITableView::numberOfRowsInSection(long section) const {
    ensureData();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
    return static_cast<long>(sections_[static_cast<size_t>(section)].rowTops.size());
}

CGRect UITableView::rectForSection(long section) const {
    ensureData();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return CGRectZero;
    const auto& g = sections_[static_cast<size_t>(section)];
    return CGRectMake(0, g.top, bounds().size.width, g.bottom - g.top);
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& ip) const {
    ensureData();
    if (ip.section() < 0 || ip.section() >= static_cast<long>(sections_.size())) return CGRectZero;
    const auto& g = sections_[static_cast<size_t>(ip.section())];
    if (ip.row() < 0 || ip.row() >= static_cast<long>(g.rowTops.size())) return CGRectZero;
    const auto r = static_cast<size_t>(ip.row());
    return CGRectMake(0, g.rowTops[r], bounds().size.width, g.rowHeights[r]);
}

CGRect UITableView::rectForHeaderInSection(long section) const {
    ensureData();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return CGRectZero;
    const auto& g = sections_[static_cast<size_t>(section)];
    return CGRectMake(0, g.headerTop, bounds().size.width, g.headerHeight);
}

CGRect UITableView::rectForFooterInSection(long section) const {
    ensureData();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return CGRectZero;
    const auto& g = sections_[static_cast<size_t>(section)];
    return CGRectMake(0, g.footerTop, bounds().size.width, g.footerHeight);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const {
    ensureData();
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& g = sections_[s];
        if (g.rowTops.empty() || point.y < g.rowTops.front() || point.y >= g.footerTop) continue;
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), point.y);
        const auto r = static_cast<size_t>(std::distance(g.rowTops.begin(), it)) - 1;
        if (point.y < g.rowTops[r] + g.rowHeights[r])
            return NSIndexPath::indexPathForRow(static_cast<long>(r), static_cast<long>(s));
    }
    return std::nullopt;
}

std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(CGRect rect) const {
    ensureData();
    std::vector<NSIndexPath> out;
    const CGFloat top = CGRectGetMinY(rect), bottom = CGRectGetMaxY(rect);
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& g = sections_[s];
        if (g.rowTops.empty() || g.footerTop <= top || g.rowTops.front() >= bottom) continue;
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), top);
        size_t r = it == g.rowTops.begin() ? 0 : static_cast<size_t>(std::distance(g.rowTops.begin(), it)) - 1;
        for (; r < g.rowTops.size() && g.rowTops[r] < bottom; ++r) {
            if (g.rowTops[r] + g.rowHeights[r] <= top) continue;
            if (g.rowHeights[r] <= 0) continue;
            out.push_back(NSIndexPath::indexPathForRow(static_cast<long>(r), static_cast<long>(s)));
        }
    }
    return out;
}

// ------------------------------------------------------------ visible cells

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const { return kv::uikit::KVShownViews(visibleCells_); }

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const { return kv::uikit::KVShownKeys(visibleCells_); }

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) const {
    auto it = visibleCells_.find(indexPath);
    return it == visibleCells_.end() ? nullptr : it->second;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
    return kv::uikit::KVShownKeyOf(visibleCells_, cell);
}

std::shared_ptr<UIView> UITableView::kvHeaderViewForSection(long section) const {
    auto it = visibleHeaders_.find(section);
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UITableView::kvFooterViewForSection(long section) const {
    auto it = visibleFooters_.find(section);
    return it == visibleFooters_.end() ? nullptr : it->second;
}

std::shared_ptr<UITableViewHeaderFooterView> UITableView::headerViewForSection(long section) const {
    return std::dynamic_pointer_cast<UITableViewHeaderFooterView>(kvHeaderViewForSection(section));
}

std::shared_ptr<UITableViewHeaderFooterView> UITableView::footerViewForSection(long section) const {
    return std::dynamic_pointer_cast<UITableViewHeaderFooterView>(kvFooterViewForSection(section));
}

void UITableView::recycleCell(const NSIndexPath& indexPath) {
    auto it = visibleCells_.find(indexPath);
    if (it == visibleCells_.end()) return;
    auto cell = it->second;
    visibleCells_.erase(it);
    cell->removeFromSuperview();
    cell->setHighlighted(false, false);
    if (auto d = delegate()) d->tableViewDidEndDisplayingCellForRowAtIndexPath(this, cell, indexPath);
    if (!cell->reuseIdentifier().empty()) cellPool_[cell->reuseIdentifier()].push_back(std::move(cell));
}

void UITableView::recycleAllCells() {
    std::vector<NSIndexPath> shown;
    for (const auto& [ip, cell] : visibleCells_) shown.push_back(ip);
    for (const auto& ip : shown) recycleCell(ip);
    recycleSupplementaries();
}

void UITableView::recycleSupplementaries() {
    for (auto* map : {&visibleHeaders_, &visibleFooters_}) {
        for (auto& [section, view] : *map) {
            view->removeFromSuperview();
            if (auto hf = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view); hf && !hf->reuseIdentifier().empty())
                headerFooterPool_[hf->reuseIdentifier()].push_back(hf);
        }
        map->clear();
    }
}

std::shared_ptr<UITableViewCell> UITableView::makeCell(const NSIndexPath& indexPath) {
    auto ds = dataSource();
    if (!ds) return nullptr;
    auto cell = ds->tableViewCellForRowAtIndexPath(this, indexPath);
    if (!cell) {
        throw objc::NSException("NSInternalInconsistencyException",
                                "UITableView dataSource returned a nil cell for row " + indexPath.description());
    }
    // A cell the data source also handed out for another row moves here.
    for (auto it = visibleCells_.begin(); it != visibleCells_.end(); ++it) {
        if (it->second == cell) {
            visibleCells_.erase(it);
            break;
        }
    }
    return cell;
}

void UITableView::configureSeparator(UITableViewCell& cell, const NSIndexPath& indexPath) {
    const bool shown = separatorStyle_ != UITableViewCellSeparatorStyle::None;
    UIEdgeInsets inset = separatorInset_;
    if (style_ != UITableViewStyle::Plain) {
        const long rows = numberOfRowsInSection(indexPath.section());
        if (indexPath.row() == rows - 1) inset.left = inset.right = 0;
    }
    cell.kvSetSeparator(shown, separatorColor(), inset);
}

std::shared_ptr<UIView> UITableView::makeHeaderFooter(long section, bool header) {
    auto d = delegate();
    std::shared_ptr<UIView> view =
        d ? (header ? d->tableViewViewForHeaderInSection(this, section) : d->tableViewViewForFooterInSection(this, section))
          : nullptr;
    if (view) return view;
    auto ds = dataSource();
    if (!ds) return nullptr;
    const auto title = header ? ds->tableViewTitleForHeaderInSection(this, section)
                              : ds->tableViewTitleForFooterInSection(this, section);
    if (!title) return nullptr;
    auto standard = dequeueReusableHeaderFooterViewWithIdentifier(kStandardHeaderIdentifier);
    standard->textLabel()->setText(*title);
    return standard;
}

void UITableView::placeTableHeaderFooter() {
    const CGFloat width = bounds().size.width;
    if (tableHeaderView_) {
        CGRect f = tableHeaderView_->frame();
        tableHeaderView_->setFrame(CGRectMake(0, 0, width, f.size.height));
    }
    if (tableFooterView_) {
        const CGFloat top = sections_.empty() ? tableHeaderHeight_ : sections_.back().bottom;
        CGRect f = tableFooterView_->frame();
        tableFooterView_->setFrame(CGRectMake(0, top, width, f.size.height));
    }
}

void UITableView::layoutVisible() {
    if (inLayoutVisible_) return;
    inLayoutVisible_ = true;
    auto keep = KVSharedFromRaw(this);
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inLayoutVisible_};

    if (bounds().size.width != geometryWidth_) needsGeometry_ = true;
    ensureData();
    const CGRect visible = bounds();
    const CGFloat width = visible.size.width;
    if (backgroundView_) backgroundView_->setFrame(visible);
    placeTableHeaderFooter();

    // Rows.
    const auto wanted = indexPathsForRowsInRect(visible);
    std::vector<NSIndexPath> gone;
    for (const auto& [ip, cell] : visibleCells_)
        if (!std::binary_search(wanted.begin(), wanted.end(), ip)) gone.push_back(ip);
    for (const auto& ip : gone) recycleCell(ip);
    auto d = delegate();
    const size_t firstCellIndex = backgroundView_ && backgroundView_->kvSuperview() == this ? 1 : 0;
    for (const auto& ip : wanted) {
        const CGRect rect = rectForRowAtIndexPath(ip);
        if (auto it = visibleCells_.find(ip); it != visibleCells_.end()) {
            if (it->second->frame() != rect) it->second->setFrame(rect);
            continue;
        }
        auto cell = makeCell(ip);
        if (!cell) continue;
        cell->setFrame(rect);
        cell->setSelected(selected_.count(ip) > 0, false);
        configureSeparator(*cell, ip);
        insertSubviewAtIndex(cell, firstCellIndex);
        visibleCells_[ip] = cell;
        if (d) d->tableViewWillDisplayCellForRowAtIndexPath(this, cell, ip);
        cell->layoutIfNeeded();
    }

    // Section headers and footers. In the plain style a header stays at the
    // top of the visible area while its section passes under it.
    const CGFloat pinTop = visible.origin.y + adjustedContentInset().top;
    for (int pass = 0; pass < 2; ++pass) {
        const bool header = pass == 0;
        auto& shown = header ? visibleHeaders_ : visibleFooters_;
        std::map<long, CGRect> wantedRects;
        for (size_t s = 0; s < sections_.size(); ++s) {
            const auto& g = sections_[s];
            const CGFloat h = header ? g.headerHeight : g.footerHeight;
            if (h <= 0) continue;
            CGFloat top = header ? g.headerTop : g.footerTop;
            if (header && style_ == UITableViewStyle::Plain) top = std::max(top, std::min(pinTop, g.footerTop - h));
            const CGRect rect = CGRectMake(0, top, width, h);
            if (CGRectIntersectsRect(rect, visible)) wantedRects[static_cast<long>(s)] = rect;
        }
        // Views that left go back to the pool first, so that those coming
        // in can reuse them.
        for (auto it = shown.begin(); it != shown.end();) {
            if (wantedRects.count(it->first)) {
                ++it;
                continue;
            }
            it->second->removeFromSuperview();
            if (auto hf = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(it->second); hf && !hf->reuseIdentifier().empty())
                headerFooterPool_[hf->reuseIdentifier()].push_back(hf);
            it = shown.erase(it);
        }
        for (const auto& [section, rect] : wantedRects) {
            auto it = shown.find(section);
            if (it == shown.end()) {
                auto view = makeHeaderFooter(section, header);
                if (!view) continue;
                it = shown.emplace(section, view).first;
            }
            it->second->setFrame(rect);
            if (it->second->kvSuperview() != this) addSubview(it->second);
            else bringSubviewToFront(it->second);
        }
    }
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    layoutVisible();
}

void UITableView::kvContentOffsetDidChange() { layoutVisible(); }

void UITableView::setFrame(CGRect frame) {
    const CGSize old = bounds().size;
    UIScrollView::setFrame(frame);
    if (bounds().size != old) setNeedsLayout();
}

void UITableView::setBounds(CGRect b) {
    const CGSize old = bounds().size;
    UIScrollView::setBounds(b);
    if (b.size != old) setNeedsLayout();
}

// ------------------------------------------------------------ reloading and updates

void UITableView::reloadData() {
    needsReload_ = true;
    // Selection does not survive a reload.
    selected_.clear();
    if (updateDepth_ > 0) {
        updatesPending_ = true;
        return;
    }
    layoutVisible();
    setNeedsLayout();
}

void UITableView::applyUpdates() {
    if (updateDepth_ > 0) {
        updatesPending_ = true;
        return;
    }
    updatesPending_ = false;
    needsReload_ = true;
    layoutVisible();
}

void UITableView::reloadSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    for (auto it = selected_.begin(); it != selected_.end();)
        it = std::find(sections.begin(), sections.end(), it->section()) != sections.end() ? selected_.erase(it) : std::next(it);
    applyUpdates();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    for (const auto& ip : indexPaths) selected_.erase(ip);
    applyUpdates();
}

void UITableView::remapAfterUpdate(const std::function<std::optional<NSIndexPath>(const NSIndexPath&)>& map) {
    std::set<NSIndexPath> moved;
    for (const auto& ip : selected_)
        if (auto to = map(ip)) moved.insert(*to);
    selected_ = std::move(moved);
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    auto sorted = indexPaths;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& ins : sorted) {
        remapAfterUpdate([&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
            if (ip.section() == ins.section() && ip.row() >= ins.row())
                return NSIndexPath::indexPathForRow(ip.row() + 1, ip.section());
            return ip;
        });
    }
    applyUpdates();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    auto sorted = indexPaths;
    std::sort(sorted.rbegin(), sorted.rend());
    for (const auto& del : sorted) {
        remapAfterUpdate([&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
            if (ip.section() != del.section() || ip.row() < del.row()) return ip;
            if (ip.row() == del.row()) return std::nullopt;
            return NSIndexPath::indexPathForRow(ip.row() - 1, ip.section());
        });
    }
    applyUpdates();
}

void UITableView::insertSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    auto sorted = sections;
    std::sort(sorted.begin(), sorted.end());
    for (long ins : sorted) {
        remapAfterUpdate([&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
            if (ip.section() >= ins) return NSIndexPath::indexPathForRow(ip.row(), ip.section() + 1);
            return ip;
        });
    }
    applyUpdates();
}

void UITableView::deleteSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    auto sorted = sections;
    std::sort(sorted.rbegin(), sorted.rend());
    for (long del : sorted) {
        remapAfterUpdate([&](const NSIndexPath& ip) -> std::optional<NSIndexPath> {
            if (ip.section() < del) return ip;
            if (ip.section() == del) return std::nullopt;
            return NSIndexPath::indexPathForRow(ip.row(), ip.section() - 1);
        });
    }
    applyUpdates();
}

void UITableView::beginUpdates() { ++updateDepth_; }

void UITableView::endUpdates() {
    if (updateDepth_ > 0) --updateDepth_;
    if (updateDepth_ == 0 && updatesPending_) applyUpdates();
    else if (updateDepth_ == 0) {
        // endUpdates alone re-reads the heights (a common way to resize rows).
        needsGeometry_ = true;
        layoutVisible();
    }
}

void UITableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    beginUpdates();
    if (updates) updates();
    endUpdates();
    if (completion) {
        kv::uikit::afterAnimation(0, [completion = std::move(completion)] { completion(true); });
    }
}

// ------------------------------------------------------------ scrolling

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated) {
    ensureData();
    const CGRect rect = rectForRowAtIndexPath(indexPath);
    const UIEdgeInsets inset = adjustedContentInset();
    const CGRect b = bounds();
    const CGFloat visibleHeight = b.size.height - inset.top - inset.bottom;
    CGFloat y = b.origin.y;
    switch (position) {
    case UITableViewScrollPosition::Top:
        y = rect.origin.y - inset.top;
        break;
    case UITableViewScrollPosition::Middle:
        y = CGRectGetMidY(rect) - visibleHeight / 2 - inset.top;
        break;
    case UITableViewScrollPosition::Bottom:
        y = CGRectGetMaxY(rect) - b.size.height + inset.bottom;
        break;
    case UITableViewScrollPosition::None:
        if (rect.origin.y < b.origin.y + inset.top) y = rect.origin.y - inset.top;
        else if (CGRectGetMaxY(rect) > b.origin.y + b.size.height - inset.bottom)
            y = CGRectGetMaxY(rect) - b.size.height + inset.bottom;
        break;
    }
    const CGPoint min = kvMinimumContentOffset(), max = kvMaximumContentOffset();
    y = std::clamp(y, min.y, std::max(min.y, max.y));
    setContentOffset(CGPointMake(b.origin.x, y), animated);
}

// ------------------------------------------------------------ selection

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    return *selected_.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
    return std::vector<NSIndexPath>(selected_.begin(), selected_.end());
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition position) {
    if (!allowsMultipleSelection_) {
        for (const auto& ip : indexPathsForSelectedRows())
            if (!indexPath || ip != *indexPath) deselectRowAtIndexPath(ip, animated);
    }
    if (!indexPath) return;
    if (indexPath->section() < 0 || indexPath->section() >= numberOfSections() || indexPath->row() < 0 ||
        indexPath->row() >= numberOfRowsInSection(indexPath->section()))
        return;
    selected_.insert(*indexPath);
    if (auto cell = cellForRowAtIndexPath(*indexPath)) cell->setSelected(true, animated);
    if (position != UITableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
    selected_.erase(indexPath);
    if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(false, animated);
}

bool UITableView::kvShouldHighlightCell(UITableViewCell* cell) {
    if (!allowsSelection_ && !allowsMultipleSelection_) return false;
    const auto ip = indexPathForCell(cell);
    if (!ip) return false;
    auto d = delegate();
    return !d || d->tableViewShouldHighlightRowAtIndexPath(this, *ip);
}

void UITableView::kvCellWasTapped(UITableViewCell* cell) {
    if (!allowsSelection_ && !allowsMultipleSelection_) return;
    if (const auto ip = indexPathForCell(cell)) selectByTap(*ip);
}

void UITableView::selectByTap(const NSIndexPath& indexPath) {
    auto keep = KVSharedFromRaw(this);
    auto d = delegate();
    if (allowsMultipleSelection_ && selected_.count(indexPath)) {
        const auto target = d ? d->tableViewWillDeselectRowAtIndexPath(this, indexPath) : std::optional(indexPath);
        if (!target) return;
        deselectRowAtIndexPath(*target, false);
        if (d) d->tableViewDidDeselectRowAtIndexPath(this, *target);
        return;
    }
    const auto target = d ? d->tableViewWillSelectRowAtIndexPath(this, indexPath) : std::optional(indexPath);
    if (!target) return;
    if (!allowsMultipleSelection_) {
        for (const auto& old : indexPathsForSelectedRows()) {
            if (old == *target) continue;
            const auto going = d ? d->tableViewWillDeselectRowAtIndexPath(this, old) : std::optional(old);
            if (!going) continue;
            deselectRowAtIndexPath(*going, false);
            if (d) d->tableViewDidDeselectRowAtIndexPath(this, *going);
        }
    }
    selected_.insert(*target);
    if (auto c = cellForRowAtIndexPath(*target)) c->setSelected(true, false);
    sendDidSelect(*target);
}

void UITableView::sendDidSelect(const NSIndexPath& indexPath) {
    auto d = delegate();
    if (!d) return;
    static const SEL sel = "tableView:didSelectRowAtIndexPath:";
    if (auto* object = dynamic_cast<NSObject*>(d.get()); object && object->isa()->instanceMethod(sel)) {
        objc::send<UITableViewDidSelectRowSig>(object, sel, this, indexPath);
        return;
    }
    d->tableViewDidSelectRowAtIndexPath(this, indexPath);
}
