// The photo library read as albums and assets, its pictures requested at a
// size (degraded then final, cancelled, synchronous, from many threads),
// change blocks that create assets, and the files it must refuse.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "Media/AVURLAsset.h"
#include "Media/KVMovieFile.h"
#include "Media/KVPhotoDecoder.h"
#include "Media/KVPhotoLibrary.h"
#include "Media/PHAsset.h"
#include "Media/PHAssetChangeRequest.h"
#include "Media/PHAssetCollection.h"
#include "Media/PHImageManager.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/UIImage.h"
#include "support/PhotoLibrarySupport.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// One call of a request's result handler as request() records it. The picture is null when the
// request failed or was refused, and info then says why or how it ended.
struct Delivery {
    std::shared_ptr<UIImage> image;
    nlohmann::json info;
    // Whether the handler ran on the thread that called request(), which in these tests is the one
    // SetUp adopts as main.
    bool onMain = false;
};

// Each test gets its own temporary container with a freshly filled library, so files added,
// removed or saved by one test are never seen by the next. The tests drive the main run loop
// themselves: an asynchronous answer arrives only while one of them runs it.
class PhotoAssetsTest : public ::testing::Test {
protected:
    // The container root is set before the library is filled, because the library's folder lies
    // under that root.
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        KVAppContainer::setRoot(dir_.path().string());
        kvtest::fillPhotoLibrary();
    }
    // A test that stops early at a failed ASSERT can leave requests running. They are drained
    // before the library is reset, and dir_, being a member, outlives this method, so no request
    // loses its files halfway.
    void TearDown() override {
        RunLoop::main().runUntil([] { return PHImageManager::kvPendingRequestCount() == 0; });
        PHPhotoLibrary::kvReset();
    }

    // Looks an asset up by its "album/file" identifier. An identifier that names nothing is left
    // out of the fetch result, so tests that depend on the asset being there check it first.
    PHAssetPtr asset(const std::string& identifier) {
        return PHAsset::fetchAssetsWithLocalIdentifiers({identifier}, nullptr)->firstObject();
    }

    // Every delivery of one asynchronous request, up to its final one.
    std::vector<Delivery> request(const PHAssetPtr& a, CGSize size, PHImageContentMode mode,
                                  const PHImageRequestOptions* options = nullptr,
                                  PHImageRequestID* id = nullptr) {
        // The handler shares ownership of the list, so a delivery that comes after the wait below
        // has given up still writes into live memory.
        auto deliveries = std::make_shared<std::vector<Delivery>>();
        const auto main = std::this_thread::get_id();
        const auto made = PHImageManager::defaultManager()->requestImageForAsset(
            a, size, mode, options, [deliveries, main](const std::shared_ptr<UIImage>& image, const nlohmann::json& info) {
                deliveries->push_back({image, info, std::this_thread::get_id() == main});
            });
        if (id) *id = made;
        // Waits for a delivery that is not marked degraded. A missing key counts as final, so an
        // answer that carries only an error ends the wait too. With a degraded picture and then
        // the full one, the first leaves the condition false and the second makes it true, and
        // both are returned.
        EXPECT_TRUE(RunLoop::main().runUntil([&] {
            return !deliveries->empty() && !deliveries->back().info.value(PHImageResultIsDegradedKey, false);
        }));
        return *deliveries;
    }

    kvtest::TempDir dir_{"kv-photo-assets"};
};

