// The CDN's picture catalogue as the app meets it: every picture through the
// web image library, the thumbnail query, the server's refusals and caching
// headers, bad pictures that must never take the cache down, and the cache's
// limits under many real pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "Graphics/CGContext.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "LocalServer/KVBrandImages.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSURLSession.h"
#include "Net/NSURLSessionConfiguration.h"
#include "WebImageTestSupport.h"

namespace fs = std::filesystem;
using namespace webimagetest;

namespace {

// What one download left behind. `done` turns true only when the completion callback has run, so
// an answer that carries nothing can be told from one that never came.
struct Fetched {
    bool done = false;
    std::shared_ptr<UIImage> image;
    std::optional<NSData> data;
    NSErrorPtr error;
};

class CatalogueTest : public WebImageTest {
protected:
    std::string url(const std::string& nameAndQuery) { return KVBrandImages::url(server(), nameAndQuery); }

    // Through the library's downloader: the image and the bytes as they came.
    Fetched fetch(const std::string& address) {
        // The callback shares ownership of the result, so one that comes after the wait below has
        // given up still writes into live memory.
        auto out = std::make_shared<Fetched>();
        KVImageDownloader::sharedDownloader()->downloadImageWithURL(
            NSURL::URLWithString(address), 0, nullptr,
            [out](const std::shared_ptr<UIImage>& image, const std::optional<NSData>& data, const NSErrorPtr& error,
                  bool) {
                out->done = true;
                out->image = image;
                out->data = data;
                out->error = error;
            });
        // Turns the main run loop until the callback has run, for at most 15 seconds. The check is
        // an EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns one. After a timeout the caller gets a Fetched with `done` false
        // and the other fields empty.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return out->done; }, 15)) << address;
        return *out;
    }

    // A plain GET over HTTP with its answer's headers.
    std::shared_ptr<NSHTTPURLResponse> head(const std::string& path, const std::string& ifNoneMatch = "") {
        auto request = NSMutableURLRequest::requestWithURL(
            NSURL::URLWithString(server().baseURL(KVServerHost::CDN, false) + path));
        // An empty tag means the header is left out altogether, which makes the request an
        // unconditional one.
        if (!ifNoneMatch.empty()) request.setValue(ifNoneMatch, "If-None-Match");
        std::shared_ptr<NSHTTPURLResponse> answer;
        bool done = false;
        // No URL cache: it would answer a 304 with the 200 it kept.
        auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
        configuration->setURLCache(nullptr);
        NSURLSession::sessionWithConfiguration(configuration, nullptr, nullptr)
            ->dataTaskWithRequest(request,
                                  [&](const std::optional<NSData>&, const std::shared_ptr<NSURLResponse>& response,
                                      const NSErrorPtr&) {
                                      // The cast leaves null when there was no response or when it
                                      // is not an HTTP one, so a failed request reaches the caller
                                      // as a null answer.
                                      answer = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
                                      done = true;
                                  })
            ->resume();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 15));
        return answer;
    }

    // Tells the format from the leading bytes alone, whatever the name or the Content-Type says.
    // `rfind(x, 0) == 0` is a prefix test. In WebP, bytes 4 to 7 hold a length that differs from
    // file to file, so only "RIFF" and the "WEBP" at offset 8 are compared. The size is checked
    // first, because `substr(8)` throws on a string shorter than 8 bytes.
    static std::string kind(const NSData& bytes) {
        const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 12));
        if (head.rfind("\xFF\xD8\xFF", 0) == 0) return "jpeg";
        if (head.rfind("\x89PNG", 0) == 0) return "png";
        if (head.rfind("GIF8", 0) == 0) return "gif";
        if (head.size() == 12 && head.rfind("RIFF", 0) == 0 && head.substr(8) == "WEBP") return "webp";
        return "other";
    }

    // Path of the picture a view shows after a failed load. Tests compare it with the path of the
    // view's image to recognise the error picture.
    std::string watermarkPath() { return UIImage_jq_imageNamed("common_watermark", "JQWebImage")->path(); }
};

}  // namespace

