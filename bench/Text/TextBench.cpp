// Measuring and drawing a label whose text has no break opportunity for its
// whole length (a product name of letters without a space), at a cell's
// width: what a list cell asks of its name label. The cost must grow with
// the text's length, not its square (goal: 100,000 characters measured in
// under 50 ms). Rows by length, for two lines (the cells) and all lines;
// the counter is milliseconds of thread time per pass. Beside them, the same
// lengths of short words, all lines: what the engine costs per line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include "Graphics/CGContext.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UILabel.h"

namespace {

std::chrono::nanoseconds threadTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

constexpr CGFloat kWidth = 232;  // the order list's name at 375 points

std::shared_ptr<UILabel> nameLabel(size_t length, long lines) {
    KVTestDriver::prepareEnvironment();
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(16));
    label->setNumberOfLines(lines);
    label->setText(std::string(length, 'W'));
    return label;
}

// sizeThatFits at the cell's width (args: length, lines; 0 lines: all).
void BM_MeasureUnbrokenName(benchmark::State& state) {
    auto label = nameLabel(static_cast<size_t>(state.range(0)), state.range(1));
    std::chrono::nanoseconds spent{0};
    for (auto _ : state) {
        const auto start = threadTime();
        benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(kWidth, CGFLOAT_MAX)));
        spent += threadTime() - start;
    }
    state.counters["ms"] = std::chrono::duration<double, std::milli>(spent).count() / double(state.iterations());
}
BENCHMARK(BM_MeasureUnbrokenName)
    ->Args({10000, 2})
    ->Args({30000, 2})
    ->Args({100000, 2})
    ->Args({10000, 0})
    ->Args({30000, 0})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

// Drawing the two-line label into a cell-sized bitmap.
void BM_DrawUnbrokenName(benchmark::State& state) {
    auto label = nameLabel(static_cast<size_t>(state.range(0)), 2);
    label->setFrame(CGRectMake(0, 0, kWidth, 44));
    std::chrono::nanoseconds spent{0};
    for (auto _ : state) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(kWidth, 44), false, 3);
        const auto start = threadTime();
        label->drawTextInRect(label->bounds());
        spent += threadTime() - start;
        UIGraphicsEndImageContext();
    }
    state.counters["ms"] = std::chrono::duration<double, std::milli>(spent).count() / double(state.iterations());
}
BENCHMARK(BM_DrawUnbrokenName)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference: the same length of words (a break every few letters), all
// lines, which the engine wraps in one pass of its own.
void BM_MeasureWords(benchmark::State& state) {
    auto label = nameLabel(0, 0);
    std::string words;
    while (words.size() < static_cast<size_t>(state.range(0))) words += "WWWW ";
    label->setText(words);
    std::chrono::nanoseconds spent{0};
    for (auto _ : state) {
        const auto start = threadTime();
        benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(kWidth, CGFLOAT_MAX)));
        spent += threadTime() - start;
    }
    state.counters["ms"] = std::chrono::duration<double, std::milli>(spent).count() / double(state.iterations());
}
BENCHMARK(BM_MeasureWords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
