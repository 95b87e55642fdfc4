// The order screens' costs, each beside a reference that does only the
// unavoidable part, and the ratio:
//   BM_OrderListPages  500 orders in 25 pages of 20: each page's text parsed,
//                      mapped to orders and laid out as cards (head, goods,
//                      foot cells bound and laid out; ms per page), beside
//                      parsing the text alone
//   BM_QRRenewal       one pickup-code renewal: the payload built and the QR
//                      picture drawn (ms), beside encoding the symbol alone
//   BM_RichTextCell    a pickup deadline's rich-text segments laid out in a
//                      cell's label (µs), beside the same text as one plain run
#include <benchmark/benchmark.h>

#include <qrencode.h>

#include <chrono>
#include <string>
#include <vector>

#include "Dispatch/KVClock.h"
#include "JQFoundation/UIImage+JQUtil.h"
#include "JQUI/Text/JQComplexTextVOModel.h"
#include "QVOrder/List/QVOrderListOrderCell.h"
#include "QVOrder/List/QVOrderListOrderFootCell.h"
#include "QVOrder/List/QVOrderListOrderHeadCell.h"
#include "QVOrder/QRCode/QVQRCodeViewController.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UILabel.h"

namespace {

using Clock = std::chrono::steady_clock;
// Keeps the fraction of a millisecond, so a caller can multiply by 1000 for microseconds without
// losing precision.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Builds every page text up front, outside the timed loop, so the full run and the parse-only
// reference read the same bytes. The fields vary with n, the order's position over all pages: page
// 1, i 8 gives n 28, hence status 4, payChannel 0, skuCount 2, and both the deadline and the
// remaining pay time empty or zero. Status runs through 0 to 7, so the cells are bound to a mix of
// states.
std::vector<std::string> pages() {
    std::vector<std::string> texts;
    for (int page = 0; page < 25; ++page) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < 20; ++i) {
            const int n = page * 20 + i;
            const int status = n % 8;
            list.push_back({{"orderId", "KV2026" + std::to_string(100000 + n)},
                            {"payChannel", n % 3 == 0 ? 1 : 0},
                            {"remainPayTime", status == 0 ? 600000 : 0},
                            {"pickUpDeadLine", status == 1 ? "12月24日 18:00" : ""},
                            {"showActualPrice", "\u00A5" + std::to_string(1000 + n) + ".00"},
                            {"skuCount", 1 + n % 3},
                            {"status", {{"status", status}, {"statusDesc", "状态" + std::to_string(status)},
                                        {"btnType2DescMap", {{"2", "去支付"}, {"5", "查看取消进度"}, {"6", "查看详情"}}}}},
                            {"orderCartItemList", {{{"skuId", "S" + std::to_string(n)}, {"spuName", "岫山云雾茶 礼盒装 500g"},
                                                    {"skuPicUrl", ""}, {"showActualPrice", "\u00A51499.00"}, {"count", 1}}}},
                            {"orderCancelStepList", nlohmann::json::array()},
                            {"createTime", "2026-12-17 10:00:00"}});
        }
        // Each text is a whole answer envelope, of which the benchmark maps only "data". hasMore
        // is true for pages 0 to 23 and false for page 24, the last.
        texts.push_back(nlohmann::json{{"code", 2000}, {"message", "success"}, {"data", {{"orderList", list}, {"hasMore", page < 24}}}}.dump());
    }
    return texts;
}

// The function-local static runs the setup on the first call only, so every benchmark here can
// call this itself and still work when it is run alone or in another order.
void prepare() {
    static bool once = [] {
        KVTestDriver::prepareEnvironment();
        return true;
    }();
    (void)once;
}

