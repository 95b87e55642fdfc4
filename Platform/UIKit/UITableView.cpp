/*
 * Shows a data source's rows in a scroll view, with cells just for the rows in sight. Changes
 * raise needsReload_ or needsGeometry_; ensureData, called before the geometry is read, then
 * recycles the shown cells if needed and has computeGeometry ask for counts and heights and stack
 * them into sections_. layoutVisible, run on layout and on scrolling, compares the rows inside the
 * bounds with visibleCells_, pools those that left and fetches those that came in. Selection is
 * kept by index path in selected_, not in the cells, so row edits adjust it before applyUpdates
 * reloads.
 */
#include "UIKit/UITableView.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIKitInternal.h"

// The implementation behind the "setDelegate:" selector. The public setDelegate sends that
// selector and this entry leads to platformSetDelegate; calling setDelegate from here instead
// would loop.
const objc::ClassRegistrar<UITableView> UITableView::kvRegistrar_{[](objc::Class* cls) {
    cls->addInstanceMethod("setDelegate:", objc::IMP::of<UITableViewSetDelegateSig>(
                                               [](NSObject* self, const std::shared_ptr<UITableViewDelegate>& delegate) {
                                                   dynamic_cast<UITableView&>(*self).platformSetDelegate(delegate);
                                               }));
}};

namespace {

using kv::uikit::kTablePlainHeaderHeight;
using kv::uikit::kTableRowHeight;

// Height of a grouped table's header or footer that has neither a title nor a view.
constexpr CGFloat kGroupedHeaderHeight = 18;
// Reuse identifier of the header and footer views made from a plain title; dequeuing it works
// without a registration.
const char* const kStandardHeaderIdentifier = "kv.standard.headerFooter";

}  // namespace

// ================================================================== delegate defaults

CGFloat UITableViewDelegate::tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath&) {
    // The default answers with the table's own setting, so a delegate that does not override it
    // gives the same height as no delegate.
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
    // New data invalidates counts and cells alike, so this asks for a full reload and not just for
    // new geometry.
    dataSource_ = dataSource;
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    objc::send<UITableViewSetDelegateSig>(this, "setDelegate:", delegate);
}

void UITableView::platformSetDelegate(const std::shared_ptr<UITableViewDelegate>& delegate) {
    // Kept here with its table type, and passed to the scroll view as well so that it gets the
    // scrolling calls. Heights may differ under the new delegate, but the shown cells stay.
    delegate_ = delegate;
    UIScrollView::setDelegate(delegate);
    needsGeometry_ = true;
    setNeedsLayout();
}

// ------------------------------------------------------------ settings

void UITableView::setRowHeight(CGFloat h) {
    // Marks the geometry stale instead of computing it, so several settings changed in a row cost
    // one pass.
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
    // For automatic rows, 0 turns self-sizing off and gives them the standard height.
    estimatedRowHeight_ = h;
    needsGeometry_ = true;
    setNeedsLayout();
}
void UITableView::setSectionHeaderTopPadding(CGFloat p) {
    // Takes effect in the plain style alone, above each header that has a height.
    sectionHeaderTopPadding_ = p;
    needsGeometry_ = true;
    setNeedsLayout();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
    separatorStyle_ = style;
    // Updates the cells on show; others get the current style when layoutVisible brings them in.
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
    // Setting the same view again keeps it in place but still recomputes, which is how a changed
    // header height gets picked up.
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
    kv::uikit::KVSetBackgroundView(*this, backgroundView_, view);
}

// ------------------------------------------------------------ reuse

void UITableView::registerClassForCellReuseIdentifier(objc::Class* cellClass, const std::string& identifier) {
    // A class is wrapped as a factory, so both kinds of registration share one map.
    registerCellFactory(identifier, kv::uikit::KVFactoryOfClass<UITableViewCell>(cellClass));
}

void UITableView::registerCellFactory(const std::string& identifier,
                                      std::function<std::shared_ptr<UITableViewCell>()> factory) {
    kv::uikit::KVSetFactory(cellFactories_, identifier, std::move(factory));
}

