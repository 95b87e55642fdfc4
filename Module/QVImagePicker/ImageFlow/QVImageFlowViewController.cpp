/*
 * Drives the thumbnail grid in which photos are picked, previewed and sent. An album reaches the
 * grid through one of two factories, setupData resolves it, and loadData fills assetsArray and
 * rebuilds the cells. Picks arrive from a cell's mark or from the pushed browser, and both routes
 * end in seletedAssets and deseletedAssets, which keep selectedAssetsArray, the badge and the
 * toolbar buttons in step. Selection is compared by object, so after a reload the chosen photos
 * have to be swapped for the new objects. Callbacks hold the controller or the cell weakly and do
 * nothing to it once it is gone.
 */
#include "QVImagePicker/ImageFlow/QVImageFlowViewController.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSNotificationCenter.h"
#include "Graphics/UIFont.h"
#include "QVImagePicker/Helpers/UIColor+QVImagePicker.h"
#include "QVImagePicker/Helpers/UIViewController+QVImagePicker.h"
#include "QVImagePicker/QVImagePickerController.h"
#include "QVImagePicker/QVImagePickerHelper.h"
#include "UIKit/UIAlertAction.h"
#include "UIKit/UIAlertController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UILabel.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVAssetsViewCell);
OBJC_REGISTER(QVImageFlowViewController);

namespace {

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// Without a key window the insets are zero, so layout falls back to plain 44-point bars.
UIEdgeInsets windowInsets() {
    auto window = UIApplication::keyWindow();
    return window ? window->safeAreaInsets() : UIEdgeInsetsZero;
}

}  // namespace

// ------------------------------------------------------------ cell

QVAssetsViewCell::QVAssetsViewCell() {
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setClipsToBounds(true);
    contentView()->addSubview(imageView_);
    checkButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    checkButton_->setAccessibilityLabel("picker_grid_check");
    // The button is the cell's own and never outlives it.
    checkButton_->addActionForControlEvents([this](UIControl&) { checkButtonAction(); }, UIControlEventTouchUpInside);
    contentView()->addSubview(checkButton_);
    checkImageView_ = std::make_shared<UIImageView>();
    checkImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    // The mark lies on top of the button, so it has to let touches through for the button to
    // receive them.
    checkImageView_->setUserInteractionEnabled(false);
    contentView()->addSubview(checkImageView_);
    // Shows the unselected mark before the first fill. It reads checkButton_ and writes
    // checkImageView_, so both must exist by now.
    updateCheckImageView();
}

void QVAssetsViewCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    imageView_->setFrame(b);
    // The touch area is a square of half the cell's height in the top right corner, larger than
    // the mark drawn in it. In a 90 x 90 cell the button is 45 x 45 at x 45, while the 25 x 25
    // mark sits at x 62, y 3.
    const CGFloat side = b.size.height / 2;
    checkButton_->setFrame(CGRectMake(b.size.width - side, 0, side, side));
    checkImageView_->setFrame(CGRectMake(b.size.width - 3 - 25, 3, 25, 25));
}

CGFloat QVAssetsViewCell::thumbnailPixels() {
    // With a 375-point screen at scale 2: (375 - 10) / 4 = 91.25, rounded up to 92, gives 184
    // pixels. Rounding up before scaling keeps the image no smaller than the cell.
    return std::ceil((screenWidth() - 10) / 4) * UIScreen::mainScreen()->scale();
}

void QVAssetsViewCell::fillWithAsset(const QVAssetPtr& newAsset, bool selected) {
    setIsSelected(selected);
    // A reused cell still holds its former photo here, because prepareForReuse leaves asset alone;
    // that photo's request is cancelled. Refilling with the same asset keeps its running request.
    if (asset && asset != newAsset) QVImagePickerHelper::cancelFetchWithAssets(asset);
    asset = newAsset;
    if (!asset) {
        imageView_->setImage(nullptr);
        return;
    }
    if (asset->cacheImage) {
        imageView_->setImage(asset->cacheImage);
        return;
    }
    // Clears the former photo so that it does not show under the new selection mark while the
    // request runs.
    imageView_->setImage(nullptr);
    std::weak_ptr<QVAssetsViewCell> weak = self_as<QVAssetsViewCell>();
    // Both captures are weak, so a pending request keeps neither the cell nor the asset alive.
    std::weak_ptr<QVAsset> asked = asset;
    const CGFloat side = thumbnailPixels();
    QVImagePickerHelper::fetchImageWithAsset(asset, CGSizeMake(side, side), [weak, asked](const std::shared_ptr<UIImage>& image) {
        auto self = weak.lock();
        auto requested = asked.lock();
        // The thumbnail is stored even if the cell has moved on, so the next fill with this asset
        // takes the cached path above.
        if (image && requested) requested->cacheImage = image;
        // The cell may show another photo by now.
        if (!self || !requested || self->asset != requested) return;
        // A request that ends without an image shows the placeholder and leaves cacheImage unset,
        // so a later fill asks again.
        self->imageView_->setImage(image ? image : QVImagePickerHelper::imageWithName("assets_placeholder_picture"));
    });
}

