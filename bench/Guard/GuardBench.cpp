// What the crash guard costs when nothing is wrong. The guard is linked and
// installed (its hooks are in place, as in the app); each benchmark runs the
// platform's guarded operation and, as its reference, the same work on the
// plain container it wraps, and prints nanoseconds per call for both and
// their ratio (1 is no overhead; the aim is under 1.10).
//
//   index      element access by index of a 64-element array (reference: the
//              same array's storage indexed directly)
//   insert     a mutable array filled to 64 and emptied from the front
//   set        setting 64 keys of a mutable dictionary
//   literal    an array literal of four objects
//   misuse     for scale: one out-of-range read, reported to a delegate
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSArray.h"
#include "Foundation/NSMutableArray.h"
#include "Foundation/NSMutableDictionary.h"
#include "Foundation/NSNumber.h"
#include "OVZuzadavu/OVZuzadavu.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRound = 64;

std::vector<id> objects() {
    std::vector<id> out;
    for (int i = 0; i < kRound; ++i) out.push_back(NSNumber::numberWithDouble(i));
    return out;
}

const std::vector<std::string>& keys() {
    static const std::vector<std::string> k = [] {
        std::vector<std::string> out;
        for (int i = 0; i < kRound; ++i) out.push_back("key-" + std::to_string(i));
        return out;
    }();
    return k;
}

// Runs guarded and plain rounds alternately, each first every other time, so
// both see the same machine and neither always comes second.
template <class Guarded, class Plain>
void compare(benchmark::State& state, int callsPerRound, Guarded guarded, Plain plain) {
    Clock::duration guardedTime{}, plainTime{};
    bool guardedFirst = true;
    for (auto _ : state) {
        if (guardedFirst) {
            auto t0 = Clock::now();
            guarded();
            auto t1 = Clock::now();
            plain();
            auto t2 = Clock::now();
            guardedTime += t1 - t0;
            plainTime += t2 - t1;
        } else {
            auto t0 = Clock::now();
            plain();
            auto t1 = Clock::now();
            guarded();
            auto t2 = Clock::now();
            plainTime += t1 - t0;
            guardedTime += t2 - t1;
        }
        guardedFirst = !guardedFirst;
    }
    const double calls = static_cast<double>(state.iterations()) * callsPerRound;
    const double g = std::chrono::duration<double, std::nano>(guardedTime).count() / calls;
    const double p = std::chrono::duration<double, std::nano>(plainTime).count() / calls;
    state.counters["guarded_ns"] = g;
    state.counters["plain_ns"] = p;
    state.counters["ratio"] = p > 0 ? g / p : 0;
}

void BM_Index(benchmark::State& state) {
    const auto values = objects();
    auto array = std::make_shared<NSArray>(values);
    compare(
        state, kRound,
        [&] {
            for (size_t i = 0; i < kRound; ++i) benchmark::DoNotOptimize(array->objectAtIndex(i));
        },
        [&] {
            // The same array's storage read without the check.
            const std::vector<id>& storage = array->kvObjects();
            for (size_t i = 0; i < kRound; ++i) benchmark::DoNotOptimize(id(storage[i]));
        });
}
BENCHMARK(BM_Index);

void BM_Insert(benchmark::State& state) {
    const auto values = objects();
    auto array = std::make_shared<NSMutableArray>();
    std::vector<id> plain;
    compare(
        state, 2 * kRound,
        [&] {
            for (size_t i = 0; i < kRound; ++i) array->insertObjectAtIndex(values[i], i);
            for (size_t i = 0; i < kRound; ++i) array->removeObjectAtIndex(0);
        },
        [&] {
            for (size_t i = 0; i < kRound; ++i) plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(i), values[i]);
            for (size_t i = 0; i < kRound; ++i) plain.erase(plain.begin());
        });
}
BENCHMARK(BM_Insert);

void BM_Set(benchmark::State& state) {
    const auto values = objects();
    auto dictionary = std::make_shared<NSMutableDictionary>();
    std::map<std::string, id> plain;
    const std::vector<NSDictionary::Key> keyed(keys().begin(), keys().end());
    compare(
        state, kRound,
        [&] {
            for (size_t i = 0; i < kRound; ++i) dictionary->setObjectForKey(values[i], keyed[i]);
        },
        [&] {
            for (size_t i = 0; i < kRound; ++i) plain.insert_or_assign(keys()[i], values[i]);
        });
}
BENCHMARK(BM_Set);

void BM_Literal(benchmark::State& state) {
    const auto values = objects();
    compare(
        state, 1, [&] { benchmark::DoNotOptimize(NSArray::arrayWithObjects({values[0], values[1], values[2], values[3]})); },
        [&] {
            benchmark::DoNotOptimize(std::make_shared<NSArray>(std::vector<id>{values[0], values[1], values[2], values[3]}));
        });
}
BENCHMARK(BM_Literal);

struct Quiet : OVZuzadavuDelegate {
    size_t reports = 0;
    void zuzadavuDidCatchCrash(const std::shared_ptr<OVZuzadavuCrash>&) override { ++reports; }
};

void BM_MisuseReported(benchmark::State& state) {
    auto delegate = std::make_shared<Quiet>();
    OVZuzadavu::sharedInstance()->setDelegate(delegate);
    auto array = std::make_shared<NSArray>(objects());
    for (auto _ : state) benchmark::DoNotOptimize(array->objectAtIndex(kRound + 1));
    OVZuzadavu::sharedInstance()->setDelegate(nullptr);
    state.counters["reports"] = static_cast<double>(delegate->reports);
}
BENCHMARK(BM_MisuseReported);

}  // namespace
