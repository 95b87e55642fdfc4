// The picker tests' fixture: a fresh container whose photo library holds the
// generated pictures with full access, a key window with a plain root
// screen to present from, and a delegate that records what the picker
// sends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSUserDefaults.h"
#include "LWUI/Assets/LWAssetAsyncImageManager.h"
#include "Media/PHImageManager.h"
#include "QVImagePicker/QVImagePickerController.h"
#include "QVImagePicker/QVImagePickerHelper.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"
#include "support/PhotoLibrarySupport.h"
#include "support/TestSupport.h"

namespace pickertest {

// Keeps what the picker reports so that a test can check it afterwards; the fixture hands the same
// delegate to each picker it presents.
class RecordingPickerDelegate : public QVImagePickerControllerDelegate {
public:
    // Each call adds one list, so the size of sent is the number of sends, while the flag keeps
    // the last call's value.
    void qvImagePickerControllerSendImagesIsFullImage(QVImagePickerController*, const std::vector<QVAssetPtr>& assets,
                                                      bool isFullImage) override {
        sent.push_back(assets);
        fullImage = isFullImage;
    }
    void qvImagePickerControllerDidCancel(QVImagePickerController* picker) override {
        ++cancels;
        // Closing is the delegate's part after a cancel; a test clears dismissOnCancel to see that
        // the picker does not close by itself.
        if (dismissOnCancel && picker) picker->dismissViewControllerAnimated(false);
    }
    std::vector<std::vector<QVAssetPtr>> sent;
    bool fullImage = false;
    int cancels = 0;
    bool dismissOnCancel = true;
};

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // The container comes first, so the defaults and the photo library set up after it belong
        // to this test's own folder.
        KVAppContainer::setRoot(container_.path().string());
        NSUserDefaults::resetStandardUserDefaults();
        // With an album remembered, a picker would open on that album's grid and not on the album
        // list.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(kQVImagePickerStoredGroupKey);
        kvtest::fillPhotoLibrary();
        // The manager is shared by the whole program; tests count its request numbers from 0.
        LWAssetAsyncImageManager::sharedInstance()->kvReset();
        window_ = std::make_shared<UIWindow>();
        root_ = std::make_shared<UIViewController>();
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        driver_.settle();
    }
    void TearDown() override {
        // Requests still under way are let finish before the windows and the library they report
        // to are reset.
        KVTestDriver::runUntil([] { return PHImageManager::kvPendingRequestCount() == 0; });
        KVTestDriver::resetUIState();
        driver_.settle(5);
        PHPhotoLibrary::kvReset();
    }

    // Presents a picker for up to maxCount photos and waits until it shows.
    std::shared_ptr<QVImagePickerController> present(int maxCount) {
        // The picker is fully set up before it is presented. Albums and photos may still be
        // loading on return, so callers wait for them.
        auto picker = std::make_shared<QVImagePickerController>();
        picker->setImagePickerDelegate(delegate_);
        picker->setMaxCount(maxCount);
        picker->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
        root_->presentViewController(picker, false);
        driver_.settle();
        return picker;
    }

    void picture(const std::string& name) {
        EXPECT_TRUE(driver_.renderScreenToPNG((kvtest::pictureDir("QVImagePicker") / name).string())) << name;
    }

    // Declared first and so destroyed last, after the window and the screens.
    kvtest::TempDir container_{"kv-picker"};
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIViewController> root_;
    std::shared_ptr<RecordingPickerDelegate> delegate_ = std::make_shared<RecordingPickerDelegate>();
    KVTestDriver driver_;
};

}  // namespace pickertest
