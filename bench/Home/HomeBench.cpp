// The home feed's costs, each beside a reference that does only the
// unavoidable part, and the ratio:
//   BM_FeedRows  a feed of 40 cards (every kind, 3 media a card, 4 products a
//                product card) as the API host answers it: the text parsed,
//                mapped to the feed model and built into the table's rows
//                (µs per feed), beside parsing the same text alone
//   BM_FirstScreen the home screen from its creation to its first screen laid
//                out (ms): the feed fetched from the local server's CDN host
//                (a loopback HTTPS call), the rows built and the visible cells
//                filled with their pictures from the image cache, beside the
//                same feed request sent alone
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "Dispatch/RunLoop.h"
#include "JQWebImage/JQLifecycleWebImage.h"
#include "JQWebImage/Loader/KVImageDownloader.h"
#include "JQWebImage/Loader/KVWebImageManager.h"
#include "LocalServer/KVBrandImageServer.h"
#include "LocalServer/KVBrandHomeServer.h"
#include "QVHome/Data/QVHomePageCDNRequest.h"
#include "QVHome/Data/QVHomePageResourceModel.h"
#include "QVHome/Data/QVHomePageRowBuilder.h"
#include "QVHome/QVHomePageViewController.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;
double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

nlohmann::json media(int card, int i) {
    return {{"aspectRatio", 690.0 / 460}, {"pictureUrl", "https://cdn.local/img/card-" + std::to_string(1 + (card + i) % 6) + ".jpg"},
            {"jumpUrl", "zuderezado://goodsdetail?spuId=" + std::to_string(card * 10 + i)}, {"title", "图片"},
            {"type", 1}, {"text", ""}, {"subTitle", ""}, {"videoUrl", ""}};
}

nlohmann::json product(int card, int i) {
    const int n = card * 10 + i;
    return {{"aspectRatio", 1}, {"desc", "当季鲜品"}, {"jumpType", 1},
            {"jumpUrl", "zuderezado://goodsdetail?spuId=" + std::to_string(n)},
            {"pictureUrl", "https://cdn.local/img/product-" + std::to_string(1 + n % 12) + ".png"},
            {"item", {{"categoryId", "C1"}, {"categoryName", "乳品"}, {"itemCode", "I" + std::to_string(n)},
                      {"itemName", "有机纯牛奶 250ml×12"}, {"outPrice", 6990}, {"priceStringWithYuan", "¥69.9"},
                      {"pictureUrl", "https://cdn.local/img/product-" + std::to_string(1 + n % 12) + ".png"},
                      {"unitId", "U1"}, {"unitName", "箱"}}}};
}

// The API host's answer: the envelope around 40 cards of the six kinds.
std::string feedText() {
    static const int kinds[] = {101, 102, 103, 104, 105, 106};
    nlohmann::json cards = nlohmann::json::array();
    for (int c = 0; c < 40; ++c) {
        const int kind = kinds[c % 6];
        nlohmann::json card = {{"id", kind}, {"title", "本周精选 " + std::to_string(c)}, {"subTitles", {"每周上新", "限时"}},
                               {"subtitleColor", "CAA85B"}, {"tipTitle", "活动规则"}, {"tipUrl", "zuderezado://webview?url=x"}};
        nlohmann::json list = nlohmann::json::array();
        if (kind == 106) {
            card["type"] = 1;
            for (int i = 0; i < 4; ++i) list.push_back(product(c, i));
        } else {
            for (int i = 0; i < 3; ++i) list.push_back(media(c, i));
        }
        card["mediaUrls"] = list;
        cards.push_back(card);
    }
    nlohmann::json data = {{"cards", cards},
                           {"doodle", {{"jumpUrl", "zuderezado://search"}, {"pictureUrl", "https://cdn.local/img/doodle.gif"}}},
                           {"logoUrl", "https://cdn.local/img/tail-logo.png"},
                           {"search", {{"display", true}, {"jumpUrl", ""}, {"keywords", {"牛奶"}}}},
                           {"message", {{"jumpUrl", "zuderezado://messages"}, {"unReadCount", 3}}}};
    return nlohmann::json{{"code", 2000}, {"message", "success"}, {"data", data}}.dump();
}

void prepare() {
    static bool once = [] {
        KVTestDriver::prepareEnvironment();
        return true;
    }();
    (void)once;
}

