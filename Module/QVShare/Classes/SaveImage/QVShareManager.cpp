/*
 * Runs the share picture from download to photo library: showShareImage downloads, showWindow puts
 * up the panel, and the save button leads to closeWindow, which saves and reports. The steps are
 * joined by the singleton's callback and shareImage, which hold one request at a time, so a newer
 * call replaces the older values.
 */
#include "QVShare/Classes/SaveImage/QVShareManager.h"

#include "JQWebImage/JQWebImageDownloader.h"
#include "Media/KVPhotoLibrary.h"
#include "QVShare/Classes/SaveImage/QVShareViewController.h"
#include "QVShare/Classes/Window/QVWindowManager.h"
#include "UIKit/UIImage.h"

namespace {
const char* const kDownloadFailed = "图片下载失败，请重试！";
const char* const kSaveFailed = "保存失败";
const char* const kSaved = "图片已保存到本地相册";
}  // namespace

std::shared_ptr<QVShareManager> QVShareManager::sharedInstance() {
    static auto manager = std::shared_ptr<QVShareManager>(new QVShareManager);
    return manager;
}

void QVShareManager::showShareImage(const std::string& url, Callback block) {
    callback = std::move(block);
    std::weak_ptr<QVShareManager> weakSelf = sharedInstance();
    JQWebImageDownloader::sharedManager()->downloadImageWithURL(
        JQWebImageURL(url), 0, nullptr,
        [weakSelf](const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data, const NSErrorPtr&,
                   bool finished) {
            auto self = weakSelf.lock();
            if (!self) return;
            // Bytes that are no picture count as a failed download: the
            // member is told instead of waiting for a panel that never comes.
            if (finished && data && !data->empty() && image) {
                // closeWindow saves shareImage, not the picture given to showWindow, so it must be
                // set before the panel appears.
                self->shareImage = image;
                self->showWindow(image);
                return;
            }
            if (self->callback) self->callback(false, kDownloadFailed);
        });
}

void QVShareManager::showWindow(const std::shared_ptr<UIImage>& image) {
    if (!image) return;
    auto panel = std::make_shared<QVShareViewController>();
    panel->updateShareImage(image);
    QVWindowManager::sharedInstance()->configToShowAlertWindow(panel);
    std::weak_ptr<QVShareManager> weakSelf = sharedInstance();
    panel->qvSaveBtn()->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->closeWindow();
        },
        UIControlEventTouchUpInside);
    // A tap beside the picture only releases the window; callback is left alone.
    panel->closeBlock = [] { QVWindowManager::sharedInstance()->releaseWindow(); };
}

void QVShareManager::closeWindow() {
    // With no picture stored, the failure is reported and the window stays up.
    if (!shareImage) {
        if (callback) callback(false, kSaveFailed);
        return;
    }
    std::weak_ptr<QVShareManager> weakSelf = sharedInstance();
    KVPhotoLibrary::saveImages({shareImage}, [weakSelf](const std::vector<std::string>&, const NSErrorPtr& error) {
        // The window is released before the result is looked at, so the panel goes away after a
        // failed save as well as a good one, and before the caller's block runs.
        QVWindowManager::sharedInstance()->releaseWindow();
        auto self = weakSelf.lock();
        if (self && self->callback) self->callback(!error, error ? kSaveFailed : kSaved);
    });
}