// One head, one goods and one foot cell are bound again for each order, so the figure holds
// parsing, mapping, binding and layout but not the building of cells.
void BM_OrderListPages(benchmark::State& state) {
    prepare();
    const auto texts = pages();
    auto head = std::make_shared<QVOrderListOrderHeadCell>();
    auto goods = std::make_shared<QVOrderListOrderCell>();
    auto foot = std::make_shared<QVOrderListOrderFootCell>();
    // The casts give the braced list a single element type; the three cells are of different
    // classes.
    for (auto* cell : {static_cast<UIView*>(head.get()), static_cast<UIView*>(goods.get()), static_cast<UIView*>(foot.get())})
        cell->setFrame(CGRectMake(0, 0, 375, 114));
    Clock::duration full{}, parseOnly{};
    size_t orders = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (const auto& text : texts) {
            const auto json = nlohmann::json::parse(text);
            // json is const, so the "data" key has to be present: operator[] on a const object
            // does not add a missing key. The texts from pages() always carry it.
            auto page = QVOrderListModel::modelWithJSON(json["data"]);
            for (const auto& order : page->orderList) {
                // Set before the first cell is bound, so that head and foot both receive an order
                // that already has its uptime.
                order->systemUptime = KVClock::monotonicNow();
                head->customCellWithData(head, order);
                // The frame stays the same from order to order, so the layout is marked stale by
                // hand; otherwise layoutIfNeeded could find nothing to do and the layout would
                // drop out of the figure.
                head->setNeedsLayout();
                head->layoutIfNeeded();
                // front() needs at least one goods item, and pages() gives each order exactly one.
                goods->customCellWithData(goods, order->orderCartItemList.front());
                goods->setNeedsLayout();
                goods->layoutIfNeeded();
                foot->customCellWithData(foot, order);
                foot->setNeedsLayout();
                foot->layoutIfNeeded();
                ++orders;
            }
        }
        auto t1 = Clock::now();
        // The reference follows in the same iteration, so both sides run under similar load.
        // DoNotOptimize keeps the otherwise unused parse result from being optimized away.
        for (const auto& text : texts) benchmark::DoNotOptimize(nlohmann::json::parse(text));
        auto t2 = Clock::now();
        full += t1 - t0;
        parseOnly += t2 - t1;
    }
    // The 25 must match the page count in pages(): 5 iterations come to 125 pages.
    const double iterations = static_cast<double>(state.iterations()) * 25;
    state.counters["ms_per_page"] = ms(full) / iterations;
    state.counters["parse_only_ms_per_page"] = ms(parseOnly) / iterations;
    // A ratio of the summed times, so a slow iteration weighs by its length.
    state.counters["ratio"] = ms(full) / ms(parseOnly);
    // Orders per iteration, 500 when every page maps completely; a lower figure means that the
    // mapping lost orders and the times cover less work.
    state.counters["orders"] = static_cast<double>(orders) / static_cast<double>(state.iterations());
}
// The time the library prints covers both the full run and the reference; the counters hold them
// apart.
BENCHMARK(BM_OrderListPages)->Unit(benchmark::kMillisecond)->Iterations(5);

// Both sides encode the same payload within an iteration, so the ratio compares equal amounts of
// data.
void BM_QRRenewal(benchmark::State& state) {
    prepare();
    Clock::duration full{}, encode{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        const std::string payload = QVQRCodeViewController::payloadForCode("123456789012", KVClock::wallNow());
        benchmark::DoNotOptimize(UIImage_qrImageForString(payload, 280, std::nullopt));
        auto t1 = Clock::now();
        // Version 0 lets the library choose the smallest symbol that fits the payload at level H,
        // and the last argument keeps the case of letters. The caller owns the result, so freeing
        // it counts towards the reference.
        QRcode* code = QRcode_encodeString(payload.c_str(), 0, QR_ECLEVEL_H, QR_MODE_8, 1);
        QRcode_free(code);
        auto t2 = Clock::now();
        full += t1 - t0;
        encode += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_renewal"] = ms(full) / n;
    state.counters["encode_only_ms"] = ms(encode) / n;
    state.counters["ratio"] = ms(full) / ms(encode);
}
BENCHMARK(BM_QRRenewal)->Unit(benchmark::kMillisecond);

// The segments are parsed once before the loop; the rich side times only joining them into one
// attributed text, setting it and measuring the label.
void BM_RichTextCell(benchmark::State& state) {
    prepare();
    const auto segments = JQComplexTextVOModel::modelsWithJSON(nlohmann::json::parse(
        R"([{"value":"请在提货截止时间前到店提货，","type":3},{"value":"逾期未提货订单将自动取消","type":2,"bold":true,"color":"#CF2D26"}])"));
    auto label = std::make_shared<UILabel>();
    label->setNumberOfLines(2);
    Clock::duration rich{}, plain{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto text = NSAttributedString_jq_attributedStringFromArray(segments);
        label->setAttributedText(NSAttributedString(*text));
        // Measuring forces the text to be laid out within the timed span. Both sides use the same
        // label, two-line limit and 315 by 200 bound.
        benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(315, 200)));
        auto t1 = Clock::now();
        // The same characters as the two segments joined, so the sides differ in styling and
        // assembly, not in length.
        label->setAttributedText(NSAttributedString("请在提货截止时间前到店提货，逾期未提货订单将自动取消"));
        benchmark::DoNotOptimize(label->sizeThatFits(CGSizeMake(315, 200)));
        auto t2 = Clock::now();
        rich += t1 - t0;
        plain += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    // Total milliseconds to microseconds per pass: 50 ms over 1000 iterations is 50 µs.
    state.counters["us_per_cell"] = ms(rich) * 1000 / n;
    state.counters["plain_us"] = ms(plain) * 1000 / n;
    state.counters["ratio"] = ms(rich) / ms(plain);
}
BENCHMARK(BM_RichTextCell)->Unit(benchmark::kMicrosecond);

}  // namespace
