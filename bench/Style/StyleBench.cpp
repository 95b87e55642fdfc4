// Style codes and styled text: resolving codes into fonts and colours, and
// measuring a label's worth of text styled by a code.
//
// "Cached" measures keep the attributes of one code and measure the same
// text each round (what a cell that is laid out again does); "uncached"
// resolve the code on every round and measure a different text each time,
// so nothing computed for one round serves the next.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "JQStyle/JQStyleSpec.h"
#include "Graphics/NSAttributedString.h"
#include "UIKit/UIDevice.h"

namespace {

const std::vector<std::string> kCodes = {
    "14_gray2_regular", "16_black_bold", "12_red_light", "20_brand_medium", "14_#80FF0000_bold", "15_gray3_regular_read",
};

NSAttributes attributesFor(const std::string& code) {
    NSAttributes attributes;
    attributes.font = JQStyleSpec::fontWithCode(code);
    attributes.foregroundColor = JQStyleSpec::colorWithCode(code);
    return attributes;
}

void BM_ColourCodeHex(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(JQStyleSpec::colorWithColorCode("#80FF8800"));
}
BENCHMARK(BM_ColourCodeHex);

void BM_ColourCodePaletteName(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(JQStyleSpec::colorWithColorCode("gray2"));
}
BENCHMARK(BM_ColourCodePaletteName);

void BM_FontWithStyleCode(benchmark::State& state) {
    KVDeviceProfile::setCurrent("iPhoneX");
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(JQStyleSpec::fontWithCode(kCodes[i++ % kCodes.size()]));
}
BENCHMARK(BM_FontWithStyleCode);

void BM_StyleCodeToAttributes(benchmark::State& state) {
    KVDeviceProfile::setCurrent("iPhoneX");
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(attributesFor(kCodes[i++ % kCodes.size()]));
}
BENCHMARK(BM_StyleCodeToAttributes);

const std::string kShortText = "自提订单 Order 8848";
const std::string kLongText =
    "取货时请出示此二维码，门店工作人员扫码后即可完成取货。Please show this code at the counter; "
    "the order is handed over once the code is scanned. 订单号 202406180001。";

void measureCached(benchmark::State& state, const std::string& text) {
    KVDeviceProfile::setCurrent("iPhoneX");
    const NSAttributedString styled(text, attributesFor("14_gray2_regular"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            styled.boundingRectWithSize(CGSizeMake(300, CGFLOAT_MAX), NSStringDrawingUsesLineFragmentOrigin));
    }
}

void measureUncached(benchmark::State& state, const std::string& text) {
    KVDeviceProfile::setCurrent("iPhoneX");
    size_t i = 0;
    for (auto _ : state) {
        const std::string code = kCodes[i % kCodes.size()];
        const NSAttributedString styled(text + std::to_string(i++), attributesFor(code));
        benchmark::DoNotOptimize(
            styled.boundingRectWithSize(CGSizeMake(300, CGFLOAT_MAX), NSStringDrawingUsesLineFragmentOrigin));
    }
}

void BM_MeasureShortCached(benchmark::State& state) { measureCached(state, kShortText); }
void BM_MeasureShortUncached(benchmark::State& state) { measureUncached(state, kShortText); }
void BM_MeasureLongCached(benchmark::State& state) { measureCached(state, kLongText); }
void BM_MeasureLongUncached(benchmark::State& state) { measureUncached(state, kLongText); }
BENCHMARK(BM_MeasureShortCached);
BENCHMARK(BM_MeasureShortUncached);
BENCHMARK(BM_MeasureLongCached);
BENCHMARK(BM_MeasureLongUncached);

}  // namespace