// The counts here describe the filled library that other tests lean on: 12 assets in the camera
// roll and 17 in all.
TEST_F(PhotoAssetsTest, AlbumsAndAssetsComeFromTheLibraryFolder) {
    const auto smart = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::SmartAlbum, PHAssetCollectionSubtype::AlbumRegular, nullptr);
    ASSERT_EQ(smart->count(), 1u);
    EXPECT_EQ(smart->firstObject()->localizedTitle(), "相机胶卷");

    PHFetchOptions nonEmpty;
    // Restricts the fetch to albums with something in them. The order checked below matters too,
    // since the video album is later taken as user->lastObject().
    nonEmpty.nonEmptyAlbumsOnly = true;
    const auto user = PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionType::Album,
                                                                       PHAssetCollectionSubtype::Any, &nonEmpty);
    std::vector<std::string> titles;
    for (const auto& c : user->objects()) titles.push_back(c->localizedTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"旅行", "视频"}));

    PHFetchOptions images;
    // This filter serves twice: on the camera roll, where all 12 assets pass, and on the video
    // album, where nothing does.
    images.mediaType = PHAssetMediaType::Image;
    const auto roll = PHAsset::fetchAssetsInAssetCollection(smart->firstObject(), &images);
    ASSERT_EQ(roll->count(), 12u);
    // Oldest first; every format of the set is an image asset.
    EXPECT_EQ(roll->firstObject()->localIdentifier(), "100KVPIC/IMG_0001.JPG");
    EXPECT_EQ(roll->lastObject()->localIdentifier(), "100KVPIC/IMG_0012.JPG");
    // Compares each asset with the one before it, hence the start at 1. Equal dates are allowed.
    for (size_t i = 1; i < roll->count(); ++i)
        EXPECT_LE(roll->objectAtIndex(i - 1)->creationDate(), roll->objectAtIndex(i)->creationDate());
    // The photo stored turned (900 x 1200 pixels, tagged to be shown
    // turned clockwise) reports its upright size.
    const auto turned = asset("100KVPIC/IMG_0004.JPG");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelWidth(), 1200u);
    EXPECT_EQ(turned->pixelHeight(), 900u);

    const auto videos = PHAsset::fetchAssetsInAssetCollection(user->lastObject(), nullptr);
    ASSERT_EQ(videos->count(), 1u);
    EXPECT_EQ(videos->firstObject()->mediaType(), PHAssetMediaType::Video);
    // The same album gave one asset without a filter, so the zero comes from the media type and
    // not from an empty album.
    EXPECT_EQ(PHAsset::fetchAssetsInAssetCollection(user->lastObject(), &images)->count(), 0u);

    PHFetchOptions newestFirst;
    newestFirst.sortAscending = false;
    // A fetch without a collection spans the albums: the camera roll's 12 and the 5 in the two
    // user albums, one of them the video.
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(&newestFirst)->count(), 17u);
}

// An identifier is a relative path, so it must not be able to lead out of the library folder.
TEST_F(PhotoAssetsTest, IdentifiersNameOneFileOfOneAlbum) {
    fs::create_directories(dir_.path() / "outside");
    // The file outside is a real, readable JPEG. If it is left out of the result, that is because
    // of where it lies and not because of what it holds.
    kvtest::writeFile(dir_.path() / "outside" / "x.JPG", kvtest::readFile(KVPhotoLibrary::libraryPath() + "/100KVPIC/IMG_0001.JPG"));
    // Both dotted names lead to the same place: in the second, the first ".." only undoes the step
    // into 100KVPIC. The unknown album and the absolute path are dropped as well, without failing
    // the whole fetch, and the two good names keep the order in which they were asked for.
    const auto found = PHAsset::fetchAssetsWithLocalIdentifiers(
        {"旅行/TRIP_02.JPG", "nope/IMG.JPG", "../../outside/x.JPG", "100KVPIC/../../../outside/x.JPG",
         "100KVPIC/IMG_0003.JPG", "/etc/passwd"},
        nullptr);
    ASSERT_EQ(found->count(), 2u);
    EXPECT_EQ(found->objectAtIndex(0)->localIdentifier(), "旅行/TRIP_02.JPG");
    EXPECT_EQ(found->objectAtIndex(1)->localIdentifier(), "100KVPIC/IMG_0003.JPG");
}