// Each picture is fetched twice: through a view, which gives the decoded image cut down to what
// the view needs, and through the downloader, which gives the bytes whose format is checked.
TEST_F(CatalogueTest, EveryKindOfPictureArrivesWithItsSizeFormatAndFrames) {
    struct Case {
        const char* name;
        int width, height;
        const char* kind;
        bool animated;
    } cases[] = {
        {"banner-1.jpg", 750, 467, "jpeg", false},   {"banner-4.webp", 750, 467, "webp", false},
        {"card-6.jpg", 690, 460, "jpeg", false},     {"product-12.png", 400, 400, "png", false},
        {"product-7.webp", 400, 400, "webp", false}, {"doodle.gif", 240, 60, "gif", true},
        {"float-icon.gif", 150, 150, "gif", true},   {"float-icon.png", 150, 150, "png", false},
        {"tail-logo.png", 750, 160, "png", false},   {"pool-banner-3.jpg", 750, 300, "jpeg", false},
        {"reservation-2.jpg", 690, 388, "jpeg", false}, {"session-notice-1.jpg", 690, 66, "jpeg", false},
    };
    const fs::path pictures = kvtest::pictureDir("JQWebImage");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = newView();
        jq_setDefault(view);
        auto result = load(view, url(c.name));
        wait(result);
        ASSERT_TRUE(result->image);
        EXPECT_EQ(view->image(), result->image);
        // The picture's own size in points, its pixels no more than cover the
        // 100-point view at the screen's scale.
        EXPECT_NEAR(result->image->size().width, c.width, 1);
        EXPECT_NEAR(result->image->size().height, c.height, 1);
        // The factor at which the picture just covers 300 by 300 pixels, so the larger of the two
        // ratios counts. For card-6.jpg, 690 by 460, it is 300/460, and the expected pixels are
        // 450 by 300. The 1e-6 keeps a product that should be exactly 450 from being floored to
        // 449. A picture with a side under 300, such as doodle.gif at 240 by 60, gives a factor
        // above 1, and the cap at `side` then keeps its own pixels: nothing is enlarged.
        const double cover = std::max(300.0 / c.width, 300.0 / c.height);
        const auto covering = [cover](int side) {
            return std::min<long>(side, std::max<long>(300, long(std::floor(side * cover + 1e-6))));
        };
        EXPECT_EQ(result->image->pixelWidth(), covering(c.width));
        EXPECT_EQ(result->image->pixelHeight(), covering(c.height));
        EXPECT_EQ(result->image->kvFrameCount() > 1, c.animated);
        if (c.animated) EXPECT_GT(result->image->duration(), 0);
        EXPECT_EQ(kind(*fetch(url(c.name)).data), c.kind);
        // Drawn pictures, not flat fills: corners and centre differ.
        const auto cg = result->image->kvFrameAtIndex(0)->CGImage();
        EXPECT_NE(cg->pixelAt(2, 2), cg->pixelAt(cg->width() / 2, cg->height() / 2));
        // The extension is added to the full name, not put in its place, as float-icon.gif and
        // float-icon.png would otherwise write to the same file.
        KVWritePNGFile(cg, (pictures / (std::string(c.name) + ".png")).string());
    }
    if (auto animated = fetch(url("float-icon.gif")).image) {
        // The frames really differ: the ring turns.
        ASSERT_GE(animated->kvFrameCount(), 2u);
        EXPECT_NE(animated->kvFrameAtIndex(0)->CGImage()->rgbaData(),
                  animated->kvFrameAtIndex(animated->kvFrameCount() / 2)->CGImage()->rgbaData());
    }
    // The failure codes gather over the whole loop, so this one check covers every load through a
    // view above.
    EXPECT_TRUE(delegate->codes.empty());
}

