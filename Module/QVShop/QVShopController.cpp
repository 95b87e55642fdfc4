/*
 * Finds the member's province and switches between four full-screen states. Loading the view
 * checks the permission, which leads to a location request, and a fix with a usable place ends in
 * onLocationSuccess. A fix without one goes to the server with its coordinates, and if that fails
 * the cached province is tried before the screen reports that location is unavailable. The results
 * meet in currentLocation_, which is filled before the success hook runs. Callbacks hold the
 * screen weakly and stop touching it once it is gone.
 */
#include "QVShop/QVShopController.h"

#include "Foundation/NSString.h"
#include "JQFoundation/JQLayout.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVLBS/QVLBSServices.h"
#include "QVLog/QVLogger.h"
#include "QVShop/QVProvinceQueryRequest.h"
#include "QVShop/QVShopCacheManager.h"
#include "QVShop/QVShopReport.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVShopController);

namespace {
constexpr const char* kControllerLogFile = "Module/QVShop/QVShop/Classes/BaseShop/Controller/QVShopController";

std::string describe(const NSErrorPtr& error) {
    return error ? NSStringFormat("Error Domain=%s Code=%ld", error->domain.c_str(), error->code) : "(null)";
}
}  // namespace

CGRect QVShopController::errorViewFrame() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // If the navigation bar height is 88 on a screen 812 high, the frame starts at 132 and is 680
    // high.
    const CGFloat top = JQNavigationBarHeight() + 44;
    return CGRectMake(0, top, screen.size.width, screen.size.height - top);
}

std::shared_ptr<JQErrorView> QVShopController::makeErrorView(std::shared_ptr<JQErrorViewConfig> config,
                                                             bool settingsButton) {
    if (!config) config = std::make_shared<JQErrorViewConfig>();
    // The link to the system settings is only a default: a handler already set by the subclass's
    // config is kept. The default is written into the config object that was passed in.
    if (settingsButton && !config->btnTappedHandler) {
        config->btnTappedHandler = [] {
            UIApplication::sharedApplication()->openURLOptionsCompletionHandler(
                NSURL::URLWithString(UIApplicationOpenSettingsURLString), {}, nullptr);
        };
    }
    auto view = JQErrorView::create(errorViewFrame(), config);
    // Starts hidden, so a state view can be made ahead of time and shown later by its hook alone.
    view->setHidden(true);
    this->view()->addSubview(view);
    return view;
}

// Made on first use and then kept, so the subclass's config hook is asked once while it gives a
// view. The other three accessors work the same way.
std::shared_ptr<JQErrorView> QVShopController::lbsDeniedErrorView() {
    if (!lbsDeniedErrorView_) lbsDeniedErrorView_ = makeErrorView(lbsDeniedErrorViewConfig(), true);
    return lbsDeniedErrorView_;
}
std::shared_ptr<JQErrorView> QVShopController::lbsLocatedErrorView() {
    if (!lbsLocatedErrorView_) lbsLocatedErrorView_ = makeErrorView(lbsLocatedErrorViewConfig(), false);
    return lbsLocatedErrorView_;
}
std::shared_ptr<JQErrorView> QVShopController::requestErrorView() {
    if (!requestErrorView_) requestErrorView_ = makeErrorView(requestErrorViewConfig(), false);
    return requestErrorView_;
}
std::shared_ptr<JQErrorView> QVShopController::noDataErrorView() {
    if (!noDataErrorView_) noDataErrorView_ = makeErrorView(noDataErrorViewConfig(), false);
    return noDataErrorView_;
}

void QVShopController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    // Made here in a fixed order, since a view added later lies above the earlier ones.
    // configLocation comes last because a refused permission shows its view within that same call.
    lbsDeniedErrorView();
    lbsLocatedErrorView();
    requestErrorView();
    noDataErrorView();
    configLocation();
}

void QVShopController::onLBSAuthorizationDenied() { lbsDeniedErrorView()->setHidden(false); }
void QVShopController::onLBSUnavailable() { lbsLocatedErrorView()->setHidden(false); }

void QVShopController::onLocationSuccess() {
    // Stored for checkLocalProvinceCache, which falls back on it when a later province query
    // fails.
    QVShopCacheManager::sharedManager()->saveCurrentProvince(currentLocation_.provinceName);
}

void QVShopController::onLocationSuccessReGeoFailure(const CLLocationPtr& location, const NSErrorPtr&) {
    // The coordinates have to be stored before requestProvince, which reads them from
    // currentLocation_ for its query.
    if (location) {
        currentLocation_.lat = location->coordinate().latitude;
        currentLocation_.lng = location->coordinate().longitude;
    }
    requestProvince();
}

void QVShopController::onRequestError() {
    // Shows one state and hides the other three, so the views do not cover one another.
    requestErrorView()->setHidden(false);
    lbsDeniedErrorView()->setHidden(true);
    lbsLocatedErrorView()->setHidden(true);
    noDataErrorView()->setHidden(true);
}

void QVShopController::onShopsDataReady() {
    // With shops all four views end up hidden; without them only the no-data view changes.
    // haveData is false in the base, so a subclass has to override it for its shops to count.
    const bool data = haveData();
    noDataErrorView()->setHidden(data);
    if (data) {
        lbsDeniedErrorView()->setHidden(true);
        lbsLocatedErrorView()->setHidden(true);
        requestErrorView()->setHidden(true);
    }
}

