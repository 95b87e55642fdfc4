/*
 * Builds the four rows from stored answers or defaults, then swaps single rows as refreshes
 * succeed. Changes go into innerCellModels_ and are copied to cellModels_, which the getters read,
 * so a change that skips the copy stays invisible. The customer service address flows from the
 * service row into the header row and has to be injected again whenever either is replaced.
 * Completions hold the view model weakly, so a refresh reaches the rows only if a shared_ptr owns
 * the object when the request starts.
 */
#include "QVMine/Classes/ViewModel/QVMineViewModel.h"

#include "QVMine/Classes/Requests/QVMineRequests.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVStorage/QVUserStorage.h"
#include "QVUser/QVUserManager.h"

namespace {

// These numbers must match the order in which configInitialData pushes the rows. If they drift
// apart, the casts in the typed getters fail and answer nullptr.
enum Place : size_t { kInfo = 0, kOrder = 1, kCoin = 2, kService = 3 };

std::string h5Host() { return QVNetConfig::sharedInstance()->getH5Host(); }

void answer(const QVMineCallBack& callBack, bool success) {
    if (callBack) callBack(success, success ? "成功" : "失败");
}

// Answers nullptr both for a place past the end and for a row of another type, so callers need
// only one check.
template <class T>
std::shared_ptr<T> at(const std::vector<QVMineCellModelPtr>& models, size_t place) {
    return place < models.size() ? std::dynamic_pointer_cast<T>(models[place]) : nullptr;
}

// Starts a list call (orders, services). A usable answer, a list holding at
// least one entry record, is applied while the view model lives, kept under
// `key` (also when it no longer does) and answered YES; anything else is NO.
template <class Request, class Record, class Apply>
void startListCall(std::weak_ptr<QVMineViewModel> weak, const std::string& key,
                   std::vector<Record> (*records)(const nlohmann::json&), Apply apply, QVMineCallBack callBack) {
    auto request = std::make_shared<Request>();
    request->startWithSuccess(
        [weak, key, records, apply, callBack](const std::shared_ptr<NSURLSessionDataTask>&,
                                              const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            // Data without raw JSON maps to an empty list, so it takes the same exit as a list
            // with no usable entry, before the row or the storage is touched.
            const nlohmann::json* raw = QVRawData(data);
            const auto mapped = raw ? records(*raw) : std::vector<Record>{};
            if (mapped.empty()) return answer(callBack, false);
            if (auto self = weak.lock()) apply(*self, mapped);
            // The raw JSON is kept rather than the mapped records, because configInitialData runs
            // the stored value through the same mapping function when the next view model is
            // built.
            QVUserStorage::setObjectForKey(*raw, key);
            answer(callBack, true);
        },
        [callBack](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) { answer(callBack, false); });
}

}  // namespace

QVMineViewModel::QVMineViewModel() { configInitialData(); }

nlohmann::json QVMineViewModel::placeholderDataForOrder() {
    const std::string list = h5Host() + "/qv/order/list?appConfig=1_0_2&status=";
    // The type doubles as the status in the address: type 3 gives a jumpUrl ending in "status=3",
    // and the entry for all orders ends in "status=-1".
    auto entry = [&](const char* title, const char* icon, int type) {
        return nlohmann::json{{"title", title}, {"iconUrl", icon}, {"type", type}, {"count", "0"},
                              {"jumpUrl", list + std::to_string(type)}};
    };
    return nlohmann::json::array({entry("待付款", "mine_wait_pay_ic", 1), entry("待提货", "mine_wait_pick_up_ic", 3),
                                  entry("待收货", "mine_wait_arrive_ic", 5), entry("待评价", "mine_wait_comment_ic", 4),
                                  entry("全部订单", "mine_all_order_ic", -1)});
}

// configInitialData dereferences the model mapped from this object without another check, so its
// shape must remain one that modelWithJSON accepts.
nlohmann::json QVMineViewModel::placeholderForUserCoin() { return {{"xxyNum", 0}, {"energy", 0}}; }

