/*
 * Runs the pickup shop screen from location to reservation. A location result or a city picked by
 * hand sets selectedProvince and calls preRequestShops, which fetches that province's shops. A
 * loaded list goes to onShopsDataReady, which settles the city, asks for the reservation counts
 * and builds the rows; the counts arrive later and build them again. Rows are filled in
 * refreshPage alone, and the table callbacks just read them. A tap on a row's button ends in
 * reserve, which opens the reservation page, after a confirmation when the chosen province is not
 * the located one.
 */
#include "QVShop/QVSelectShopController.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWControllerRouter.h"
#include "QVLBS/QVLBSServices.h"
#include "QVLog/QVLogger.h"
#include "QVShop/QVShopQueryRequest.h"
#include "QVShop/QVShopRegionPicker.h"
#include "QVShop/QVShopStatistics.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVSelectShopController);
LW_EXPORT_ROUTE(QVSelectShopController);

namespace {

// A nullopt leaves that field of the config unset; of the four configs below, only the one for
// denied location passes a button title.
std::shared_ptr<JQErrorViewConfig> errorConfig(std::optional<std::string> title, std::optional<std::string> subTitle,
                                               std::optional<std::string> button, std::string icon) {
    auto config = std::make_shared<JQErrorViewConfig>();
    config->title = std::move(title);
    config->subTitle = std::move(subTitle);
    config->btnTitle = std::move(button);
    config->iconName = std::move(icon);
    return config;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVSelectShopController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kQVSelectShopURL);
}

QVSelectShopController::~QVSelectShopController() {
    QVLogger::logWithLevel(2, "Module/QVShop/QVShop/Classes/SelectShop/Controller/QVSelectShopController", __LINE__,
                           "QVShop", "QVSelectShopController dealloc");
}

void QVSelectShopController::receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) {
    // The pointer form of any_cast gives null instead of throwing when the parameters are not
    // JSON, and the fields then keep their defaults.
    const nlohmann::json* params = param ? std::any_cast<nlohmann::json>(&param->params) : nullptr;
    if (!params) return;
    isSpecial = static_cast<int32_t>(jqfield::integer(*params, "isSpecial"));
    sessionId = jqfield::integer(*params, "sessionId");
    itemId = jqfield::text(*params, "itemId");
}

void QVSelectShopController::viewDidLoad() {
    QVShopController::viewDidLoad();
    setTitle("选择门店");
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat nav = JQNavigationBarHeight();
    // The table starts below the navigation bar and the 44-point address bar. With a screen height
    // of 812, a bar height of 88 and a bottom inset of 34, it starts at 132 and is 646 high.
    tableView_ = std::make_shared<JQTableView>(
        CGRectMake(0, nav + 44, screen.size.width, screen.size.height - JQSafeAreaBottomHeight() - (nav + 44)),
        UITableViewStyle::Grouped);
    tableView_->setBackgroundColor(JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->background2())
                                       .value_or(UIColor::whiteColor()));
    // This needs a shared_ptr that already owns the controller, so the wiring is done here and
    // could not be done in a constructor.
    auto self = std::static_pointer_cast<QVSelectShopController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setHidden(rows_.empty());
    view()->addSubview(tableView_);

    addressView_ = std::make_shared<QVShopAddressView>(CGRectMake(0, nav, screen.size.width, 44));
    addressView_->setAddressStr(std::string("选择省市"));
    addressView_->setDelegate(self);
    // The opener is stored in the address bar itself, so a strong pointer here would make the bar
    // keep itself alive.
    std::weak_ptr<QVShopAddressView> bar = addressView_;
    addressView_->setPickerOpener([bar](const std::string& province, const std::string& city) {
        QVShopRegionPicker::open(province, city, [bar](const std::string& p, const std::string& c, int64_t) {
            if (auto b = bar.lock()) b->addressPickerDidSelectProvinceCity(p, c);
        });
    });
    view()->addSubview(addressView_);
    QVShopStatistics::recordEvent("show_selectshop_selectcity");
}

// ------------------------------------------------------------ hooks

void QVSelectShopController::onLBSAuthorizationDenied() {
    QVShopController::onLBSAuthorizationDenied();
    isLocationSuccess = false;
}

void QVSelectShopController::onLBSUnavailable() {
    QVShopController::onLBSUnavailable();
    isLocationSuccess = false;
}

void QVSelectShopController::onLocationSuccess() {
    QVShopController::onLocationSuccess();
    // Province and flag are set before the load starts: the request is built from
    // selectedProvince, and refreshPage reads isLocationSuccess when the list comes in. A location
    // without a province name gives an empty province.
    selectedProvince = currentLocation().provinceName.value_or("");
    isLocationSuccess = true;
    preRequestShops();
}

