/*
 * Runs the photo picking page from the incoming route to the answer sent to the caller.
 * receiveRoute stores the delegate, the limit and the assets chosen earlier, while viewDidLoad
 * asks for library access and builds the grid, bar and album list once it is granted.
 * selectedImageAssets_ is the shared record of ticks: the grid callbacks and album switches change
 * it, syncUI shows it, and photoInit puts it back into the grid after a reload. Ticked assets and
 * captured photos both end in didSelectImages, which answers the delegate and leaves. Callbacks
 * that may run late hold the page weakly, since it can be gone by then.
 */
#include "JQUI/Capture/JQImageAssetsPickerController.h"

#include <algorithm>
#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"
#include "Graphics/NSStringDrawing.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQLog/JQLog.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Browser/JQLocalImageBrowser.h"
#include "JQUI/Capture/JQCaptureSupport.h"
#include "JQUI/Capture/JQDropListTableViewCell.h"
#include "JQUI/Media/JQAssetItem.h"
#include "JQUI/Media/JQPhotoManager.h"
#include "JQUI/Media/LWAsset+JQImage.h"
#include "JQUI/Popup/JQAlertView.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "LWUI/Assets/LWAssetPickerCache.h"
#include "LWUI/Config/UINavigationBar+LWUI.h"
#include "Media/PHAsset.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(JQImageAssetsPickerController);
LW_EXPORT_ROUTE(JQImageAssetsPickerController);
JQ_EXPORT_URL_PATH(JQImageAssetsPickerController);

namespace {

// Must equal the height returned by tableViewHeightForRowAtIndexPath, because fold computes the
// height of the open list from this constant.
constexpr CGFloat kRowHeight = 95;
// Used both for the bar's own frame and for the space the grid leaves free above the safe area, so
// the two stay flush.
constexpr CGFloat kBarHeight = 49;

// Two wrappers made by separate fetches can stand for one photo, so a pointer match is not enough
// and the library identifier decides. A null on either side gives false, even when both are null.
bool sameAsset(const LWAssetPtr& a, const LWAssetPtr& b) {
    return a && b && (a == b || a->localIdentifier() == b->localIdentifier());
}

// Values other than 2 map to Image. countOf deals with 3 (both kinds) before calling this, so a
// mixed page doesn't lose its videos from the count.
PHAssetMediaType mediaOf(long assetsType) {
    return assetsType == 2 ? PHAssetMediaType::Video : PHAssetMediaType::Image;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> JQImageAssetsPickerController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(urlPath());
}

JQImageAssetsPickerController::~JQImageAssetsPickerController() {
    // The flag is set by didSelectImages or by a derived page through setBackDueSelection; leaving
    // in another way keeps it false. delegate_ is weak, so a caller that has already gone gets no
    // message.
    if (!isBackDueSelection_)
        if (auto d = delegate()) d->didCancelPicker();
}

void JQImageAssetsPickerController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    auto route = JQImagePickingReadRoute(*param);
    delegate_ = route.delegate;
    // Taken while the route is still whole, since the next line moves selectedAssets out of it.
    maxSelectedCount_ = route.remainingCount();
    hiddenAssets_ = std::move(route.selectedAssets);
    if (assetsPicker_) {
        // The router hands the route over after the page has loaded.
        assetsPicker_->maxSelectedCount = static_cast<long>(maxSelectedCount_);
        // Loads the camera roll again with the new hidden assets, and its syncUI call writes the
        // new limit into the bottom bar.
        photoInit();
    }
}

void JQImageAssetsPickerController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    // A change reported before access is granted does nothing, because photoInit returns while
    // there is no grid.
    PHPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(
        std::static_pointer_cast<PHPhotoLibraryChangeObserver>(self_as<JQImageAssetsPickerController>()));
    setAutomaticallyAdjustsScrollViewInsets(false);
    view()->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background1));
    // Built before the access question, so the page has its back button while the user decides.
    loadTitleView();
    std::weak_ptr<JQImageAssetsPickerController> weakSelf = self_as<JQImageAssetsPickerController>();
    // The answer may come long after this method returns. Without access nothing further is built
    // and the page is popped.
    JQPhotoManager::alertToPhotoAuthorizationWithHandler([weakSelf](bool granted) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (granted) self->loadSubviews();
        else JQRouter::instance()->popViewControllerAnimated(true);
    });
}