void QVAssetsViewCell::setIsSelected(bool selected) {
    isSelected_ = selected;
    // The button's state is set first because updateCheckImageView chooses the mark from it, not
    // from isSelected_.
    checkButton_->setSelected(selected);
    updateCheckImageView();
}

void QVAssetsViewCell::updateCheckImageView() {
    if (!checkButton_->isSelected()) {
        checkImageView_->setImage(QVImagePickerHelper::imageWithName("photo_check_default"));
        return;
    }
    checkImageView_->setImage(QVImagePickerHelper::imageWithName("photo_check_selected"));
    // The animation blocks hold the image view itself, so they stay valid if the cell goes away.
    // The mark grows to 1.2 times its size in 0.2 seconds and shrinks back in another 0.2.
    auto mark = checkImageView_;
    UIView::animateWithDuration(0.2, [mark] { mark->setTransform(CGAffineTransformMakeScale(1.2, 1.2)); },
                                [mark](bool) {
                                    UIView::animateWithDuration(0.2, [mark] { mark->setTransform(CGAffineTransformIdentity); });
                                });
}

void QVAssetsViewCell::checkButtonAction() {
    auto owner = delegate.lock();
    if (!owner) return;
    // The tap does not flip the mark itself. The delegate decides and calls setIsSelected, so a
    // refused pick leaves the mark off.
    if (checkButton_->isSelected()) {
        owner->didDeselectItemAssetsViewCell(this);
    } else {
        owner->didSelectItemAssetsViewCell(this);
    }
}

void QVAssetsViewCell::prepareForReuse() {
    UICollectionViewCell::prepareForReuse();
    // Only the mark and the delegate are reset. The asset stays for fillWithAsset to cancel its
    // request, and the data source sets the delegate again when it hands out the cell.
    setIsSelected(false);
    delegate.reset();
}

// ------------------------------------------------------------ grid

std::shared_ptr<QVImageFlowViewController> QVImageFlowViewController::initWithAblum(const QVAlbumPtr& album) {
    auto grid = std::make_shared<QVImageFlowViewController>();
    grid->album = album;
    return grid;
}

std::shared_ptr<QVImageFlowViewController> QVImageFlowViewController::initWithAlbumIdentifier(const std::string& identifier) {
    auto grid = std::make_shared<QVImageFlowViewController>();
    grid->albumIdentifier = identifier;
    return grid;
}

QVImageFlowViewController::~QVImageFlowViewController() {
    // Covers a controller destroyed while its observer is still registered; viewWillDisappear
    // normally removes it earlier.
    if (changeObserver_) NSNotificationCenter::defaultCenter()->removeObserver(changeObserver_);
    // The view exists only after viewDidLoad. It is shared through imageFlowCollectionView and may
    // outlive the controller, so its links back are cut.
    if (collectionView_) {
        collectionView_->setDataSource(nullptr);
        collectionView_->setDelegate(nullptr);
    }
}

void QVImageFlowViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    // The button actions below capture this weak pointer. The controller owns the buttons, so a
    // strong capture would form a cycle and neither would be freed.
    std::weak_ptr<QVImageFlowViewController> weak = self_as<QVImageFlowViewController>();
    const auto back = QVImagePickerHelper::imageWithName("nav_back_ic");
    createBarButtonItemAtPosition(*this, 0, back, back, [weak] {
        if (auto held = weak.lock()) held->backButtonAction();
    });

    const CGFloat w = screenWidth();
    // The 10 points are the two 2-point side insets plus the three 2-point gaps between four
    // cells. At width 375 a side is 91.25, and 4 x 91.25 + 10 = 375 fills the row exactly.
    const CGFloat side = (w - 10) / 4;
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirection::Vertical);
    layout->setMinimumLineSpacing(2);
    layout->setMinimumInteritemSpacing(2);
    layout->setSectionInset(UIEdgeInsetsMake(2, 2, 2, 2));
    layout->setItemSize(CGSizeMake(side, side));
    collectionView_ = std::make_shared<UICollectionView>(CGRectZero, layout);
    collectionView_->setBackgroundColor(UIColor::clearColor());
    collectionView_->setAlwaysBounceVertical(true);
    collectionView_->registerClassForCellWithReuseIdentifier<QVAssetsViewCell>("QVAssetsViewCell");
    auto self = self_as<QVImageFlowViewController>();
    collectionView_->setDataSource(self);
    collectionView_->setDelegate(self);
    view()->addSubview(collectionView_);

    previewButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    previewButton_->setFrame(CGRectMake(0, 0, 44, 30));
    previewButton_->setTitle("预览", UIControlStateNormal);
    previewButton_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    previewButton_->setTitleColor(zq_hexStringToColor("#CF2D26"), UIControlStateNormal);
    previewButton_->setTitleColor(UIColor::lightGrayColor(), UIControlStateDisabled);
    // The selection starts empty, so preview starts disabled. The custom button and the bar item
    // around it are separate objects, and each place that changes one changes the other.
    previewButton_->setEnabled(false);
    previewButton_->addActionForControlEvents(
        [weak](UIControl&) {
            if (auto held = weak.lock()) held->previewAction();
        },
        UIControlEventTouchUpInside);
    previewItem_ = std::make_shared<UIBarButtonItem>(previewButton_);
    previewItem_->setTintColor(zq_hexStringToColor("#CF2D26"));
    previewItem_->setEnabled(false);
    sendButton_ = std::make_shared<QVSendButton>(CGRectZero);
    sendButton_->addTaget([weak] {
        if (auto held = weak.lock()) held->sendButtonAction();
    });
    auto fixed = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FixedSpace, nullptr, SEL());
    fixed->setWidth(-10);
    toolbar_ = std::make_shared<UIToolbar>();
    toolbar_->setItems({previewItem_, std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, SEL()),
                        std::make_shared<UIBarButtonItem>(sendButton_), fixed});
    view()->addSubview(toolbar_);

    indicatorView_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    indicatorView_->setHidesWhenStopped(true);
    view()->addSubview(indicatorView_);
    // Comes last because loading uses the indicator, the send button, the preview item and the
    // collection view, all made above.
    setupData();
}

void QVImageFlowViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const CGRect b = view()->bounds();
    const UIEdgeInsets insets = windowInsets();
    // The grid takes what is left between a 44-point top bar and the toolbar, each extended by its
    // safe area inset. With height 667, top inset 20 and bottom inset 0 it starts at 64 and is 667
    // - 64 - 44 = 559 high.
    const CGFloat top = 44 + insets.top;
    const CGFloat barHeight = 44 + insets.bottom;
    toolbar_->setFrame(CGRectMake(0, b.size.height - barHeight, b.size.width, barHeight));
    // The height is clamped at zero, since a view shorter than the two bars would otherwise give a
    // negative one.
    const CGRect grid = CGRectMake(0, top, screenWidth(), std::max<CGFloat>(0, b.size.height - top - barHeight));
    // The frame is set only when it differs, so repeated layout passes leave the collection view
    // alone.
    if (!CGRectEqualToRect(grid, collectionView_->frame())) collectionView_->setFrame(grid);
    indicatorView_->setCenter(CGPointMake(b.size.width / 2, b.size.height / 2));
}

void QVImageFlowViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    std::weak_ptr<QVImageFlowViewController> weak = self_as<QVImageFlowViewController>();
    // Appearing again with the observer still registered must not add a second one, or each
    // library change would reload twice.
    if (!changeObserver_) {
        changeObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
            QVImagePickerPhotoLibraryChangedNotification, nullptr, dispatch_get_main_queue(), [weak](const NSNotification&) {
                auto held = weak.lock();
                if (!held || !held->album) return;
                // The album's photos are read again: added ones come, deleted
                // ones (or a deleted album) go.
                QVImagePickerHelper::requestAlbumWithIdentifier(held->album->identifier, [weak](const QVAlbumPtr& fresh) {
                    auto self = weak.lock();
                    if (!self) return;
                    // The fresh contents are copied into the existing album object, so others
                    // holding the same album see them too. loadData must follow, as it builds the
                    // asset list from the album.
                    self->album->results = fresh->results;
                    self->album->count = fresh->count;
                    self->loadData();
                });
            });
    }
}

void QVImageFlowViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (changeObserver_) {
        NSNotificationCenter::defaultCenter()->removeObserver(changeObserver_);
        // Cleared so that the next viewWillAppear registers again.
        changeObserver_ = nullptr;
    }
}

