/*
 * Keeps two lists that share the same item objects: the tiles in display order and the chosen ones
 * in selection order. A reload fetches the album, builds new items, empties the selection and
 * redraws later on the main queue. A gesture goes through a hit test to the cell's hook; trySelect
 * and tryDeselect come back here as delegate calls that check the limit, number the item and tell
 * the owner. Set the filter, order and camera options before setAssetCollection, since the reload
 * reads them.
 */
#include "LWUI/Assets/LWAssetsPickerView.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/UILongPressGestureRecognizer.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(LWAssetsPickerView);

namespace {

std::shared_ptr<UICollectionViewFlowLayout> makeLayout() { return std::make_shared<UICollectionViewFlowLayout>(); }

}  // namespace

LWAssetsPickerView::LWAssetsPickerView(objc::Class* cellClass, LWAssetItemFactory itemFactory)
    : UICollectionView(CGRectZero, makeLayout()), itemFactory_(std::move(itemFactory)) {
    // The base class owns the layout made for it; this typed pointer to the same object lets
    // layoutSubviews change the tile size and spacing.
    flowLayout_ = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(collectionViewLayout());
    if (!itemFactory_) itemFactory_ = [] { return std::make_shared<LWAssetItem>(); };
    setBackgroundColor(UIColor::clearColor());
    registerClassForCellWithReuseIdentifier(cellClass ? cellClass : LWAssetsPickerCell::class_(), kReuseIdentifier);
}

void LWAssetsPickerView::setUp(const std::vector<LWAssetPtr>& selectedAssets) {
    auto self = self_as<LWAssetsPickerView>();
    setDataSource(self);
    setDelegate(self);
    std::weak_ptr<LWAssetsPickerView> weak = self;
    // Builds the action for one interaction type (1 tap, 2 double tap, 4 long press). It holds the
    // grid weakly, because the grid keeps its recognizers and a strong capture would keep the grid
    // alive through them.
    const auto handler = [weak](unsigned type) {
        return [weak, type](UIGestureRecognizer& recognizer) {
            auto grid = weak.lock();
            if (!grid) return;
            // A long press reports several states as it goes on; taking Began alone gives one
            // notification for each press.
            if (type == 4 && recognizer.state() != UIGestureRecognizerState::Began) return;
            grid->notifyInteractionToCell(grid->itemOfHitTest(recognizer.locationInView(grid.get())), type);
        };
    };
    std::shared_ptr<UITapGestureRecognizer> single, twice;
    if (interactTypes & 1) {
        single = std::make_shared<UITapGestureRecognizer>();
        single->addActionBlock(handler(1));
        addGestureRecognizer(single);
    }
    if (interactTypes & 2) {
        twice = std::make_shared<UITapGestureRecognizer>();
        twice->setNumberOfTapsRequired(2);
        twice->addActionBlock(handler(2));
        addGestureRecognizer(twice);
    }
    // The single tap waits until the double tap has failed; otherwise a double tap would also be
    // reported as type 1.
    if (single && twice) single->requireGestureRecognizerToFail(twice);
    if (interactTypes & 4) {
        auto press = std::make_shared<UILongPressGestureRecognizer>();
        press->addActionBlock(handler(4));
        addGestureRecognizer(press);
    }
    // This finds items that are already loaded, so assets passed to setUp are selected only if the
    // collection was set before.
    selectAssets(selectedAssets);
}

void LWAssetsPickerView::setInset(UIEdgeInsets inset) {
    inset_ = inset;
    setContentInset(inset);
}

void LWAssetsPickerView::setAssetCollection(const PHAssetCollectionPtr& collection) {
    // Setting the same collection object again does nothing; call reloadWithCompletionBlock to
    // fetch it afresh.
    if (!collection || collection == assetCollection_) return;
    assetCollection_ = collection;
    reloadWithCompletionBlock(nullptr);
}

