/*
 * Turns a page's share request into a WeChat message. Both handlers check the page and then that
 * WeChat is installed before they read the data. A link share obtains its thumbnail first and then
 * shows the panel; a picture share shows the panel first and compresses the thumbnail after the
 * choice. Compression hops to a global queue and back to the main queue, and the reply callback is
 * copied from block to block until one of them answers.
 */
#include "QVWebBridge/QVShareBridge.h"

#include <cmath>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData+Base64.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "Graphics/CGContext.h"
#include "JQUI/Popup/JQAlertView.h"
#include "JQWebImage/JQWebImageDownloader.h"
#include "Kits/PayChannels/WXApi.h"
#include "NRPC/JQNativeBridgeJS.h"
#include "QVShare/Classes/Wechat/QVWechatShareManager.h"
#include "QVWebBridge/QVWebBridgeInstaller.h"
#include "QVWebBridge/QVWebBridgeReply.h"
#include "UIKit/UIImage.h"
#include "WebKit/WKWebView.h"

OBJC_REGISTER(QVShareBridge, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, QVShareBridge, wechatShareUrl);
    JQ_NATIVE_HANDLER(cls, QVShareBridge, wechatShare);
});

namespace {

// In bytes. The quality search in compressImageToData settles for a result from 90% of this,
// 58060.8, up to the limit itself.
constexpr size_t kThumbLimit = 64512;
const char* const kNotInstalled = "未安装微信，分享失败！";
const char* const kShareFailed = "分享失败！";
const char* const kCancelled = "取消分享，分享失败！";

void alertNotInstalled() {
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string(), std::string("请安装微信！"), std::nullopt, nullptr, std::string("确定"), nullptr);
    alert->show();
}

// Type 1 is a chat and any other value means moments. The callers must deal with 0, the closed
// panel, before they come here.
int sceneFor(long shareType) { return shareType == 1 ? WXSceneSession : WXSceneTimeline; }

// The page hears what sendReq reports about the request; nothing here waits for a later response
// from WeChat.
void send(const std::shared_ptr<SendMessageToWXReq>& request, const JQNativeBridgeHandlerResponse& callback) {
    WXApi::sendReq(request, [callback](bool success) {
        QVBridgeAnswer(callback, success ? QVBridgeReply(200) : QVBridgeReply(500, kShareFailed));
    });
}

// Compresses on a global queue and continues on the main queue.
void compressOffMain(std::shared_ptr<UIImage> image, std::function<void(std::vector<uint8_t>)> then) {
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT),
                   [image = std::move(image), then = std::move(then)] {
                       // A null image gives empty bytes but still reaches the continuation, so a
                       // share without a preview goes on instead of stalling.
                       auto bytes = image ? QVShareBridge::compressImageToData(image, kThumbLimit) : std::vector<uint8_t>{};
                       dispatch_async(dispatch_get_main_queue(),
                                      [then, bytes = std::move(bytes)]() mutable { then(std::move(bytes)); });
                   });
}

// A failed encode gives an empty vector, which compressImageToData returns as it is.
std::vector<uint8_t> jpeg(const std::shared_ptr<UIImage>& image, double quality) {
    auto data = UIImageJPEGRepresentation(image, quality);
    return data ? std::vector<uint8_t>(data->begin(), data->end()) : std::vector<uint8_t>{};
}

