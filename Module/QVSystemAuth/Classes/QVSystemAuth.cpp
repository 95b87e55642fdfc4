/*
 * Maps each framework's own permission states onto four app-level values and acts on them.
 * requestForType first runs a status query; its block then either has requestNotDetermined put the
 * system's question or opens a settings page. Camera, photo library and location are answered in
 * place, while cellular data and a reachable notification centre answer through callbacks that hop
 * to the main queue. The only state is cellularData_, which keeps the current cellular query alive
 * and tells its reports from those of a replaced one.
 */
#include "QVSystemAuth/Classes/QVSystemAuth.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSURL.h"
#include "Media/AVCaptureDevice.h"
#include "Media/PHPhotoLibrary.h"
#include "QVLBS/QVLBSServices.h"
#include "QVLog/QVLogger.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"

OBJC_REGISTER(QVSystemAuth);

namespace {

QVSystemAuthStatus cameraStatus() {
    switch (AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo)) {
        case AVAuthorizationStatus::NotDetermined: return QVSystemAuthStatusNotDetermined;
        case AVAuthorizationStatus::Restricted:
        case AVAuthorizationStatus::Denied: return QVSystemAuthStatusRefused;
        default: return QVSystemAuthStatusGranted;
    }
}

QVSystemAuthStatus photoStatus() {
    // There is no default here: a value outside the enumerators reaches the last return and counts
    // as refused, whereas cameraStatus takes an unlisted value as granted.
    switch (PHPhotoLibrary::authorizationStatus()) {
        case PHAuthorizationStatus::NotDetermined: return QVSystemAuthStatusNotDetermined;
        case PHAuthorizationStatus::Restricted:
        case PHAuthorizationStatus::Denied: return QVSystemAuthStatusRefused;
        case PHAuthorizationStatus::Authorized:
        case PHAuthorizationStatus::Limited: return QVSystemAuthStatusGranted;
    }
    return QVSystemAuthStatusRefused;
}

QVSystemAuthStatus locationStatus() {
    // Anything but 0, 3 and 4 counts as refused, so -1 leads a request to the settings page
    // instead of to a location fix.
    switch (QVLBSServices::locationAuthorizationStatus()) {
        case 0: return QVSystemAuthStatusNotDetermined;
        case 3:
        case 4: return QVSystemAuthStatusGranted;
        default: return QVSystemAuthStatusRefused;  // restricted, denied, services off (-1)
    }
}

QVSystemAuthStatus cellularStatus(CTCellularDataRestrictedState state) {
    // For a request the three results make no difference, as each ends at the settings page; they
    // matter to callers of getStatusForType.
    switch (state) {
        case kCTCellularDataRestricted: return QVSystemAuthStatusRefused;
        case kCTCellularDataNotRestricted: return QVSystemAuthStatusGranted;
        default: return QVSystemAuthStatusNotDetermined;
    }
}

QVSystemAuthStatus notificationStatus(UNAuthorizationStatus status) {
    switch (status) {
        case UNAuthorizationStatus::NotDetermined: return QVSystemAuthStatusNotDetermined;
        case UNAuthorizationStatus::Denied: return QVSystemAuthStatusRefused;
        default: return QVSystemAuthStatusGranted;  // authorised, provisional, ephemeral
    }
}

void call(const QVSystemAuthStatusBlock& block, QVSystemAuthStatus status) {
    // Calling an empty std::function throws std::bad_function_call, hence the test here and in the
    // overload below.
    if (block) block(status);
}

void call(const QVSystemAuthRequestBlock& block) {
    if (block) block();
}

void callOnMain(QVSystemAuthRequestBlock block) {
    // The camera and photo handlers may arrive on another queue, so the block is handed to the
    // main one. An empty block is dropped before anything is queued.
    if (block) dispatch_async(dispatch_get_main_queue(), std::move(block));
}

}  // namespace

