/*
 * Shows the part of a data source's items that lies within the bounds, with positions taken from a
 * layout object. Data changes set needsReload_ and lead to layoutVisible, which refreshes the
 * counts, prepares the layout, recycles views that left the bounds and makes those that entered.
 * Scrolling takes the same path without a reload. Recycled cells go to a pool that the dequeue
 * methods try before they call a registered factory. Selection lives in selected_ as index paths,
 * apart from the cells, so it survives their recycling.
 */
#include "UIKit/UICollectionView.h"

#include <algorithm>
#include <cmath>

#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UIKitInternal.h"

// Registers "setDelegate:" so that setDelegate can be replaced at runtime. The entry calls
// platformSetDelegate; calling setDelegate here would send the message again without end.
const objc::ClassRegistrar<UICollectionView> UICollectionView::kvRegistrar_{[](objc::Class* cls) {
    cls->addInstanceMethod("setDelegate:", objc::IMP::of<UICollectionViewSetDelegateSig>(
                                               [](NSObject* self, const std::shared_ptr<UICollectionViewDelegate>& delegate) {
                                                   dynamic_cast<UICollectionView&>(*self).platformSetDelegate(delegate);
                                               }));
}};

UICollectionView::UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout) : UIScrollView(frame) {
    setBackgroundColor(UIColor::blackColor());
    setCollectionViewLayout(std::move(layout));
}

// The layout may outlive the view and holds a plain pointer to it, which has to be cleared here.
UICollectionView::~UICollectionView() {
    if (layout_) layout_->kvSetCollectionView(nullptr);
}

// Null selects a flow layout, so layout_ is set after this call. The old layout is detached before
// the new one is attached; in the reverse order, setting the current layout again would leave it
// without its view.
void UICollectionView::setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout) {
    if (layout_) layout_->kvSetCollectionView(nullptr);
    layout_ = layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>();
    layout_->kvSetCollectionView(this);
    // A flow layout bounces along its scroll direction only: vertical scrolling turns vertical
    // bounce on and horizontal bounce off. Other layouts leave both settings as they were.
    if (auto* f = dynamic_cast<UICollectionViewFlowLayout*>(layout_.get())) {
        const bool vertical = f->scrollDirection() == UICollectionViewScrollDirection::Vertical;
        setAlwaysBounceVertical(vertical);
        setAlwaysBounceHorizontal(!vertical);
    }
    setNeedsLayout();
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource) {
    dataSource_ = dataSource;
    // The new source is not asked anything here; that waits for the next layout or the next query
    // for counts.
    needsReload_ = true;
    setNeedsLayout();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    objc::send<UICollectionViewSetDelegateSig>(this, "setDelegate:", delegate);
}

void UICollectionView::platformSetDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate) {
    delegate_ = delegate;
    // The scroll view keeps its own delegate and needs the same object for scroll events. The
    // layout is invalidated because its positions may rest on answers from the previous delegate.
    UIScrollView::setDelegate(delegate);
    if (layout_) layout_->invalidateLayout();
}

void UICollectionView::setBackgroundView(const std::shared_ptr<UIView>& view) {
    kv::uikit::KVSetBackgroundView(*this, backgroundView_, view);
}

// ------------------------------------------------------------ reuse

void UICollectionView::registerClassForCellWithReuseIdentifier(objc::Class* cellClass, const std::string& identifier) {
    registerCellFactory(identifier, kv::uikit::KVFactoryOfClass<UICollectionViewCell>(cellClass));
}

void UICollectionView::registerCellFactory(const std::string& identifier,
                                           std::function<std::shared_ptr<UICollectionViewCell>()> factory) {
    kv::uikit::KVSetFactory(cellFactories_, identifier, std::move(factory));
}

void UICollectionView::registerClassForSupplementaryViewOfKindWithReuseIdentifier(objc::Class* viewClass,
                                                                                  const std::string& kind,
                                                                                  const std::string& identifier) {
    registerSupplementaryFactory(kind, identifier, kv::uikit::KVFactoryOfClass<UICollectionReusableView>(viewClass));
}

