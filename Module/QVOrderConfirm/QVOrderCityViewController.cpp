/*
 * Fetches the cities open for pickup, shows them in a grid and passes the tapped one to a service
 * looked up through QVMediator. The route and the network reply may come in either order, so
 * whichever is second marks the current choice: finishLoadData rebuilds bitArray from
 * cityListModel and pickupCityModel before the grid reloads. bitArray runs parallel to cityList
 * and is what a cell reads for its mark when it is dequeued. A tap rewrites bitArray, and the
 * first tap also starts the delayed close and hand-over.
 */
#include "QVOrderConfirm/QVOrderCityViewController.h"

#include <cmath>

#include "Dispatch/Dispatch.h"
#include "JQAddressPicker/JQAdressPickerItem.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LWRouter/LWControllerRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVNetworking/QVMediator.h"
#include "QVOrderConfirm/QVOrderCellStyle.h"
#include "Runtime/MessageSend.h"
#include "UIKit/UICollectionViewFlowLayout.h"
#include "UIKit/UICollectionViewLayoutAttributes.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVOrderPickupCityListModel);
OBJC_REGISTER(QVOrderPickupGetCityRequest);
OBJC_REGISTER(QVOrderPickupCityCell);
OBJC_REGISTER(QVOrderPickupCityHeadView);
OBJC_REGISTER(QVOrderCityViewController);
LW_EXPORT_ROUTE(QVOrderCityViewController);
JQ_EXPORT_URL_PATH(QVOrderCityViewController);

using qvordercell::hex;

// Only a non-object gives nullptr; an object without a cityList array gives a model with an empty
// list, which the fetch accepts and shows as an empty grid. Entries that come back null from the
// city model are skipped, so finishLoadData can dereference each one.
std::shared_ptr<QVOrderPickupCityListModel> QVOrderPickupCityListModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPickupCityListModel>();
    if (auto it = d.find("cityList"); it != d.end() && it->is_array())
        for (const auto& e : *it)
            if (auto city = QVPickUpAdrressModel::modelWithJSON(e)) m->cityList.push_back(city);
    return m;
}

std::string QVOrderPickupCityName(const QVPickUpAdrressModel& city) {
    // Only provinceName decides the case, so an empty cityName does no harm for a direct city.
    return JQAdressPickerItem::isDirectCityForName(std::any(city.provinceName)) ? city.provinceName : city.cityName;
}

QVOrderPickupCityCell::QVOrderPickupCityCell() {
    bgView_ = std::make_shared<UIView>();
    bgView_->setBackgroundColor(UIColor::whiteColor());
    bgView_->layer()->setCornerRadius(2);
    bgView_->layer()->setBorderWidth(0.5);
    cityLabel_ = std::make_shared<UILabel>();
    cityLabel_->setFont(UIFont::systemFontOfSize(12));
    contentView()->addSubview(bgView_);
    contentView()->addSubview(cityLabel_);
    setClipsToBounds(true);
    // Comes last because it colours both views and so needs them to exist.
    mark(false);
}

// Sets the flag and both colours together so they stay in step: CF2D26 for border and text when
// marked, else an EAEAEA border with 333333 text.
void QVOrderPickupCityCell::mark(bool marked) {
    marked_ = marked;
    const UIColor colour = hex(marked ? "CF2D26" : "333333");
    bgView_->layer()->setBorderColor(hex(marked ? "CF2D26" : "EAEAEA").CGColor());
    cityLabel_->setTextColor(colour);
}

// Cells are reused, so text and mark are both set on each call, and a null city clears the old
// text. The label's frame is fitted to its text, hence the new layout pass.
void QVOrderPickupCityCell::updateData(const std::shared_ptr<QVPickUpAdrressModel>& city, bool selected) {
    cityLabel_->setText(city ? QVOrderPickupCityName(*city) : std::string());
    mark(selected);
    setNeedsLayout();
}

// The collection view's own selection changes arrive here too, so the mark follows them as well as
// the value given to updateData.
void QVOrderPickupCityCell::setSelected(bool selected) {
    UICollectionViewCell::setSelected(selected);
    mark(selected);
}

void QVOrderPickupCityCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGRect b = bounds();
    // In a cell 42 high the box leaves 6 above and 6 below, so boxes in neighbouring rows stand 12
    // apart although the line spacing is 0.
    bgView_->setFrame(CGRectMake(0, 6, b.size.width, 30));
    cityLabel_->sizeToFit();
    const CGSize s = cityLabel_->frame().size;
    cityLabel_->setFrame(CGRectMake((b.size.width - s.width) / 2, (b.size.height - s.height) / 2, s.width, s.height));
}

