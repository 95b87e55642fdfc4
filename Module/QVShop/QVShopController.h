// The base of the shop screens that depend on where the member is: it asks
// for the location permission, takes one fix with its place, asks the
// server for the province when the place gives none, falls back to the
// member's cached province, and owns the four full-screen states (location
// off, location failed, request failed, no shops). Subclasses load and show
// their shops through the hooks, calling the base first in each override.
#pragma once

#include <functional>
#include <memory>

#include "CoreLocation/CLLocation.h"
#include "Foundation/NSError.h"
#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Feedback/JQErrorView.h"
#include "QVShop/QVLocationInfoModel.h"

class QVShopController : public JQBaseController {
    OBJC_CLASS(QVShopController, JQBaseController)
public:
    QVLocationInfoModel& currentLocation() { return currentLocation_; }

    std::shared_ptr<JQErrorView> lbsDeniedErrorView();
    std::shared_ptr<JQErrorView> lbsLocatedErrorView();
    std::shared_ptr<JQErrorView> requestErrorView();
    std::shared_ptr<JQErrorView> noDataErrorView();

    // --- hooks
    virtual void onLBSAuthorizationDenied();
    virtual void onLBSUnavailable();
    virtual void onLocationSuccess();
    virtual void onLocationSuccessReGeoFailure(const CLLocationPtr& location, const NSErrorPtr& error);
    virtual void onRequestError();
    virtual void onShopsDataReady();
    virtual void refreshPage() {}
    virtual void checkLocalProvinceCache();
    virtual bool haveData() const { return false; }
    virtual std::shared_ptr<JQErrorViewConfig> lbsDeniedErrorViewConfig() { return nullptr; }
    virtual std::shared_ptr<JQErrorViewConfig> lbsLocatedErrorViewConfig() { return nullptr; }
    virtual std::shared_ptr<JQErrorViewConfig> requestErrorViewConfig() { return nullptr; }
    virtual std::shared_ptr<JQErrorViewConfig> noDataErrorViewConfig() { return nullptr; }

    // --- steps
    void configLocation();
    void checkLBSPermissionWithLBSAvailableBlock(const std::function<void()>& block);
    void requestLocation();
    void requestProvince();
    void onLocationFailure(const NSErrorPtr& error);

    void viewDidLoad() override;

    // The error frame: under the navigation bar and the 44-point address bar.
    static CGRect errorViewFrame();

private:
    std::shared_ptr<JQErrorView> makeErrorView(std::shared_ptr<JQErrorViewConfig> config, bool settingsButton);
    QVLocationInfoModel currentLocation_;
    std::shared_ptr<JQErrorView> lbsDeniedErrorView_, lbsLocatedErrorView_, requestErrorView_, noDataErrorView_;
};