void JQImageAssetsPickerController::loadTitleView() {
    std::weak_ptr<JQImageAssetsPickerController> weakSelf = self_as<JQImageAssetsPickerController>();
    if (auto backButton = jq_applyWhiteNavigationBarStyle(*this)) {
        backButton->addActionForControlEvents([weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->back();
        }, UIControlEventTouchUpInside);
    }
    if (auto nav = navigationController()) lw_setBackgroundColor(*nav->navigationBar(), JQStylePaletteColor("white"));
    titleButton_ = std::make_shared<UIButton>(CGRectMake(0, 0, 200, 44));
    titleButton_->setBackgroundColor(UIColor::clearColor());
    titleButton_->setTitleColor(UIColor::blackColor().colorWithAlphaComponent(0.8), UIControlStateNormal);
    titleButton_->setImage(JQCaptureImage("commoditydetail_arrowpull_ic"), UIControlStateNormal);
    titleButton_->addActionForControlEvents([weakSelf](UIControl&) {
        if (auto self = weakSelf.lock()) self->fold();
    }, UIControlEventTouchUpInside);
    // Must follow setImage: setTitleText measures the current arrow image to work out the insets.
    setTitleText("全部相册");
    navigationItem()->setTitleView(titleButton_);
}

// Call this for each title change, because the insets depend on the width of the text.
void JQImageAssetsPickerController::setTitleText(const std::string& title) {
    titleButton_->setTitle(title, UIControlStateNormal);
    // The arrow right of the title.
    NSAttributes attributes;
    attributes.font = titleButton_->titleLabel()->font();
    const CGFloat titleWidth = NSStringSizeWithAttributes(title, attributes).width;
    const auto arrow = titleButton_->currentImage();
    const CGFloat arrowWidth = arrow ? arrow->size().width : 0;
    // A button centres its content, so an inset on one side moves it by half that amount. For a
    // title 64 wide the right inset is -136, which moves the arrow 68 to the right: past the title
    // plus a gap of 4.
    titleButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, 0, 0, -2 * (titleWidth + 4)));
    // The title moves left by one arrow width, into the place the arrow gave up. With no image the
    // width is 0 and the title stays centred.
    titleButton_->setTitleEdgeInsets(UIEdgeInsetsMake(0, -2 * arrowWidth, 0, 0));
}

// The order matters: photoInit needs the grid, the bar's text needs the grid's limit, and the
// album list is added last so that it lies above both when opened.
void JQImageAssetsPickerController::loadSubviews() {
    loadAssetPicker();
    photoInit();
    loadBottomBar();
    loadTable();
    const int system = std::atoi(UIDevice::currentDevice()->systemVersion().c_str());
    // The limited state exists from iOS 14 on. atoi stops at the first dot, so "14.5" gives 14.
    if (system >= 14 && JQPhotoManager::photoAuthorizationStatus() == PHAuthorizationStatus::Limited) {
        std::weak_ptr<JQImageAssetsPickerController> weakSelf = self_as<JQImageAssetsPickerController>();
        if (auto more = jq_addRightItemWithTitle(*this, "选择更多")) {
            more->addActionForControlEvents([weakSelf](UIControl&) {
                if (auto self = weakSelf.lock()) self->presentPhotoPicker();
            }, UIControlEventTouchUpInside);
        }
    }
    // The album rows read this when they are built and draw a cover only under full access, so it
    // has to be set before the list is first opened.
    status_ = static_cast<long>(JQPhotoManager::photoAuthorizationStatus());
    JQLogInfo("photoAuthorizationStatus:%d", static_cast<int>(status_));
}

void JQImageAssetsPickerController::presentPhotoPicker() {
    // When the user changes the permitted photos, the library reports it and photoLibraryDidChange
    // refreshes the page; nothing needs to be read here.
    JQPhotoManager::presentLimitAuthorizationInController(self_as<JQImageAssetsPickerController>());
}