// Separates two kinds of bad file: those whose header cannot be accepted, which never become
// assets, and those with a good header and broken content, which are listed but fail when their
// picture is requested.
TEST_F(PhotoAssetsTest, FilesThatAreNotUsablePicturesAreNoAssetsOrGiveNoPicture) {
    const fs::path album = fs::path(KVPhotoLibrary::libraryPath()) / "杂项";
    fs::create_directories(album);
    const std::string jpeg = kvtest::readFile(KVPhotoLibrary::libraryPath() + "/100KVPIC/IMG_0001.JPG");
    kvtest::writeFile(album / "notes.JPG", std::string("not a picture at all"));
    // Half of a JPEG keeps its header, so the size can still be read, while the picture data ends
    // too early to decode.
    kvtest::writeFile(album / "cut.JPG", jpeg.substr(0, jpeg.size() / 2));
    // A PNG whose header claims 20000 x 20000: refused from the header.
    std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0};
    // Zero padding makes the file longer than its header, so it is not turned away merely for
    // being a few bytes long.
    huge.resize(4096, 0);
    kvtest::writeFile(album / "huge.PNG", huge);
    // The content is a whole, valid JPEG, so only the leading dot of its name can keep it out of
    // the album.
    kvtest::writeFile(album / ".hidden.JPG", jpeg);

    // 20000 x 20000 is 400 million pixels, about 1.6 GB at four bytes each. Both the probe and the
    // decoder must say no before a bitmap of that size is allocated.
    EXPECT_FALSE(KVPhotoDecoder::probeData(NSData(huge.begin(), huge.end())));
    EXPECT_FALSE(KVPhotoDecoder::decodeFile((album / "huge.PNG").string()));

    const auto collection =
        PHAssetCollection::fetchAssetCollectionsWithLocalIdentifiers({"杂项"}, nullptr)->firstObject();
    ASSERT_TRUE(collection);
    const auto assets = PHAsset::fetchAssetsInAssetCollection(collection, nullptr);
    ASSERT_EQ(assets->count(), 1u);  // only the cut JPEG has a readable header
    EXPECT_EQ(assets->firstObject()->localIdentifier(), "杂项/cut.JPG");

    const auto got = request(assets->firstObject(), CGSizeMake(200, 200), PHImageContentMode::AspectFill);
    // A failure comes as one final delivery with a null picture and an error in its info, so a
    // caller waiting for an answer is not left waiting.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].image);
    EXPECT_TRUE(got[0].info.contains(PHImageErrorKey));

    // A library with no folder at all has no albums and no assets.
    fs::remove_all(KVPhotoLibrary::libraryPath());
    // No change notice is sent after the folder is removed, so the fetch itself has to cope with
    // its absence.
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->count(), 0u);
    EXPECT_EQ(PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionType::SmartAlbum,
                                                              PHAssetCollectionSubtype::Any, nullptr)
                  ->count(),
              0u);
}

