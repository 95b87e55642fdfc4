/*
 * Maps the system's authorization status to one of three paths: ask the system, show the settings
 * alert, or answer yes at once. Camera and microphone share one path, differing in the media type
 * and in the word put into the alert; the photo library has its own, because its status can also
 * be limited and its answer is moved to the main queue here. Handlers may be null, so they are
 * tested before being called.
 */
#include "JQUI/Media/JQPhotoManager.h"

#include <cstdlib>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Graphics/NSMutableAttributedString.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Popup/JQAlertView.h"
#include "Media/AVCaptureDevice.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDevice.h"

void JQPhotoManager::alertToPhotoAuthorizationWithHandler(Handler handler) {
    switch (PHPhotoLibrary::authorizationStatus()) {
        case PHAuthorizationStatus::NotDetermined:
            PHPhotoLibrary::requestAuthorization([handler](PHAuthorizationStatus status) {
                // Photos may answer on any queue, so the result is moved to the main queue before
                // a screen's handler sees it.
                dispatch_async(dispatch_get_main_queue(), [handler, status] {
                    // Authorised or limited.
                    if (handler) handler(static_cast<int>(status) > static_cast<int>(PHAuthorizationStatus::Denied));
                });
            });
            return;
        case PHAuthorizationStatus::Restricted:
        case PHAuthorizationStatus::Denied:
            showAlertWithAuthType("相册", std::move(handler));
            return;
        // Both full and limited access land here, and the handler runs before this method returns,
        // unlike on the asking path.
        default:
            if (handler) handler(true);
    }
}

void JQPhotoManager::alertToCameraAuthorizationWithHandler(Handler handler) {
    alertToDeviceAuthorization(AVMediaTypeVideo, "相机", std::move(handler));
}

void JQPhotoManager::alertToAudioAuthorizationWithHandler(Handler handler) {
    alertToDeviceAuthorization(AVMediaTypeAudio, "麦克风", std::move(handler));
}

void JQPhotoManager::alertToDeviceAuthorization(const std::string& mediaType, const std::string& authType,
                                                Handler handler) {
    switch (AVCaptureDevice::authorizationStatusForMediaType(mediaType)) {
        case AVAuthorizationStatus::NotDetermined:
            // The device answers on the main queue.
            AVCaptureDevice::requestAccessForMediaType(mediaType, [handler](bool granted) {
                if (handler) handler(granted);
            });
            return;
        case AVAuthorizationStatus::Restricted:
        case AVAuthorizationStatus::Denied:
            showAlertWithAuthType(authType, std::move(handler));
            return;
        case AVAuthorizationStatus::Authorized:
            if (handler) handler(true);
            return;
    }
}

std::string JQPhotoManager::alertMessage(const std::string& authType, std::string* settingsPart) {
    // A missing or non-string display name gives the part "设置>(null)", and the alert is still
    // shown.
    const auto name = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
    const std::string part = "设置>" + (name.is_string() ? name.get<std::string>() : std::string("(null)"));
    if (settingsPart) *settingsPart = part;
    return "您的" + authType + "功能好像没有打开，去“" + part + "”设置一下吧";
}

// Creates the alert with the plain message, then replaces that text with a styled copy before
// showing it. The styled copy starts from the attributes the label already has at index 0, so it
// keeps the alert's own look, or from empty ones if the label has no attributed text.
void JQPhotoManager::showAlertWithAuthType(const std::string& authType, Handler handler) {
    std::string part;
    const std::string message = alertMessage(authType, &part);
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("提示"), message, std::string("关闭"),
        [handler](JQAlertView&) {
            if (handler) handler(false);
        },
        std::string("去设置"),
        [](JQAlertView&) {
            auto app = UIApplication::sharedApplication();
            auto settings = NSURL::URLWithString(UIApplicationOpenSettingsURLString);
            if (app && settings && app->canOpenURL(settings)) app->openURLOptionsCompletionHandler(settings, {}, nullptr);
        });
    // The settings path in bold.
    NSMutableAttributedString text(NSAttributedString(message, alert->noticeInfoLabel()->attributedText()
                                                                   ? alert->noticeInfoLabel()->attributedText()->attributesAtIndex(0)
                                                                   : NSAttributes{}));
    // Attributed ranges count UTF-16 units while the strings hold UTF-8 bytes, so both are
    // converted before the search. For "相机" the settings part starts at unit 15, but at byte 45.
    const std::u16string whole = text.utf16String();
    const std::u16string bold = NSAttributedString(part).utf16String();
    const size_t at = whole.find(bold);
    if (at != std::u16string::npos) {
        NSAttributes strong;
        strong.font = JQStyleSpec::fontWithFontCode("14_bold");
        // Without the font, or if the part is not found, the message stays as it is and the alert
        // still appears.
        if (strong.font) text.addAttributes(strong, NSRange{at, bold.size()});
    }
    alert->resetNoticeInfoWithAttribute(text);
    alert->show();
}

PHAuthorizationStatus JQPhotoManager::photoAuthorizationStatus() { return PHPhotoLibrary::authorizationStatus(); }

void JQPhotoManager::presentLimitAuthorizationInController(const std::shared_ptr<UIViewController>& controller) {
    const auto status = photoAuthorizationStatus();
    if (status == PHAuthorizationStatus::Restricted || status == PHAuthorizationStatus::Denied) {
        // The status is already known to be refused, so this call goes to the alert, and a null
        // handler is enough as nobody waits for the answer.
        alertToPhotoAuthorizationWithHandler(nullptr);
        return;
    }
    // Only the leading digits are read, so "14.5.1" gives 14.
    const int system = std::atoi(UIDevice::currentDevice()->systemVersion().c_str());
    if (system >= 14 && status == PHAuthorizationStatus::Limited)
        PHPhotoLibrary::sharedPhotoLibrary()->presentLimitedLibraryPickerFromViewController(controller);
}