void eraseAll(std::string& text, const std::string& part) {
    // Erasing pulls the following text back to the same position, so the search resumes there and
    // also finds a second prefix right behind the first.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

std::vector<uint8_t> QVShareBridge::decodeImageText(const std::string& text) {
    std::string base64 = text;
    // The prefixes must go before decoding: their letters are valid Base64 characters, so the
    // decoder would take them for picture data instead of skipping them.
    eraseAll(base64, "data:image/png;base64,");
    eraseAll(base64, "data:image/jpg;base64,");
    auto data = NSDataFromBase64EncodedString(base64, NSDataBase64DecodingIgnoreUnknownCharacters);
    return data ? std::vector<uint8_t>(data->begin(), data->end()) : std::vector<uint8_t>{};
}

// Tries full quality, then a search over quality, then smaller dimensions, and returns at the
// first stage that fits.
std::vector<uint8_t> QVShareBridge::compressImageToData(const std::shared_ptr<UIImage>& image, size_t maxLength) {
    std::vector<uint8_t> data = jpeg(image, 1.0);
    NSLog("DATA=%lu,%lu", static_cast<unsigned long>(data.size()), static_cast<unsigned long>(maxLength));
    if (data.size() < maxLength) return data;

    // Halves the quality range for up to six rounds. With a limit of 64512, 100000 bytes at 0.5
    // lowers high and tries 0.25; 30000 bytes there is under 90%, so low rises and 0.375 is tried;
    // 60000 bytes lies in the window and ends the search.
    double low = 0, high = 1, quality = 1;
    for (int round = 0; round < 6; ++round) {
        quality = (low + high) / 2;
        data = jpeg(image, quality);
        if (data.size() < maxLength * 0.9) {
            low = quality;
        } else {
            high = quality;
            if (data.size() <= maxLength) break;
        }
    }
    // If all six rounds were too large, quality has come down to 1/64 and only fewer pixels can
    // help. Empty data leaves here as well, which keeps a zero size out of the division below.
    if (data.empty() || data.size() <= maxLength) return data;

    auto current = UIImage::imageWithData(NSData(data.begin(), data.end()));
    while (current) {
        const size_t last = data.size();
        // Byte size grows roughly with area, so each side shrinks by the square root of the ratio:
        // 258048 bytes against 64512 gives 0.5, and 1000 by 800 becomes 500 by 400.
        const float factor = std::sqrt(static_cast<float>(maxLength) / static_cast<float>(last));
        const CGSize size = current->size();
        const CGFloat width = std::floor(size.width * factor), height = std::floor(size.height * factor);
        // A side below one pixel cannot be drawn, so the last encoded bytes stand.
        if (width < 1 || height < 1) break;
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), false, 1);
        current->drawInRect(CGRectMake(0, 0, width, height));
        current = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        if (!current) break;
        data = jpeg(current, quality);
        if (data.size() <= maxLength || data.size() == last) break;
    }
    return data;
}

// Reads the address the web view has at the time of the call. A null at any step, from bridge to
// web view to URL, refuses the share. A URL without a port is checked with port 0.
bool QVShareBridge::isTrustedPage() const {
    auto js = std::dynamic_pointer_cast<JQNativeBridgeJS>(bridge());
    auto webView = js ? js->webview() : nullptr;
    auto url = webView ? webView->URL() : nullptr;
    if (!url || !QVWebBridgeInstaller::isTrustedOrigin(url->scheme(), url->host(), url->port().value_or(0))) {
        NSLog("QVShareBridge: share asked by a page that is not the app's (%s), refused",
              url ? url->host().c_str() : "");
        return false;
    }
    return true;
}

