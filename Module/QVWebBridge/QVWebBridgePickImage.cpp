/*
 * Runs one photo pick from a page's request to its reply. begin checks the request and stores the
 * callback and count; after the permission prompts the picker or the camera page opens, and its
 * delegate call brings the photos back. answerWith then loads and encodes them on a background
 * queue and replies on the main one. isProcessing_ spans the whole pick, so each path that ends
 * without a reply has to clear it, or later requests are ignored.
 */
#include "QVWebBridge/QVWebBridgePickImage.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData+Base64.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "JQFoundation/UIImage+JQUtil.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Capture/JQCameraController.h"
#include "JQUI/Media/JQPhotoManager.h"
#include "JQUI/Media/LWAsset+JQImage.h"
#include "Media/PHImageManager.h"
#include "Media/PHPhotoLibrary.h"
#include "NRPC/JQNativeBridgeJS.h"
#include "QVWebBridge/QVWebBridgeInstaller.h"
#include "QVWebBridge/QVWebBridgeReply.h"
#include "UIKit/UIImage.h"
#include "UIKit/UINavigationController.h"
#include "WebKit/WKWebView.h"

OBJC_REGISTER(QVWebBridgePickImage, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, QVWebBridgePickImage, imageCamera);
    JQ_NATIVE_HANDLER(cls, QVWebBridgePickImage, imagePick);
});

namespace {

const char* const kBadCount = "参数有误！";

// The count a page asks for: an integer from text or a number, else 0.
long countOf(const nlohmann::json& data) { return static_cast<long>(QVBridgeInteger(data, "count").value_or(0)); }

}  // namespace

std::string QVWebBridgePickImage::base64JPEG(const std::shared_ptr<UIImage>& image) {
    if (!image) return {};
    auto jpeg = UIImageJPEGRepresentation(image, 0.75);
    if (!jpeg || jpeg->empty()) return {};
    return NSDataBase64EncodedString(*jpeg);
}

// Looks at the web view's URL at the moment of the call, so the test in begin and the one before
// the reply can differ. A missing bridge, web view or URL counts as a refusal.
bool QVWebBridgePickImage::isTrustedPage() const {
    auto js = std::dynamic_pointer_cast<JQNativeBridgeJS>(bridge());
    auto webView = js ? js->webview() : nullptr;
    auto url = webView ? webView->URL() : nullptr;
    if (!url || !QVWebBridgeInstaller::isTrustedOrigin(url->scheme(), url->host(), url->port().value_or(0))) {
        NSLog("QVWebBridgePickImage: photos asked by a page that is not the app's (%s), refused",
              url ? url->host().c_str() : "");
        return false;
    }
    return true;
}

// The order of the tests decides what the page hears: a page of another origin gets no answer, a
// bad count gets 500 even during a pick, and a good request during a pick is dropped without
// touching the stored callback.
long QVWebBridgePickImage::begin(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!isTrustedPage()) return 0;
    if (!data.is_object() || countOf(data) <= 0) {
        QVBridgeAnswer(callback, QVBridgeReply(500, kBadCount));
        return 0;
    }
    if (isProcessing_) return 0;
    isProcessing_ = true;
    responseCallback_ = callback;
    // Clamping keeps the later cast to int in showPickerWith exact: 9 stays 9, while 3000000000
    // becomes 2147483647.
    count_ = std::min(countOf(data), kMaxCount);
    return count_;
}

void QVWebBridgePickImage::imagePick(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    const long count = begin(data, callback);
    if (count <= 0) return;
    // Held weakly because the member may answer the permission prompt after the page and its
    // module are gone; the pick then simply ends.
    std::weak_ptr<QVWebBridgePickImage> weak = self_as<QVWebBridgePickImage>();
    JQPhotoManager::alertToPhotoAuthorizationWithHandler([weak, count](bool granted) {
        auto self = weak.lock();
        if (!self) return;
        if (!granted) return self->finish();
        self->showPickerWith(count);
    });
}

// Asks for the camera first and for the photo library only once the camera is granted. A refusal
// of either ends the pick through finish.
void QVWebBridgePickImage::imageCamera(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    const long count = begin(data, callback);
    if (count <= 0) return;
    std::weak_ptr<QVWebBridgePickImage> weak = self_as<QVWebBridgePickImage>();
    JQPhotoManager::alertToCameraAuthorizationWithHandler([weak, count](bool camera) {
        auto self = weak.lock();
        if (!self) return;
        if (!camera) return self->finish();
        JQPhotoManager::alertToPhotoAuthorizationWithHandler([weak, count](bool photos) {
            auto self = weak.lock();
            if (!self) return;
            if (!photos) return self->finish();
            // The camera page is opened by URL, so the count and the delegate travel as
            // parameters; it reports back through didSelectImages or didCancelPicker.
            JQImagePickingPushURL(kJQCameraURL, {{"maxCount", count}, {"delegate", std::shared_ptr<NSObject>(self)}});
        });
    });
}