void QVSelectShopController::onLocationSuccessReGeoFailure(const CLLocationPtr& location, const NSErrorPtr& error) {
    // The coordinate is known even though its address is not, so distances still count as
    // available. The flag is set first so that anything the base hook sets off already sees it.
    isLocationSuccess = true;
    QVShopController::onLocationSuccessReGeoFailure(location, error);
}

// The order matters: tryLocateCurrentCity may change selectedCity, by which refreshPage picks its
// shops. The count request does not hold up the page, which is first drawn without waiting for its
// reply.
void QVSelectShopController::onShopsDataReady() {
    QVShopController::onShopsDataReady();
    tryLocateCurrentCity();
    requestReservationCount();
    refreshPage();
}

// The question is asked for the selected city, so a loaded list with no shop in that city counts
// as no data.
bool QVSelectShopController::haveData() const {
    return shopListModel && !shopListModel->shopsGroupedByCityName(selectedCity).empty();
}

std::shared_ptr<JQErrorViewConfig> QVSelectShopController::lbsDeniedErrorViewConfig() {
    return errorConfig("定位服务尚未开启", "开启定位服务或手动选择省市查看门店", "去开启", "selectshop_nolocation_icon");
}
std::shared_ptr<JQErrorViewConfig> QVSelectShopController::lbsLocatedErrorViewConfig() {
    return errorConfig("获取位置失败", "请检查WiFi或移动数据网络是否正常或\n请选择省市查看门店信息", std::nullopt,
                       "selectshop_nolocation_icon");
}
std::shared_ptr<JQErrorViewConfig> QVSelectShopController::requestErrorViewConfig() {
    return errorConfig("查询失败，烦请重新尝试~", std::nullopt, std::nullopt, "changeshop_check_error_ic");
}
std::shared_ptr<JQErrorViewConfig> QVSelectShopController::noDataErrorViewConfig() {
    return errorConfig("当前地址暂无可申购门店，\n请切换地址重试", std::nullopt, std::nullopt, "changeshop_noshop_ic");
}

// ------------------------------------------------------------ loading

void QVSelectShopController::preRequestShops() {
    // A new load starts the exposure events afresh, so a shop seen before is reported again with
    // the new list.
    shownShopIds_.clear();
    const auto user = QVUserManager::currentUser();
    // Members with tag 1 skip the CDN and get a single attempt. Others, a missing user included,
    // start with the CDN and may fall back once.
    const bool tagOne = user && user->userTag() == 1;
    if (tagOne) {
        requestShopsShouldRetry(false, false);
    } else {
        requestShopsShouldRetry(true, true);
    }
}

// Makes at most two attempts: (true, true) asks the CDN, its failure calls (false, false), and a
// failure there ends in onRequestError.
void QVSelectShopController::requestShopsShouldRetry(bool cdn, bool shouldRetry) {
    // These setters are static, not per request object, so they are called again before each
    // attempt, the retry included.
    QVShopQueryV3Request::setSessionId(sessionId);
    QVShopQueryV3Request::setProvinceName(selectedProvince);
    QVShopQueryV3Request::setItemId(itemId);
    std::shared_ptr<QVBaseRequest> request;
    if (cdn) {
        request = std::make_shared<QVCDNShopQueryV3Request>();
    } else {
        request = std::make_shared<QVShopQueryV3Request>();
    }
    // Copied out as a string so that both callbacks can name the path in their reports without
    // holding the request.
    const std::string path = request->classRequestPath().value_or("");
    jq_showLoading(view());
    // The reply may come after the screen has gone; a weak pointer lets the callbacks notice that
    // instead of keeping the screen alive.
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    request->startWithSuccess(
        [weakSelf, shouldRetry, path](const std::shared_ptr<NSURLSessionDataTask>&,
                                      const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto self = std::static_pointer_cast<QVSelectShopController>(weakSelf.lock());
            if (!self) return;
            jq_hideLoading(self->view());
            if (auto list = QVDataObject<QVShopListModel>(data)) {
                // Done before the list is stored, as onShopsDataReady and the hooks it calls read
                // the shops straight away.
                list->synchShopsData();
                self->shopListModel = list;
                self->onShopsDataReady();
                return;
            }
            // Reached when the request itself succeeded but its data held no shop list; this is
            // handled like a failed request.
            if (shouldRetry) {
                self->requestShopsShouldRetry(false, false);
            } else {
                self->onRequestError();
            }
            // Reported for each bad reply, even when a second attempt has just been started.
            Bugly::reportError(NSError::errorWithDomain("requestPath=" + path + "; 数据错误!", 200));
        },
        [weakSelf, shouldRetry, path](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            auto self = std::static_pointer_cast<QVSelectShopController>(weakSelf.lock());
            if (self) {
                jq_hideLoading(self->view());
                if (shouldRetry) {
                    self->requestShopsShouldRetry(false, false);
                } else {
                    self->onRequestError();
                }
            }
            // Outside the check on self, so a failure is still reported after the screen has
            // closed. The first report adds the request path, the second passes the error on
            // unchanged.
            if (error) {
                Bugly::reportError(NSError::errorWithDomain("requestPath=" + path + "; error.domain=" + error->domain,
                                                            error->code, error->userInfo));
                Bugly::reportError(error);
            }
        });
}