// make_shared needs a public constructor; the private Key argument is what keeps other code from
// calling it. Ownership by a shared_ptr is also what shared_from_this relies on in the queries
// below.
std::shared_ptr<QVSystemAuth> QVSystemAuth::instance() {
    // Never destroyed: queries still pending at exit reach it.
    static const auto* shared = new std::shared_ptr<QVSystemAuth>(std::make_shared<QVSystemAuth>(Key{}));
    return *shared;
}

// ------------------------------------------------------------ status

void QVSystemAuth::getStatusForType(unsigned long type, QVSystemAuthStatusBlock callBack) {
    // The type is a plain number, so values outside QVSystemAuthType can arrive: 7 ends in the
    // default case and reports Unknown.
    switch (type) {
        case QVSystemAuthTypeCamera: call(callBack, cameraStatus()); return;
        case QVSystemAuthTypePhoto: call(callBack, photoStatus()); return;
        case QVSystemAuthTypeLocation: call(callBack, locationStatus()); return;
        case QVSystemAuthTypeOther: call(callBack, QVSystemAuthStatusRefused); return;
        case QVSystemAuthTypeCellularData: getCellularDataStatus(std::move(callBack)); return;
        case QVSystemAuthTypeNotification: getNotificationStatus(std::move(callBack)); return;
        default: call(callBack, QVSystemAuthStatusUnknown); return;
    }
}

void QVSystemAuth::getCellularDataStatus(QVSystemAuthStatusBlock callBack) {
    // One query at a time: a new object replaces (and so silences) the last.
    auto cellularData = CTCellularData::create();
    // The callbacks below hold the object weakly, so this member is what keeps it alive after the
    // method returns.
    cellularData_ = cellularData;
    std::weak_ptr<QVSystemAuth> weakSelf = std::static_pointer_cast<QVSystemAuth>(shared_from_this());
    // A strong pointer here would let the object's own notifier own the object, a cycle that
    // resetting cellularData_ would not break.
    std::weak_ptr<CTCellularData> weakData = cellularData;
    cellularData->setCellularDataRestrictionDidUpdateNotifier(
        [weakSelf, weakData, callBack = std::move(callBack)](CTCellularDataRestrictedState state) {
            dispatch_async(dispatch_get_main_queue(), [weakSelf, weakData, callBack, state] {
                auto self = weakSelf.lock();
                auto data = weakData.lock();
                // A later query took over while this report was on its way.
                if (!self || !data || self->cellularData_ != data) return;
                call(callBack, cellularStatus(state));
                // The first report is all the query wanted.
                data->setCellularDataRestrictionDidUpdateNotifier(nullptr);
                // A second report already waiting on the main queue now finds the object gone or
                // no longer current and returns, so the block is not called twice.
                self->cellularData_.reset();
            });
        });
}

void QVSystemAuth::getNotificationStatus(QVSystemAuthStatusBlock callBack) {
    // Without a centre the block gets Refused at once, on the caller's thread; only the other path
    // goes through the main queue.
    auto center = currentNotificationCenterWithTryCatch();
    if (!center) {
        call(callBack, QVSystemAuthStatusRefused);
        return;
    }
    center->getNotificationSettingsWithCompletionHandler(
        [callBack = std::move(callBack)](const UNNotificationSettings& settings) {
            // The settings arrive by reference, so the status is taken out here and only that
            // value travels to the main queue.
            const QVSystemAuthStatus status = notificationStatus(settings.authorizationStatus);
            dispatch_async(dispatch_get_main_queue(), [callBack, status] { call(callBack, status); });
        });
}

// ------------------------------------------------------------ request

void QVSystemAuth::requestForType(unsigned long type, QVSystemAuthRequestBlock callBack) {
    std::weak_ptr<QVSystemAuth> weakSelf = std::static_pointer_cast<QVSystemAuth>(shared_from_this());
    // The choice waits for the status. If a cellular-data query is replaced or cleared before it
    // reports, this block does not run, and neither does callBack.
    getStatusForType(type, [weakSelf, type, callBack = std::move(callBack)](QVSystemAuthStatus status) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (status == QVSystemAuthStatusNotDetermined) {
            self->requestNotDetermined(type, callBack);
            return;
        }
        // Refused, granted or unknown: the settings page, where the member can
        // change either way.
        if (type == QVSystemAuthTypeNotification) self->openSystemNotificationSetting();
        else self->openSystemSetting();
        call(callBack);
    });
}