void UITableView::registerClassForHeaderFooterViewReuseIdentifier(objc::Class* viewClass, const std::string& identifier) {
    registerHeaderFooterFactory(identifier, kv::uikit::KVFactoryOfClass<UITableViewHeaderFooterView>(viewClass));
}

void UITableView::registerHeaderFooterFactory(const std::string& identifier,
                                              std::function<std::shared_ptr<UITableViewHeaderFooterView>()> factory) {
    kv::uikit::KVSetFactory(headerFooterFactories_, identifier, std::move(factory));
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    // A pooled cell comes first, then the registered factory; with neither, the caller gets null
    // and has to make its own cell.
    if (auto cell = kv::uikit::KVTakeReusable(cellPool_, identifier)) return cell;
    auto it = cellFactories_.find(identifier);
    if (it == cellFactories_.end()) return nullptr;
    auto cell = it->second();
    if (cell) {
        // The factory takes no arguments, so a new cell learns its identifier here.
        cell->kvSetReuseIdentifier(identifier);
        CGRect f = cell->frame();
        // Gives the new cell the table's width before the data source fills it; a table that has
        // no width yet leaves the cell's own.
        f.size.width = bounds().size.width > 0 ? bounds().size.width : f.size.width;
        cell->setFrame(f);
    }
    return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                             const NSIndexPath&) {
    auto cell = dequeueReusableCellWithIdentifier(identifier);
    // Unlike the form without an index path, this one treats a missing cell as a programming error
    // and throws.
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
    // A factory registered under the standard identifier takes precedence over the built-in view.
    if (auto it = headerFooterFactories_.find(identifier); it != headerFooterFactories_.end()) view = it->second();
    else if (identifier == kStandardHeaderIdentifier) view = std::make_shared<UITableViewHeaderFooterView>();
    if (view) view->kvSetReuseIdentifier(identifier);
    return view;
}

size_t UITableView::kvReusePoolSize() const { return kv::uikit::KVReusableCount(cellPool_); }

// ------------------------------------------------------------ data and geometry

void UITableView::ensureData() const {
    // The geometry queries call this each time, so the usual case has to leave at once.
    if (!needsReload_ && !needsGeometry_) return;
    // The queries are const but may be the first to need the postponed work.
    auto* self = const_cast<UITableView*>(this);
    if (needsReload_) self->recycleAllCells();
    // Both flags are down before computeGeometry calls the data source or delegate, so a query
    // made from such a call returns at the check above instead of starting over.
    needsReload_ = false;
    self->computeGeometry();
}

CGFloat UITableView::resolveRowHeight(const NSIndexPath& indexPath, UITableViewDelegate* d) {
    // A negative answer means automatic; 0 is a real height and gives a row that is never shown.
    CGFloat h = d ? d->tableViewHeightForRowAtIndexPath(this, indexPath) : rowHeight_;
    if (h >= 0) return h;
    // Self-sizing: the cell the data source gives for the row, measured at
    // the table's width, then put back for reuse.
    if (estimatedRowHeight_ == 0) return kTableRowHeight;
    auto ds = dataSource();
    if (!ds) return kTableRowHeight;
    // Each automatic row asks the data source for a real cell, in sight or not: 1000 such rows
    // mean 1000 calls per geometry pass. The estimate acts as a switch here and is not used as a
    // height.
    auto cell = ds->tableViewCellForRowAtIndexPath(this, indexPath);
    if (!cell) return kTableRowHeight;
    h = cell->systemLayoutSizeFittingSize(CGSizeMake(bounds().size.width, 0)).height;
    kv::uikit::KVReturnToPool(cellPool_, cell);
    return h;
}

