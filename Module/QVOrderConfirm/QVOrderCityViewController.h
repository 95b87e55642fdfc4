// The pickup-city chooser ("zuderezado://pickupcity" with "pickupCity", the
// current choice as a pickup-site object): the cities where pickup is open
// in a grid of three columns, the current choice's province marked; a tap
// marks the city, and 0.3 s later the chooser closes and hands the city to
// the service registered under "QVOrderPickupCityFinishedProtocol"
// ("finishedPickup:", one QVPickUpAdrressModel).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVOrderConfirm/QVOrderPayBatchModel.h"
#include "UIKit/UICollectionReusableView.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"
#include "UIKit/UILabel.h"

// Declares the city chooser with its request, list model, cell and heading, and the names used to
// hand the chosen city back. The request names QVOrderPickupCityListModel as its data type, the
// controller keeps the result in cityListModel, and the cells show its entries with marks from
// bitArray. The receiver is found by protocol name and called by selector, so it needs no
// reference to the controller, but both sides must agree on these constants.
inline constexpr const char* kQVOrderPickupCityFinishedProtocol = "QVOrderPickupCityFinishedProtocol";
// Sent with QVFinishedPickupSig, so a receiver has to take one object and return nothing; a change
// to either must be made in the receivers too.
inline constexpr const char* kQVFinishedPickupSEL = "finishedPickup:";
using QVFinishedPickupSig = void(const id& pickup);

class QVOrderPickupCityListModel : public NSObject {
    OBJC_CLASS(QVOrderPickupCityListModel, NSObject)
public:
    // Has no null entries when built by modelWithJSON. A city's index here is also its grid
    // position and its index in bitArray.
    std::vector<std::shared_ptr<QVPickUpAdrressModel>> cityList;
    static std::shared_ptr<QVOrderPickupCityListModel> modelWithJSON(const nlohmann::json& data);
};

// A GET without parameters. The data mapping must name the same type that fetchPickupCity asks
// QVDataObject for, or the reply would not be read as a city list.
class QVOrderPickupGetCityRequest : public QVBaseRequest {
    OBJC_CLASS(QVOrderPickupGetCityRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/mall/shop/selfPickUp/getAllCity"; }
    nlohmann::json requestParams() const override { return nlohmann::json::object(); }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVOrderPickupCityListModel>(); }
};

// The city's shown name: the province for the four municipalities, else the city.
std::string QVOrderPickupCityName(const QVPickUpAdrressModel& city);

// Shows one city name in a bordered box. The mark can come from updateData when the cell is filled
// or from setSelected on a tap, and both go through mark.
class QVOrderPickupCityCell : public UICollectionViewCell {
    OBJC_CLASS(QVOrderPickupCityCell, UICollectionViewCell)
public:
    QVOrderPickupCityCell();
    void updateData(const std::shared_ptr<QVPickUpAdrressModel>& city, bool selected);
    void setSelected(bool selected) override;
    void layoutSubviews() override;
    const std::shared_ptr<UILabel>& cityLabel() const { return cityLabel_; }
    bool isMarked() const { return marked_; }

private:
    void mark(bool marked);
    std::shared_ptr<UIView> bgView_;
    std::shared_ptr<UILabel> cityLabel_;
    // Holds the last value given to mark, apart from UIKit's own selected state, which updateData
    // does not touch.
    bool marked_ = false;
};

// Its title is fixed text, so the view needs no data after it is dequeued.
class QVOrderPickupCityHeadView : public UICollectionReusableView {
    OBJC_CLASS(QVOrderPickupCityHeadView, UICollectionReusableView)
public:
    QVOrderPickupCityHeadView();
    void layoutSubviews() override;
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
};

// After changing pickupCityModel or cityListModel, call finishLoadData and then reload the grid,
// or the marks no longer fit the list.
class QVOrderCityViewController : public JQBaseController,
                                  public LWRouteTargetProtocol,
                                  public UICollectionViewDataSource,
                                  public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(QVOrderCityViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://pickupcity";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    // The choice to mark when the list is loaded. A tap changes bitArray but not this.
    std::shared_ptr<QVPickUpAdrressModel> pickupCityModel;
    // Null until a usable reply arrives, and the grid has no items until then.
    std::shared_ptr<QVOrderPickupCityListModel> cityListModel;
    // Holds 1 for a marked city and 0 otherwise. Loading can mark several cities of one province,
    // while a tap leaves just the tapped one.
    std::vector<int> bitArray;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;
    void fetchPickupCity();
    void finishLoadData();
    const std::shared_ptr<UICollectionView>& collectionView();

    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath) override;
    std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* collectionView, UICollectionViewLayout* layout,
                                                      const NSIndexPath& indexPath) override;
    UIEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UICollectionView* collectionView, UICollectionViewLayout* layout,
                                                            long section) override;
    CGFloat collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView* collectionView,
                                                                    UICollectionViewLayout* layout, long section) override;
    CGFloat collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView* collectionView,
                                                                         UICollectionViewLayout* layout, long section) override;
    CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView* collectionView, UICollectionViewLayout* layout,
                                                               long section) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;
    void collectionViewDidDeselectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;

private:
    std::shared_ptr<UICollectionView> collectionView_;
    // Set by the first tap and not set back, so one controller hands over at most one city.
    bool chosen_ = false;
};