void UICollectionView::registerSupplementaryFactory(const std::string& kind, const std::string& identifier,
                                                    std::function<std::shared_ptr<UICollectionReusableView>()> factory) {
    kv::uikit::KVSetFactory(supplementaryFactories_, {kind, identifier}, std::move(factory));
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                              const NSIndexPath& indexPath) {
    // A pooled cell comes back with its old content, so the data source has to fill it in again. A
    // factory is tried when the pool has none; no factory, or one that returns null, ends in the
    // exception.
    if (auto cell = kv::uikit::KVTakeReusable(cellPool_, identifier)) return cell;
    auto it = cellFactories_.find(identifier);
    std::shared_ptr<UICollectionViewCell> cell = it == cellFactories_.end() ? nullptr : it->second();
    if (!cell) {
        throw objc::NSException("NSInternalInconsistencyException",
                                "could not dequeue a view of kind: UICollectionElementKindCell with identifier " +
                                    identifier + " - must register a nib or a class for the identifier");
    }
    // A new cell needs its identifier from the start, since it is pooled under that name later.
    cell->kvSetReuseIdentifier(identifier);
    (void)indexPath;
    return cell;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& identifier, const NSIndexPath&) {
    // Views are pooled by kind and identifier together, so a header and a footer may share an
    // identifier without being mixed up.
    if (auto view = kv::uikit::KVTakeReusable(supplementaryPool_, std::make_pair(kind, identifier))) return view;
    auto it = supplementaryFactories_.find({kind, identifier});
    std::shared_ptr<UICollectionReusableView> view = it == supplementaryFactories_.end() ? nullptr : it->second();
    if (!view) {
        throw objc::NSException("NSInternalInconsistencyException", "could not dequeue a view of kind: " + kind +
                                                                        " with identifier " + identifier +
                                                                        " - must register a nib or a class for the identifier");
    }
    view->kvSetReuseIdentifier(identifier);
    return view;
}

// Counts pooled cells; supplementary views have a pool of their own and are left out.
size_t UICollectionView::kvReusePoolSize() const { return kv::uikit::KVReusableCount(cellPool_); }

// ------------------------------------------------------------ data

void UICollectionView::ensureData() const {
    if (!needsReload_) return;
    // Cleared before any callback, because the data source or delegate may ask for counts while
    // this runs and would otherwise start the reload again.
    needsReload_ = false;
    auto* self = const_cast<UICollectionView*>(this);
    // Shown views belong to the old index paths, so they all go before the counts are replaced.
    self->recycleAll();
    counts_.clear();
    auto ds = dataSource();
    if (ds) {
        // Negative answers count as zero. Without a data source there are no sections at all.
        const long sections = std::max(0L, ds->numberOfSectionsInCollectionView(self));
        for (long s = 0; s < sections; ++s) counts_.push_back(std::max(0L, ds->collectionViewNumberOfItemsInSection(self, s)));
    }
    if (layout_) layout_->invalidateLayout();
}

long UICollectionView::numberOfSections() const {
    ensureData();
    return static_cast<long>(counts_.size());
}

long UICollectionView::numberOfItemsInSection(long section) const {
    // A query may itself trigger the pending reload, and with it the recycling of shown views. A
    // section out of range has zero items.
    ensureData();
    if (section < 0 || section >= static_cast<long>(counts_.size())) return 0;
    return counts_[static_cast<size_t>(section)];
}

void UICollectionView::reloadData() {
    needsReload_ = true;
    // A full reload drops the selection without telling the delegate; the narrower edits below
    // adjust it instead.
    selected_.clear();
    layoutVisible();
}

// Edits reload everything that is visible, whichever paths were named; those paths affect the
// selection alone. The data source must already hold the new data, because it is asked again at
// once.
void UICollectionView::afterDataChange() {
    needsReload_ = true;
    layoutVisible();
}

void UICollectionView::reloadSections(const std::vector<long>& sections) {
    kv::uikit::KVForgetSections(selected_, sections);
    afterDataChange();
}

void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    for (const auto& ip : indexPaths) selected_.erase(ip);
    afterDataChange();
}

void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    // The selection is adjusted before the reload, because layoutVisible looks up selected_ by
    // index path when it makes the cells again. The other edit methods keep the same order.
    kv::uikit::KVShiftForInsertedItems(selected_, indexPaths);
    afterDataChange();
}

void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
    kv::uikit::KVShiftForDeletedItems(selected_, indexPaths);
    afterDataChange();
}

void UICollectionView::insertSections(const std::vector<long>& sections) {
    kv::uikit::KVShiftForInsertedSections(selected_, sections);
    afterDataChange();
}

