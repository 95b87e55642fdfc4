// The photo library over the camera-roll folder: saved pictures are real
// JPEG files numbered on from the last, a batch is all or nothing, and a
// library without permission refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "Graphics/CGContext.h"
#include "Media/KVPhotoLibrary.h"
#include "UIKit/UIImage.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// At scale 1 a point is a pixel, so picture(30, 40) gives an image of 30 by 40 pixels. The image
// has to be taken before the context ends, because ending it pops the context it is read from.
std::shared_ptr<UIImage> picture(CGFloat width, CGFloat height) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Gives a test its own temporary folder as the app's root, so the library starts empty and
// numbering begins at 1. The authorization status is static and would outlive a test, so it is set
// both before and after one.
class PhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVAppContainer::setRoot(dir_.path().string());
        KVPhotoLibrary::kvSetAuthorizationStatus(KVPhotoAuthorizationStatus::Authorized);
    }
    void TearDown() override { KVPhotoLibrary::kvSetAuthorizationStatus(KVPhotoAuthorizationStatus::Authorized); }

    struct Saved {
        bool called = false;
        bool onMain = false;
        std::vector<std::string> identifiers;
        NSErrorPtr error;
    };
    // Turns the asynchronous save into a plain call by running the main loop until the completion
    // has been called. The completion writes to a local by reference, so the wait has to come
    // before the return.
    Saved save(const std::vector<std::shared_ptr<UIImage>>& images) {
        Saved saved;
        KVPhotoLibrary::saveImages(images, [&](const std::vector<std::string>& identifiers, const NSErrorPtr& error) {
            saved.called = true;
            saved.onMain = std::this_thread::get_id() == mainThread_;
            saved.identifiers = identifiers;
            saved.error = error;
        });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return saved.called; }));
        return saved;
    }

    kvtest::TempDir dir_{"kv-photos"};
    std::thread::id mainThread_ = std::this_thread::get_id();
};

TEST_F(PhotoLibraryTest, PicturesAreSavedInOrderAndNumberedOnFromTheLast) {
    auto first = save({picture(40, 30), picture(30, 40), picture(10, 10)});
    ASSERT_FALSE(first.error);
    EXPECT_TRUE(first.onMain);
    EXPECT_EQ(first.identifiers,
              (std::vector<std::string>{"100KVPIC/IMG_0001.JPG", "100KVPIC/IMG_0002.JPG", "100KVPIC/IMG_0003.JPG"}));
    auto file = UIImage::imageWithContentsOfFile(KVPhotoLibrary::libraryPath() + "/100KVPIC/IMG_0002.JPG");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pixelWidth(), 30);
    EXPECT_EQ(file->pixelHeight(), 40);

    // With 0001 gone two files are left, so numbering by count would give 0003, which is taken.
    // Going on from the last gives 0004, and 3 - 1 + 1 leaves three assets.
    fs::remove(KVPhotoLibrary::libraryPath() + "/100KVPIC/IMG_0001.JPG");
    auto next = save({picture(5, 5)});
    EXPECT_EQ(next.identifiers, (std::vector<std::string>{"100KVPIC/IMG_0004.JPG"})) << "never an earlier number again";
    EXPECT_EQ(KVPhotoLibrary::assetPaths().size(), 3u);
}

TEST_F(PhotoLibraryTest, ARefusedLibraryOrABadPictureSavesNothing) {
    KVPhotoLibrary::kvSetAuthorizationStatus(KVPhotoAuthorizationStatus::Denied);
    auto refused = save({picture(5, 5)});
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, KVPhotoLibraryErrorAccessDenied);
    EXPECT_TRUE(refused.identifiers.empty());

    KVPhotoLibrary::kvSetAuthorizationStatus(KVPhotoAuthorizationStatus::NotDetermined);
    // An undecided status does not refuse the save: the null picture fails it, with WriteFailed
    // and not AccessDenied. The good picture stands first, so a save that wrote as it went would
    // leave a file.
    auto partly = save({picture(5, 5), nullptr});
    ASSERT_TRUE(partly.error);
    EXPECT_EQ(partly.error->code, KVPhotoLibraryErrorWriteFailed);
    EXPECT_TRUE(KVPhotoLibrary::assetPaths().empty()) << "the good picture of the batch is not left behind";
}

}  // namespace