CGFloat UITableView::resolveHeaderFooterHeight(long section, bool header, UITableViewDelegate* d) {
    // A height of 0 or more, from the delegate or the settings, is final. A negative one is
    // settled by whether the section has a title or a view.
    CGFloat h = d ? (header ? d->tableViewHeightForHeaderInSection(this, section)
                            : d->tableViewHeightForFooterInSection(this, section))
                  : (header ? sectionHeaderHeight_ : sectionFooterHeight_);
    const bool grouped = style_ != UITableViewStyle::Plain;
    // A grouped table takes 0 as "the standard height" (hence the habit of
    // answering the least positive number for "none").
    if (grouped && h == 0) h = UITableViewAutomaticDimension;
    // In a plain table 0 ends here as "none"; in a grouped one it has just become automatic, while
    // 0.01 passes through unchanged.
    if (h >= 0) return h;
    bool hasContent = false;
    if (auto ds = dataSource()) {
        hasContent = header ? ds->tableViewTitleForHeaderInSection(this, section).has_value()
                            : ds->tableViewTitleForFooterInSection(this, section).has_value();
    }
    // Asked after the title, so the delegate need not build a view when a title already settles
    // the height.
    if (!hasContent && d) {
        hasContent = header ? d->tableViewViewForHeaderInSection(this, section) != nullptr
                            : d->tableViewViewForFooterInSection(this, section) != nullptr;
    }
    // A grouped table keeps a gap between sections even without content, while a plain one closes
    // up.
    if (grouped) return hasContent ? kTablePlainHeaderHeight : kGroupedHeaderHeight;
    return hasContent ? kTablePlainHeaderHeight : 0;
}

void UITableView::computeGeometry() {
    // Cleared before the callbacks below, so a query from one of them does not start a second
    // pass.
    needsGeometry_ = false;
    auto keep = KVSharedFromRaw(this);
    auto ds = dataSource();
    auto d = delegate();
    const CGFloat width = bounds().size.width;
    // Remembered so that layoutVisible notices a new width, which can change self-sized heights.
    geometryWidth_ = width;
    sections_.clear();
    CGFloat y = 0;
    tableHeaderHeight_ = tableHeaderView_ ? tableHeaderView_->frame().size.height : 0;
    y += tableHeaderHeight_;
    // A negative count is treated as 0; without a data source there are no sections.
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
        // With no table header or padding, a section with a header of 28, two rows of 44 and no
        // footer has headerTop 0, rowTops 28 and 72, and footerTop and bottom 116. The next
        // section starts at 116.
        g.top = y;
        g.headerHeight = resolveHeaderFooterHeight(s, true, d.get());
        // The padding lies between top and headerTop, so rectForSection includes it and
        // rectForHeaderInSection does not.
        if (g.headerHeight > 0) y += padding;
        g.headerTop = y;
        y += g.headerHeight;
        for (size_t r = 0; r < g.rowTops.size(); ++r) {
            // The clamp stops a negative measured height from making rowTops go down; the lookups
            // below search them as an ascending list.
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
    // Leaves the scroll view alone when a new pass comes to the same size.
    if (contentSize() != size) setContentSize(size);
}

long UITableView::numberOfSections() const {
    ensureData();
    return static_cast<long>(sections_.size());
}

// An unknown section answers 0 rows; the rect queries below answer CGRectZero in the same way.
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
        // footerTop is where the rows end, so a point on a header, a footer or the padding matches
        // no row.
        if (g.rowTops.empty() || point.y < g.rowTops.front() || point.y >= g.footerTop) continue;
        // Finds the first row that starts below the point and steps back one. With tops 28 and 72,
        // y = 50 finds index 1 and gives row 0. The check above rules out a point before the first
        // row, so the subtraction cannot wrap.
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), point.y);
        const auto r = static_cast<size_t>(std::distance(g.rowTops.begin(), it)) - 1;
        if (point.y < g.rowTops[r] + g.rowHeights[r])
            return NSIndexPath::indexPathForRow(static_cast<long>(r), static_cast<long>(s));
    }
    return std::nullopt;
}