QVOrderPickupCityHeadView::QVOrderPickupCityHeadView() {
    setBackgroundColor(UIColor::whiteColor());
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setFont(UIFont::systemFontOfSize(12));
    titleLabel_->setTextColor(hex("7F7F7F"));
    titleLabel_->setText("目前仅以下城市已放开自提");
    addSubview(titleLabel_);
}

void QVOrderPickupCityHeadView::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    // The fit must come first, since the centring below uses the fitted height.
    titleLabel_->sizeToFit();
    const CGSize s = titleLabel_->frame().size;
    titleLabel_->setFrame(CGRectMake(0, (bounds().size.height - s.height) / 2, s.width, s.height));
}

std::shared_ptr<LWControllerRouterConfig> QVOrderCityViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVOrderCityViewController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    if (!param) return;
    // The pointer form of any_cast gives null instead of throwing when params holds another type,
    // so such a route is ignored.
    const auto* params = std::any_cast<nlohmann::json>(&param->params);
    if (!params || !params->is_object()) return;
    // The choice may come as an object or as JSON text of one; with another type, or without the
    // key, pickupCityModel keeps its value.
    if (auto it = params->find("pickupCity"); it != params->end()) {
        if (it->is_object()) pickupCityModel = QVPickUpAdrressModel::modelWithJSON(*it);
        else if (it->is_string()) pickupCityModel = QVPickUpAdrressModel::modelWithJSON(KVJSONParse(it->get<std::string>()));
    }
    // A list that arrived before the route marks the choice now.
    if (cityListModel) {
        finishLoadData();
        collectionView()->reloadData();
    }
}

// Built on first use, since the route, viewDidLoad and the fetch reply all reach the grid through
// this getter. The cell and header classes are registered before the data source is set, because
// UIKit cannot dequeue an unregistered identifier.
const std::shared_ptr<UICollectionView>& QVOrderCityViewController::collectionView() {
    if (!collectionView_) {
        auto layout = std::make_shared<UICollectionViewFlowLayout>();
        collectionView_ = std::make_shared<UICollectionView>(view()->bounds(), layout);
        collectionView_->setBackgroundColor(UIColor::whiteColor());
        collectionView_->setContentInset(UIEdgeInsetsMake(0, 15, 0, 15));
        collectionView_->registerClassForCellWithReuseIdentifier<QVOrderPickupCityCell>("QVOrderPickupCityCell");
        collectionView_->registerClassForSupplementaryViewOfKindWithReuseIdentifier<QVOrderPickupCityHeadView>(
            UICollectionElementKindSectionHeader, "QVOrderPickupCityHeadView");
        auto self = self_as<QVOrderCityViewController>();
        collectionView_->setDataSource(self);
        collectionView_->setDelegate(self);
    }
    return collectionView_;
}

void QVOrderCityViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("选择自提城市");
    jq_applyClearBgBlackTitleStyle(*this);
    view()->addSubview(collectionView());
    bitArray.clear();
    fetchPickupCity();
}

void QVOrderCityViewController::fetchPickupCity() {
    jq_showWhiteLoading(view());
    auto request = std::make_shared<QVOrderPickupGetCityRequest>();
    // Held weakly so the request does not keep a closed screen alive; a reply that comes after it
    // is gone does nothing.
    std::weak_ptr<QVOrderCityViewController> weak = self_as<QVOrderCityViewController>();
    request->startWithSuccess(
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            // Hidden before the data is checked, so a reply without a usable list does not leave
            // the loading view up. The previous cityListModel then stays.
            jq_hideLoading(self->view());
            auto list = QVDataObject<QVOrderPickupCityListModel>(data);
            if (!list) return;
            self->cityListModel = list;
            // Must run before the reload, because the cells read their marks from bitArray.
            self->finishLoadData();
            self->collectionView()->reloadData();
        },
        [weak](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) {
            if (auto self = weak.lock()) jq_hideLoading(self->view());
        });
}

// Matches on provinceId, not on the city, so with a choice in province 5 and cities of provinces
// 3, 5 and 5 the marks are 0, 1, 1. No choice, or one with an empty provinceId, marks nothing;
// without that test, cities with an empty id would match it.
void QVOrderCityViewController::finishLoadData() {
    bitArray.clear();
    if (!cityListModel) return;
    for (const auto& city : cityListModel->cityList)
        bitArray.push_back(pickupCityModel && !pickupCityModel->provinceId.empty() && city->provinceId == pickupCityModel->provinceId ? 1 : 0);
}