void JQImageAssetsPickerController::loadAssetPicker() {
    assetsPicker_ = std::make_shared<JQAssetsPicker>(assetCellClass(), &JQAssetItem::make);
    assetsPicker_->interItemSpacing = 2.5;
    assetsPicker_->lineSpacing = 2.5;
    assetsPicker_->setInset(UIEdgeInsetsMake(0, 0, 0, 0));
    // A virtual call, as are assetsType and assetCellClass, so a derived page changes the grid by
    // overriding them and needs no copy of this method.
    assetsPicker_->cameraItemIndex = cameraItemIndex();
    assetsPicker_->maxSelectedCount = static_cast<long>(maxSelectedCount_);
    assetsPicker_->itemsCountEachRow = 4;
    assetsPicker_->assetsType = assetsType();
    assetsPicker_->allowedMinVideoClipDuration = 3;
    assetsPicker_->allowedMaxVideoClipDuration = 30;
    assetsPicker_->setUp();
    assetsPicker_->setBackgroundColor(JQStylePaletteColor("white"));
    auto self = self_as<JQImageAssetsPickerController>();
    assetsPicker_->assetsPickerDelegate = std::static_pointer_cast<JQAssetsPickerDelegate>(self);
    assetsPicker_->jqAssetsPickerDelegate = std::static_pointer_cast<JQAssetsPickerDelegate>(self);
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // A page of videos has no bottom bar (loadBottomBar returns at once for type 2), so its grid
    // reaches down to the safe area. On a screen 844 high with a navigation bar of 88 and a safe
    // area of 34, the grid is 722 high for videos and 673 otherwise.
    const CGFloat bar = assetsType() == 2 ? 0 : kBarHeight;
    assetsPicker_->setFrame(CGRectMake(0, JQNavigationBarHeight(), screen.size.width,
                                       screen.size.height - JQNavigationBarHeight() - JQSafeAreaBottomHeight() - bar));
    view()->addSubview(assetsPicker_);
}

// For a single kind of media this walks the whole album, and it runs each time an album row is
// built, so large albums make rows slower. A failed fetch counts as 0.
size_t JQImageAssetsPickerController::countOf(const PHAssetCollectionPtr& group) const {
    auto assets = PHAsset::fetchAssetsInAssetCollection(group, nullptr);
    if (!assets) return 0;
    if (assetsType() == 3) return assets->count();
    size_t n = 0;
    for (size_t i = 0; i < assets->count(); ++i)
        if (auto a = assets->objectAtIndex(i); a && a->mediaType() == mediaOf(assetsType())) ++n;
    return n;
}

// Runs on first load, on a late route and on each library change. It returns the grid to the
// camera roll but keeps the ticks, which live in selectedImageAssets_ and not in the grid.
void JQImageAssetsPickerController::photoInit() {
    if (!assetsPicker_) return;
    auto roll = PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionType::SmartAlbum,
                                                                 PHAssetCollectionSubtype::SmartAlbumUserLibrary, nullptr);
    std::vector<PHAssetCollectionPtr> groups;
    // Without a camera roll the grid and both identifiers stay as they were, and the list holds
    // just the user's albums.
    if (auto cameraRoll = roll ? roll->firstObject() : nullptr) {
        // Hidden assets are set before the collection is loaded and ticks are restored after it;
        // tableViewDidSelectRowAtIndexPath keeps the same order.
        assetsPicker_->hideAssets(hiddenAssets_);
        assetsPicker_->setAssetCollection(cameraRoll);
        assetsPicker_->selectAssets(selectedImageAssets_);
        cameraID_ = currentID_ = cameraRoll->localIdentifier();
        groups.push_back(cameraRoll);
    }
    if (auto albums = PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionType::Album,
                                                                       PHAssetCollectionSubtype::Any, nullptr))
        for (size_t i = 0; i < albums->count(); ++i) groups.push_back(albums->objectAtIndex(i));
    syncUI();
    setAssetsGroups(std::move(groups));
}

void JQImageAssetsPickerController::setAssetsGroups(std::vector<PHAssetCollectionPtr> groups) {
    assetsGroups_ = std::move(groups);
    // On the first load the table doesn't exist yet, because photoInit runs before loadTable; the
    // table then reads the groups through its data source.
    if (table_) table_->reloadData();
}