// The result runs by section, then by row; layoutVisible relies on that order for its binary
// search.
std::vector<NSIndexPath> UITableView::indexPathsForRowsInRect(CGRect rect) const {
    ensureData();
    std::vector<NSIndexPath> out;
    const CGFloat top = CGRectGetMinY(rect), bottom = CGRectGetMaxY(rect);
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& g = sections_[s];
        // Touching edges do not count: a section whose rows end exactly at the top of the rect is
        // skipped.
        if (g.rowTops.empty() || g.footerTop <= top || g.rowTops.front() >= bottom) continue;
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), top);
        // Starts at the last row whose top is at or above the rect. With tops 28 and 72 and a rect
        // from 50, that is row 0, still partly inside.
        size_t r = it == g.rowTops.begin() ? 0 : static_cast<size_t>(std::distance(g.rowTops.begin(), it)) - 1;
        for (; r < g.rowTops.size() && g.rowTops[r] < bottom; ++r) {
            if (g.rowTops[r] + g.rowHeights[r] <= top) continue;
            // Rows without height get no cell.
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
    return kv::uikit::KVShownViewAt(visibleCells_, indexPath);
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) const {
    return kv::uikit::KVShownKeyOf(visibleCells_, cell);
}

std::shared_ptr<UIView> UITableView::kvHeaderViewForSection(long section) const {
    return kv::uikit::KVShownViewAt(visibleHeaders_, section);
}

std::shared_ptr<UIView> UITableView::kvFooterViewForSection(long section) const {
    return kv::uikit::KVShownViewAt(visibleFooters_, section);
}

std::shared_ptr<UITableViewHeaderFooterView> UITableView::headerViewForSection(long section) const {
    // Null when the delegate supplied a view of another class; kvHeaderViewForSection gives it
    // whatever its class.
    return std::dynamic_pointer_cast<UITableViewHeaderFooterView>(kvHeaderViewForSection(section));
}

std::shared_ptr<UITableViewHeaderFooterView> UITableView::footerViewForSection(long section) const {
    return std::dynamic_pointer_cast<UITableViewHeaderFooterView>(kvFooterViewForSection(section));
}

void UITableView::recycleCell(const NSIndexPath& indexPath) {
    auto it = visibleCells_.find(indexPath);
    if (it == visibleCells_.end()) return;
    // Holds the cell while it leaves the map, and the map is updated before the delegate hears of
    // it, so cellForRowAtIndexPath no longer finds the row by then.
    auto cell = it->second;
    visibleCells_.erase(it);
    cell->removeFromSuperview();
    // Cleared so that the cell does not come back highlighted in another row.
    cell->setHighlighted(false, false);
    if (auto d = delegate()) d->tableViewDidEndDisplayingCellForRowAtIndexPath(this, cell, indexPath);
    kv::uikit::KVReturnToPool(cellPool_, std::move(cell));
}

void UITableView::recycleAllCells() {
    // Walks a copy of the keys, as recycleCell erases from the map.
    for (const auto& ip : kv::uikit::KVShownKeys(visibleCells_)) recycleCell(ip);
    recycleSupplementaries();
}

void UITableView::recycleSupplementaries() {
    for (auto* map : {&visibleHeaders_, &visibleFooters_}) {
        for (auto& [section, view] : *map) {
            view->removeFromSuperview();
            // The cast gives null for a delegate's view of another class; the pool's type takes
            // header/footer views alone.
            kv::uikit::KVReturnToPool(headerFooterPool_, std::dynamic_pointer_cast<UITableViewHeaderFooterView>(view));
        }
        map->clear();
    }
}

std::shared_ptr<UITableViewCell> UITableView::makeCell(const NSIndexPath& indexPath) {
    auto ds = dataSource();
    if (!ds) return nullptr;
    auto cell = ds->tableViewCellForRowAtIndexPath(this, indexPath);
    // Throwing here stops the layout instead of leaving an unexplained blank row.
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
        // Outside the plain style, the last row of a section drops the side insets, so its
        // separator runs the full width.
        const long rows = numberOfRowsInSection(indexPath.section());
        if (indexPath.row() == rows - 1) inset.left = inset.right = 0;
    }
    cell.kvSetSeparator(shown, separatorColor(), inset);
}