void QVImageFlowViewController::setupData() {
    // An album given directly takes precedence. Otherwise the title and the photos wait until the
    // helper has answered, hence the early return.
    if (!album && !albumIdentifier.empty()) {
        std::weak_ptr<QVImageFlowViewController> weak = self_as<QVImageFlowViewController>();
        QVImagePickerHelper::requestCurrentAblumWithCompleteHandler([weak](const QVAlbumPtr& found) {
            auto self = weak.lock();
            if (!self) return;
            self->album = found;
            self->setTitle(found->albumTitle);
            self->loadData();
        });
        return;
    }
    setTitle(album ? album->albumTitle : std::string());
    loadData();
}

void QVImageFlowViewController::loadData() {
    // The spinner shows only while there is nothing on screen; a reload of a filled grid happens
    // without it.
    if (assetsArray.empty()) indicatorView_->startAnimating();
    std::weak_ptr<QVImageFlowViewController> weak = self_as<QVImageFlowViewController>();
    QVImagePickerHelper::fetchImageAssetsInAlbum(album, [weak](const std::vector<QVAssetPtr>& assets) {
        auto self = weak.lock();
        if (!self) return;
        self->indicatorView_->stopAnimating();
        // A reload makes new asset objects; the selection keeps its photos by
        // identifier, so a change of the library never drops what was chosen
        // (photos that are gone leave it).
        std::vector<QVAssetPtr> kept;
        // Walking the old selection, not the new list, preserves the order in which photos were
        // chosen. What goes into kept are the new objects, because isSelectedAsset compares
        // pointers.
        for (const auto& chosen : self->selectedAssetsArray) {
            auto same = std::find_if(assets.begin(), assets.end(),
                                     [&](const QVAssetPtr& a) { return a->assetIdentifier == chosen->assetIdentifier; });
            if (same != assets.end()) kept.push_back(*same);
        }
        self->assetsArray = assets;
        // Compared before the assignment below overwrites the old selection. Photos can only drop
        // out here, so equal sizes mean the badge and buttons are still right. With three chosen
        // and one deleted, kept has two and the badge becomes 2.
        const bool changed = kept.size() != self->selectedAssetsArray.size();
        self->selectedAssetsArray = kept;
        if (changed) {
            self->sendButton_->setBadgeValue(std::to_string(kept.size()));
            self->sendButton_->toggle(!kept.empty());
            self->previewItem_->setEnabled(!kept.empty());
            self->previewButton_->setEnabled(!kept.empty());
        }
        // The cells must be reloaded from the new arrays before scrolling, since the scroll target
        // is computed from the new assetsArray.
        self->collectionView_->reloadData();
        self->scrollerToBottom(false);
    });
}

void QVImageFlowViewController::scrollerToBottom(bool animated) {
    // An empty grid has no last item; the index below would be -1.
    if (assetsArray.empty()) return;
    // Lays out the reloaded items first, so that the scroll works with current positions.
    collectionView_->layoutIfNeeded();
    collectionView_->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(long(assetsArray.size()) - 1, 0),
                                             UICollectionViewScrollPositionBottom, animated);
}

long QVImageFlowViewController::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return static_cast<long>(assetsArray.size());
}

bool QVImageFlowViewController::isSelectedAsset(const QVAssetPtr& asset) const {
    return std::find(selectedAssetsArray.begin(), selectedAssetsArray.end(), asset) != selectedAssetsArray.end();
}

std::shared_ptr<UICollectionViewCell> QVImageFlowViewController::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<QVAssetsViewCell>("QVAssetsViewCell", indexPath);
    const auto item = static_cast<size_t>(indexPath.item());
    // An index beyond the current list returns the cell unfilled and does not read past the array.
    if (!cell || item >= assetsArray.size()) return cell;
    cell->delegate = std::static_pointer_cast<QVAssetsViewCellDelegate>(self_as<QVImageFlowViewController>());
    cell->fillWithAsset(assetsArray[item], isSelectedAsset(assetsArray[item]));
    return cell;
}

void QVImageFlowViewController::collectionViewDidSelectItemAtIndexPath(UICollectionView*, const NSIndexPath& indexPath) {
    browserPhotoAsstes(assetsArray, indexPath.item());
}

void QVImageFlowViewController::didSelectItemAssetsViewCell(QVAssetsViewCell* cell) {
    // The mark follows the result: it stays off when the maximum is reached or the asset is null.
    cell->setIsSelected(seletedAssets(cell->asset));
}

void QVImageFlowViewController::didDeselectItemAssetsViewCell(QVAssetsViewCell* cell) {
    cell->setIsSelected(false);
    deseletedAssets(cell->asset);
}