void QVSelectShopController::tryLocateCurrentCity() {
    // A city picked by hand stays: without this return, each loaded list would move the member
    // back to the nearest shop's city.
    if (isManualSelectedProvinceCity) return;
    QVShopInfoModelPtr nearest;
    if (shopListModel) {
        for (const auto& shop : shopListModel->shops) {
            // For distances 800, 300 and 300 the second shop wins, because an equal distance does
            // not replace the earlier one.
            if (!nearest || shop->distance < nearest->distance) nearest = shop;
        }
    }
    if (nearest) {
        // The city is also written into the current location. refreshPage compares selectedCity
        // with it, so a city chosen here can be listed by distance.
        currentLocation().city = std::make_shared<QVCityModel>(QVCityModel{nearest->cityName, nearest->city});
        selectedCity = nearest->cityName;
        addressView_->setAddressProvinceCity(currentLocation().provinceName.value_or(""), nearest->cityName);
    } else {
        addressView_->setAddressStr(std::string("选择省市"));
    }
}

void QVSelectShopController::requestReservationCount() {
    QVSelectShopReservationCountQueryRequest::setItemId(itemId);
    QVSelectShopReservationCountQueryRequest::setSessionId(sessionId);
    QVSelectShopReservationCountQueryRequest::setProvinceName(selectedProvince);
    auto request = std::make_shared<QVSelectShopReservationCountQueryRequest>();
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    // The counts are an extra: with no failure callback, a failed request leaves the rows as they
    // are, without an error page.
    request->startWithSuccess(
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                   const std::any& data) {
            auto self = std::static_pointer_cast<QVSelectShopController>(weakSelf.lock());
            if (!self) return;
            if (auto counts = QVDataObject<QVSelectShopReservationCountListModel>(data)) {
                self->reservationCountListModel = counts;
                self->refreshPage();
            }
        },
        nullptr);
}

// ------------------------------------------------------------ rendering

void QVSelectShopController::refreshPage() {
    std::shared_ptr<QVItemModel> listItem = shopListModel ? shopListModel->itemWithId(itemId) : nullptr;
    const int64_t areaLimit = listItem ? listItem->areaLimit : 0;
    const bool areaLimitTag = listItem ? listItem->areaLimitTag : false;
    std::vector<QVSelectShopInfoViewModelPtr> rows;
    if (shopListModel) {
        for (const auto& shop : shopListModel->shopsGroupedByCityName(selectedCity)) {
            // A list that is not ranked has its shops' rank values generated here, before the sort
            // below reads rankValue.
            if (!shopListModel->isRanked) shop->generateRandomRankValue();
            auto row = std::make_shared<QVSelectShopInfoViewModel>();
            row->shopInfoModel = shop;
            row->itemId = itemId;
            row->areaLimit = areaLimit;
            row->areaLimitTag = areaLimitTag;
            row->isLocationSuccess = isLocationSuccess;
            // A shop without an id, or with an id missing from the counts, keeps an unset
            // reservationCount, and its cell then hides the count.
            if (reservationCountListModel && !shop->shopId.empty()) {
                const auto& counts = reservationCountListModel->shopItemReservationsMap();
                if (auto it = counts.find(shop->shopId); it != counts.end()) row->reservationCount = it->second;
            }
            // The stock comes from the shop's own entry for the item, while the area limit above
            // comes from the list's entry.
            if (auto own = shop->itemWithId(itemId)) row->inventory = own->inventory;
            rows.push_back(std::move(row));
        }
    }
    const std::string located = currentLocation().provinceName.value_or("");
    const std::string locatedCity = currentLocation().city ? currentLocation().city->name : "";
    // Distance order applies only while the member looks at the city they are in; picking another
    // city, even in the same province, switches to rank order. The checks for empty names matter
    // because two unknown names would otherwise compare as equal.
    const bool byDistance = isLocationSuccess && !selectedProvince.empty() && selectedProvince == located &&
                            !locatedCity.empty() && !selectedCity.empty() && selectedCity == locatedCity;
    if (byDistance) {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a->shopInfoModel->distance < b->shopInfoModel->distance;
        });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a->shopInfoModel->rankValue < b->shopInfoModel->rankValue;
        });
    }
    // The new rows must be in place before reloadData, since the table asks this object for their
    // number. The table does not exist before viewDidLoad, which then hides it by the same test on
    // rows_.
    rows_ = std::move(rows);
    if (tableView_) {
        tableView_->reloadData();
        tableView_->setHidden(rows_.empty());
    }
}

