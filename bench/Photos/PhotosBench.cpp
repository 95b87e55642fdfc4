// A photo library of 1,000 photos (1024 x 768 JPEGs, generated) and the
// picker's grid over it:
//  - the first grid screen: the 28 newest photos' thumbnails (the seven
//    rows a 375 x 812 screen shows, 276 x 276 pixels each) asked through the
//    picker's helper and delivered on the main loop, in milliseconds, beside
//    the same 28 thumbnails decoded by libjpeg-turbo's scaled decode alone,
//    one after the other in one thread (the reference), and the ratio;
//  - scrolling the whole grid: every screen of thumbnails in turn, the
//    previous screen's requests cancelled as a reused cell does, with the
//    process's peak resident memory and the image cache's bytes at the end.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <turbojpeg.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Dispatch/KVClock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSPathUtilities.h"
#include "Media/KVPhotoLibrary.h"
#include "Media/PHImageManager.h"
#include "Media/PHPhotoLibrary.h"
#include "Photos/KVPhotoSet.h"
#include "QVImagePicker/QVImagePickerHelper.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 1000;
constexpr size_t kScreen = 28;
constexpr double kSide = 276;

struct Library {
    fs::path root;
    std::vector<QVAssetPtr> assets;  // oldest first
    Library() {
        RunLoop::main().adoptCurrentThreadAsMain();
        root = fs::temp_directory_path() / ("kv-photos-bench-" + std::to_string(::getpid()));
        fs::create_directories(root);
        KVAppContainer::setRoot(root.string());
        KVWritePhotoAlbum(fs::path(KVPhotoLibrary::libraryPath()) / KVPhotoLibrary::kCameraRoll, kPhotos, 1024, 768);
        PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
        assets = QVImagePickerHelper::fetchImageAssetsViaCollectionResults(PHAsset::fetchAssetsWithOptions(nullptr));
    }
    ~Library() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Library& library() {
    static Library made;
    return made;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Asks for one screen of thumbnails and runs the main loop until each came.
void showScreen(const std::vector<QVAssetPtr>& screen) {
    size_t arrived = 0;
    for (const auto& asset : screen) {
        QVImagePickerHelper::fetchImageWithAsset(asset, CGSizeMake(kSide, kSide),
                                                 [&arrived](const std::shared_ptr<UIImage>&) { ++arrived; });
    }
    RunLoop::main().runUntil([&] { return arrived == screen.size(); }, 60);
}

// The reference: the same files read and decoded at libjpeg-turbo's
// smallest DCT scale that covers the thumbnail, one after the other.
void decodeAlone(const std::vector<QVAssetPtr>& screen) {
    tjhandle tj = tjInitDecompress();
    int count = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&count);
    std::vector<uint8_t> pixels;
    for (const auto& asset : screen) {
        std::ifstream in(asset->asset->kvFilePath(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        int w = 0, h = 0, sub = 0, cs = 0;
        tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &cs);
        int bw = w, bh = h;
        for (int i = 0; i < count; ++i) {
            const int sw = TJSCALED(w, factors[i]), sh = TJSCALED(h, factors[i]);
            if (sw >= kSide && sh >= kSide && sw * sh < bw * bh) {
                bw = sw;
                bh = sh;
            }
        }
        pixels.resize(size_t(bw) * size_t(bh) * 4);
        tjDecompress2(tj, bytes.data(), bytes.size(), pixels.data(), bw, 0, bh, TJPF_RGBA, TJFLAG_FASTDCT);
        benchmark::DoNotOptimize(pixels.data());
    }
    tjDestroy(tj);
}

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_FirstGridScreen(benchmark::State& state) {
    auto& lib = library();
    const std::vector<QVAssetPtr> screen(lib.assets.end() - long(kScreen), lib.assets.end());
    double ours = 0, alone = 0;
    for (auto _ : state) {
        PHImageManager::kvEmptyCache();
        for (const auto& asset : screen) asset->cacheImage = nullptr;
        const auto start = Clock::now();
        showScreen(screen);
        ours += ms(Clock::now() - start);
        const auto reference = Clock::now();
        decodeAlone(screen);
        alone += ms(Clock::now() - reference);
    }
    const double n = double(state.iterations());
    state.counters["thumbnails_ready_ms"] = ours / n;
    state.counters["turbojpeg_alone_ms"] = alone / n;
    state.counters["ratio"] = ours / alone;
    state.SetLabel("28 thumbnails of 1024x768 JPEGs at 276x276");
}

void BM_ScrollWholeGrid(benchmark::State& state) {
    auto& lib = library();
    for (auto _ : state) {
        PHImageManager::kvEmptyCache();
        // From the newest screen up to the oldest, as the grid opens at the
        // bottom; each new screen cancels what the last one still asked.
        std::vector<QVAssetPtr> previous;
        for (long end = long(lib.assets.size()); end > 0; end -= long(kScreen)) {
            for (const auto& asset : previous) QVImagePickerHelper::cancelFetchWithAssets(asset);
            const long begin = std::max<long>(0, end - long(kScreen));
            std::vector<QVAssetPtr> screen(lib.assets.begin() + begin, lib.assets.begin() + end);
            showScreen(screen);
            previous = screen;
        }
    }
    state.counters["peak_rss_MB"] = peakMegabytes();
    state.counters["cache_MB"] = double(PHImageManager::kvCachedBytes()) / (1024.0 * 1024.0);
    state.counters["cache_limit_MB"] = double(PHImageManager::kCacheBytes) / (1024.0 * 1024.0);
    state.SetLabel("1,000 photos, 36 screens");
}

}  // namespace

BENCHMARK(BM_FirstGridScreen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrollWholeGrid)->Unit(benchmark::kMillisecond)->Iterations(1);