void LWAssetsPickerView::reloadWithCompletionBlock(std::function<void()> completion) {
    // The items are made anew below, so the old selection, which points at the old ones, goes with
    // them.
    assetItems_.clear();
    selectedAssetItems_.clear();
    if (!assetCollection_) return;
    PHFetchOptions options;
    // Values other than 1 and 2 set no media type, so the fetch is not narrowed.
    if (assetsType == 1 || assetsType == 2) options.mediaType = static_cast<PHAssetMediaType>(assetsType);
    const auto results = PHAsset::fetchAssetsInAssetCollection(assetCollection_, &options);
    std::vector<LWAssetItemPtr> items;
    for (const auto& asset : results->objects()) {
        auto item = itemFactory_();
        item->thumbnailSize = itemThumbnailSize;
        item->asset = LWAsset::initWihtAsset(asset);
        const auto type = asset->mediaType();
        item->asset->setAssetType(type == PHAssetMediaType::Image ? 1 : type == PHAssetMediaType::Video ? 2 : 0);
        if (shouldHideAsset(*item->asset)) continue;
        // Inserting at the front reverses the fetched order: A, B, C becomes C, B, A.
        if (itemReverseOrder) {
            items.insert(items.begin(), item);
        } else {
            items.push_back(item);
        }
    }
    // The camera goes in after hiding and reversing, so its index counts displayed tiles: with 5
    // items, 0 puts it first and 5 last. An index beyond the end, or a negative one other than -1,
    // also puts it last.
    if (cameraItemIndex != -1) {
        auto camera = std::make_shared<LWCameraAssetItem>();
        camera->setImageName(cameraImageName);
        if (cameraItemIndex >= 0 && size_t(cameraItemIndex) <= items.size()) {
            items.insert(items.begin() + cameraItemIndex, camera);
        } else {
            items.push_back(camera);
        }
    }
    assetItems_ = std::move(items);
    // The item list is already replaced here, but the redraw waits for the main queue. If two
    // reloads run before the queue does, the first block holds 1, sees 2 and returns, so its
    // completion is not called either.
    const unsigned generation = ++reloadGeneration_;
    std::weak_ptr<LWAssetsPickerView> weak = self_as<LWAssetsPickerView>();
    dispatch_async(dispatch_get_main_queue(), [weak, generation, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self || generation != self->reloadGeneration_) return;
        self->reloadData();
        if (completion) completion();
    });
}

void LWAssetsPickerView::layoutSubviews() {
    UICollectionView::layoutSubviews();
    CGSize tile = itemSize;
    // An itemSize without a positive width and height means square tiles that fill the row: 304
    // points wide, no inset, spacing 2 and 3 per row give (304 - 4) / 3 = 100. At least one tile
    // per row is assumed, which also avoids dividing by zero.
    if (tile.width <= 0 || tile.height <= 0) {
        const long perRow = std::max<long>(1, itemsCountEachRow);
        const CGFloat side = (bounds().size.width - inset_.left - inset_.right - interItemSpacing * CGFloat(perRow - 1)) /
                             CGFloat(perRow);
        tile = CGSizeMake(side, side);
    }
    // Layout passes repeat often; when nothing has changed the flow layout is left untouched.
    if (flowLayout_->itemSize() == tile && flowLayout_->minimumInteritemSpacing() == interItemSpacing &&
        flowLayout_->minimumLineSpacing() == lineSpacing)
        return;
    flowLayout_->setItemSize(tile);
    flowLayout_->setMinimumInteritemSpacing(interItemSpacing);
    flowLayout_->setMinimumLineSpacing(lineSpacing);
}

// The list replaces the earlier one rather than adding to it, and an empty list changes nothing.
void LWAssetsPickerView::hideAssets(const std::vector<LWAssetPtr>& assets) {
    if (assets.empty()) return;
    hiddenAssets_ = assets;
    reloadWithCompletionBlock(nullptr);
}

bool LWAssetsPickerView::shouldHideAsset(const LWAsset& asset) const {
    return std::any_of(hiddenAssets_.begin(), hiddenAssets_.end(),
                       [&](const LWAssetPtr& hidden) { return hidden && hidden->localIdentifier() == asset.localIdentifier(); });
}

void LWAssetsPickerView::selectAssets(const std::vector<LWAssetPtr>& assets) {
    bool changed = false;
    for (const auto& asset : assets) {
        if (!asset) continue;
        for (const auto& item : assetItems_) {
            if (!item->asset || item->asset->localIdentifier() != asset->localIdentifier()) continue;
            // An asset given twice, or selected before, keeps its first place and number.
            if (std::find(selectedAssetItems_.begin(), selectedAssetItems_.end(), item) != selectedAssetItems_.end()) continue;
            selectedAssetItems_.push_back(item);
            // The size after the push is the 1-based number: the first item gets 1.
            item->index = long(selectedAssetItems_.size());
            item->selected = true;
            changed = true;
        }
    }
    if (changed) reloadData();
}

void LWAssetsPickerView::deselectAssets(const std::vector<LWAssetPtr>& assets) {
    // Matches are collected first and erased afterwards, because erasing inside the loop would
    // disturb the list being walked.
    std::vector<LWAssetItemPtr> collected;
    for (const auto& asset : assets) {
        if (!asset) continue;
        for (const auto& item : selectedAssetItems_) {
            if (item->asset && item->asset->localIdentifier() == asset->localIdentifier()) {
                item->selected = false;
                item->index = 0;
                collected.push_back(item);
            }
        }
    }
    if (collected.empty()) return;
    std::erase_if(selectedAssetItems_, [&](const auto& item) {
        return std::find(collected.begin(), collected.end(), item) != collected.end();
    });
    reloadData();
}

