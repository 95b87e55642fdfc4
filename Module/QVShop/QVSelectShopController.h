// "zuderezado://selectshop": the member chooses the pickup shop of a
// reservation session's item, among the shops of one city, and goes on to
// "zuderezado://reserve" with the session, the shop and the item.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "JQUI/Base/JQTableView.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVShop/QVSelectShopInfoCell.h"
#include "QVShop/QVSelectShopReservationCountQueryRequest.h"
#include "QVShop/QVShopAddressView.h"
#include "QVShop/QVShopController.h"
#include "QVShop/QVShopListModel.h"

// Serves both urlPath and the router configuration, so the two cannot drift apart.
inline constexpr const char* kQVSelectShopURL = "zuderezado://selectshop";
inline constexpr const char* kQVReserveURL = "zuderezado://reserve";

// The screen is its own table data source, table delegate and address bar delegate. It must be
// owned by a shared_ptr before viewDidLoad, which hands it to those views.
class QVSelectShopController : public QVShopController,
                               public LWRouteTargetProtocol,
                               public QVShopAddressViewDelegate,
                               public UITableViewDataSource,
                               public UITableViewDelegate {
    OBJC_CLASS(QVSelectShopController, QVShopController)
public:
    ~QVSelectShopController() override;
    static std::string urlPath() { return kQVSelectShopURL; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // "isSpecial" and "sessionId" (number or string), "itemId" (string).
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;

    // hooks
    void onLBSAuthorizationDenied() override;
    void onLBSUnavailable() override;
    void onLocationSuccess() override;
    void onLocationSuccessReGeoFailure(const CLLocationPtr& location, const NSErrorPtr& error) override;
    void onShopsDataReady() override;
    void refreshPage() override;
    bool haveData() const override;
    std::shared_ptr<JQErrorViewConfig> lbsDeniedErrorViewConfig() override;
    std::shared_ptr<JQErrorViewConfig> lbsLocatedErrorViewConfig() override;
    std::shared_ptr<JQErrorViewConfig> requestErrorViewConfig() override;
    std::shared_ptr<JQErrorViewConfig> noDataErrorViewConfig() override;

    // Loads the shops of selectedProvince, so that field must be set before the call.
    void preRequestShops();
    // cdn chooses the request class; shouldRetry allows one more attempt, which goes without the
    // CDN and may not retry again.
    void requestShopsShouldRetry(bool cdn, bool shouldRetry);
    // Writes to the address bar, so viewDidLoad must have run first, unless a manual choice makes
    // it return at once.
    void tryLocateCurrentCity();
    void requestReservationCount();
    void reserve(const QVSelectShopInfoViewModelPtr& row);

    // QVShopAddressViewDelegate
    void didSelectProvinceCity(const std::string& provinceName, const std::string& cityName) override;

    // table
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return static_cast<long>(rows_.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    // Matches the cell's layout: a gap of 12 above a card 128 high makes 140. Change them
    // together.
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 140; }
    CGFloat tableViewHeightForHeaderInSection(UITableView*, long) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // state, for the screen's own use and for tests
    int64_t sessionId = 0;
    // The key for finding the item both in the loaded list and among each shop's own items.
    std::string itemId;
    int32_t isSpecial = 0;
    std::string selectedProvince, selectedCity;
    // Once true it stays true for the life of the screen, as nothing in this class resets it.
    bool isManualSelectedProvinceCity = false;
    // Also true when a coordinate was found but its address was not. It decides whether rows show
    // a distance.
    bool isLocationSuccess = false;
    // Null until a first list has loaded; a failed request leaves the earlier list in place.
    QVShopListModelPtr shopListModel;
    // Null until the first counts arrive; rows built before then carry no count.
    std::shared_ptr<QVSelectShopReservationCountListModel> reservationCountListModel;
    const std::vector<QVSelectShopInfoViewModelPtr>& rows() const { return rows_; }
    std::shared_ptr<QVShopAddressView> addressView() const { return addressView_; }
    std::shared_ptr<JQTableView> tableView() const { return tableView_; }

private:
    std::shared_ptr<QVShopAddressView> addressView_;
    std::shared_ptr<JQTableView> tableView_;
    // Row i of the table is rows_[i]; refreshPage replaces the whole vector.
    std::vector<QVSelectShopInfoViewModelPtr> rows_;
    // Ids of shops already reported as shown, emptied by preRequestShops.
    std::set<std::string> shownShopIds_;
};