bool QVImageFlowViewController::seletedAssets(const QVAssetPtr& asset) {
    // A null asset and one already chosen are both refused without an alert, so
    // selectedAssetsArray holds no duplicates.
    if (!asset || isSelectedAsset(asset)) return false;
    previewItem_->setEnabled(true);
    previewButton_->setEnabled(true);
    sendButton_->toggle(true);
    // With maxCount 9 the ninth photo is taken at size 8; the tenth finds size 9, gets the alert
    // and returns false.
    if (selectedAssetsArray.size() < static_cast<unsigned>(maxCount)) {
        selectedAssetsArray.push_back(asset);
        sendButton_->setBadgeValue(std::to_string(selectedAssetsArray.size()));
        return true;
    }
    auto alert = UIAlertController::alertControllerWithTitle(
        "", "你最多只能选中" + std::to_string(maxCount) + "张照片", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("我知道了", UIAlertActionStyle::Cancel, nullptr));
    alert->view()->setTintColor(zq_hexStringToColor("#CF2D26"));
    presentViewController(alert, true);
    return false;
}

void QVImageFlowViewController::deseletedAssets(const QVAssetPtr& asset) {
    auto found = std::find(selectedAssetsArray.begin(), selectedAssetsArray.end(), asset);
    // Erasing end() is undefined, so an asset that is not selected is skipped; the badge is then
    // just rewritten with the same count.
    if (found != selectedAssetsArray.end()) selectedAssetsArray.erase(found);
    sendButton_->setBadgeValue(std::to_string(selectedAssetsArray.size()));
    if (selectedAssetsArray.empty()) {
        previewItem_->setEnabled(false);
        previewButton_->setEnabled(false);
        sendButton_->toggle(false);
    }
}

void QVImageFlowViewController::previewAction() { browserPhotoAsstes(selectedAssetsArray, 0); }

void QVImageFlowViewController::sendButtonAction() {
    if (!selectedAssetsArray.empty()) sendImages();
}

void QVImageFlowViewController::sendImages() {
    // Remembers the album a selection was sent from; an album must be present for that.
    if (album) QVImagePickerHelper::saveAblumIdentifier(album->identifier);
    auto picker = qvImagePickerController(*this);
    // Without an enclosing picker the selection goes nowhere. isFullImage carries the choice last
    // made in the browser.
    if (picker) picker->sendImages(selectedAssetsArray, isFullImage);
}

void QVImageFlowViewController::browserPhotoAsstes(const std::vector<QVAssetPtr>& assets, long pageIndex) {
    // Stops the preview of an empty selection as well as a tap on an empty album, so the browser
    // gets at least one photo.
    if (assets.empty()) return;
    auto browser = QVPhotoBrowser::initWithPhotos(assets, pageIndex, isFullImage);
    // The browser reports back here, which lets picks made there go through the same selection
    // methods as the grid's marks.
    browser->delegate = std::static_pointer_cast<QVPhotoBrowserDelegate>(self_as<QVImageFlowViewController>());
    browser->setHidesBottomBarWhenPushed(true);
    if (auto nav = navigationController()) nav->pushViewController(browser, true);
}

void QVImageFlowViewController::backButtonAction() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void QVImageFlowViewController::sendImagesFromPhotobrowserCurrentAsset(QVPhotoBrowser*, const QVAssetPtr& asset) {
    // Sending from the browser with nothing chosen sends the photo on view, by selecting it first.
    // An existing selection is sent as it stands, without adding that photo.
    if (selectedAssetsArray.empty()) {
        seletedAssets(asset);
        collectionView_->reloadData();
    }
    sendImages();
}

unsigned long QVImageFlowViewController::seletedPhotosNumberInPhotoBrowser(QVPhotoBrowser*) {
    return selectedAssetsArray.size();
}

bool QVImageFlowViewController::photoBrowserCurrentPhotoAssetIsSeleted(QVPhotoBrowser*, const QVAssetPtr& asset) {
    return isSelectedAsset(asset);
}

bool QVImageFlowViewController::photoBrowserSeletedAsset(QVPhotoBrowser*, const QVAssetPtr& asset) {
    const bool added = seletedAssets(asset);
    // The cells take their marks from the selection only when filled, so a change made in the
    // browser needs a reload to show in the grid.
    collectionView_->reloadData();
    return added;
}

void QVImageFlowViewController::photoBrowserDeseletedAsset(QVPhotoBrowser*, const QVAssetPtr& asset) {
    deseletedAssets(asset);
    collectionView_->reloadData();
}

void QVImageFlowViewController::photoBrowserSeleteFullImage(QVPhotoBrowser*, bool fullImage) { isFullImage = fullImage; }
