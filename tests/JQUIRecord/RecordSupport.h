// What the recording tests share over the capture tests' container and
// clock: the app's navigation in a key window (popups show over its top
// screen), the photo library, and the picture a view shows by name.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "JQUICapture/CaptureSupport.h"
#include "support/RoutedWindow.h"
#include "Media/KVPhotoLibrary.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

namespace kvtest {

class RecordTest : public CaptureTest, public RoutedWindow {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        PHPhotoLibrary::kvReset();
        std::filesystem::create_directories(KVPhotoLibrary::libraryPath());
        PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
    }
    void TearDown() override {
        if (window) window->setHidden(true);
        closeRoutedWindow();
        PHPhotoLibrary::kvReset();
        CaptureTest::TearDown();
        KVDeviceProfile::setCurrent("iPhoneX");
    }
    void showWindow(const std::string& device = "iPhoneX") {
        KVDeviceProfile::setCurrent(device);
        openWindow();
        window->setFrame(UIScreen::mainScreen()->bounds());
        window->layoutIfNeeded();
    }
    // The picture name an image shows ("camera_take_photo_grey_ic").
    static std::string pictureName(const std::shared_ptr<UIImage>& image) {
        if (!image) return "";
        std::string name = std::filesystem::path(image->path()).stem().string();
        return name.substr(0, name.find('@'));
    }
};

}  // namespace kvtest