void QVShareBridge::wechatShareUrl(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!isTrustedPage()) return;
    if (!WXApi::isWXAppInstalled()) {
        alertNotInstalled();
        return QVBridgeAnswer(callback, QVBridgeReply(201, kNotInstalled));
    }
    if (!data.is_object()) return;
    const std::string shareUrl = QVBridgeText(data, "shareUrl").value_or("");
    const std::string title = QVBridgeText(data, "title").value_or("");
    const std::string description = QVBridgeText(data, "description").value_or("");
    std::weak_ptr<QVShareBridge> weakSelf = self_as<QVShareBridge>();
    // Both thumbnail sources, the inline picture and the downloaded logo, end here on the main
    // queue. The texts are captured by value because the page's data may be gone by then.
    auto next = [weakSelf, shareUrl, title, description, callback](std::vector<uint8_t> thumb) {
        // A module whose page went away answers no one.
        if (auto self = weakSelf.lock()) self->shareWXUrl(shareUrl, title, description, thumb, callback);
    };

    const std::string imageText = QVBridgeText(data, "imageBase64String").value_or("");
    // An inline picture takes precedence; logoUrl is read only when that text is missing or empty.
    if (!imageText.empty()) {
        const auto bytes = decodeImageText(imageText);
        // Bytes that are no picture give no preview; the share goes on.
        compressOffMain(UIImage::imageWithData(NSData(bytes.begin(), bytes.end())), next);
        return;
    }
    const std::string logoUrl = QVBridgeText(data, "logoUrl").value_or("");
    JQWebImageDownloader::sharedManager()->downloadImageWithURL(
        JQWebImageURL(logoUrl), 0, nullptr,
        [next](const std::shared_ptr<UIImage>& image, const std::optional<NSData>&, const NSErrorPtr&, bool) {
            // A download that gives no picture falls back to the app's own image named "logo".
            compressOffMain(image ? image : UIImage::imageNamed("logo"), next);
        });
}

void QVShareBridge::shareWXUrl(const std::string& url, const std::string& title, const std::string& description,
                               const std::vector<uint8_t>& thumbData, const JQNativeBridgeHandlerResponse& callback) {
    // Checked before the panel shows, so the member is not asked to choose a destination for
    // nothing.
    if (url.empty()) return QVBridgeAnswer(callback, QVBridgeReply(500, kShareFailed));
    QVWechatShareManager::sharedInstance()->showWechatShare([url, title, description, thumbData, callback](long type) {
        if (type == 0) return QVBridgeAnswer(callback, QVBridgeReply(501, kCancelled));
        auto page = WXWebpageObject::object();
        page->webpageUrl = url;
        auto message = WXMediaMessage::message();
        message->title = title;
        message->description = description;
        message->thumbData = thumbData;
        message->mediaObject = page;
        auto request = SendMessageToWXReq::object();
        request->bText = false;
        request->message = message;
        request->scene = sceneFor(type);
        send(request, callback);
    });
}

void QVShareBridge::wechatShare(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!isTrustedPage()) return;
    if (!WXApi::isWXAppInstalled()) {
        alertNotInstalled();
        return QVBridgeAnswer(callback, QVBridgeReply(201, kNotInstalled));
    }
    if (!data.is_object()) return QVBridgeAnswer(callback, QVBridgeReply(500, kShareFailed));
    const auto text = QVBridgeText(data, "imageBase64String");
    if (!text) return QVBridgeAnswer(callback, QVBridgeReply(500, "分享数据失败！"));
    const auto bytes = decodeImageText(*text);
    // Unlike a link, a picture share cannot go on without its picture, so empty or undecodable
    // bytes end it before the panel opens.
    auto image = bytes.empty() ? nullptr : UIImage::imageWithData(NSData(bytes.begin(), bytes.end()));
    if (!image) return QVBridgeAnswer(callback, QVBridgeReply(500, "分享图片无效！"));

    QVWechatShareManager::sharedInstance()->showWechatShare(image, [image, bytes, callback](long type) {
        if (type == 0) return QVBridgeAnswer(callback, QVBridgeReply(501, kCancelled));
        compressOffMain(image, [bytes, type, callback](std::vector<uint8_t> thumb) mutable {
            auto object = WXImageObject::object();
            // The picture goes out with the bytes the page supplied, not encoded again; only the
            // preview is compressed.
            object->imageData = bytes;
            auto message = WXMediaMessage::message();
            // The compressed bytes themselves: encoding their picture again
            // (setThumbImage) would grow it past WeChat's limit.
            message->thumbData = std::move(thumb);
            message->mediaObject = object;
            auto request = SendMessageToWXReq::object();
            request->bText = false;
            request->message = message;
            request->scene = sceneFor(type);
            send(request, callback);
        });
    });
}