void UICollectionView::deleteSections(const std::vector<long>& sections) {
    kv::uikit::KVShiftForDeletedSections(selected_, sections);
    afterDataChange();
}

void UICollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    if (updates) updates();
    // Reloads once more after the updates, so the result is shown even if the block changed just
    // the data and called no edit method. The completion is handed to afterAnimation and receives
    // true.
    afterDataChange();
    if (completion) kv::uikit::afterAnimation(0, [completion = std::move(completion)] { completion(true); });
}

// ------------------------------------------------------------ layout of the visible part

void UICollectionView::recycleCell(const NSIndexPath& indexPath) {
    // The cell leaves the map before any callback, so a delegate that looks up the path no longer
    // finds it. The index path is read after the erase and must not refer to the map's own key;
    // the callers pass keys from separate lists.
    auto it = visibleCells_.find(indexPath);
    if (it == visibleCells_.end()) return;
    auto cell = it->second;
    visibleCells_.erase(it);
    cell->removeFromSuperview();
    // A cell can leave the screen during a touch; without this it would come back from the pool
    // still highlighted.
    if (cell->isHighlighted()) cell->setHighlighted(false);
    if (auto d = delegate()) d->collectionViewDidEndDisplayingCellForItemAtIndexPath(this, cell, indexPath);
    kv::uikit::KVReturnToPool(cellPool_, std::move(cell));
}

void UICollectionView::recycleSupplementary(const SupplementaryKey& key) {
    auto it = visibleSupplementaries_.find(key);
    if (it == visibleSupplementaries_.end()) return;
    auto view = it->second;
    visibleSupplementaries_.erase(it);
    view->removeFromSuperview();
    // A view without an identifier cannot be dequeued again, so it is let go instead of pooled.
    if (!view->reuseIdentifier().empty()) supplementaryPool_[{key.first, view->reuseIdentifier()}].push_back(std::move(view));
}

void UICollectionView::recycleAll() {
    for (const auto& ip : kv::uikit::KVShownKeys(visibleCells_)) recycleCell(ip);
    for (const auto& key : kv::uikit::KVShownKeys(visibleSupplementaries_)) recycleSupplementary(key);
}

// Returns null without a data source, which the caller skips. A source that returns no cell is an
// error and throws.
std::shared_ptr<UICollectionViewCell> UICollectionView::makeCell(const NSIndexPath& indexPath) {
    auto ds = dataSource();
    if (!ds) return nullptr;
    auto cell = ds->collectionViewCellForItemAtIndexPath(this, indexPath);
    if (!cell) {
        throw objc::NSException("NSInternalInconsistencyException",
                                "the cell returned from collectionView:cellForItemAtIndexPath: for " + indexPath.description() +
                                    " is nil");
    }
    return cell;
}

void UICollectionView::prepareLayoutIfNeeded() {
    // The counts come first: a reload invalidates the layout, so preparing it earlier would be
    // wasted work on old data.
    ensureData();
    if (!layout_) return;
    layout_->kvPrepareIfNeeded();
    const CGSize size = layout_->collectionViewContentSize();
    if (contentSize() != size) setContentSize(size);
}