void QVWebBridgePickImage::showPickerWith(long count) {
    auto picker = std::make_shared<QVImagePickerController>();
    picker->setImagePickerDelegate(std::static_pointer_cast<QVImagePickerControllerDelegate>(self_as<QVWebBridgePickImage>()));
    picker->setMaxCount(static_cast<int>(count));
    picker->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    auto presenter = navigationController();
    std::shared_ptr<UIViewController> from = presenter ? std::static_pointer_cast<UIViewController>(presenter) : viewController();
    // With nothing to present from, no delegate call would ever come, so the pick must be ended
    // here.
    if (!from) return finish();
    from->presentViewController(picker, true);
}

// The slow work is passed in as a function, so both sources share the encoding, the size limit and
// the reply. The module is locked only in the main queue block, so the worker neither uses its
// members nor keeps it alive.
void QVWebBridgePickImage::answerWith(std::function<std::vector<std::shared_ptr<UIImage>>()> read) {
    std::weak_ptr<QVWebBridgePickImage> weak = self_as<QVWebBridgePickImage>();
    // Taking the callback out means it can be used for one reply only. The explicit reset is
    // needed because a moved-from object need not be empty. isProcessing_ stays set until the
    // reply block runs.
    auto callback = std::move(responseCallback_);
    responseCallback_ = nullptr;
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [weak, callback, read = std::move(read)] {
        nlohmann::json texts = nlohmann::json::array();
        size_t bytes = 0;
        for (const auto& image : read()) {
            auto text = base64JPEG(image);
            if (text.empty()) continue;  // a photo that cannot be encoded is left out
            // The limit is 12582912 bytes of Base64. With three texts of 5242880 bytes, two make
            // 10485760 and the third would reach 15728640, so the loop stops at two. Stopping
            // rather than skipping keeps the reply an unbroken run from the start of the
            // selection.
            if (bytes + text.size() > kMaxReplyBytes) break;
            bytes += text.size();
            texts.push_back(std::move(text));
        }
        dispatch_async(dispatch_get_main_queue(), [weak, callback, texts = std::move(texts)] {
            auto self = weak.lock();
            if (!self) return;
            // Cleared before the checks below, so a reply that is dropped still lets the next pick
            // start.
            self->isProcessing_ = false;
            // The page may have moved on to another site while the photos were read.
            if (!callback || !self->isTrustedPage()) return;
            nlohmann::json reply = QVBridgeReply(200, std::string());
            reply["imageData"] = texts;
            QVBridgeAnswer(callback, reply);
        });
    });
}

void QVWebBridgePickImage::qvImagePickerControllerSendImagesIsFullImage(QVImagePickerController*,
                                                                       const std::vector<QVAssetPtr>& assets, bool) {
    // Keeps the full selection, including null entries and photos past the count; only the list
    // built below is cut.
    assetsArray_ = assets;
    // Without a stored callback there is nobody to answer, so the photos are not read at all.
    if (!responseCallback_) {
        isProcessing_ = false;
        return;
    }
    // Collected before the work leaves this thread, so the worker needs neither count_ nor
    // assetsArray_. Null entries are passed over and do not use up the count.
    std::vector<PHAssetPtr> photos;
    for (const auto& asset : assets)
        if (asset && asset->asset && photos.size() < size_t(count_)) photos.push_back(asset->asset);
    answerWith([photos] {
        std::vector<std::shared_ptr<UIImage>> images;
        PHImageRequestOptions options;
        // A synchronous request calls its handler before returning, which is what lets the handler
        // write to the local got by reference. The wait is acceptable because this runs on the
        // background queue.
        options.synchronous = true;
        options.resizeMode = PHImageRequestOptionsResizeMode::Exact;
        options.networkAccessAllowed = true;
        for (const auto& photo : photos) {
            std::shared_ptr<UIImage> got;
            PHImageManager::defaultManager()->requestImageForAsset(
                photo, CGSizeMake(kImageSide, kImageSide), PHImageContentMode::AspectFit, &options,
                [&got](const std::shared_ptr<UIImage>& image, const nlohmann::json&) { got = image; });
            // A photo that could not be loaded goes in as null; base64JPEG turns it into an empty
            // text, which answerWith leaves out.
            images.push_back(got);
        }
        return images;
    });
}

void QVWebBridgePickImage::qvImagePickerControllerDidCancel(QVImagePickerController* picker) {
    if (picker) picker->dismissViewControllerAnimated(true);
    finish();
}

void QVWebBridgePickImage::didSelectImages(const std::vector<LWAssetPtr>& assets) {
    if (!responseCallback_) {
        isProcessing_ = false;
        return;
    }
    // Cut to the count before nulls are looked at: with a count of 3 and five assets the first
    // three are taken, and a null among them is not replaced by the fourth.
    std::vector<LWAssetPtr> photos(assets.begin(), assets.begin() + long(std::min(assets.size(), size_t(count_))));
    answerWith([photos] {
        std::vector<std::shared_ptr<UIImage>> images;
        for (const auto& asset : photos) {
            auto image = asset ? imageWithSize(*asset, kImageSide) : nullptr;
            images.push_back(image ? rotateImageToOrientationUp(image) : nullptr);
        }
        return images;
    });
}

void QVWebBridgePickImage::didCancelPicker() {
    finish();
}

// Ends a pick without a reply. The callback is dropped together with the flag, so a late delegate
// call cannot answer an old request.
void QVWebBridgePickImage::finish() {
    responseCallback_ = nullptr;
    isProcessing_ = false;
}
