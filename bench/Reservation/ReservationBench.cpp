// What the reservation entrance pays for a day's session document:
//   SessionDocumentParseAndMap  the answer's text of a document with 50 items
//                               parsed and mapped onto the models (µs)
//   EntranceAnswerToLayout      a mapped document shown by the entrance
//                               screen, from the answer to the laid-out table
//                               (ms): rows built, the cache's policy texts
//                               refreshed, the table reloaded and laid out
//   RecordsListParseAndMap      a records page of 1,000 reservations parsed
//                               and mapped onto the page and record models,
//                               one row per session and item kept (µs)
//   RecordsListParseOnly        the same text parsed alone: the reference
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"
#include "QVReservation/Entrance/QVReservationEntranceViewController.h"
#include "QVReservation/Records/QVReservationListVO.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"

namespace {

// Wraps the document in the code/message/data envelope of an answer and dumps it to text, so the
// benchmarks start from a string. With items at 0 the itemList key is missing altogether, since
// the first push_back is what creates it.
std::string documentText(int items) {
    nlohmann::json doc;
    doc["sessionId"] = "20261217";
    // Milliseconds since the epoch: 16:00 UTC, which is midnight at UTC+8 on the day sessionId
    // spells. The session times below are offsets from it.
    const double midnight = 1797436800000.0;
    doc["sessionStatus"] = nlohmann::json::array();
    // Five bounds make four back-to-back periods. Each ends 1 ms before the next bound, so i = 1
    // runs from 9:00 to 11:59:59.999 and no instant belongs to two periods.
    const int hours[] = {0, 9, 12, 18, 24};
    for (int i = 0; i < 4; ++i)
        doc["sessionStatus"].push_back({{"startTime", midnight + hours[i] * 3600000.0},
                                        {"endTime", midnight + hours[i + 1] * 3600000.0 - 1},
                                        {"status", i == 0 ? 2 : i == 1 ? 1 : i == 2 ? 3 : 4},
                                        {"buttonText", "预约申购"},
                                        {"timeDescPicUrl", "https://cdn.example/notice.png"}});
    for (int i = 0; i < items; ++i)
        doc["itemList"].push_back({{"itemCode", std::to_string(2400 + i)},
                                   {"picture", "p"},
                                   {"pictureV2", "https://cdn.example/item/" + std::to_string(i) + ".png"},
                                   {"title", "典藏酒 500ml 第" + std::to_string(i) + "款"},
                                   {"content", "每人限购一瓶"},
                                   {"jumpUrl", "zuderezado://itemdetail?itemCode=" + std::to_string(i)}});
    // The extra braces around content matter: they make an array holding one section object, and
    // desc becomes an array of three strings. With one pair fewer, content would turn into a plain
    // object.
    auto policy = [](const char* title) {
        return nlohmann::json{{"title", title},
                              {"logo", "https://cdn.example/logo.png"},
                              {"content", {{{"subtitle", "规则"}, {"desc", {"第一条", "第二条", "第三条"}}}}}};
    };
    doc["indexShowInfo"] = {{"title", "今日申购"},
                            {"banner", {{{"pictureUrlV2", "https://cdn.example/banner.png"}, {"jumpUrl", ""}}}},
                            {"backgroundLargerPicList", {"https://cdn.example/bg.png"}},
                            {"reservationPolicy", policy("申购须知")},
                            {"blockchainPolicy", policy("区块链申购")},
                            {"blockchainPolicySpecial", policy("特别申购")}};
    return nlohmann::json{{"code", 2000}, {"message", "success"}, {"data", doc}}.dump();
}

// The text is built once, outside the loop, so the time covers the parse, the mapping and the
// end-of-pass release of the envelope.
void SessionDocumentParseAndMap(benchmark::State& state) {
    const std::string text = documentText(50);
    for (auto _ : state) {
        const auto envelope = nlohmann::json::parse(text);
        auto document = QVReservationEntranceResourceModel::modelWithJSON(envelope["data"]);
        benchmark::DoNotOptimize(document);
    }
    state.counters["items"] = 50;
}
BENCHMARK(SessionDocumentParseAndMap)->Unit(benchmark::kMicrosecond);

// Environment, window and screen are set up once and the loop hands the same screen a new document
// per pass. Passes after the first therefore measure replacing what is shown, not a first
// appearance.
void EntranceAnswerToLayout(benchmark::State& state) {
    KVTestDriver::prepareEnvironment();
    const auto envelope = nlohmann::json::parse(documentText(50));
    auto screen = std::make_shared<QVReservationEntranceViewController>();
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    for (auto _ : state) {
        // A fresh document each time, as each load maps its own answer.
        state.PauseTiming();
        auto document = QVReservationEntranceResourceModel::modelWithJSON(envelope["data"]);
        // 10:00 on the session day, converted from milliseconds to seconds: (1797436800000 +
        // 36000000) / 1000 = 1797472800. That falls in the second period, 9:00 to 12:00, whose
        // status is 1.
        document->timeInterval = (1797436800000.0 + 10 * 3600000.0) / 1000.0;
        state.ResumeTiming();
        screen->showDocument(document);
        // Asks for the layout inside the timed part; left to a later run loop turn, it would go
        // unmeasured.
        screen->tableView()->layoutIfNeeded();
        benchmark::DoNotOptimize(screen->tableView()->visibleCells().size());
    }
}
BENCHMARK(EntranceAnswerToLayout)->Unit(benchmark::kMillisecond);

std::string recordsText(int records) {
    nlohmann::json list = nlohmann::json::array();
    // Record i belongs to session i / 50 and item i % 50, so record 120 is item 2420 of session 2
    // and no such pair repeats: keeping one row per pair has nothing to drop. The LL suffix keeps
    // the time offsets in 64 bits; i * 86400000 would overflow a 32-bit int from i = 25.
    for (int i = 0; i < records; ++i)
        list.push_back({{"reservationId", 880001 + i},
                        {"itemId", std::to_string(2400 + i % 50)},
                        {"itemName", "典藏酒 500ml 第" + std::to_string(i % 50) + "款"},
                        {"itemPicUrl", "https://cdn.example/item/" + std::to_string(i % 50) + ".png"},
                        {"price", "1499.00"},
                        {"count", 1},
                        {"status", i % 5},
                        {"reservationTime", 1797476400000LL - i * 86400000LL},
                        {"reserveStartTime", 1797469200000LL - (i / 50) * 86400000LL},
                        {"sessionId", 20261217 - i / 50},
                        {"sessionName", ""},
                        {"sessionType", 1},
                        {"shopId", "S-" + std::to_string(i % 7)},
                        {"orderEndTimeCountDown", i % 5 == 2 ? 1800000 : 0}});
    const nlohmann::json data = {{"hasMore", false}, {"reservationItemVOS", list}, {"validTime", 0}, {"showAfterTime", 0}};
    return nlohmann::json{{"code", 2000}, {"message", "success"}, {"data", data}}.dump();
}

void RecordsListParseAndMap(benchmark::State& state) {
    const std::string text = recordsText(1000);
    // Kept outside the loop because page is gone once a pass ends; the counter then shows the row
    // count of the last mapping.
    size_t rows = 0;
    for (auto _ : state) {
        const auto envelope = nlohmann::json::parse(text);
        auto page = QVReservationListVO::modelWithJSON(envelope["data"]);
        rows = page->reservationItemVOS.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(RecordsListParseAndMap)->Unit(benchmark::kMicrosecond);

// Same text and same parse as RecordsListParseAndMap, so subtracting this time from that one
// leaves roughly the cost of the mapping.
void RecordsListParseOnly(benchmark::State& state) {
    const std::string text = recordsText(1000);
    for (auto _ : state) {
        auto envelope = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(envelope);
    }
}
BENCHMARK(RecordsListParseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