void UICollectionView::layoutVisible() {
    // Callbacks made below can lead back here, for example by reloading or scrolling. The nested
    // call returns at once, so the maps are not changed in the middle of the outer pass.
    if (inLayoutVisible_ || !layout_) return;
    inLayoutVisible_ = true;
    // Keeps the view alive while data source and delegate run, since they may drop the last other
    // reference. The guard is declared later and so is destroyed earlier, which means the flag is
    // reset while the view still exists, also when makeCell throws.
    auto keep = KVSharedFromRaw(this);
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inLayoutVisible_};

    prepareLayoutIfNeeded();
    const CGRect visible = bounds();
    if (backgroundView_) backgroundView_->setFrame(visible);
    // A view with no area shows nothing: a collection view not sized yet
    // (one made inside a cell that gets its frame afterwards) makes and lays
    // out no items at a size they would never be seen at.
    const auto attributes = CGRectIsEmpty(visible) ? std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>>{}
                                                   : layout_->layoutAttributesForElementsInRect(visible);
    // Reduces the layout's answer to keys first, so that shown views can be compared with wanted
    // ones.
    std::set<NSIndexPath> wantedCells;
    std::set<SupplementaryKey> wantedSups;
    for (const auto& a : attributes) {
        if (!a) continue;
        if (a->representedElementCategory == UICollectionElementCategory::Cell) wantedCells.insert(a->indexPath);
        else if (a->representedElementCategory == UICollectionElementCategory::SupplementaryView)
            wantedSups.insert({a->representedElementKind, a->indexPath});
    }
    // Collected first, because recycling erases from the map being walked. Recycling also comes
    // before making, so that cells which just left can serve the ones coming in.
    std::vector<NSIndexPath> goneCells;
    for (const auto& [ip, c] : visibleCells_)
        if (!wantedCells.count(ip)) goneCells.push_back(ip);
    for (const auto& ip : goneCells) recycleCell(ip);
    std::vector<SupplementaryKey> goneSups;
    for (const auto& [k, v] : visibleSupplementaries_)
        if (!wantedSups.count(k)) goneSups.push_back(k);
    for (const auto& k : goneSups) recycleSupplementary(k);

    auto d = delegate();
    auto ds = dataSource();
    // New cells go in right above the background view, or at the very back if there is none, and
    // so behind whatever else is shown.
    const size_t firstIndex = backgroundView_ && backgroundView_->kvSuperview() == this ? 1 : 0;
    for (const auto& a : attributes) {
        if (!a) continue;
        std::shared_ptr<UIView> view;
        if (a->representedElementCategory == UICollectionElementCategory::Cell) {
            auto it = visibleCells_.find(a->indexPath);
            if (it == visibleCells_.end()) {
                auto cell = makeCell(a->indexPath);
                if (!cell) continue;
                // A pooled cell may still carry another item's selection, so the state is taken
                // from selected_ both ways.
                cell->setSelected(selected_.count(a->indexPath) > 0);
                cell->setFrame(a->frame);
                insertSubviewAtIndex(cell, firstIndex);
                // Stored before the delegate is told, so that it can already find the cell by its
                // index path.
                visibleCells_[a->indexPath] = cell;
                if (d) d->collectionViewWillDisplayCellForItemAtIndexPath(this, cell, a->indexPath);
                view = cell;
            } else {
                view = it->second;
            }
        } else if (a->representedElementCategory == UICollectionElementCategory::SupplementaryView) {
            const SupplementaryKey key{a->representedElementKind, a->indexPath};
            auto it = visibleSupplementaries_.find(key);
            if (it == visibleSupplementaries_.end()) {
                // Unlike a cell, a supplementary view may be missing: a null answer is skipped and
                // the data source is asked again on the next pass.
                if (!ds) continue;
                auto sup = ds->collectionViewViewForSupplementaryElementOfKindAtIndexPath(this, a->representedElementKind,
                                                                                         a->indexPath);
                if (!sup) continue;
                addSubview(sup);
                visibleSupplementaries_[key] = sup;
                view = sup;
            } else {
                view = it->second;
            }
        }
        // Attributes of any other category reach this point without a view and are skipped.
        if (!view) continue;
        // Also runs for views that were already shown, because the layout may have moved or faded
        // them since the last pass.
        if (view->frame() != a->frame) view->setFrame(a->frame);
        view->setAlpha(a->alpha);
        view->setHidden(a->hidden);
        view->layoutIfNeeded();
    }
    // Supplementary views (zIndex above cells) stay in front.
    for (const auto& [k, v] : visibleSupplementaries_) bringSubviewToFront(v);
}

void UICollectionView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    layoutVisible();
}

