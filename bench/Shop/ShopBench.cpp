// The shops file the app ships (Resources/qvshops.json, a few thousand
// stores), each figure beside a reference that does only the unavoidable
// part, and the ratio:
//   BM_LoadShopsFile      reading and indexing the file at start (ms, and the
//                         resident memory it adds, MB), beside parsing the
//                         text alone
//   BM_NearestShops       the nearby-shops list for a position (every record
//                         made a store and measured, nearest city found and
//                         listed; µs per query), beside a bare distance loop
//                         over the same coordinates
//   BM_CityLetterGrouping the pinyin first letter of every city named in the
//                         file, grouped (µs per pass), beside grouping by the
//                         first byte
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CoreLocation/CLLocation.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "QVFoundation/NSString+QVTools.h"
#include "QVLBS/QVLBSServices.h"
#include "QVShop/QVNearbyShopViewModel.h"
#include "QVShop/QVShopsDB.h"

namespace {

const std::string kShopsPath = std::string(KV_RESOURCES_DIR) + "/qvshops.json";

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

std::string fileText() {
    std::ifstream in(kShopsPath, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_LoadShopsFile(benchmark::State& state) {
    Clock::duration load{}, parse{};
    double addedMB = 0;
    size_t shops = 0;
    for (auto _ : state) {
        const double before = residentMB();
        auto start = Clock::now();
        auto db = std::make_shared<QVShopsDB>(kShopsPath);
        load += Clock::now() - start;
        addedMB = std::max(addedMB, residentMB() - before);
        shops = db->shopsDataMap() ? db->shopsDataMap()->size() : 0;
        benchmark::DoNotOptimize(db);

        start = Clock::now();
        auto parsed = KVJSONParse(fileText());
        parse += Clock::now() - start;
        benchmark::DoNotOptimize(parsed);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = ms(load) / n;
    state.counters["parse_only_ms"] = ms(parse) / n;
    state.counters["load/parse"] = ms(load) / ms(parse);
    state.counters["resident_MB"] = addedMB;
    state.counters["shops"] = static_cast<double>(shops);
}
BENCHMARK(BM_LoadShopsFile)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_NearestShops(benchmark::State& state) {
    RunLoop::main().adoptCurrentThreadAsMain();
    // The database reads the shops file through the offline-resource store:
    // an app bundle whose store bundle holds the shipped file.
    const std::filesystem::path bundle = std::filesystem::path(NSTemporaryDirectory()) / "shop-bench.bundle";
    std::filesystem::create_directories(bundle / "QVWebResource.bundle");
    std::error_code ec;
    std::filesystem::create_symlink(kShopsPath, bundle / "QVWebResource.bundle" / "qvshops.json", ec);
    NSBundle::setMainBundlePath(bundle.string());
    QVShopsDB::resetSharedDBForTesting();
    auto db = QVShopsDB::sharedDB();
    QVLBSServices::sharedServices()->setLastLocation(std::make_shared<CLLocation>(31.2304, 121.4737));
    std::vector<CLLocationCoordinate2D> points;
    for (const auto& [id, record] : db->shopsDataMap()->items()) {
        if (!record.is_object()) continue;
        QVShopInfoModel shop;
        shop.localFeedData(record);
        points.push_back({shop.lat, shop.lng});
    }
    const CLLocation member(31.2304, 121.4737);
    Clock::duration query{}, loop{};
    size_t listed = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        QVNearbyShopViewModel model;
        model.generateItemViewModelsWithProvinceName("上海市");
        query += Clock::now() - start;
        listed = model.itemViewModels.size();

        start = Clock::now();
        double nearest = 1e18;
        for (const auto& p : points) nearest = std::min(nearest, member.distanceFromLocation(CLLocation(p, 0, 0, -1, 0)));
        loop += Clock::now() - start;
        benchmark::DoNotOptimize(nearest);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["query_us"] = ms(query) * 1000.0 / n;
    state.counters["distance_loop_us"] = ms(loop) * 1000.0 / n;
    state.counters["query/loop"] = ms(query) / ms(loop);
    state.counters["stores"] = static_cast<double>(points.size());
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_NearestShops)->Unit(benchmark::kMicrosecond);

void BM_CityLetterGrouping(benchmark::State& state) {
    auto db = std::make_shared<QVShopsDB>(kShopsPath);
    std::set<std::string> names;
    for (const auto& [id, record] : db->shopsDataMap()->items()) {
        if (record.is_object() && record.contains("cityName") && record["cityName"].is_string()) {
            names.insert(record["cityName"].get<std::string>());
        }
    }
    const std::vector<std::string> cities(names.begin(), names.end());
    Clock::duration pinyin{}, bytes{};
    size_t groups = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::map<std::string, std::vector<std::string>> byLetter;
        for (const auto& city : cities) byLetter[getFirstLetter(city).value_or("#")].push_back(city);
        pinyin += Clock::now() - start;
        groups = byLetter.size();

        start = Clock::now();
        std::map<char, std::vector<std::string>> byByte;
        for (const auto& city : cities) byByte[city.empty() ? '#' : city[0]].push_back(city);
        bytes += Clock::now() - start;
        benchmark::DoNotOptimize(byByte);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pinyin_us"] = ms(pinyin) * 1000.0 / n;
    state.counters["first_byte_us"] = ms(bytes) * 1000.0 / n;
    state.counters["pinyin/first_byte"] = ms(pinyin) / ms(bytes);
    state.counters["cities"] = static_cast<double>(cities.size());
    state.counters["letters"] = static_cast<double>(groups);
}
BENCHMARK(BM_CityLetterGrouping)->Unit(benchmark::kMicrosecond);

}  // namespace
