// Lets a page share a link or a picture to WeChat, to a chat or to moments:
// the member picks the destination on the WeChat share panel, then the
// message goes to WeChat and the page hears the outcome (qv_code 200 sent,
// 201 WeChat missing, 500 failed or bad data, 501 the panel was closed).
//
// Sharing speaks for the app, so only the app's own pages may ask: a call
// whose web view no longer shows a page of a trusted origin is not answered
// and nothing is fetched or shown for it. Thumbnails are compressed off the
// main thread (a large photo takes several full-size JPEG encodes); the
// panel and the reply come back on the main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NRPC/JQNativeModule.h"

class UIImage;

class QVShareBridge : public JQNativeModule {
    OBJC_CLASS(QVShareBridge, JQNativeModule)
public:
    void wechatShareUrl(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void wechatShare(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);

    void shareWXUrl(const std::string& url, const std::string& title, const std::string& description,
                    const std::vector<uint8_t>& thumbData, const JQNativeBridgeHandlerResponse& callback);

    // JPEG bytes of the image at most maxLength long where it can be: the
    // best quality under the limit, then smaller sizes at that quality. The
    // result can still exceed the limit when shrinking stops changing it.
    static std::vector<uint8_t> compressImageToData(const std::shared_ptr<UIImage>& image, size_t maxLength);

    // The bytes of a page's Base64 picture text ("data:image/png;base64," and
    // "data:image/jpg;base64," prefixes removed, unknown characters skipped).
    static std::vector<uint8_t> decodeImageText(const std::string& text);

private:
    // Whether the page now in the bridge's web view may share.
    bool isTrustedPage() const;
};
