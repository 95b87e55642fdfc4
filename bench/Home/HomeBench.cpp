// The home feed's costs, each beside a reference that does only the
// unavoidable part, and the ratio:
//   BM_FeedRows  a feed of 40 cards (every kind, 3 media a card, 4 products a
//                product card) as the API host answers it: the text parsed,
//                mapped to the feed model and built into the table's rows
//                (µs per feed), beside parsing the same text alone
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "QVHome/Data/QVHomePageResourceModel.h"
#include "QVHome/Data/QVHomePageRowBuilder.h"
#include "UIKit/KVTestDriver.h"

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

}  // namespace
