/*
 * Shows at most one alert per call: a missing camera ends the check before the permission is read.
 */
#include "QVAuth/QVAuthUtils.h"

#include "JQUI/Popup/JQAlertView.h"
#include "Media/AVCaptureDevice.h"
#include "UIKit/UIApplication.h"

void QVAuthUtils::judgeCameraLimits() {
    if (!AVCaptureDevice::isCameraAvailable()) {
        if (auto alert = JQAlertView::initWithNoticeInfoEnterTitle(std::string("摄像头不可用"), std::string("确定")))
            alert->show();
        return;
    }
    // Only a refusal brings the prompt. A permission not yet asked for also returns silently, so
    // silence does not mean access was granted.
    if (AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo) != AVAuthorizationStatus::Denied) return;
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("为确保您能使用拍照、刷脸等服务，请开启相机权限。建议操作路径：设置-应用-i澜岫"), std::string("取消"),
        nullptr, std::string("去设置"), [](JQAlertView&) {
            UIApplication::openExternalURL(UIApplicationOpenSettingsURLString);
        });
    if (alert) alert->show();
}