// In a grouped table a height of 0 stands for the default header height, so the smallest positive
// number is used to make the header vanish.
CGFloat QVSelectShopController::tableViewHeightForHeaderInSection(UITableView*, long) { return DBL_MIN; }

std::shared_ptr<UITableViewCell> QVSelectShopController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        const NSIndexPath& indexPath) {
    const std::string identifier = "QVSelectShopInfoCell";
    auto cell = std::dynamic_pointer_cast<QVSelectShopInfoCell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = std::make_shared<QVSelectShopInfoCell>(UITableViewCellStyle::Default, identifier);
    const auto row = static_cast<size_t>(indexPath.row());
    // An index beyond the current rows gets a cell that has not been filled, rather than a read
    // past the end.
    if (row >= rows_.size()) return cell;
    const auto& model = rows_[row];
    // The controller holds the table, which holds its cells and so their handlers; a strong
    // pointer here would close that circle.
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    // The handler receives the tapped row's view model, so it does not depend on an index that a
    // later refresh could shift.
    cell->setReserveHandler([weakSelf](const QVSelectShopInfoViewModelPtr& tapped) {
        if (auto self = std::static_pointer_cast<QVSelectShopController>(weakSelf.lock())) self->reserve(tapped);
    });
    cell->setAddressHandler([weakSelf](const QVSelectShopInfoViewModelPtr& tapped) {
        if (!tapped || !tapped->shopInfoModel) return;
        const auto& shop = *tapped->shopInfoModel;
        QVLBSServices::sharedServices()->open3rdPartyMapWithAlertWithLatitude(
            shop.lat, shop.lng, shop.name, shop.address, [](long code) {
                // Other result codes pass in silence; only the lack of a map application is told
                // to the member.
                if (code != QVOpenMapNoneInstalled) return;
                if (auto top = JQRouter::instance()->topVisibleViewController()) {
                    showToastWithText(top->view(), "您尚未安装地图软件");
                }
            });
    });
    cell->setViewModel(model);
    // Once per shop and loaded list, however often its row scrolls back in.
    if (model->shopInfoModel && !model->shopInfoModel->shopId.empty() &&
        shownShopIds_.insert(model->shopInfoModel->shopId).second)
        QVShopStatistics::recordEvent("show_selectshop_reserv", {{"shopid", model->shopInfoModel->shopId}});
    return cell;
}

void QVSelectShopController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void QVSelectShopController::reserve(const QVSelectShopInfoViewModelPtr& row) {
    if (!row || !row->shopInfoModel) return;
    const auto shop = row->shopInfoModel;
    QVShopStatistics::recordEvent("click_selectshop_reserv", {{"shopid", shop->shopId}});
    std::shared_ptr<QVItemModel> item;
    // When the shop has no entry for this item, item stays null and the "item" parameter is left
    // out below.
    if (auto own = shop->itemWithId(itemId)) {
        // The shop's own entry (its stock), with the display data of the list.
        item = QVItemModel::modelWithJSON(own->toJSON());
        const auto listItem = shopListModel ? shopListModel->itemWithId(itemId) : nullptr;
        // These three fields are overwritten in any case: without an entry in the list they become
        // empty strings, not the shop's own values.
        item->picUrl = listItem ? listItem->picUrl : std::optional<std::string>("");
        item->price = listItem ? listItem->price : std::optional<std::string>("");
        item->title = listItem ? listItem->title : std::optional<std::string>("");
    }
    nlohmann::json params = {{"sessionId", sessionId}, {"isSpecial", isSpecial}, {"shop", shop->toJSON()}};
    if (item) params["item"] = item->toJSON();
    // Only the provinces are compared, so another city in the located province opens the
    // reservation page without a question.
    if (selectedProvince == currentLocation().provinceName.value_or("")) {
        JQRouter::instance()->pushViewControllerByUrl(kQVReserveURL, params);
        return;
    }
    // The confirm block holds its own copy of params, since the alert is answered after this
    // method has returned.
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("您申购成功的商品将会配送至该自提点，请确认是否申购？"), std::string("取消"), nullptr,
        std::string("确定"), [params](JQAlertView&) { JQRouter::instance()->pushViewControllerByUrl(kQVReserveURL, params); });
    alert->show();
}

void QVSelectShopController::didSelectProvinceCity(const std::string& provinceName, const std::string& cityName) {
    selectedProvince = provinceName;
    selectedCity = cityName;
    // Set before the load, because tryLocateCurrentCity would otherwise replace the picked city
    // when the list arrives.
    isManualSelectedProvinceCity = true;
    preRequestShops();
}