void JQImageAssetsPickerController::loadBottomBar() {
    if (assetsType() == 2) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // The frame stays empty until viewWillLayoutSubviews, which knows the final height of the
    // view. The subviews use screen width and so can be placed now.
    bottomBar_ = std::make_shared<UIView>(CGRectZero);
    bottomBar_->setBackgroundColor(JQStylePaletteColor("white"));
    view()->addSubview(bottomBar_);
    selectedInfo_ = std::make_shared<UILabel>(CGRectMake(15, 0, 150, kBarHeight));
    selectedInfo_->setBackgroundColor(UIColor::clearColor());
    if (auto font = JQStyleSpec::fontWithFontCode("15_regular")) selectedInfo_->setFont(*font);
    selectedInfo_->setTextColor(UIColor::blackColor().colorWithAlphaComponent(0.5));
    bottomBar_->addSubview(selectedInfo_);
    auto line = UIView_jq_line();
    // The hairline stops where the finish button begins, 148 from the right edge.
    line->setFrame(CGRectMake(0, 0, width - 148, 0.5));
    bottomBar_->addSubview(line);
    finishButton_ = std::make_shared<JQButton>(CGRectMake(width - 148, 0, 148, kBarHeight));
    finishButton_->setTitle("确定", UIControlStateNormal);
    finishButton_->setTitleColor(JQStylePaletteColor("white"), UIControlStateNormal);
    if (auto font = JQStyleSpec::fontWithFontCode("15_regular")) finishButton_->titleLabel()->setFont(*font);
    finishButton_->setNormalBackgroundColor(JQStylePaletteColor("brand"));
    finishButton_->setHighlightedBackgroundColor(UIColor::colorWithRed(198 / 255.0, 23 / 255.0, 29 / 255.0, 1));
    finishButton_->setDisabledBackgroundColor(JQStylePaletteColor("blackmask").colorWithAlphaComponent(0.2));
    std::weak_ptr<JQImageAssetsPickerController> weakSelf = self_as<JQImageAssetsPickerController>();
    finishButton_->addActionForControlEvents([weakSelf](UIControl&) {
        if (auto self = weakSelf.lock()) self->okClicked();
    }, UIControlEventTouchUpInside);
    finishButton_->setEnabled(false);
    bottomBar_->addSubview(finishButton_);
    // The syncUI call in photoInit came before the label and button existed, so the count is first
    // written here.
    syncUI();
}

void JQImageAssetsPickerController::loadTable() {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // Starts under the navigation bar, which leaves the title button reachable to close the list.
    selectingView_ = std::make_shared<UIView>(CGRectMake(0, JQStatusBarHeight() + 44, width, view()->bounds().size.height));
    selectingView_->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.5));
    selectingView_->setHidden(true);
    view()->addSubview(selectingView_);
    // A clear layer behind the table catches taps outside the rows. Putting the recognizer on
    // selectingView_ itself would let it compete with row selection.
    auto dim = std::make_shared<UIView>(selectingView_->bounds());
    dim->setBackgroundColor(UIColor::clearColor());
    auto tap = std::make_shared<UITapGestureRecognizer>();
    std::weak_ptr<JQImageAssetsPickerController> weakSelf = self_as<JQImageAssetsPickerController>();
    tap->addActionBlock([weakSelf](UIGestureRecognizer&) {
        if (auto self = weakSelf.lock()) self->fold();  // taped
    });
    dim->addGestureRecognizer(tap);
    selectingView_->addSubview(dim);
    // Height 0 is the closed state; fold animates it open.
    table_ = std::make_shared<UITableView>(CGRectMake(0, 0, width, 0), UITableViewStyle::Plain);
    table_->registerClassForCellReuseIdentifier<JQDropListTableViewCell>("JQDropListTableViewCell");
    table_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    selectingView_->addSubview(table_);
    auto self = self_as<JQImageAssetsPickerController>();
    table_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    table_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
}

void JQImageAssetsPickerController::viewWillLayoutSubviews() {
    JQBaseController::viewWillLayoutSubviews();
    // Pages without a bar skip this. With a view 844 high and a safe area of 34 the bar's top is
    // at 761.
    if (bottomBar_)
        bottomBar_->setFrame(CGRectMake(0, view()->bounds().size.height - kBarHeight - JQSafeAreaBottomHeight(),
                                        UIScreen::mainScreen()->bounds().size.width, kBarHeight));
}

