/*
 * Hosts the recommendation feed in a collection view and answers its data-source and layout
 * questions by handing them to one QVCommodityListDataManager. The collection view and the manager
 * are built on first use, the manager on top of the collection view, and viewDidLoad brings both
 * up before the button is placed. No page is loaded at that point: the feed stays empty until a
 * tap on the button reaches refreshCommodityList, after which the manager's footer can ask for
 * further pages.
 */
#include "QVCommodity/QVCommodityController.h"

#include "LWRouter/LWControllerRouter.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UINavigationController.h"

OBJC_REGISTER(QVCommodityController);
#ifdef KV_DEBUG_SCREENS
LW_EXPORT_ROUTE(QVCommodityController);
JQ_EXPORT_URL_PATH(QVCommodityController);
#endif

std::shared_ptr<LWControllerRouterConfig> QVCommodityController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

// Built on the first call and kept. shared_from_this needs the controller to be owned by a
// shared_ptr already, so a call from the constructor would throw. The member is filled before the
// data source and delegate are set, so a callback that comes back here through dataManager() finds
// it and does not build a second view.
const std::shared_ptr<UICollectionView>& QVCommodityController::collectionView() {
    if (!collectionView_) {
        collectionView_ = std::make_shared<UICollectionView>(view()->bounds(), UICollectionViewFlowLayout::layout());
        collectionView_->setBackgroundColor(UIColor::whiteColor());
        auto self = std::dynamic_pointer_cast<QVCommodityController>(shared_from_this());
        collectionView_->setDataSource(self);
        collectionView_->setDelegate(self);
    }
    return collectionView_;
}

const std::shared_ptr<QVCommodityListDataManager>& QVCommodityController::dataManager() {
    if (!dataManager_) dataManager_ = QVCommodityListDataManager::initWithCollectionView(collectionView());
    return dataManager_;
}

void QVCommodityController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("购物车");
    view()->addSubview(collectionView());
    // Called for its side effect: creating the manager registers the cell and header classes and
    // attaches the footer.
    dataManager();
    refreshButton_ = UIButton::buttonWithType(UIButtonType::System);
    refreshButton_->setTitle("刷新", UIControlStateNormal);
    refreshButton_->sizeToFit();
    refreshButton_->addActionForControlEvents([this](UIControl&) { refreshCommodityList(); }, UIControlEventTouchUpInside);
    if (auto navigation = navigationController()) {
        const auto& bar = navigation->navigationBar();
        const CGSize size = refreshButton_->frame().size;
        // Right-aligned with a 10-point margin and centred vertically: on a bar of 375 by 44, a
        // button of 40 by 30 lands at x 325, y 7.
        refreshButton_->setFrame(CGRectMake(bar->bounds().size.width - 10 - size.width,
                                            (bar->bounds().size.height - size.height) / 2, size.width, size.height));
        bar->addSubview(refreshButton_);
    } else {
        view()->addSubview(refreshButton_);
    }
}

void QVCommodityController::refreshCommodityList() { dataManager()->refreshCommodityList(); }

// Counts the built cell data, the same vector that the size and cell lookups index, so the three
// answers agree on the range of valid items.
long QVCommodityController::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return dataManager()->numberOfRowForCommodityItems();
}
std::shared_ptr<UICollectionViewCell> QVCommodityController::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    return dataManager()->collectionViewCellForItemAtIndexPath(collectionView, indexPath);
}
std::shared_ptr<UICollectionReusableView> QVCommodityController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath) {
    return dataManager()->collectionViewViewForSupplementaryElementOfKindAtIndexPath(collectionView, kind, indexPath);
}
CGSize QVCommodityController::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                                         const NSIndexPath& indexPath) {
    return dataManager()->sizeForItemAtIndex(indexPath.item());
}
UIEdgeInsets QVCommodityController::collectionViewLayoutInsetForSectionAtIndex(UICollectionView*, UICollectionViewLayout*,
                                                                               long) {
    return dataManager()->insetForSection();
}
CGFloat QVCommodityController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView*,
                                                                                       UICollectionViewLayout*, long) {
    return dataManager()->minimumLineSpacingForSection();
}
CGFloat QVCommodityController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView*,
                                                                                            UICollectionViewLayout*, long) {
    return dataManager()->minimumInteritemSpacingForSection();
}
CGSize QVCommodityController::collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView*,
                                                                                  UICollectionViewLayout*, long) {
    return dataManager()->referenceSizeForHeaderInSection();
}