std::shared_ptr<UIView> UITableView::makeHeaderFooter(long section, bool header) {
    auto d = delegate();
    // A view from the delegate wins over a title from the data source.
    std::shared_ptr<UIView> view =
        d ? (header ? d->tableViewViewForHeaderInSection(this, section) : d->tableViewViewForFooterInSection(this, section))
          : nullptr;
    if (view) return view;
    auto ds = dataSource();
    if (!ds) return nullptr;
    const auto title = header ? ds->tableViewTitleForHeaderInSection(this, section)
                              : ds->tableViewTitleForFooterInSection(this, section);
    if (!title) return nullptr;
    // Dequeuing this identifier makes a standard view when the pool is empty and no factory was
    // registered, so the title has a label to go into.
    auto standard = dequeueReusableHeaderFooterViewWithIdentifier(kStandardHeaderIdentifier);
    standard->textLabel()->setText(*title);
    return standard;
}

void UITableView::placeTableHeaderFooter() {
    const CGFloat width = bounds().size.width;
    if (tableHeaderView_) {
        CGRect f = tableHeaderView_->frame();
        // The width follows the table while the height stays the view's own, the one
        // computeGeometry read.
        tableHeaderView_->setFrame(CGRectMake(0, 0, width, f.size.height));
    }
    if (tableFooterView_) {
        // The footer follows the last section, or comes directly under the table header when there
        // are none.
        const CGFloat top = sections_.empty() ? tableHeaderHeight_ : sections_.back().bottom;
        CGRect f = tableFooterView_->frame();
        tableFooterView_->setFrame(CGRectMake(0, top, width, f.size.height));
    }
}