// Fitting takes the smaller of the two scales and filling the larger. For the 1200 x 900 photo in
// a 300 x 300 target these are 300/1200 = 1/4, giving 300 x 225, and 300/900 = 1/3, giving 400 x
// 300, which exact mode crops to 300 x 300. A scale above 1 is not applied, so the 5000 x 5000
// target returns 1200 x 900.
TEST_F(PhotoAssetsTest, PicturesComeAtTheAskedSizeUprightAndOnTheMainQueue) {
    struct Case {
        const char* record;
        const char* identifier;
        CGSize target;
        PHImageContentMode mode;
        int width, height;
    } cases[] = {
        {"fit a wide JPEG", "100KVPIC/IMG_0001.JPG", {300, 300}, PHImageContentMode::AspectFit, 300, 225},
        {"fill exactly: the middle", "100KVPIC/IMG_0001.JPG", {300, 300}, PHImageContentMode::AspectFill, 300, 300},
        {"turned JPEG upright", "100KVPIC/IMG_0004.JPG", {300, 300}, PHImageContentMode::AspectFit, 300, 225},
        {"tall JPEG", "100KVPIC/IMG_0002.JPG", {300, 300}, PHImageContentMode::AspectFit, 225, 300},
        {"never enlarged", "100KVPIC/IMG_0001.JPG", {5000, 5000}, PHImageContentMode::AspectFit, 1200, 900},
        {"maximum size", "100KVPIC/IMG_0012.JPG", PHImageManagerMaximumSize, PHImageContentMode::AspectFit, 1600, 1200},
        {"PNG", "100KVPIC/IMG_0009.PNG", {100, 100}, PHImageContentMode::AspectFit, 100, 100},
        {"GIF", "100KVPIC/IMG_0010.GIF", {320, 320}, PHImageContentMode::AspectFit, 320, 240},
        {"WebP", "100KVPIC/IMG_0011.WEBP", {480, 480}, PHImageContentMode::AspectFit, 480, 360},
    };
    for (const auto& c : cases) {
        // Exact mode makes the filled picture match the target to the pixel. Without it the
        // uncropped 400 x 300 would come back, as checked after the loop.
        PHImageRequestOptions exact;
        exact.resizeMode = PHImageRequestOptionsResizeMode::Exact;
        const auto got = request(asset(c.identifier), c.target, c.mode, &exact);
        ASSERT_FALSE(got.empty()) << c.record;
        // Several rows ask for the same photo, so a smaller picture held from an earlier row may
        // be delivered first as degraded. Only the last delivery has to have the expected size.
        const auto& last = got.back();
        ASSERT_TRUE(last.image) << c.record;
        EXPECT_TRUE(last.onMain) << c.record;
        EXPECT_EQ(last.image->pixelWidth(), c.width) << c.record;
        EXPECT_EQ(last.image->pixelHeight(), c.height) << c.record;
    }
    // Without the exact mode a covering picture is the whole photo.
    const auto covering = request(asset("100KVPIC/IMG_0001.JPG"), CGSizeMake(300, 300), PHImageContentMode::AspectFill);
    EXPECT_EQ(covering.back().image->pixelWidth(), 400);
    EXPECT_EQ(covering.back().image->pixelHeight(), 300);
    // The sun of the turned photo is in its top-left corner once upright.
    const auto upright = request(asset("100KVPIC/IMG_0004.JPG"), CGSizeMake(300, 300), PHImageContentMode::AspectFit);
    // In the 300 x 225 result this point is a twelfth of the way across and a ninth of the way
    // down. High red and green with low blue is the sun's yellow. The size alone would not show
    // which way the photo was turned.
    const KVRGBA sun = upright.back().image->CGImage()->pixelAt(25, 25);
    EXPECT_GT(sun.r, 200);
    EXPECT_GT(sun.g, 150);
    EXPECT_LT(sun.b, 120);
}

TEST_F(PhotoAssetsTest, AHeldSmallerPictureComesFirstAsDegraded) {
    const auto photo = asset("100KVPIC/IMG_0012.JPG");
    // Fills 100 x 100 from 1600 x 1200, so the picture is about 133 x 100. It comes alone because
    // nothing smaller is held yet, and it is what the next request finds.
    const auto thumb = request(photo, CGSizeMake(100, 100), PHImageContentMode::AspectFill);
    ASSERT_EQ(thumb.size(), 1u);

    const auto big = request(photo, CGSizeMake(800, 800), PHImageContentMode::AspectFit);
    ASSERT_EQ(big.size(), 2u);
    // Read with [] and not with a default, so the key has to be present in both deliveries, true
    // in the first and false in the second.
    EXPECT_TRUE(big[0].info[PHImageResultIsDegradedKey].get<bool>());
    EXPECT_EQ(big[0].image->pixelWidth(), thumb[0].image->pixelWidth());
    EXPECT_FALSE(big[1].info[PHImageResultIsDegradedKey].get<bool>());
    EXPECT_EQ(big[1].image->pixelWidth(), 800);
    // Both deliveries carry the same request number, which lets a caller match a late final
    // picture to the request it made.
    EXPECT_EQ(big[0].info[PHImageResultRequestIDKey], big[1].info[PHImageResultRequestIDKey]);

    // High quality asks for the final picture alone.
    PHImageRequestOptions high;
    high.deliveryMode = PHImageRequestOptionsDeliveryMode::HighQualityFormat;
    EXPECT_EQ(request(photo, CGSizeMake(600, 600), PHImageContentMode::AspectFit, &high).size(), 1u);
}