// In the rows below, `x` fits the picture inside the box and a 0 leaves that side free: 300x0 on a
// 750 by 467 banner gives 467 * 300 / 750 = 186.8, so 187 rows. 200x200 on a 690 by 460 card gives
// 200 by 133. `y` fills the box exactly, as 150y100 does with a square product. With `enlarge=0` a
// 400-pixel picture stays at 400 in an 800y800 box, and with `enlarge=1` it grows to 800. Without
// `type` the JPEG stays a JPEG.
TEST_F(CatalogueTest, TheThumbnailQueryResizesAndConverts) {
    struct Case {
        const char* request;
        int width, height;
        const char* kind;
        // A pad's colour at the left edge's middle, where one is asked.
        std::optional<KVRGBA> edge = std::nullopt;
    } cases[] = {
        {"banner-1.jpg?imageView&thumbnail=300x0&quality=75&type=webp", 300, 187, "webp"},
        {"banner-2.jpg?imageView&thumbnail=0x100&quality=75&type=webp", 161, 100, "webp"},
        {"product-1.png?imageView&thumbnail=150y100&quality=75&type=webp", 150, 100, "webp"},
        {"card-1.jpg?imageView&thumbnail=200x200&quality=75&type=png", 200, 133, "png"},
        {"card-2.jpg?imageView&thumbnail=345x0&quality=60", 345, 230, "jpeg"},
        {"product-2.png?imageView&thumbnail=800y800&quality=75&enlarge=0&type=webp", 400, 400, "webp"},
        {"product-2.png?imageView&thumbnail=800y800&quality=75&enlarge=1&type=webp", 800, 800, "webp"},
        {"reservation-1.jpg?imageView&&type=webp", 690, 388, "webp"},
        {"doodle.gif?imageView&thumbnail=120x0&quality=75&type=webp", 120, 30, "webp"},
        // Padded to the box's width with the colour (Base64 of "#ff0000",
        // of "#0000ff"): a picture narrower than the box, never enlarged.
        {"product-2.png?imageView&thumbnail=800x0&quality=75&pad=0_0_I2ZmMDAwMA==&type=png", 800, 400, "png",
         KVRGBA{255, 0, 0, 255}},
        {"card-1.jpg?imageView&thumbnail=345x0&quality=75&pad=0_0_IzAwMDBmZg==&type=png", 345, 230, "png"},
        {"product-2.png?imageView&thumbnail=200y200&quality=75&pad=300_0_IzAwMDBmZg==&type=png", 300, 200, "png",
         KVRGBA{0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const Fetched got = fetch(url(c.request));
        // gtest evaluates the streamed message only when the assertion fails, so a null error is
        // not dereferenced here.
        ASSERT_FALSE(got.error) << got.error->localizedDescription();
        ASSERT_TRUE(got.image);
        EXPECT_EQ(got.image->pixelWidth(), c.width);
        EXPECT_EQ(got.image->pixelHeight(), c.height);
        EXPECT_EQ(kind(*got.data), c.kind);
        // A 400-pixel picture on an 800-pixel canvas leaves 200 pixels of colour on each side, and
        // a 200-pixel one on 300 leaves 50, so column 0 is pure padding. The exact comparison
        // works because these rows ask for PNG, which is lossless; WebP at quality 75 could shift
        // the colour. The padded card already fills its 345 pixels, so it has no edge to check.
        if (c.edge) {
            const auto cg = got.image->CGImage();
            EXPECT_EQ(cg->pixelAt(0, cg->height() / 2), *c.edge);
            EXPECT_NE(cg->pixelAt(cg->width() / 2, cg->height() / 2), *c.edge) << "the picture itself, centred";
        }
    }
}

TEST_F(CatalogueTest, UnknownNamesClimbingNamesAndBadQueriesAreRefused) {
    // A folder of its own, with a hidden file and a link that leads out of it.
    kvtest::TempDir outside("kv-pictures-outside");
    // A real picture, so a 404 for it can't be put down to unreadable contents: if the link or the
    // climbing name were followed, there would be something to serve.
    kvtest::writeFile(outside.path() / "secret.jpg",
                      kvtest::readFile(KVBrandImages::pictureDirectory() + "/card-1.jpg"));
    kvtest::TempDir folder("kv-pictures");
    kvtest::writeFile(folder.path() / "own.png", imagetest::png(8, 8));
    kvtest::writeFile(folder.path() / ".hidden.png", imagetest::png(8, 8));
    fs::create_symlink(outside.path() / "secret.jpg", folder.path() / "link.jpg");
    KVBrandImages::install(server(), folder.path().string());

    // Names that must not be served give 404 and queries that can't be carried out give 400. Every
    // 400 row asks for own.png, which the first row shows is served, so the query alone is at
    // fault. Rows that test another parameter use the workable thumbnail 4x0, so that the size is
    // not what gets refused. In the climbing name the slashes are written as %2F, which keeps it a
    // single path segment until it is decoded.
    struct Case {
        std::string path;
        long status;
    } cases[] = {
        {"/img/own.png", 200},
        {"/img/banner-1.jpg", 404},  // the catalogue is another folder now
        {"/img/nothing.png", 404},
        {"/img/.hidden.png", 404},
        {"/img/link.jpg", 404},
        {"/img/..%2F" + outside.path().filename().string() + "%2Fsecret.jpg", 404},
        {"/img/%2E%2E", 404},
        {"/img/", 404},
        {"/img/own.png?imageView&thumbnail=abc&type=webp", 400},
        {"/img/own.png?imageView&thumbnail=0x0&type=webp", 400},
        {"/img/own.png?imageView&thumbnail=99999x0&type=webp", 400},
        {"/img/own.png?imageView&thumbnail=4x0&quality=0&type=webp", 400},
        {"/img/own.png?imageView&thumbnail=4x0&type=tiff", 400},
        {"/img/own.png?imageView&thumbnail=4x0&pad=0_0&type=png", 400},
        {"/img/own.png?imageView&thumbnail=4x0&pad=0_0_I2Y0ZjQ=&type=png", 400},  // "#f4f4" is no colour
        {"/img/own.png?imageView&thumbnail=4x0&pad=0_0_!!!!&type=png", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto answer = head(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->statusCode(), c.status);
    }
    // Through the library, a refusal is a failed load showing the error picture.
    auto view = newView();
    jq_setDefault(view);
    auto result = load(view, server().baseURL(KVServerHost::CDN) + "/img/link.jpg");
    wait(result);
    // The 404 must come through as a status code error, and the view must still end up with a
    // picture, the error one.
    ASSERT_TRUE(result->error);
    EXPECT_EQ(result->error->code, KVWebImageErrorInvalidDownloadStatusCode);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->path(), watermarkPath());
}

TEST_F(CatalogueTest, PicturesCarryCachingHeadersAndAnUnchangedOneAnswers304) {
    auto answer = head("/img/product-3.png");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->statusCode(), 200);
    EXPECT_EQ(answer->valueForHTTPHeaderField("Content-Type"), std::optional<std::string>("image/png"));
    EXPECT_EQ(answer->valueForHTTPHeaderField("Cache-Control"), std::optional<std::string>("public, max-age=31536000"));
    EXPECT_TRUE(answer->valueForHTTPHeaderField("Last-Modified"));
    const auto etag = answer->valueForHTTPHeaderField("ETag");
    ASSERT_TRUE(etag);
    // Sending the tag back unchanged proves that the client's copy is current, so 304 is enough. A
    // tag that doesn't match must bring the full 200 answer, or a client would go on showing an
    // outdated picture.
    EXPECT_EQ(head("/img/product-3.png", *etag)->statusCode(), 304);
    EXPECT_EQ(head("/img/product-3.png", "\"another\"")->statusCode(), 200);
    // A thumbnail is another resource: its own tag.
    const auto thumbnail = head("/img/product-3.png?imageView&thumbnail=100x0&quality=75&type=webp");
    EXPECT_EQ(thumbnail->valueForHTTPHeaderField("Content-Type"), std::optional<std::string>("image/webp"));
    EXPECT_NE(thumbnail->valueForHTTPHeaderField("ETag"), etag);
    for (const char* name : {"banner-1.jpg", "banner-1.webp", "doodle.gif"}) {
        static const std::map<std::string, std::string> types = {
            {"jpg", "image/jpeg"}, {"webp", "image/webp"}, {"gif", "image/gif"}};
        // `extension()` includes the dot, so ".jpg" is cut to "jpg" to match the map's keys.
        const std::string ext = fs::path(name).extension().string().substr(1);
        EXPECT_EQ(head(std::string("/img/") + name)->valueForHTTPHeaderField("Content-Type"),
                  std::optional<std::string>(types.at(ext)))
            << name;
    }
}

// For each fault the load must fail, show the error picture, report one code and leave nothing on
// disk. The same view then loads a good picture, which shows that the failure left no state behind
// in the view or the cache.
TEST_F(CatalogueTest, BadPicturesShowTheErrorPictureAndNeverTakeTheCacheDown) {
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    struct Case {
        const char* name;
        KVBrandImages::ImageFault fault;
    } cases[] = {
        {"banner-3.jpg", KVBrandImages::ImageFault::Truncated},
        {"product-4.png", KVBrandImages::ImageFault::Truncated},
        {"banner-3.webp", KVBrandImages::ImageFault::Truncated},
        {"float-icon.gif", KVBrandImages::ImageFault::Truncated},
        {"text.jpg", KVBrandImages::ImageFault::NotImage},
        {"huge.jpg", KVBrandImages::ImageFault::Huge},
    };
    for (const auto& c : cases) KVBrandImages::setFault(server(), c.name, c.fault);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The codes add up from load to load, so they are emptied here for the count of exactly
        // one below to concern this picture alone.
        delegate->codes.clear();
        auto view = newView();
        jq_setDefault(view);
        auto result = load(view, url(c.name));
        wait(result);
        EXPECT_FALSE(result->image);
        ASSERT_TRUE(result->error);
        // Cancellation would also leave an error and no image, but it would mean that the load was
        // dropped, not that the bytes were rejected.
        EXPECT_NE(result->error->code, KVWebImageErrorCancelled);
        ASSERT_TRUE(view->image());
        EXPECT_EQ(view->image()->path(), watermarkPath());
        EXPECT_EQ(view->contentMode(), UIViewContentMode::Center);
        EXPECT_EQ(delegate->codes.size(), 1u);
        // One request: the failed picture is not fetched again on its own.
        EXPECT_EQ(KVBrandImages::requestCount(server(), c.name), 1);
        // An empty block run synchronously returns once the work queued before it has finished.
        // Without it, the disk check could run ahead of a write still waiting and pass for the
        // wrong reason.
        dispatch_sync(cache->ioQueue(), [] {});
        EXPECT_FALSE(cache->diskImageDataExistsWithKey(url(c.name))) << "bad bytes are not kept";

        // The same view and the cache go on: a good picture loads right after.
        auto good = load(view, url("product-8.webp"));
        wait(good);
        ASSERT_TRUE(good->image);
        EXPECT_EQ(view->image(), good->image);
        // The error picture set the mode to Center, so a good load has to set it back, or a reused
        // view would show its picture unscaled.
        EXPECT_EQ(view->contentMode(), UIViewContentMode::ScaleAspectFill);
    }
    EXPECT_LE(cache->totalMemoryCost(), cache->maxMemoryCost());
    EXPECT_LE(cache->totalDiskSize(), cache->maxDiskSize());

    // Once the server mends the picture, a retry shows it.
    KVBrandImages::setFault(server(), "banner-3.jpg", KVBrandImages::ImageFault::None);
    auto view = newView();
    // The same address failed in the loop above, so this also shows that an earlier failure
    // doesn't bar an address from being loaded again.
    auto mended = load(view, url("banner-3.jpg"));
    wait(mended);
    ASSERT_TRUE(mended->image);
    EXPECT_NEAR(mended->image->size().width, 750, 1e-6);
}