void UITableView::layoutVisible() {
    // Data source and delegate calls made below may reload or scroll the table, which leads back
    // here. The inner call does nothing, so the maps are not changed under the running loops.
    if (inLayoutVisible_) return;
    inLayoutVisible_ = true;
    // Declared before the guard and so destroyed after it: the flag is reset while the table still
    // exists, also when makeCell throws.
    auto keep = KVSharedFromRaw(this);
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inLayoutVisible_};

    // Catches a width change whichever way it came, before any row rect is used.
    if (bounds().size.width != geometryWidth_) needsGeometry_ = true;
    ensureData();
    // Read after ensureData, which may set a new content size. The origin of the bounds is the
    // scroll offset, so this is the visible area in content coordinates.
    const CGRect visible = bounds();
    const CGFloat width = visible.size.width;
    // Moves along with the scroll offset and so appears to stand still behind the rows.
    if (backgroundView_) backgroundView_->setFrame(visible);
    placeTableHeaderFooter();

    // Rows.
    const auto wanted = indexPathsForRowsInRect(visible);
    // Collected first because recycleCell erases from the map being walked.
    std::vector<NSIndexPath> gone;
    for (const auto& [ip, cell] : visibleCells_)
        if (!std::binary_search(wanted.begin(), wanted.end(), ip)) gone.push_back(ip);
    // Done before new cells are made, so they can be reused at once: scrolling from rows 0-9 to
    // 1-10 lets the cell of row 0 serve row 10.
    for (const auto& ip : gone) recycleCell(ip);
    auto d = delegate();
    // The lowest position for a cell, one step up when a background view lies in the table.
    const size_t firstCellIndex = backgroundView_ && backgroundView_->kvSuperview() == this ? 1 : 0;
    for (const auto& ip : wanted) {
        const CGRect rect = rectForRowAtIndexPath(ip);
        if (auto it = visibleCells_.find(ip); it != visibleCells_.end()) {
            // A cell that stays is not asked for again; it just moves if its row did.
            if (it->second->frame() != rect) it->second->setFrame(rect);
            continue;
        }
        auto cell = makeCell(ip);
        if (!cell) continue;
        cell->setFrame(rect);
        // A reused cell may carry the state of its former row, so selected_ decides. This also
        // restores a selection that was scrolled away.
        cell->setSelected(selected_.count(ip) > 0, false);
        configureSeparator(*cell, ip);
        // Cells stack in row order, each later row over the earlier ones
        // (all under the headers): a row whose content reaches past its
        // bottom (a header picture that does not clip) lies under the rows
        // that follow, whenever each cell was made.
        const auto later = visibleCells_.upper_bound(ip);
        // If rows 3, 4 and 6 are shown, row 5 goes directly under 6; with just 3 and 4 shown, it
        // goes directly over 4. The superview check keeps a cell that was moved elsewhere from
        // serving as the reference.
        if (later != visibleCells_.end() && later->second->kvSuperview() == this) {
            insertSubviewBelowSubview(cell, later->second);
        } else if (later != visibleCells_.begin() && std::prev(later)->second->kvSuperview() == this) {
            insertSubviewAboveSubview(cell, std::prev(later)->second);
        } else {
            insertSubviewAtIndex(cell, firstCellIndex);
        }
        // Entered before the delegate is told, so that cellForRowAtIndexPath already finds the
        // cell during that call.
        visibleCells_[ip] = cell;
        if (d) d->tableViewWillDisplayCellForRowAtIndexPath(this, cell, ip);
        cell->layoutIfNeeded();
    }

    // Section headers and footers. In the plain style a header stays at the
    // top of the visible area while its section passes under it.
    const CGFloat pinTop = visible.origin.y + adjustedContentInset().top;
    // The same steps run twice, first for headers and then for footers.
    for (int pass = 0; pass < 2; ++pass) {
        const bool header = pass == 0;
        auto& shown = header ? visibleHeaders_ : visibleFooters_;
        std::map<long, CGRect> wantedRects;
        for (size_t s = 0; s < sections_.size(); ++s) {
            const auto& g = sections_[s];
            const CGFloat h = header ? g.headerHeight : g.footerHeight;
            if (h <= 0) continue;
            CGFloat top = header ? g.headerTop : g.footerTop;
            // Take a header 28 high at 0 in a section whose footer starts at 500. With pinTop 100
            // it sits at 100; with pinTop 480 it stops at 472, pushed up by the end of its
            // section. The outer max keeps it from rising above its own place.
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
            kv::uikit::KVReturnToPool(headerFooterPool_, std::dynamic_pointer_cast<UITableViewHeaderFooterView>(it->second));
            it = shown.erase(it);
        }
        for (const auto& [section, rect] : wantedRects) {
            auto it = shown.find(section);
            if (it == shown.end()) {
                auto view = makeHeaderFooter(section, header);
                // A section can have a height but no view; its space then stays blank and is asked
                // about again at the next pass.
                if (!view) continue;
                it = shown.emplace(section, view).first;
            }
            it->second->setFrame(rect);
            // Headers and footers already in the table are raised again on each pass, since rows
            // may have been inserted since.
            if (it->second->kvSuperview() != this) addSubview(it->second);
            else bringSubviewToFront(it->second);
        }
    }
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    layoutVisible();
}

// Scrolling swaps rows right away instead of waiting for the next layout pass.
void UITableView::kvContentOffsetDidChange() { layoutVisible(); }

void UITableView::setFrame(CGRect frame) {
    const CGSize old = bounds().size;
    UIScrollView::setFrame(frame);
    // Moving the table without resizing it leaves the rows as they are.
    if (bounds().size != old) setNeedsLayout();
}

void UITableView::setBounds(CGRect b) {
    const CGSize old = bounds().size;
    UIScrollView::setBounds(b);
    // The origin changes with scrolling, which kvContentOffsetDidChange handles, so just a new
    // size asks for layout.
    if (b.size != old) setNeedsLayout();
}

// ------------------------------------------------------------ reloading and updates