// Cancelling does not silence a request: its handler is still called once, with no picture and
// with the cancelled flag set, so callers can clean up in one place.
TEST_F(PhotoAssetsTest, ACancelledRequestEndsOnceWithoutAPicture) {
    auto deliveries = std::make_shared<std::vector<nlohmann::json>>();
    const auto manager = PHImageManager::defaultManager();
    const auto id = manager->requestImageForAsset(asset("100KVPIC/IMG_0012.JPG"), CGSizeMake(500, 500),
                                                  PHImageContentMode::AspectFit, nullptr,
                                                  [deliveries](const auto& image, const nlohmann::json& info) {
                                                      EXPECT_FALSE(image);
                                                      deliveries->push_back(info);
                                                  });
    // The main loop has not run since the request was made, so no delivery can have been handled
    // there yet. The second cancel must change nothing and add no further answer.
    manager->cancelImageRequest(id);
    manager->cancelImageRequest(id);
    ASSERT_TRUE(RunLoop::main().runUntil([] { return PHImageManager::kvPendingRequestCount() == 0; }));
    // Gives a wrongly repeated delivery the chance to arrive before the deliveries are counted.
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(deliveries->size(), 1u);
    // The defaults here and on the next line are the opposite of what is expected, so a missing
    // key fails the test instead of passing unnoticed.
    EXPECT_TRUE((*deliveries)[0].value(PHImageCancelledKey, false));
    EXPECT_FALSE((*deliveries)[0].value(PHImageResultIsDegradedKey, true));
}

// Four threads make 12 requests each, 48 in all, and some are cancelled while others are still
// being made. Cancelled or not, each must end in exactly one final delivery.
TEST_F(PhotoAssetsTest, RequestsFromManyThreadsEachEndExactlyOnce) {
    const auto assets = PHAsset::fetchAssetsWithOptions(nullptr)->objects();
    std::atomic<int> finals{0}, extra{0};
    std::mutex idsMutex;
    std::vector<PHImageRequestID> ids;
    // Has no lock because only the handlers touch it, and those run one after another on the main
    // thread. The list of ids is filled by the worker threads and needs idsMutex.
    std::map<PHImageRequestID, int> perRequest;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                // The index runs from 0 to 47 and wraps round the 17 assets, so threads ask for
                // the same asset at different widths, and the video is among those asked for.
                const auto& a = assets[size_t(t * 12 + i) % assets.size()];
                const auto id = PHImageManager::defaultManager()->requestImageForAsset(
                    a, CGSizeMake(64 + i, 64), PHImageContentMode::AspectFill, nullptr,
                    [&](const auto&, const nlohmann::json& info) {
                        // Degraded pictures are extras that may or may not come, so only final
                        // deliveries are counted.
                        if (info.value(PHImageResultIsDegradedKey, false)) return;
                        ++finals;
                        if (++perRequest[info[PHImageResultRequestIDKey].get<int>()] > 1) ++extra;
                    });
                std::lock_guard lock(idsMutex);
                ids.push_back(id);
                // Every third one is cancelled from another thread than its maker.
                if (ids.size() % 3 == 0) {
                    // The victim is the id before the newest: at three ids it is ids[1], at six
                    // ids[4], 16 cancels in all. It may belong to any of the four threads. The
                    // lock is held across the join, which works only because neither the
                    // cancelling thread nor the handlers take idsMutex.
                    const auto victim = ids[ids.size() - 2];
                    std::thread([victim] { PHImageManager::defaultManager()->cancelImageRequest(victim); }).join();
                }
            }
        });
    }
    // While the main thread waits here its run loop stands still, so neither making nor cancelling
    // a request may depend on the loop running. The deliveries are handled in the wait that
    // follows.
    for (auto& thread : threads) thread.join();
    // Cancelled requests count too, so the target is the full 48.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finals.load() == 48; }));
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(finals.load(), 48);
    EXPECT_EQ(extra.load(), 0);
    // Sorting puts equal numbers side by side, where adjacent_find can see them. The threads have
    // been joined, so the list needs no lock any more.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "request numbers are unique";
    // The cache must keep to its limit even after being filled by many requests at once.
    EXPECT_LE(PHImageManager::kvCachedBytes(), PHImageManager::kCacheBytes);
}