void JQImageAssetsPickerController::viewWillDisappear(bool animated) {
    JQBaseController::viewWillDisappear(animated);
    // The status bar setting belongs to the whole application, so it is put back before another
    // page shows.
    UIApplication::setStatusBarHidden(false);
}

// Toggles the list, taking the hidden flag of selectingView_ as the state. Before library access
// is granted the list doesn't exist and a tap on the title does nothing.
void JQImageAssetsPickerController::fold() {
    if (!selectingView_ || !table_) return;
    const size_t g = assetsGroups_.size();
    // Up to three albums fit exactly: 3 rows give 285. From four on the height is 332.5, three and
    // a half rows, so the cut row shows that the list scrolls.
    const CGFloat height = g < 4 ? static_cast<CGFloat>(g) * kRowHeight : 332.5;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto arrow = titleButton_->imageView();
    if (selectingView_->isHidden()) {
        if (arrow) arrow->setTransform(CGAffineTransformMakeRotation(M_PI));
        UIView::animateWithDuration(0.2, [this, width, height] {
            table_->setFrame(CGRectMake(0, 0, width, height));
            selectingView_->setHidden(false);
        });
    } else {
        if (arrow) arrow->setTransform(CGAffineTransformMakeRotation(0));
        std::weak_ptr<JQImageAssetsPickerController> weakSelf = self_as<JQImageAssetsPickerController>();
        UIView::animateWithDuration(
            0.2,
            [this, width] {
                table_->setFrame(CGRectMake(0, 0, width, 0));
                selectingView_->setAlpha(0);
            },
            [weakSelf](bool) {
                // Hiding waits for the end of the animation, or the fade would not be seen. Alpha
                // then goes back to 1, since opening changes just the hidden flag and would
                // otherwise show a transparent list.
                if (auto self = weakSelf.lock()) {
                    self->selectingView_->setHidden(true);
                    self->selectingView_->setAlpha(1);
                }
            });
    }
}

long JQImageAssetsPickerController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(assetsGroups_.size());
}

std::shared_ptr<UITableViewCell> JQImageAssetsPickerController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<JQDropListTableViewCell>(
        tableView->dequeueReusableCellWithIdentifierForIndexPath("JQDropListTableViewCell", indexPath));
    // Guards the index into assetsGroups_, which a library change can shorten.
    if (!cell || indexPath.row() < 0 || static_cast<size_t>(indexPath.row()) >= assetsGroups_.size()) return cell;
    const auto& group = assetsGroups_[indexPath.row()];
    // A reused cell still holds the cover of its former row. Clearing it keeps that picture from
    // appearing on an empty album or without full access.
    cell->coverImageView()->setImage(nullptr);
    if (status_ == static_cast<long>(PHAuthorizationStatus::Authorized)) {
        auto assets = PHAsset::fetchAssetsInAssetCollection(group, nullptr);
        // The cover is the last asset of the fetch, whatever its kind, while the number beside it
        // counts just the page's kind.
        if (auto poster = assets ? assets->lastObject() : nullptr)
            cell->coverImageView()->setImage(LWAsset::initWihtAsset(poster)->thumbnailWithSize(CGSizeMake(146, 146)));
    }
    cell->albumNameLabel()->setText(group->localizedTitle());
    cell->photoNumberLabel()->setText(NSStringFormat("%ld", static_cast<long>(countOf(group))));
    // Adding 1 to the row avoids subtracting from an unsigned size. With 3 albums, rows 0 and 1
    // get a line and row 2 takes the other branch.
    if (static_cast<size_t>(indexPath.row()) + 1 < assetsGroups_.size()) {
        jq_addLineAtBottomWithLeftOffsetAndRightOffset(*cell, 15, 0);
    } else {
        // A reused cell may carry the line of the row it showed before.
        jq_getLineByPosition(*cell, JQLinePositionBottom)->removeFromSuperview();
    }
    cell->setNeedsLayout();
    return cell;
}

