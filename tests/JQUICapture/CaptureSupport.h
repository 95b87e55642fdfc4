// What the capture tests share: a temporary app container (whose tmp/
// holds the clips and photos), the manual clock, and the camera devices
// and permissions reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Dispatch/KVClock.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "Graphics/CGImage.h"
#include "Media/AVAssetImageGenerator.h"
#include "Media/AVCaptureDevice.h"
#include "Media/AVURLAsset.h"
#include "Media/KVMovieFile.h"
#include "UIKit/KVTestDriver.h"
#include "support/TestSupport.h"

namespace kvtest {

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // The app bundle the build fills: the screens' pictures of "JQUI.bundle".
        NSBundle::setMainBundlePath(std::string(KV_TEST_BUILD_DIR) + "/bin/korvane-mall.bundle");
        previousRoot_ = KVAppContainer::root();
        KVAppContainer::setRoot(container_.str());
        std::filesystem::create_directories(NSTemporaryDirectory());
        KVClock::useManualClock(1700000000.0);
        AVCaptureDevice::kvReset();
        AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Authorized);
        AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeAudio, AVAuthorizationStatus::Authorized);
    }
    void TearDown() override {
        RunLoop::main().runUntilIdle();
        KVTestDriver::resetUIState();
        AVCaptureDevice::kvReset();
        KVClock::useRealClock();
        KVAppContainer::setRoot(previousRoot_);
        NSBundle::setMainBundlePath("");
    }
    // The files in the container's tmp/ whose names start with `prefix`.
    static std::vector<std::string> temporaryFiles(const std::string& prefix) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(NSTemporaryDirectory()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The frame number the movie shows at `seconds`.
    static std::optional<int64_t> frameNumberAt(const std::shared_ptr<NSURL>& movie, double seconds) {
        auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(AVURLAsset::URLAssetWithURL(movie));
        NSErrorPtr error;
        auto image = generator->copyCGImageAtTime(CMTimeMakeWithSeconds(seconds, 600), nullptr, &error);
        if (!image) return std::nullopt;
        return KVTestPatternFrameNumber(image);
    }

    TempDir container_{"kv-capture"};
    std::string previousRoot_;
};

}  // namespace kvtest