void LWAssetsPickerView::clear() {
    // These items are also in assetItems_, so their flags must be reset before the list is
    // dropped, or the tiles would still be drawn as selected.
    for (const auto& item : selectedAssetItems_) {
        item->selected = false;
        item->index = 0;
    }
    selectedAssetItems_.clear();
    reloadData();
}

std::vector<LWAssetPtr> LWAssetsPickerView::selectedAssets() const {
    std::vector<LWAssetPtr> assets;
    for (const auto& item : selectedAssetItems_) assets.push_back(item->asset);
    return assets;
}

// The camera tile has no asset and is left out, so positions here can differ from tile positions.
std::vector<LWAssetPtr> LWAssetsPickerView::allAssets() const {
    std::vector<LWAssetPtr> assets;
    for (const auto& item : assetItems_)
        if (item->asset) assets.push_back(item->asset);
    return assets;
}

void LWAssetsPickerView::finishSelection() {
    if (auto owner = assetsPickerDelegate.lock()) owner->assetsPickerDidFinishPickingWithAssets(this, selectedAssets());
}

void LWAssetsPickerView::cancelSelection() {
    if (auto owner = assetsPickerDelegate.lock()) owner->assetsPickerDidCancelPicking(this);
}

long LWAssetsPickerView::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return static_cast<long>(assetItems_.size());
}

std::shared_ptr<UICollectionViewCell> LWAssetsPickerView::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<LWAssetsPickerCell>(kReuseIdentifier, indexPath);
    const auto item = static_cast<size_t>(indexPath.item());
    // The item list can shrink before the queued redraw runs, so an old index may still be asked
    // for; such a cell is returned unbound.
    if (!cell || item >= assetItems_.size()) return cell;
    cell->delegate = std::static_pointer_cast<LWAssetPickerCellDelegate>(self_as<LWAssetsPickerView>());
    cell->setAssetItem(assetItems_[item]);
    return cell;
}

bool LWAssetsPickerView::shouldSelectAssetsPickerCell(LWAssetsPickerCell*) {
    // Both sides are compared as unsigned, so a negative maximum such as -1 becomes a huge number
    // and sets no practical limit.
    if (static_cast<unsigned long>(selectedAssetItems_.size()) < static_cast<unsigned long>(maxSelectedCount)) return true;
    if (auto owner = assetsPickerDelegate.lock()) owner->assetsPickerDidExceedMaxSelectedCount(this);
    return false;
}

void LWAssetsPickerView::didSelectAssetsPickerCell(LWAssetsPickerCell* cell) {
    auto item = cell->assetItem();
    if (!item) return;
    // The cell has already set the selected flag; the push comes first so that the size gives the
    // number, and the owner hears before the cell's hook runs.
    selectedAssetItems_.push_back(item);
    item->index = long(selectedAssetItems_.size());
    if (auto owner = assetsPickerDelegate.lock()) owner->assetsPickerDidSelectAsset(this, item->asset);
    cell->selectedWithIndex(item->index);
}

void LWAssetsPickerView::didDeselectAssetsPickerCell(LWAssetsPickerCell* cell) {
    auto item = cell->assetItem();
    if (!item) return;
    auto found = std::find_if(selectedAssetItems_.begin(), selectedAssetItems_.end(),
                              [&](const LWAssetItemPtr& selected) { return selected->isEqual(item); });
    if (found == selectedAssetItems_.end()) return;
    (*found)->index = 0;
    // Closes the gap in the numbers: with A1, B2, C3, removing A leaves B1, C2. It must run before
    // the erase, which invalidates the iterator, and the reload then shows the new numbers.
    for (auto after = found + 1; after != selectedAssetItems_.end(); ++after) --(*after)->index;
    selectedAssetItems_.erase(found);
    if (auto owner = assetsPickerDelegate.lock()) owner->assetsPickerDidDeselectAsset(this, item->asset);
    reloadData();
}

// The point must be in the grid's own coordinates, as the cell frames are. A point between tiles
// gives null, which notifyInteractionToCell ignores.
LWAssetsPickerCell* LWAssetsPickerView::itemOfHitTest(CGPoint point) {
    for (const auto& cell : visibleCells()) {
        if (CGRectContainsPoint(cell->frame(), point)) return dynamic_cast<LWAssetsPickerCell*>(cell.get());
    }
    return nullptr;
}

void LWAssetsPickerView::notifyInteractionToCell(LWAssetsPickerCell* cell, unsigned type) {
    if (!cell) return;
    // A camera tile goes to the owner whatever the gesture type, and its cell's onInteracted is
    // not called.
    if (std::dynamic_pointer_cast<LWCameraAssetItem>(cell->assetItem())) {
        if (auto owner = assetsPickerDelegate.lock()) owner->assetsPickerCameraClicked(this);
        return;
    }
    cell->onInteracted(type);
}