void JQImageAssetsPickerController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    if (indexPath.row() < 0 || static_cast<size_t>(indexPath.row()) >= assetsGroups_.size()) return;
    // Collects the grid's ticks before the new collection replaces them; addSelected skips those
    // already recorded.
    for (const auto& asset : assetsPicker_->selectedAssets()) addSelected(asset);
    const auto& group = assetsGroups_[indexPath.row()];
    currentID_ = group->localIdentifier();
    setTitleText(group->localizedTitle());
    // Same order as in photoInit: hide, load, then tick again whatever of the selection is in this
    // album.
    assetsPicker_->hideAssets(hiddenAssets_);
    assetsPicker_->setAssetCollection(group);
    assetsPicker_->cameraItemIndex = cameraItemIndex();
    assetsPicker_->selectAssets(selectedImageAssets_);
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The list is open when a row is tapped, so this call closes it.
    fold();
}

// Returns an empty string when no loaded album has the identifier.
std::string JQImageAssetsPickerController::albumNameForGroupID(const std::string& groupID) const {
    std::string name;
    for (const auto& group : assetsGroups_)
        if (group->localIdentifier() == groupID) name = group->localizedTitle();
    return name;
}

// Appends, so the vector keeps the order of ticking. Null and already held assets are ignored,
// which lets the select callback and the album switch both report the same asset.
void JQImageAssetsPickerController::addSelected(const LWAssetPtr& asset) {
    if (!asset) return;
    if (std::any_of(selectedImageAssets_.begin(), selectedImageAssets_.end(),
                    [&](const LWAssetPtr& held) { return sameAsset(held, asset); }))
        return;
    selectedImageAssets_.push_back(asset);
}

// Call after each change to the selection or the limit. Each control is checked first because
// photoInit runs before the bar is built, and video pages have no bar.
void JQImageAssetsPickerController::syncUI() {
    if (finishButton_) finishButton_->setEnabled(!selectedImageAssets_.empty());
    if (selectedInfo_ && assetsPicker_)
        selectedInfo_->setText(NSStringFormat("已选择( %lu/%ld )", static_cast<unsigned long>(selectedImagesCount()),
                                              assetsPicker_->maxSelectedCount));
}

void JQImageAssetsPickerController::assetsPickerDidSelectAsset(LWAssetsPickerView*, const LWAssetPtr& asset) {
    addSelected(asset);
    syncUI();
    // On reaching the limit the tiles have to ask assetsPickerCellIsEnable again. With a limit of
    // 9 the ninth tick reloads the grid and the unticked tiles turn unavailable.
    if (static_cast<long>(selectedImagesCount()) >= assetsPicker_->maxSelectedCount) assetsPicker_->reloadData();
}

void JQImageAssetsPickerController::assetsPickerDidDeselectAsset(LWAssetsPickerView*, const LWAssetPtr& asset) {
    if (asset) {
        // Has to be read before the erase: going from 9 of 9 to 8, a later test would see 8 and
        // skip the reload.
        const bool wasFull = static_cast<long>(selectedImagesCount()) >= assetsPicker_->maxSelectedCount;
        std::erase_if(selectedImageAssets_, [&](const LWAssetPtr& held) { return sameAsset(held, asset); });
        // The other tiles become available again.
        if (wasFull) assetsPicker_->reloadData();
    }
    syncUI();
}

bool JQImageAssetsPickerController::assetsPickerCellIsEnable(JQAssetsPickerCell* cell) {
    // A ticked tile stays enabled at the limit, otherwise the user could not untick it.
    if (cell && cell->assetItem() && cell->assetItem()->selected) return true;
    return static_cast<long>(selectedImagesCount()) < assetsPicker_->maxSelectedCount;
}

void JQImageAssetsPickerController::assetsPickerDidExceedMaxSelectedCount(LWAssetsPickerView*) {
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string(""), NSStringFormat("最多选择%ld张", assetsPicker_->maxSelectedCount), std::nullopt, nullptr,
        std::string("确定"), nullptr);
    alert->show();
}

void JQImageAssetsPickerController::assetsPickerAssetsPickerCellDidClickedPreview(JQAssetsPicker*,
                                                                                  LWAssetsPickerCell* cell,
                                                                                  const LWAssetPtr& asset) {
    auto image = asset ? imageWithSize(*asset, 1024) : nullptr;
    // The browser needs both the picture and the tile's image view; if either is missing the tap
    // has no effect.
    if (!image || !cell || !cell->contentImageView()) return;
    auto browser = JQLocalImageBrowser::initWithImages({image}, {cell->contentImageView()}, false);
    browser->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    if (auto nav = navigationController()) nav->presentViewController(browser, false);
}

