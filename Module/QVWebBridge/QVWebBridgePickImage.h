// Lets a page ask the member for photos, chosen from the library with the
// app's picker ("imagePick") or taken on the camera page ("imageCamera"),
// and receive them as Base64 JPEG texts: {qv_code 200, qv_msg "", imageData}.
// One pick at a time per page bridge; a request while one is under way is
// ignored. A bad count is answered {500, "参数有误！"}; a refused permission
// or a cancel is not answered.
//
// A page gets the count it asks for, within the picker's own bound: its
// count is a signed 32-bit number, so a larger count asks for kMaxCount.
// What a page receives is bounded: at most the count asked for (photos past
// it are left out), each fitted into 1000 x 1000 and
// encoded at quality 0.75, and at most kMaxReplyBytes of text in all (photos
// past it are left out). The photos are read and encoded off the main
// thread; the reply comes back on the main thread. Only a page of an origin
// the bridge trusts may ask, and the reply goes only to a page still of
// such an origin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "JQUI/Capture/JQImagePicking.h"
#include "LWUI/Assets/LWAsset.h"
#include "NRPC/JQNativeModule.h"
#include "QVImagePicker/QVImagePickerController.h"

class QVWebBridgePickImage : public JQNativeModule, public QVImagePickerControllerDelegate, public JQImagePicking {
    OBJC_CLASS(QVWebBridgePickImage, JQNativeModule)
public:
    static constexpr long kMaxCount = std::numeric_limits<int32_t>::max();
    static constexpr size_t kMaxReplyBytes = size_t{12} * 1024 * 1024;
    static constexpr int kImageSide = 1000;

    void imageCamera(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void imagePick(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void showPickerWith(long count);

    void qvImagePickerControllerSendImagesIsFullImage(QVImagePickerController* picker,
                                                      const std::vector<QVAssetPtr>& assets, bool isFullImage) override;
    void qvImagePickerControllerDidCancel(QVImagePickerController* picker) override;
    // From the camera page, which this module opens with itself as its
    // delegate: the photos taken, or its going away without any (which
    // ends the pick, so the next one can start).
    void didSelectImages(const std::vector<LWAssetPtr>& assets) override;
    void didCancelPicker() override;

    bool isProcessing() const { return isProcessing_; }
    const std::vector<QVAssetPtr>& assetsArray() const { return assetsArray_; }

    // A JPEG at quality 0.75 as standard Base64 (no line breaks, no prefix);
    // empty when the picture cannot be encoded.
    static std::string base64JPEG(const std::shared_ptr<UIImage>& image);

private:
    bool isTrustedPage() const;
    // A request's common start: the count to ask for, or 0 when it is not
    // taken (a foreign page, a bad count answered 500, a pick under way).
    long begin(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    // Reads the pictures off the main thread, then answers on it.
    void answerWith(std::function<std::vector<std::shared_ptr<UIImage>>()> read);
    void finish();
    bool isProcessing_ = false;
    long count_ = 0;  // what the pick under way asked for
    JQNativeBridgeHandlerResponse responseCallback_;
    std::vector<QVAssetPtr> assetsArray_;
};