long QVOrderCityViewController::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return cityListModel ? static_cast<long>(cityListModel->cityList.size()) : 0;
}

std::shared_ptr<UICollectionViewCell> QVOrderCityViewController::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<QVOrderPickupCityCell>("QVOrderPickupCityCell", indexPath);
    const auto i = static_cast<size_t>(indexPath.item());
    // List and marks are bounds-checked separately, and a city without an entry in bitArray is
    // shown unmarked.
    if (cell && cityListModel && i < cityListModel->cityList.size())
        cell->updateData(cityListModel->cityList[i], i < bitArray.size() && bitArray[i] == 1);
    return cell;
}

std::shared_ptr<UICollectionReusableView> QVOrderCityViewController::collectionViewViewForSupplementaryElementOfKindAtIndexPath(
    UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath) {
    // The header is the only supplementary kind registered, so other kinds must not reach the
    // dequeue.
    if (kind != UICollectionElementKindSectionHeader) return nullptr;
    return collectionView->dequeueReusableSupplementaryViewOfKind(kind, "QVOrderPickupCityHeadView", indexPath);
}

CGSize QVOrderCityViewController::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                                             const NSIndexPath&) {
    // The 30 is the content inset of 15 on both sides and the 24 is two gaps of 12. A view 375
    // wide gives 321 / 3 = 107, and three such cells with their gaps fill the 345 between the
    // insets.
    return CGSizeMake(std::ceil((view()->bounds().size.width - 30 - 24) / 3), 42);
}

UIEdgeInsets QVOrderCityViewController::collectionViewLayoutInsetForSectionAtIndex(UICollectionView*, UICollectionViewLayout*, long) {
    return UIEdgeInsetsMake(0, 0, 0, 0);
}

CGFloat QVOrderCityViewController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView*, UICollectionViewLayout*,
                                                                                          long) {
    return 0;
}

CGFloat QVOrderCityViewController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView*,
                                                                                               UICollectionViewLayout*, long) {
    return 12;
}

CGSize QVOrderCityViewController::collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView*, UICollectionViewLayout*,
                                                                                      long) {
    return CGSizeMake(UIScreen::mainScreen()->bounds().size.width, 30);
}

void QVOrderCityViewController::collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView,
                                                                      const NSIndexPath& indexPath) {
    const long k = indexPath.item();
    for (size_t i = 0; i < bitArray.size(); ++i) {
        const bool chosen = static_cast<long>(i) == k;
        bitArray[i] = chosen ? 1 : 0;
        // Cells off screen come back null and are skipped; they take their mark from bitArray when
        // next dequeued.
        auto cell = std::dynamic_pointer_cast<QVOrderPickupCityCell>(
            collectionView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(static_cast<long>(i), 0)));
        if (cell) cell->setSelected(chosen);
    }
    // One answer per chooser: further taps while it closes are ignored.
    if (chosen_) return;
    // Set here and not in the delayed block, so a second tap within the delay cannot schedule
    // another close and hand-over.
    chosen_ = true;
    std::shared_ptr<QVPickUpAdrressModel> city;
    if (cityListModel && k >= 0 && k < static_cast<long>(cityListModel->cityList.size()))
        city = cityListModel->cityList[static_cast<size_t>(k)];
    std::weak_ptr<QVOrderCityViewController> weak = self_as<QVOrderCityViewController>();
    // The product is taken first, giving 300,000,000 ns; 3 / 10 on its own would be 0 in integer
    // division. The block keeps the city picked at the tap, so a list replaced meanwhile does not
    // change the answer.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC * 3 / 10), dispatch_get_main_queue(), [weak, city] {
        // Keeps the controller alive until the block ends, even if lw_back drops the last other
        // reference. If it is already gone, no city is handed over.
        auto self = weak.lock();
        if (!self) return;
        lw_back(self);
        auto service = QVMediator::sharedInstance()->serviceForProtocol(std::string(kQVOrderPickupCityFinishedProtocol));
        // The screen has closed by now in any case; the city is dropped when no service is
        // registered or it lacks the selector.
        if (service && city && service->respondsToSelector(kQVFinishedPickupSEL))
            objc::send<QVFinishedPickupSig>(service, kQVFinishedPickupSEL, id(city));
    });
}

void QVOrderCityViewController::collectionViewDidDeselectItemAtIndexPath(UICollectionView* collectionView,
                                                                        const NSIndexPath& indexPath) {
    const auto i = static_cast<size_t>(indexPath.item());
    if (i < bitArray.size()) bitArray[i] = 0;
    // Redraws the visible cells from bitArray, where only the deselected item's entry was cleared.
    collectionView->reloadData();
}