void UITableView::reloadData() {
    needsReload_ = true;
    // Selection does not survive a reload.
    selected_.clear();
    // Between beginUpdates and endUpdates the reload waits, and the outermost endUpdates carries
    // it out.
    if (updateDepth_ > 0) {
        updatesPending_ = true;
        return;
    }
    // New cells are in place when this returns. The layout request after it covers a call made
    // from inside layoutVisible, where this one does nothing.
    layoutVisible();
    setNeedsLayout();
}

// Row and section edits all end in a full reload of the cells without animation. Unlike
// reloadData, this keeps the selection as the caller has adjusted it.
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
    kv::uikit::KVForgetSections(selected_, sections);
    applyUpdates();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    // Just the reloaded rows lose their selection.
    for (const auto& ip : indexPaths) selected_.erase(ip);
    applyUpdates();
}

void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    // Adjusted before the reload, because layoutVisible sets the selection of each new cell from
    // selected_. The data source must already hold the new rows when the reload reads its counts.
    kv::uikit::KVShiftForInsertedItems(selected_, indexPaths);
    applyUpdates();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation) {
    kv::uikit::KVShiftForDeletedItems(selected_, indexPaths);
    applyUpdates();
}

void UITableView::insertSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    kv::uikit::KVShiftForInsertedSections(selected_, sections);
    applyUpdates();
}

void UITableView::deleteSections(const std::vector<long>& sections, UITableViewRowAnimation) {
    kv::uikit::KVShiftForDeletedSections(selected_, sections);
    applyUpdates();
}

// Calls nest: the edits are applied when the depth is back at 0.
void UITableView::beginUpdates() { ++updateDepth_; }

void UITableView::endUpdates() {
    // An endUpdates without a matching begin does not push the depth below 0.
    if (updateDepth_ > 0) --updateDepth_;
    if (updateDepth_ == 0 && updatesPending_) applyUpdates();
    else if (updateDepth_ == 0) {
        // endUpdates alone re-reads the heights (a common way to resize rows).
        needsGeometry_ = true;
        // Keeps the shown cells and moves them to their new rects, with no reload.
        layoutVisible();
    }
}

void UITableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    beginUpdates();
    if (updates) updates();
    endUpdates();
    if (completion) {
        // The updates have been applied by now, unless an outer beginUpdates is still open;
        // completion is passed true either way.
        kv::uikit::afterAnimation(0, [completion = std::move(completion)] { completion(true); });
    }
}

// ------------------------------------------------------------ scrolling

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated) {
    ensureData();
    const CGRect rect = rectForRowAtIndexPath(indexPath);
    const UIEdgeInsets inset = adjustedContentInset();
    const CGRect b = bounds();
    // The part of the table not covered by the content insets.
    const CGFloat visibleHeight = b.size.height - inset.top - inset.bottom;
    CGFloat y = b.origin.y;
    switch (position) {
    case UITableViewScrollPosition::Top:
        y = rect.origin.y - inset.top;
        break;
    case UITableViewScrollPosition::Middle:
        // For a table 600 high without insets and a row from 1000 to 1044, Middle gives 1022 - 300
        // = 722, Top gives 1000 and Bottom 1044 - 600 = 444.
        y = CGRectGetMidY(rect) - visibleHeight / 2 - inset.top;
        break;
    case UITableViewScrollPosition::Bottom:
        y = CGRectGetMaxY(rect) - b.size.height + inset.bottom;
        break;
    case UITableViewScrollPosition::None:
        // None moves as little as possible: a row above the clear area goes to its top, one below
        // it to its bottom, and a row in full view stays put.
        if (rect.origin.y < b.origin.y + inset.top) y = rect.origin.y - inset.top;
        else if (CGRectGetMaxY(rect) > b.origin.y + b.size.height - inset.bottom)
            y = CGRectGetMaxY(rect) - b.size.height + inset.bottom;
        break;
    }
    const CGPoint min = kvMinimumContentOffset(), max = kvMaximumContentOffset();
    // With content shorter than the table the maximum can lie below the minimum, and std::clamp
    // requires ordered limits.
    y = std::clamp(y, min.y, std::max(min.y, max.y));
    setContentOffset(CGPointMake(b.origin.x, y), animated);
}