std::string QVMineViewModel::defaultCustomerServiceUrl() {
    return h5Host() + "/qv/answer/index?appConfig=2_1_2&robotShuntSwitch=1&entranceType=4";
}

nlohmann::json QVMineViewModel::placeholderForService() {
    // The second entry bears the name that customerServiceUrl() searches for, so with the default
    // services in place the search finds the same address as the fallback.
    return nlohmann::json::array(
        {{{"name", "申购单"}, {"iconUrl", "mine_reservation_list_ic"}, {"jumpUrl", "zuderezado://reservationlist"}},
         {{"name", kQVMineCustomerServiceName}, {"iconUrl", "mine_online_service_ic"}, {"jumpUrl", defaultCustomerServiceUrl()}}});
}

// Runs once, from the constructor. Rows are pushed in Place order; replace() cannot be used yet
// because it assigns to elements that must already exist.
void QVMineViewModel::configInitialData() {
    innerCellModels_.push_back(std::make_shared<QVMineInfoCellModel>());

    // Stored answers carry icon addresses, the defaults image asset names.
    auto storedOrders = QVUserStorage::objectForKey(kMineOrderData);
    std::vector<QVMineOrderModel> orders;
    if (storedOrders) orders = QVMineOrderModels(*storedOrders);
    // Empty covers both no stored value and a stored one that maps to no records. A stored []
    // therefore leads to the five default entries with the flag true, which tells the row that its
    // icons are asset names.
    const bool orderDefaults = orders.empty();
    if (orderDefaults) orders = QVMineOrderModels(placeholderDataForOrder());
    innerCellModels_.push_back(std::make_shared<QVMineOrderCellModel>(orders, orderDefaults));

    auto storedCoin = QVUserStorage::objectForKey(kMineUserCoinData);
    auto coin = storedCoin ? QVMineUserCoinModel::modelWithJSON(*storedCoin) : nullptr;
    // A stored value that cannot be mapped falls back to zeros just like a missing one. No
    // defaults flag is needed, as this record has no icons.
    if (!coin) coin = QVMineUserCoinModel::modelWithJSON(placeholderForUserCoin());
    innerCellModels_.push_back(std::make_shared<QVMineUserCoinCellModel>(*coin));

    auto storedServices = QVUserStorage::objectForKey(kMineServiceData);
    std::vector<QVMineServiceModel> services;
    if (storedServices) services = QVMineServiceModels(*storedServices);
    const bool serviceDefaults = services.empty();
    if (serviceDefaults) services = QVMineServiceModels(placeholderForService());
    innerCellModels_.push_back(std::make_shared<QVMineServiceCellModel>(services, serviceDefaults));

    // Must come before the injection below: the getters read cellModels_, so until this copy
    // mineInfoCellModel() answers nullptr and customerServiceUrl() cannot see the service row.
    cellModels_ = innerCellModels_;
    mineInfoCellModel()->injectCustomerServiceUrl(customerServiceUrl());
}

// The place is not range-checked, and the model must be of the type its getter casts to, or that
// getter answers nullptr. Only pointers are copied, so the other three rows remain the same
// objects; a vector that a caller copied earlier still holds the old row.
void QVMineViewModel::replace(size_t place, QVMineCellModelPtr model) {
    innerCellModels_[place] = std::move(model);
    cellModels_ = innerCellModels_;
}

std::shared_ptr<QVMineInfoCellModel> QVMineViewModel::mineInfoCellModel() const {
    return at<QVMineInfoCellModel>(cellModels_, kInfo);
}
std::shared_ptr<QVMineOrderCellModel> QVMineViewModel::mineOrderCellModel() const {
    return at<QVMineOrderCellModel>(cellModels_, kOrder);
}
std::shared_ptr<QVMineUserCoinCellModel> QVMineViewModel::mineUserCoinCellModel() const {
    return at<QVMineUserCoinCellModel>(cellModels_, kCoin);
}
std::shared_ptr<QVMineServiceCellModel> QVMineViewModel::mineServiceCellModel() const {
    return at<QVMineServiceCellModel>(cellModels_, kService);
}