void JQImageAssetsPickerController::assetsPickerCameraClicked(LWAssetsPickerView*) {
    std::weak_ptr<JQImageAssetsPickerController> weakSelf = self_as<JQImageAssetsPickerController>();
    JQPhotoManager::alertToCameraAuthorizationWithHandler([weakSelf](bool granted) {
        auto self = weakSelf.lock();
        auto nav = self ? self->navigationController() : nullptr;
        if (!granted || !nav) return;
        // The capture view gets the full limit, whatever is ticked in the grid, because photos
        // taken are returned in place of the ticks and not added to them.
        self->captureView_ = JQPhotoCaptureView::initWithFrame(nav->view()->bounds(), self->maxSelectedCount_);
        self->captureView_->setDelegate(self);
        // Added to the navigation controller's view so that it covers the navigation bar too. It
        // is therefore not removed along with this page's view; back and didSelectImages take it
        // off themselves.
        nav->view()->addSubview(self->captureView_);
    });
}

// Sends no result itself; the delegate is answered from assetsPickerDidFinishPickingWithAssets.
void JQImageAssetsPickerController::okClicked() { assetsPicker_->finishSelection(); }

void JQImageAssetsPickerController::assetsPickerDidFinishPickingWithAssets(LWAssetsPickerView*,
                                                                          const std::vector<LWAssetPtr>&) {
    // Uses the page's own record and ignores the list passed in, since the record spans all albums
    // visited and keeps the order of ticking.
    didSelectImages(selectedImageAssets_);
}

void JQImageAssetsPickerController::mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView&, const std::shared_ptr<UIButton>&) {
    // Closing the camera leaves the whole page, not just the capture view. No result is recorded,
    // so the release reports a cancel.
    lw_back(self_as<JQImageAssetsPickerController>());
}

void JQImageAssetsPickerController::photoCaptureViewDidFinishCaptureWithImages(JQPhotoCaptureView&,
                                                                               const PHFetchResultPtr<PHAsset>& assets) {
    // A null fetch result gives an empty list, and the delegate then receives just the assets
    // chosen earlier.
    std::vector<LWAssetPtr> wrapped;
    if (assets)
        for (size_t i = 0; i < assets->count(); ++i) wrapped.push_back(LWAsset::initWihtAsset(assets->objectAtIndex(i)));
    didSelectImages(wrapped);
}

void JQImageAssetsPickerController::didSelectImages(const std::vector<LWAssetPtr>& assets) {
    // The delegate gets the complete set, not the difference: 2 assets chosen earlier and 3 new
    // ones arrive as 5, the earlier ones first. A caller must replace its list with this one, or
    // the first 2 would appear twice.
    std::vector<LWAssetPtr> result = hiddenAssets_;
    result.insert(result.end(), assets.begin(), assets.end());
    if (auto d = delegate()) d->didSelectImages(result);
    LWAssetPickerCache::shareAssetPickerCache()->removeAllObjects();
    if (captureView_) captureView_->removeFromSuperview();
    lw_back(self_as<JQImageAssetsPickerController>());
    isBackDueSelection_ = true;
}

void JQImageAssetsPickerController::back() {
    // The capture view hangs on the navigation controller's view and would stay on screen after
    // the page has left.
    if (captureView_) captureView_->removeFromSuperview();
    // Pushed or presented, the back button leaves the page (a dismiss alone
    // would leave a pushed page standing).
    lw_back(self_as<JQImageAssetsPickerController>());
    LWAssetPickerCache::shareAssetPickerCache()->removeAllObjects();
}

void JQImageAssetsPickerController::photoLibraryDidChange(const PHChange&) {
    // The details of the change are ignored and everything is read again. The weak reference lets
    // the page be released while the block waits in the queue.
    std::weak_ptr<JQImageAssetsPickerController> weakSelf = self_as<JQImageAssetsPickerController>();
    dispatch_async(dispatch_get_main_queue(), [weakSelf] {
        if (auto self = weakSelf.lock()) self->photoInit();
    });
}