// The size and length come from the movie file itself, and the movie handed out plays the
// library's own file, not a copy.
TEST_F(PhotoAssetsTest, AVideoKnowsItsSizeAndLengthAndGivesItsMovie) {
    kvtest::writeFile(fs::path(KVPhotoLibrary::libraryPath()) / "视频" / "CLIP.MP4", KVMovieFileData(2.0));
    PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
    const auto clip = asset("视频/CLIP.MP4");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->pixelWidth(), 192u);
    EXPECT_EQ(clip->pixelHeight(), 108u);
    EXPECT_NEAR(clip->duration(), 2.0, 0.05);
    EXPECT_EQ(asset("100KVPIC/IMG_0001.JPG")->duration(), 0);

    // The movie, or none with the reason, once, off the main thread.
    auto movieOf = [](const PHAssetPtr& a) {
        auto answer = std::make_shared<std::pair<std::shared_ptr<AVAsset>, nlohmann::json>>();
        auto done = std::make_shared<std::atomic<int>>(0);
        PHVideoRequestOptions options;
        options.networkAccessAllowed = true;
        PHImageManager::defaultManager()->requestAVAssetForVideo(
            a, &options, [answer, done](const std::shared_ptr<AVAsset>& movie, const nlohmann::json& info) {
                *answer = {movie, info};
                // Counted only after the answer is stored. The waiting thread reads the answer
                // once it sees the atomic counter above zero, so this order is what makes that
                // read valid.
                ++*done;
            });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done->load() > 0; }));
        EXPECT_EQ(done->load(), 1);
        return *answer;
    };
    const auto played = movieOf(clip);
    auto urlAsset = std::dynamic_pointer_cast<AVURLAsset>(played.first);
    ASSERT_TRUE(urlAsset);
    EXPECT_EQ(urlAsset->URL()->path(), clip->kvFilePath());
    EXPECT_FALSE(played.second.contains(PHImageErrorKey));

    struct Case {
        const char* record;
        PHAssetPtr asset;
    } cases[] = {
        {"a picture", asset("100KVPIC/IMG_0001.JPG")},
        {"a video file that holds no movie", asset("视频/MOV_0001.MP4")},
        {"no asset", nullptr},
    };
    // Each refusal must still call the handler, with an error in place of a movie. The second case
    // is listed in the library as a video and fails only when its movie is asked for.
    for (const auto& c : cases) {
        const auto refused = movieOf(c.asset);
        EXPECT_FALSE(refused.first) << c.record;
        EXPECT_TRUE(refused.second.contains(PHImageErrorKey)) << c.record;
    }
    // The clip was fetched while access was granted. Holding the asset is not enough: permission
    // is checked again when the movie is requested.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied);
    EXPECT_FALSE(movieOf(clip).first) << "no permission";
}