// The first entry with the matching name decides. If its address is missing or empty the search
// stops, so with two such entries, the first without an address, the built-in page is answered and
// the second is not tried.
std::string QVMineViewModel::customerServiceUrl() const {
    if (auto services = mineServiceCellModel()) {
        for (const auto& item : services->models) {
            if (item->model.name != kQVMineCustomerServiceName) continue;
            if (item->model.jumpUrl && !item->model.jumpUrl->empty()) return *item->model.jumpUrl;
            break;
        }
    }
    return defaultCustomerServiceUrl();
}

// ------------------------------------------------------------ refreshes

void QVMineViewModel::requestUserInfoWithCallBack(QVMineCallBack callBack) {
    std::weak_ptr<QVMineViewModel> weak = weak_from_this();
    QVUserManager::fetchUserInfo(
        [weak, callBack](const std::shared_ptr<QVUserInfoModel>&) {
            // The fetched model is not used here; its arrival only triggers a new header row. That
            // row lacks the address the old one was given, hence the injection. Success is
            // answered even when the view model is gone.
            if (auto self = weak.lock()) {
                auto header = std::make_shared<QVMineInfoCellModel>();
                self->replace(kInfo, header);
                header->injectCustomerServiceUrl(self->customerServiceUrl());
            }
            answer(callBack, true);
        },
        [callBack] { answer(callBack, false); });
}

void QVMineViewModel::requestOrderWithCallBack(QVMineCallBack callBack) {
    startListCall<QVMineOrderRequest>(weak_from_this(), kMineOrderData, &QVMineOrderModels,
                                      [](QVMineViewModel& self, const std::vector<QVMineOrderModel>& orders) {
                                          // The flag is false because icons in a server answer are
                                          // addresses, not asset names.
                                          self.replace(kOrder, std::make_shared<QVMineOrderCellModel>(orders, false));
                                      },
                                      std::move(callBack));
}

void QVMineViewModel::requestUserCoinWithCallBack(QVMineCallBack callBack) {
    std::weak_ptr<QVMineViewModel> weak = weak_from_this();
    auto request = std::make_shared<QVMineUserCoinRequest>();
    request->startWithSuccess(
        [weak, callBack](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>& envelope,
                         const std::any& data) {
            auto coin = QVDataObject<QVMineUserCoinModel>(data);
            // Both parts are needed: the mapped coin model fills the row, while the envelope
            // supplies the JSON to store. If either is missing, the row and the stored value stay
            // as they were.
            if (!coin || !envelope) return answer(callBack, false);
            if (auto self = weak.lock()) self->replace(kCoin, std::make_shared<QVMineUserCoinCellModel>(*coin));
            QVUserStorage::setObjectForKey(envelope->data(), kMineUserCoinData);
            answer(callBack, true);
        },
        [callBack](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) { answer(callBack, false); });
}

void QVMineViewModel::requestServiceWithCallBack(QVMineCallBack callBack) {
    startListCall<QVMineServiceRequest>(weak_from_this(), kMineServiceData, &QVMineServiceModels,
                                        [](QVMineViewModel& self, const std::vector<QVMineServiceModel>& services) {
                                            self.replace(kService, std::make_shared<QVMineServiceCellModel>(services, false));
                                            // Has to follow the replace above, since
                                            // customerServiceUrl() reads the current service row
                                            // and would otherwise hand the header the previous
                                            // address.
                                            if (auto header = self.mineInfoCellModel())
                                                header->injectCustomerServiceUrl(self.customerServiceUrl());
                                        },
                                        std::move(callBack));
}