// Entered only from requestForType, with the status NotDetermined. The system's answer is ignored
// in the handlers, so callBack does not mean that access was granted; a caller who needs the
// outcome queries the status again.
void QVSystemAuth::requestNotDetermined(unsigned long type, QVSystemAuthRequestBlock callBack) {
    switch (type) {
        case QVSystemAuthTypeCamera:
            AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo,
                                                       [callBack](bool) { callOnMain(callBack); });
            return;
        case QVSystemAuthTypePhoto:
            PHPhotoLibrary::requestAuthorization([callBack](PHAuthorizationStatus) { callOnMain(callBack); });
            return;
        case QVSystemAuthTypeCellularData:
            // The app cannot ask for cellular data; the member decides in the settings.
            openSystemSetting();
            call(callBack);
            return;
        case QVSystemAuthTypeNotification: {
            auto center = currentNotificationCenterWithTryCatch();
            // getNotificationStatus reports Refused when there is no centre, so this covers a
            // centre that was there for the query and not for the request.
            if (!center) {
                call(callBack);
                return;
            }
            center->requestAuthorizationWithOptionsCompletionHandler(
                UNAuthorizationOptionBadge | UNAuthorizationOptionSound | UNAuthorizationOptionAlert,
                [callBack](bool, NSErrorPtr) { call(callBack); });
            return;
        }
        case QVSystemAuthTypeLocation:
            // The system asks the member with the first fix a never-asked app wants.
            QVLBSServices::sharedServices()->requestLocationWithCompletionBlock(
                [callBack](const CLLocationPtr&, const AMapLocationReGeocodePtr&, const NSErrorPtr&) { call(callBack); });
            return;
        // A fallback: getStatusForType gives NotDetermined only for the five kinds handled above,
        // while "other" and unknown kinds go straight to the settings page.
        default:
            openSystemSetting();
            call(callBack);
            return;
    }
}

// ------------------------------------------------------------ settings

void QVSystemAuth::openURLText(const std::string& text) {
    auto url = NSURL::URLWithString(text);
    auto app = UIApplication::sharedApplication();
    // When the text gives no URL, there is no application object or the URL cannot be opened,
    // nothing happens and nobody is told; a request still calls its block.
    if (url && app && app->canOpenURL(url)) app->openURLOptionsCompletionHandler(url, {}, nullptr);
}

void QVSystemAuth::openSystemSetting() { openURLText(UIApplicationOpenSettingsURLString); }

void QVSystemAuth::openSystemNotificationSetting() {
    openURLText(KVSystemVersionAtLeast(15, 4) ? UIApplicationOpenNotificationSettingsURLString
                                              : UIApplicationOpenSettingsURLString);
}

std::shared_ptr<UNUserNotificationCenter> QVSystemAuth::currentNotificationCenterWithTryCatch() {
    // An exception derived from std::exception becomes nullptr, so callers have one thing to test.
    // Other exception types pass through.
    try {
        return UNUserNotificationCenter::currentNotificationCenter();
    } catch (const std::exception& exception) {
        QVLogger::logWithLevel(5, __FILE__, __LINE__, "QVSystemAuth", "QVSystemAuth get currentNotificationCenter error: %s",
                               exception.what());
        return nullptr;
    }
}

void QVSystemAuth::clear() {
    // The notifier has to go before the pointer is dropped. A report already queued for the main
    // queue then fails the comparison with cellularData_ and is discarded; notification queries
    // are not affected.
    if (cellularData_) cellularData_->setCellularDataRestrictionDidUpdateNotifier(nullptr);
    cellularData_.reset();
}