void QVShopController::checkLocalProvinceCache() {
    const auto province = QVShopCacheManager::sharedManager()->currentProvince();
    if (province && !province->empty()) {
        // A cached province counts as a successful location and takes the same hook. Only the name
        // is replaced; the coordinates stay as the last fix left them.
        currentLocation_.provinceName = province;
        onLocationSuccess();
    } else {
        onLBSUnavailable();
    }
}

void QVShopController::configLocation() {
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    checkLBSPermissionWithLBSAvailableBlock([weakSelf] {
        if (auto self = std::static_pointer_cast<QVShopController>(weakSelf.lock())) self->requestLocation();
    });
}

void QVShopController::checkLBSPermissionWithLBSAvailableBlock(const std::function<void()>& block) {
    // 2 leads to the denied state, -1 and 1 to the unavailable state, and 0, 3 and 4 run the
    // block. Any other status does nothing, so no state view appears for it.
    switch (QVLBSServices::locationAuthorizationStatus()) {
        case -1:
        case 1: onLBSUnavailable(); break;
        case 2: onLBSAuthorizationDenied(); break;
        case 0:
        case 3:
        case 4:
            if (block) block();
            break;
        default: break;
    }
}

void QVShopController::requestLocation() {
    jq_showLoading(view());
    // The completion may come after the screen has closed; the weak pointer lets it end there
    // without keeping the screen alive.
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    QVLBSServices::sharedServices()->requestLocationWithCompletionBlock(
        [weakSelf](const CLLocationPtr& location, const AMapLocationReGeocodePtr& regeocode, const NSErrorPtr& error) {
            auto self = std::static_pointer_cast<QVShopController>(weakSelf.lock());
            if (!self) return;
            jq_hideLoading(self->view());
            if (error) {
                QVLogger::logWithLevel(5, kControllerLogFile, __LINE__, "QVShop",
                                       "[QVShop] Request location failure, error is: %s, location is: %s, regecode is: %s",
                                       describe(error).c_str(), location ? location->description().c_str() : "(null)",
                                       regeocode ? regeocode->description().c_str() : "(null)");
                // Only code 2 ends the request here, even if a location came along. After other
                // errors the checks below still use whatever location was delivered, for instance
                // a fix whose place lookup failed.
                if (error->code == 2) {
                    self->onLocationFailure(error);
                    return;
                }
            }
            // The place is trusted only inside 中国 and with a province name. A fix in another
            // country, or one with an empty province, takes the next branch, where the server is
            // asked with the coordinates.
            if (location && regeocode && regeocode->country == "中国" && !regeocode->province.empty()) {
                self->currentLocation_.lat = location->coordinate().latitude;
                self->currentLocation_.lng = location->coordinate().longitude;
                self->currentLocation_.provinceName = regeocode->province;
                self->onLocationSuccess();
            } else if (location) {
                self->onLocationSuccessReGeoFailure(location, error);
            } else {
                self->onLocationFailure(error);
            }
        });
}

void QVShopController::requestProvince() {
    auto request = std::make_shared<QVProvinceQueryRequest>();
    request->lat = currentLocation_.lat;
    request->lng = currentLocation_.lng;
    // Copied into both callbacks so that a report can name the path without the request or the
    // screen.
    const std::string path = kQVProvinceQueryPath;
    jq_showLoading(view());
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    request->startWithSuccess(
        [weakSelf, path](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                         const std::any& data) {
            auto self = std::static_pointer_cast<QVShopController>(weakSelf.lock());
            if (!self) return;
            jq_hideLoading(self->view());
            auto result = QVDataObject<QVProvinceQueryResultModel>(data);
            // An answer without a province name would list no region: it
            // counts as unusable, like one of another shape.
            if (result && !result->provinceName.empty()) {
                // Set before the hook, because onLocationSuccess saves this name to the cache.
                self->currentLocation_.provinceName = result->provinceName;
                self->onLocationSuccess();
                return;
            }
            qvshop::reportMessageWithPath("[QVShop] Query province data failure, rootObj is: " + qvshop::shapeOf(data),
                                          path);
            self->checkLocalProvinceCache();
        },
        [weakSelf, path](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            auto self = std::static_pointer_cast<QVShopController>(weakSelf.lock());
            // Reported before the check on self: it needs only the captured path and the error, so
            // a failure is recorded even when the screen is gone. Hiding the loading view and the
            // cache fallback need the screen.
            qvshop::reportMessageWithPath("[QVShop] Query province network failure, error is: " + describe(error), path);
            if (!self) return;
            jq_hideLoading(self->view());
            self->checkLocalProvinceCache();
        });
}

void QVShopController::onLocationFailure(const NSErrorPtr&) {
    std::weak_ptr<NSObject> weakSelf = shared_from_this();
    // The permission is looked at again, since it may have changed while the request ran. A
    // refusal then shows the denied view with its settings button, and a status that allows
    // location shows the unavailable view.
    checkLBSPermissionWithLBSAvailableBlock([weakSelf] {
        if (auto self = std::static_pointer_cast<QVShopController>(weakSelf.lock())) self->onLBSUnavailable();
    });
}
