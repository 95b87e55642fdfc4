// "zuderezado://nearbyshops": the stores of the shops file around the
// member: the city of the province's nearest store, nearest first, the
// nearest tagged; another province and city can be chosen in the bar; a tap
// opens the store's page.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableView.h"
#include "JQUI/Base/JQTableViewCell.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVShop/QVNearbyShopViewModel.h"
#include "QVShop/QVShopAddressView.h"
#include "QVShop/QVShopController.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

// Both urlPath() and configureRouter() return this value, so the route is changed here alone.
inline constexpr const char* kQVNearbyShopsURL = "zuderezado://nearbyshops";

// A card for one store. It is created without subviews: setViewModel builds and fills them, and
// layoutSubviews then places them with fixed sizes around the cell's width.
class QVNearbyShopCell : public JQTableViewCell {
    OBJC_CLASS(QVNearbyShopCell, JQTableViewCell)
public:
    QVNearbyShopCell(UITableViewCellStyle style, std::string reuseIdentifier);
    // The card's 125 plus a gap of 12 above it. layoutSubviews has the 125 written out, so a
    // change to either needs the other.
    static CGFloat cellHeight() { return 137; }
    void setViewModel(const QVNearbyShopItemViewModelPtr& viewModel);
    QVNearbyShopItemViewModelPtr viewModel() const { return viewModel_; }
    void layoutSubviews() override;

    // These and the image view below are null until the first setViewModel.
    std::shared_ptr<UIView> bgView, leftInfoBgView, rightInfoBgView, verticalLineView;
    std::shared_ptr<UILabel> shopTitleLabel, addressLabel, tagLabel, timeLabel, enterShopLabel, distanceLabel;
    std::shared_ptr<UIImageView> nearestTagImageView;

private:
    QVNearbyShopItemViewModelPtr viewModel_;
};

// Acts as the table's data source and delegate and as the address bar's delegate. It must be owned
// by a shared_ptr, because viewDidLoad hands out shared_from_this().
class QVNearbyShopController : public QVShopController,
                               public LWRouteTargetProtocol,
                               public QVShopAddressViewDelegate,
                               public UITableViewDataSource,
                               public UITableViewDelegate {
    OBJC_CLASS(QVNearbyShopController, QVShopController)
public:
    ~QVNearbyShopController() override;
    static std::string urlPath() { return kQVNearbyShopsURL; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // Parameters of the route are ignored; the screen takes its region from the location or the
    // bar.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    // The view's background: a pattern colour of the top-to-bottom gradient
    // from "FFF4DE" to "FCE3CC" drawn over the view's bounds.
    UIColor theGradientBackgroundColor();

    void onLBSAuthorizationDenied() override;
    void onLBSUnavailable() override;
    void onLocationSuccess() override;
    void onShopsDataReady() override;
    void refreshPage() override;
    bool haveData() const override { return !viewModel.itemViewModels.empty(); }
    std::shared_ptr<JQErrorViewConfig> lbsDeniedErrorViewConfig() override;
    std::shared_ptr<JQErrorViewConfig> lbsLocatedErrorViewConfig() override;
    std::shared_ptr<JQErrorViewConfig> noDataErrorViewConfig() override;
    // Needs the address bar, so it may run only once viewDidLoad has created it.
    void prepareShopData();

    void didSelectProvinceCity(const std::string& provinceName, const std::string& cityName) override;
    // Opens the store's page.
    void onCellSelected(const QVNearbyShopItemViewModelPtr& item);

    // The section is ignored, as all rows belong to a single one.
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return static_cast<long>(rows_.size()); }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // Refilled by a successful fix or a manual choice. A change made from outside shows only after
    // onShopsDataReady.
    QVNearbyShopViewModel viewModel;
    // True after a successful fix, false again once locating is denied or unavailable.
    bool isLocationSuccess = false;
    std::shared_ptr<QVShopAddressView> addressView() const { return addressView_; }
    std::shared_ptr<JQTableView> tableView() const { return tableView_; }

private:
    std::shared_ptr<QVShopAddressView> addressView_;
    std::shared_ptr<JQTableView> tableView_;
    // The items on display, copied from viewModel by refreshPage. The copy shares the item objects
    // and duplicates only the list, so row indexes must be checked against this one.
    std::vector<QVNearbyShopItemViewModelPtr> rows_;
};