void UICollectionView::kvContentOffsetDidChange() {
    // The layout decides whether scrolling changes its positions. If not, the prepared ones are
    // kept and just the set of visible views is worked out again.
    if (layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layout_->invalidateLayout();
    layoutVisible();
}

void UICollectionView::setFrame(CGRect frame) {
    const CGSize old = bounds().size;
    UIScrollView::setFrame(frame);
    // Positions depend on the size, not on the place: moving the view keeps the prepared layout,
    // while a new width or height discards it.
    if (bounds().size != old && layout_) layout_->invalidateLayout();
}

void UICollectionView::setBounds(CGRect b) {
    const CGSize old = bounds().size;
    UIScrollView::setBounds(b);
    if (b.size != old && layout_) layout_->invalidateLayout();
}

// ------------------------------------------------------------ queries

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() const {
    return kv::uikit::KVShownViews(visibleCells_);
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems() const { return kv::uikit::KVShownKeys(visibleCells_); }

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) const {
    return kv::uikit::KVShownViewAt(visibleCells_, indexPath);
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell* cell) const {
    return kv::uikit::KVShownKeyOf(visibleCells_, cell);
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point) const {
    auto* self = const_cast<UICollectionView*>(this);
    self->prepareLayoutIfNeeded();
    // The point is in content coordinates. The layout takes a rectangle, so one of 1 by 1 is used
    // and each hit is checked exactly: from x 99.5 it reaches to 100.5 and touches a cell that
    // starts at 100, which does not contain the point.
    for (const auto& a : layout_->layoutAttributesForElementsInRect(CGRectMake(point.x, point.y, 1, 1))) {
        if (a && a->representedElementCategory == UICollectionElementCategory::Cell && CGRectContainsPoint(a->frame, point))
            return a->indexPath;
    }
    return std::nullopt;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) const {
    const_cast<UICollectionView*>(this)->prepareLayoutIfNeeded();
    return layout_ ? layout_->layoutAttributesForItemAtIndexPath(indexPath) : nullptr;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::supplementaryViewForElementKind(const std::string& kind,
                                                                                         const NSIndexPath& indexPath) const {
    // Tries item 0 of the section first, so a view stored there is found from any path in that
    // section; the exact path comes second.
    auto it = visibleSupplementaries_.find({kind, NSIndexPath::indexPathForItem(0, indexPath.section())});
    if (it == visibleSupplementaries_.end()) it = visibleSupplementaries_.find({kind, indexPath});
    return it == visibleSupplementaries_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UICollectionReusableView>> UICollectionView::visibleSupplementaryViewsOfKind(
    const std::string& kind) const {
    std::vector<std::shared_ptr<UICollectionReusableView>> out;
    for (const auto& [k, v] : visibleSupplementaries_)
        if (k.first == kind) out.push_back(v);
    return out;
}

void UICollectionView::scrollToItemAtIndexPath(const NSIndexPath& indexPath, UICollectionViewScrollPosition position,
                                               bool animated) {
    auto a = layoutAttributesForItemAtIndexPath(indexPath);
    if (!a) return;
    const CGRect r = a->frame;
    const CGRect b = bounds();
    const UIEdgeInsets inset = adjustedContentInset();
    CGPoint offset = b.origin;
    // If several vertical flags are set, top wins over centred and centred over bottom; the
    // horizontal flags are handled apart in the same way. For an item at 500 with height 100, a
    // view of height 400 and a top inset of 50, centring gives 550 - 175 - 50 = 325, which puts
    // the item in the middle of the area below the inset.
    if (position & UICollectionViewScrollPositionTop) offset.y = r.origin.y - inset.top;
    else if (position & UICollectionViewScrollPositionCenteredVertically)
        offset.y = CGRectGetMidY(r) - (b.size.height - inset.top - inset.bottom) / 2 - inset.top;
    else if (position & UICollectionViewScrollPositionBottom) offset.y = CGRectGetMaxY(r) - b.size.height + inset.bottom;
    if (position & UICollectionViewScrollPositionLeft) offset.x = r.origin.x - inset.left;
    else if (position & UICollectionViewScrollPositionCenteredHorizontally)
        offset.x = CGRectGetMidX(r) - (b.size.width - inset.left - inset.right) / 2 - inset.left;
    else if (position & UICollectionViewScrollPositionRight) offset.x = CGRectGetMaxX(r) - b.size.width + inset.right;
    // Without a position the view moves just far enough. At offset 100 with height 400 and no
    // insets, an item from 480 to 560 moves the offset to 160, and one already in full view moves
    // nothing.
    if (position == UICollectionViewScrollPositionNone) {
        if (r.origin.y < b.origin.y + inset.top) offset.y = r.origin.y - inset.top;
        else if (CGRectGetMaxY(r) > CGRectGetMaxY(b) - inset.bottom) offset.y = CGRectGetMaxY(r) - b.size.height + inset.bottom;
        if (r.origin.x < b.origin.x + inset.left) offset.x = r.origin.x - inset.left;
        else if (CGRectGetMaxX(r) > CGRectGetMaxX(b) - inset.right) offset.x = CGRectGetMaxX(r) - b.size.width + inset.right;
    }
    const CGPoint min = kvMinimumContentOffset(), max = kvMaximumContentOffset();
    // The upper limit is raised to the lower one if needed, since std::clamp requires them in
    // order and short content can turn them round.
    offset.x = std::clamp(offset.x, min.x, std::max(min.x, max.x));
    offset.y = std::clamp(offset.y, min.y, std::max(min.y, max.y));
    setContentOffset(offset, animated);
}

// ------------------------------------------------------------ selection

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const {
    return std::vector<NSIndexPath>(selected_.begin(), selected_.end());
}

void UICollectionView::selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                             UICollectionViewScrollPosition position) {
    // In single selection a null path clears the selection; in multiple selection it changes
    // nothing. The loop walks a copy, because deselecting erases from selected_.
    if (!allowsMultipleSelection_) {
        for (const auto& ip : indexPathsForSelectedItems())
            if (!indexPath || ip != *indexPath) deselectItemAtIndexPath(ip, animated);
    }
    if (!indexPath) return;
    if (indexPath->item() < 0 || indexPath->item() >= numberOfItemsInSection(indexPath->section())) return;
    selected_.insert(*indexPath);
    // An item outside the visible part has no cell yet; it gets its selected look when
    // layoutVisible makes the cell. The delegate's selection methods are not called for selections
    // made in code.
    if (auto cell = cellForItemAtIndexPath(*indexPath)) cell->setSelected(true);
    if (position != UICollectionViewScrollPositionNone) scrollToItemAtIndexPath(*indexPath, position, animated);
}

void UICollectionView::deselectItemAtIndexPath(const NSIndexPath& indexPath, bool) {
    selected_.erase(indexPath);
    if (auto cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
}

// Without a delegate highlighting is allowed. A cell that is not among the visible ones has no
// index path and is refused.
bool UICollectionView::kvShouldHighlightCell(UICollectionViewCell* cell) {
    if (!allowsSelection_) return false;
    const auto ip = indexPathForCell(cell);
    if (!ip) return false;
    auto d = delegate();
    return !d || d->collectionViewShouldHighlightItemAtIndexPath(this, *ip);
}

void UICollectionView::kvCellWasTapped(UICollectionViewCell* cell) {
    if (!allowsSelection_) return;
    const auto found = indexPathForCell(cell);
    if (!found) return;
    const NSIndexPath ip = *found;
    // The delegate may drop the view during these callbacks, and the code below still uses it.
    auto keep = KVSharedFromRaw(this);
    auto d = delegate();
    // In multiple selection a tap on a selected item deselects it, if the delegate agrees. In
    // single selection it stays selected and the delegate is told of the selection again.
    if (allowsMultipleSelection_ && selected_.count(ip)) {
        if (d && !d->collectionViewShouldDeselectItemAtIndexPath(this, ip)) return;
        deselectItemAtIndexPath(ip, false);
        if (d) d->collectionViewDidDeselectItemAtIndexPath(this, ip);
        return;
    }
    // Asked before anything is deselected, so a refusal leaves the old selection as it was.
    if (d && !d->collectionViewShouldSelectItemAtIndexPath(this, ip)) return;
    if (!allowsMultipleSelection_) {
        for (const auto& old : indexPathsForSelectedItems()) {
            if (old == ip) continue;
            deselectItemAtIndexPath(old, false);
            if (d) d->collectionViewDidDeselectItemAtIndexPath(this, old);
        }
    }
    selected_.insert(ip);
    // Looked up afresh, because the delegate calls above may have reloaded the view and put
    // another cell at this path.
    if (auto c = cellForItemAtIndexPath(ip)) c->setSelected(true);
    sendDidSelect(ip);
}

void UICollectionView::sendDidSelect(const NSIndexPath& indexPath) {
    auto d = delegate();
    if (!d) return;
    static const SEL sel = "collectionView:didSelectItemAtIndexPath:";
    // The delegate's method table is tried first, so that an implementation installed at runtime
    // is reached; if the helper returns false, the C++ method is called directly.
    if (!kv::uikit::KVSendThroughMethodTable<UICollectionViewDidSelectItemSig>(d.get(), sel, this, indexPath))
        d->collectionViewDidSelectItemAtIndexPath(this, indexPath);
}