// ------------------------------------------------------------ selection

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
    if (selected_.empty()) return std::nullopt;
    // With several rows selected this is the first in the set's order, which need not be the one
    // chosen last.
    return *selected_.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
    return std::vector<NSIndexPath>(selected_.begin(), selected_.end());
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition position) {
    // Selecting by code does not consult the delegate. In single selection an empty index path
    // clears everything; with multiple selection it changes nothing.
    if (!allowsMultipleSelection_) {
        // Works on a copy of the set, as each deselection erases from it.
        for (const auto& ip : indexPathsForSelectedRows())
            if (!indexPath || ip != *indexPath) deselectRowAtIndexPath(ip, animated);
    }
    if (!indexPath) return;
    if (indexPath->section() < 0 || indexPath->section() >= numberOfSections() || indexPath->row() < 0 ||
        indexPath->row() >= numberOfRowsInSection(indexPath->section()))
        return;
    // A row out of sight can be selected too; its cell takes on the state when it comes into view.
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
    // A cell that is no longer on show has no index path and cannot be highlighted.
    if (!ip) return false;
    auto d = delegate();
    return !d || d->tableViewShouldHighlightRowAtIndexPath(this, *ip);
}

void UITableView::kvCellWasTapped(UITableViewCell* cell) {
    if (!allowsSelection_ && !allowsMultipleSelection_) return;
    if (const auto ip = indexPathForCell(cell)) selectByTap(*ip);
}

// The path of a user's tap, where the delegate's "will" methods can stop the change by answering
// nothing or redirect it by answering another row.
void UITableView::selectByTap(const NSIndexPath& indexPath) {
    auto keep = KVSharedFromRaw(this);
    auto d = delegate();
    // With multiple selection a tap on a selected row takes it out again. In single selection such
    // a tap runs on and reports the row as selected once more.
    if (allowsMultipleSelection_ && selected_.count(indexPath)) {
        const auto target = d ? d->tableViewWillDeselectRowAtIndexPath(this, indexPath) : std::optional(indexPath);
        if (!target) return;
        deselectRowAtIndexPath(*target, false);
        if (d) d->tableViewDidDeselectRowAtIndexPath(this, *target);
        return;
    }
    // Asked before any old row is deselected, so a refusal leaves the selection untouched.
    const auto target = d ? d->tableViewWillSelectRowAtIndexPath(this, indexPath) : std::optional(indexPath);
    if (!target) return;
    if (!allowsMultipleSelection_) {
        for (const auto& old : indexPathsForSelectedRows()) {
            if (old == *target) continue;
            const auto going = d ? d->tableViewWillDeselectRowAtIndexPath(this, old) : std::optional(old);
            // If the delegate refuses to let the old row go, it stays selected next to the new
            // one.
            if (!going) continue;
            deselectRowAtIndexPath(*going, false);
            if (d) d->tableViewDidDeselectRowAtIndexPath(this, *going);
        }
    }
    selected_.insert(*target);
    if (auto c = cellForRowAtIndexPath(*target)) c->setSelected(true, false);
    // Sent last, when selected_ and the cell already show the result.
    sendDidSelect(*target);
}

void UITableView::sendDidSelect(const NSIndexPath& indexPath) {
    auto d = delegate();
    if (!d) return;
    static const SEL sel = "tableView:didSelectRowAtIndexPath:";
    // Tries the delegate's method table first, so an implementation found there by selector is
    // used; otherwise the virtual method is called.
    if (!kv::uikit::KVSendThroughMethodTable<UITableViewDidSelectRowSig>(d.get(), sel, this, indexPath))
        d->tableViewDidSelectRowAtIndexPath(this, indexPath);
}