TEST_F(CatalogueTest, MemoryAndDiskStayWithinTheirLimitsAcrossTheCatalogue) {
    auto cache = KVWebImageManager::sharedManager()->imageCache();
    const uint64_t memoryLimit = cache->maxMemoryCost(), diskLimit = cache->maxDiskSize();
    // Puts the limits back in its destructor, because the cache belongs to the shared manager and
    // outlives this test. A plain call at the end would be skipped whenever an ASSERT returns
    // early.
    struct Restore {
        std::shared_ptr<KVImageCache> cache;
        uint64_t memory, disk;
        ~Restore() {
            cache->setMaxMemoryCost(memory);
            cache->setMaxDiskSize(disk);
        }
    } restore{cache, memoryLimit, diskLimit};
    // Room for two banners in memory and about three JPEG banners on disk.
    const uint64_t banner = 750u * 467u * 4u;
    cache->setMaxMemoryCost(2 * banner + 1000);
    cache->setMaxDiskSize(90 * 1024);

    // The order matters further down: the front name, banner-1.jpg, is the oldest by the end and
    // the back one, card-6.jpg, the newest.
    std::vector<std::string> names;
    for (int i = 1; i <= 4; ++i) names.push_back("banner-" + std::to_string(i) + ".jpg");
    for (int i = 1; i <= 4; ++i) names.push_back("banner-" + std::to_string(i) + ".webp");
    for (int i = 1; i <= 6; ++i) names.push_back("card-" + std::to_string(i) + ".jpg");
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        auto view = newView();
        auto result = load(view, url(name));
        wait(result);
        ASSERT_TRUE(result->image);
        EXPECT_LE(cache->totalMemoryCost(), cache->maxMemoryCost());
        // Disk work goes through the queue, so it is drained before the size on disk is measured.
        // The memory total is checked without waiting.
        dispatch_sync(cache->ioQueue(), [] {});
        EXPECT_LE(cache->totalDiskSize(), cache->maxDiskSize());
    }
    // The newest stay: the last picture comes from memory, an old one is asked again.
    auto view = newView();
    auto last = load(view, url(names.back()));
    wait(last);
    EXPECT_EQ(last->cacheType, KVImageCacheType::Memory);
    // Comes after the check on the newest picture, which it would otherwise throw out of memory.
    // With memory empty, a cache type of None for the oldest picture means that the disk had let
    // it go too.
    cache->clearMemory();
    auto first = load(view, url(names.front()));
    wait(first);
    ASSERT_TRUE(first->image);
    EXPECT_EQ(first->cacheType, KVImageCacheType::None);
    // One request from the loop and one from the reload just made.
    EXPECT_EQ(KVBrandImages::requestCount(server(), names.front()), 2);

    // A file larger than the whole disk budget is not kept (it would push
    // every other file out first).
    cache->setMaxDiskSize(10 * 1024);
    // Lets disk work that is already queued finish, so that it doesn't mix with the load that
    // follows.
    dispatch_sync(cache->ioQueue(), [] {});
    auto big = load(view, url("banner-2.jpg"));
    wait(big);
    ASSERT_TRUE(big->image);
    dispatch_sync(cache->ioQueue(), [] {});
    EXPECT_FALSE(cache->diskImageDataExistsWithKey(url("banner-2.jpg")));
    EXPECT_LE(cache->totalDiskSize(), cache->maxDiskSize());
}
