// A flood of prefetches: 1,000, 3,000 and 10,000 different 256 x 256 PNGs
// (photo-like, about 200 KB a file) asked for at once through the pager's
// prefetcher (low-priority loads of the shared loader), against the local
// image server's "/img/<name>" over loopback, from an empty disk cache. One
// run of each count goes from the first request until every download has
// ended and every kept file is on disk.
// Counters: peak_MiB, the process's peak resident memory above where the run
// started (the in-process server included, its record of the requests
// emptied as they come); seconds for the whole flood;
// on_disk, the files the disk cache holds at the end; memory_cache_MiB, the
// decoded pictures the memory cache holds at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "Graphics/ImageIO.h"
#include "JQUI/Media/JQImagePrefetcherStrategy.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "LocalServer/KVBrandImageServer.h"
#include "LocalServer/KVBrandImages.h"
#include "support/AppServerEnvironment.h"
#include "support/PeakMemory.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 256;
constexpr int kDistinct = 16;  // different pictures; every name links to one of them

// A smooth gradient under fine noise, as a product photo's PNG compresses.
std::string photoPNG(int seed) {
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
    uint32_t state = 2463534242u + uint32_t(seed) * 7919u;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int noise = int(state % 24) - 12;
            uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
            p[0] = uint8_t(std::clamp(x + seed * 9 + noise, 0, 255));
            p[1] = uint8_t(std::clamp(y + noise, 0, 255));
            p[2] = uint8_t(std::clamp(255 - (x + y) / 2 + noise, 0, 255));
            p[3] = 255;
        }
    const auto data = KVImageEncodePNG(*CGImage::createWithRGBA(kSide, kSide, rgba.data(), 0, true));
    return std::string(data->begin(), data->end());
}

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment* const environment = new Environment();
        return *environment;
    }
    const fs::path& pictures() const { return pictures_; }

private:
    Environment() : AppServerEnvironment("kv-prefetchbench") {
        pictures_ = root() / "pictures";
        fs::create_directories(pictures_);
        for (int i = 0; i < kDistinct; ++i)
            kvtest::writeFile(pictures_ / ("photo-" + std::to_string(i) + ".png"), photoPNG(i));
        for (int i = 0; i < 10000; ++i)
            fs::create_hard_link(pictures_ / ("photo-" + std::to_string(i % kDistinct) + ".png"),
                                 pictures_ / ("p-" + std::to_string(i) + ".png"));
        KVBrandImages::install(server(), pictures_.string());
        // The environment is never destroyed (its server may still answer at
        // exit), so its folder of pictures and caches goes here.
        static const std::string folder = root().string();
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder, ec);
        });
        std::make_shared<JQLifecycleWebImage>()->applicationWillFinishLaunchingWithOptions(nullptr, {});
    }
    fs::path pictures_;
};

void BM_Prefetches(benchmark::State& state) {
    RunLoop::main().adoptCurrentThreadAsMain();
    auto& env = Environment::shared();
    const size_t count = static_cast<size_t>(state.range(0));
    std::vector<std::string> urls;
    for (size_t i = 0; i < count; ++i)
        urls.push_back(KVBrandImages::url(env.server(), "p-" + std::to_string(i) + ".png"));
    auto manager = KVWebImageManager::sharedManager();
    auto cache = manager->imageCache();
    auto downloader = manager->imageLoader();
    double peak = 0, seconds = 0;
    size_t onDisk = 0;
    for (auto _ : state) {
        RunLoop::main().runUntilIdle(20);
        env.wipeContainer();
        cache->clearMemory();
        manager->removeAllFailedURLs();
        const kvtest::PeakMemory memory;
        const auto t0 = std::chrono::steady_clock::now();
        {
            JQImagePrefetcherStrategy prefetcher;
            prefetcher.downloadImageWithURLs(urls);
            // Every load past its disk look-up (they were queued first),
            // every download ended and answered on the main thread, every
            // kept file written.
            dispatch_sync(cache->ioQueue(), [] {});
            RunLoop::main().runUntil(
                [&] {
                    // The server's record of the requests is no part of the app.
                    env.server().clearRequests();
                    return downloader->currentDownloadCount() == 0 && downloader->waitingDownloadCount() == 0;
                },
                1200);
            RunLoop::main().runUntilIdle(60);
            dispatch_sync(cache->ioQueue(), [] {});
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        peak = memory.grownMiB();
        onDisk = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(cache->diskCachePath(), ec)) onDisk += e.is_regular_file(ec);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["seconds"] = seconds;
    state.counters["on_disk"] = static_cast<double>(onDisk);
    state.counters["memory_cache_MiB"] = static_cast<double>(cache->totalMemoryCost()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_Prefetches)->Arg(1000)->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