void BM_FeedRows(benchmark::State& state) {
    prepare();
    const std::string text = feedText();
    Clock::duration full{}, parseOnly{};
    size_t rows = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        const auto json = nlohmann::json::parse(text);
        const auto feed = QVHomePageResourceModel::modelWithJSON(json["data"]);
        const auto built = QVHomePageBuildRows(feed);
        rows = built.size();
        benchmark::DoNotOptimize(built.data());
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
        auto t2 = Clock::now();
        full += t1 - t0;
        parseOnly += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_feed"] = us(full) / n;
    state.counters["parse_only_us"] = us(parseOnly) / n;
    state.counters["ratio"] = us(full) / us(parseOnly);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FeedRows)->Unit(benchmark::kMicrosecond);

// The local server with the home endpoints, and the main bundle with its
// certificate, as the request tests have them.
class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment* const environment = new Environment();
        return *environment;
    }

private:
    Environment() : AppServerEnvironment("kv-homebench") {
        KVBrandHome::install(server());
        KVBrandImages::install(server());
        std::make_shared<JQLifecycleWebImage>()->applicationWillFinishLaunchingWithOptions(nullptr, {});
        const std::string der = kvtest::readFile(KVTestServerCertificateDER);
        KVImageDownloader::sharedDownloader()->setPinnedCertificates(std::vector<NSData>{NSData(der.begin(), der.end())});
    }
};

// The pictures of every view under `view`.
void collectPictures(const UIView& view, std::set<const UIImage*>& out) {
    if (auto image = dynamic_cast<const UIImageView*>(&view); image && image->image()) out.insert(image->image().get());
    for (const auto& child : view.subviews()) collectPictures(*child, out);
}

// The first screen shown once, its pictures downloaded from the local
// server into the image cache's memory (each by URL and the size its view
// shows it at), as for a member who saw the screen before. Answers the
// pictures the first screen's cells showed.
std::set<const UIImage*> cacheFeedPictures(const std::shared_ptr<UIWindow>& window) {
    auto screen = std::make_shared<QVHomePageViewController>();
    window->setRootViewController(screen);
    RunLoop::main().runUntil([&] { return !screen->staticData().empty(); }, 20);
    window->layoutIfNeeded();
    RunLoop::main().runUntilIdle(20);
    std::set<const UIImage*> pictures;
    for (const auto& cell : screen->tableView()->visibleCells()) collectPictures(*cell, pictures);
    window->setRootViewController(nullptr);
    screen.reset();
    RunLoop::main().runUntilIdle();
    return pictures;
}

void BM_FirstScreen(benchmark::State& state) {
    prepare();
    Environment::shared();
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    const auto pictures = cacheFeedPictures(window);
    Clock::duration full{}, request{};
    size_t shown = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto screen = std::make_shared<QVHomePageViewController>();
        window->setRootViewController(screen);
        RunLoop::main().runUntil([&] { return !screen->staticData().empty(); }, 20);
        window->layoutIfNeeded();
        // What is due now, not the screen's other requests still on their
        // way (float icon, unread count).
        RunLoop::main().runUntil([] { return true; });
        auto t1 = Clock::now();
        shown = 0;
        for (const auto& cell : screen->tableView()->visibleCells()) {
            std::set<const UIImage*> cellPictures;
            collectPictures(*cell, cellPictures);
            shown += std::any_of(cellPictures.begin(), cellPictures.end(),
                                 [&](const UIImage* p) { return pictures.count(p) > 0; });
        }
        RunLoop::main().runUntilIdle();
        window->setRootViewController(nullptr);
        screen.reset();
        RunLoop::main().runUntilIdle();

        auto t2 = Clock::now();
        bool answered = false;
        auto alone = std::make_shared<QVHomePageCDNRequest>();
        alone->startWithSuccess([&](const auto&, const auto&, const std::any&) { answered = true; },
                                [&](const auto&, const NSErrorPtr&) { answered = true; });
        RunLoop::main().runUntil([&] { return answered; }, 20);
        auto t3 = Clock::now();
        full += t1 - t0;
        request += t3 - t2;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_screen"] = us(full) / 1000 / n;
    state.counters["request_only_ms"] = us(request) / 1000 / n;
    state.counters["ratio"] = us(full) / us(request);
    state.counters["cells_with_cached_picture"] = static_cast<double>(shown);
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