// Permission applies both to fetching assets and to requesting the picture of an asset already in
// hand.
TEST_F(PhotoAssetsTest, WithoutPermissionNothingIsReadable) {
    // Fetched before access is withdrawn, since the same lookup would find nothing inside the
    // loop.
    const auto photo = asset("100KVPIC/IMG_0001.JPG");
    for (auto status : {PHAuthorizationStatus::NotDetermined, PHAuthorizationStatus::Denied,
                        PHAuthorizationStatus::Restricted}) {
        PHPhotoLibrary::kvSetAuthorizationStatus(status);
        EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->count(), 0u) << int(status);
        const auto got = request(photo, CGSizeMake(100, 100), PHImageContentMode::AspectFit);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FALSE(got[0].image) << int(status);
    }
    // Limited access counts as readable here and sees the same 17 assets as full access.
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Limited);
    EXPECT_EQ(PHAsset::fetchAssetsWithOptions(nullptr)->count(), 17u);
}

TEST_F(PhotoAssetsTest, SynchronousRequestsAnswerOnTheCallingThread) {
    PHImageRequestOptions sync;
    sync.synchronous = true;
    const auto photo = asset("旅行/TRIP_01.JPG");
    std::shared_ptr<UIImage> got;
    std::thread::id where;
    // A worker thread is used so that the calling thread and the main thread can be told apart.
    // The main thread is blocked in join() meanwhile, so an answer routed through its run loop
    // could never arrive.
    std::thread worker([&] {
        PHImageManager::defaultManager()->requestImageForAsset(photo, CGSizeMake(256, 256), PHImageContentMode::AspectFit,
                                                               &sync, [&](const auto& image, const nlohmann::json&) {
                                                                   got = image;
                                                                   where = std::this_thread::get_id();
                                                               });
        // Checked straight after the call without waiting: a synchronous request has called its
        // handler by the time it returns, which is also why the handler may capture locals by
        // reference.
        EXPECT_TRUE(got);
        EXPECT_EQ(where, std::this_thread::get_id());
    });
    worker.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->pixelWidth(), 256);

    std::optional<NSData> data;
    std::string type;
    // Asks for the file's data and not for a decoded picture. The photo is therefore not turned
    // upright; its orientation is reported beside the data for the caller to apply, and the size
    // must equal that of the file on disk.
    PHImageManager::defaultManager()->requestImageDataForAsset(
        asset("100KVPIC/IMG_0004.JPG"), &sync,
        [&](const std::optional<NSData>& d, const std::string& uti, UIImageOrientation orientation, const nlohmann::json&) {
            data = d;
            type = uti;
            EXPECT_EQ(orientation, UIImageOrientationRight);
        });
    ASSERT_TRUE(data);
    EXPECT_EQ(type, "public.jpeg");
    EXPECT_EQ(data->size(), fs::file_size(KVPhotoLibrary::libraryPath() + "/100KVPIC/IMG_0004.JPG"));
}

// Counts change notices. The counter is atomic so that it does not matter which thread the library
// calls from.
class CountingObserver : public PHPhotoLibraryChangeObserver {
public:
    void photoLibraryDidChange(const PHChange&) override { ++changes; }
    std::atomic<int> changes{0};
};

// Runs several change blocks against one library in turn, so the later counts include what the
// earlier blocks saved.
TEST_F(PhotoAssetsTest, ChangeBlocksCreateAssetsAllOrNothing) {
    auto observer = std::make_shared<CountingObserver>();
    PHPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(observer);
    EXPECT_FALSE(PHAssetChangeRequest::creationRequestForAssetFromImage(
        UIImage::imageWithContentsOfFile(KVPhotoLibrary::libraryPath() + "/旅行/TRIP_01.JPG")))
        << "no request outside a change block";

    struct Outcome {
        bool done = false, success = false;
        NSErrorPtr error;
        std::vector<std::string> identifiers;
    };
    // Runs one change block to completion and returns what came of it. The outcome is shared with
    // both callbacks, and the block receives its identifier list to fill, because a created
    // asset's identifier is already known through its placeholder while the block is still
    // running.
    const auto change = [&](std::function<void(std::vector<std::string>&)> block) {
        auto outcome = std::make_shared<Outcome>();
        PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
            [outcome, block] { block(outcome->identifiers); },
            [outcome](bool success, const NSErrorPtr& error) {
                outcome->success = success;
                outcome->error = error;
                outcome->done = true;
            });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome->done; }));
        return outcome;
    };

    const std::string source = (dir_.path() / "picture.png").string();
    // The copy lies outside the library folder, so it is not an asset itself and can be added as a
    // new one.
    fs::copy_file(KVPhotoLibrary::libraryPath() + "/100KVPIC/IMG_0009.PNG", source);
    const auto saved = change([&](std::vector<std::string>& ids) {
        auto image = UIImage::imageWithContentsOfFile(KVPhotoLibrary::libraryPath() + "/旅行/TRIP_01.JPG");
        ids.push_back(PHAssetChangeRequest::creationRequestForAssetFromImage(image)->placeholderForCreatedAsset()->localIdentifier());
        ids.push_back(PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(NSURL::fileURLWithPath(source))
                          ->placeholderForCreatedAsset()
                          ->localIdentifier());
    });
    ASSERT_TRUE(saved->success);
    // New files continue the numbering after IMG_0012. The picture passed as an image is stored as
    // a JPEG, while the one passed as a file keeps its PNG type.
    EXPECT_EQ(saved->identifiers, (std::vector<std::string>{"100KVPIC/IMG_0013.JPG", "100KVPIC/IMG_0014.PNG"}));
    const auto fetched = PHAsset::fetchAssetsWithLocalIdentifiers(saved->identifiers, nullptr);
    ASSERT_EQ(fetched->count(), 2u);
    EXPECT_EQ(fetched->objectAtIndex(0)->pixelWidth(), 1024u);
    EXPECT_EQ(fetched->objectAtIndex(1)->pixelWidth(), 800u);
    // Two assets were created but one notice is expected, because observers are told once for each
    // change and not once for each asset.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return observer->changes.load() == 1; }));

    // A file that is no picture spoils the whole change.
    const std::string text = (dir_.path() / "notes.jpg").string();
    kvtest::writeFile(text, std::string("hello"));
    const auto refused = change([&](std::vector<std::string>&) {
        // This request is valid on its own. It is here to show that it is dropped together with
        // the bad one after it.
        PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(NSURL::fileURLWithPath(source));
        PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(NSURL::fileURLWithPath(text));
    });
    EXPECT_FALSE(refused->success);
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(refused->error->code, KVPhotoLibraryErrorInvalidResource);
    // The roll's 12 and the 2 saved above make 14. A fifteenth would mean that the valid half of
    // the refused change had been kept.
    EXPECT_EQ(KVPhotoLibrary::assetPaths().size(), 14u);

    // Videos go in as videos; a picture handed in as a video does not.
    const auto video = change([&](std::vector<std::string>& ids) {
        ids.push_back(PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(
                          NSURL::fileURLWithPath(KVPhotoLibrary::libraryPath() + "/视频/MOV_0001.MP4"))
                          ->placeholderForCreatedAsset()
                          ->localIdentifier());
    });
    ASSERT_TRUE(video->success);
    EXPECT_EQ(PHAsset::fetchAssetsWithLocalIdentifiers(video->identifiers, nullptr)->firstObject()->mediaType(),
              PHAssetMediaType::Video);
    // The PNG that was accepted as an image is refused here, so the file's content has to match
    // the kind of request.
    EXPECT_FALSE(change([&](std::vector<std::string>&) {
                     PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(NSURL::fileURLWithPath(source));
                 })->success);

    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied);
    // The same file was saved without trouble earlier, so the error can come only from the missing
    // permission.
    const auto denied = change([&](std::vector<std::string>&) {
        PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(NSURL::fileURLWithPath(source));
    });
    ASSERT_TRUE(denied->error);
    EXPECT_EQ(denied->error->code, KVPhotoLibraryErrorAccessDenied);
    PHPhotoLibrary::sharedPhotoLibrary()->unregisterChangeObserver(observer);
}

}  // namespace
