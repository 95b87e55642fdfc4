// The mall's list requests, models and view model: the paths they ask for,
// how answers (good, empty, malformed, failed) become sections, and the
// local server's pool pages they are read from.
#include "MallTestSupport.h"

#include "Foundation/NSString.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryCellModel.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryListRequest.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryViewModel.h"

namespace malltest {
namespace {

// Gives the day as the CDN path carries it: the interval in milliseconds, printed without
// decimals. It is worked out at the moment of the call, so an expected path has to be built under
// the same clock day as the request it is compared with.
std::string dayText() { return NSStringFormat("%0.f", QVMallCategoryListCDNRequest::getTimeInterval()); }

// Each case runs through both requests, since the CDN path is the API path plus one more segment,
// the day. The order is key, size, last code, and a missing key or code is written as "0". Dots
// are escaped too, although URLs allow them bare, because a plain ".." segment could still be
// resolved upwards. Chinese text is escaped by its UTF-8 bytes, so "精" gives %E7%B2%BE.
TEST(MallRequestPathTest, KeyAndCodeAreSinglePathSegments) {
    struct Case {
        std::optional<std::string> key, lastCode;
        std::string path;  // after "xhr/front/mall/item/list/cloudShop/"
    } cases[] = {
        {std::nullopt, std::nullopt, "0/20/0"},
        {"3", std::nullopt, "3/20/0"},
        {"10", "MI-1002", "10/20/MI-1002"},
        // A key from a route cannot climb out of the endpoint or add segments.
        {"../../trade/cart", std::nullopt, "%2E%2E%2F%2E%2E%2Ftrade%2Fcart/20/0"},
        {"a/b?c#d", "x y", "a%2Fb%3Fc%23d/20/x%20y"},
        {"精选", std::nullopt, "%E7%B2%BE%E9%80%89/20/0"},
    };
    for (const auto& c : cases) {
        QVMallCategoryListRequest api;
        api.itemPoolSourceKey = c.key;
        api.lastItemCode = c.lastCode;
        api.size = 20;
        EXPECT_EQ(api.requestPath(), "xhr/front/mall/item/list/cloudShop/" + c.path) << c.path;
        QVMallCategoryListCDNRequest cdn;
        cdn.itemPoolSourceKey = c.key;
        cdn.lastItemCode = c.lastCode;
        cdn.size = 20;
        EXPECT_EQ(cdn.requestPath(), "xhr/front/mall/item/list/cloudShop/" + c.path + "/" + dayText()) << c.path;
    }
}

TEST(MallRequestPathTest, CDNDayIsTheStartOfTheLocalDay) {
    KVTestDriver::prepareEnvironment(1700000000.0);
    const double day = QVMallCategoryListCDNRequest::getTimeInterval();
    // localDayStart takes milliseconds, so the 1700000000 seconds set above appear here times
    // 1000. The cast is exact, as a day start is a whole number far below the limit of a double.
    EXPECT_EQ(static_cast<int64_t>(day), KVBrandMall::localDayStart(1700000000000));
    // Every moment of the day asks for the same path; the next day for another.
    KVClock::advance(3600 * 5);
    // Whether five hours cross midnight depends on the machine's time zone, so both outcomes are
    // accepted. The start is 22:13 in UTC, where the day changes, but 06:13 in UTC+8, where it
    // does not.
    const double later = QVMallCategoryListCDNRequest::getTimeInterval();
    EXPECT_TRUE(later == day || later == day + 86400000.0);
    KVClock::advance(86400);
    // The clock has now moved 29 hours, so at least one local midnight has passed. In UTC it is
    // two, which is why the test asks for a later day and not for exactly one day more.
    EXPECT_GT(QVMallCategoryListCDNRequest::getTimeInterval(), day);
}

// A web address becomes the url parameter of the app's webview address, escaped by form rules: a
// space turns into "+", not the "%20" of the request paths, while "~", "-", "_" and "." stay. An
// empty link stays empty and is not wrapped. The free function and the cell model must agree on
// each case.
TEST(MallModelTest, LinkRuleWrapsWebAddressesAndKeepsAppAddresses) {
    struct Case {
        std::string link, expected;
    } cases[] = {
        {"https://h5.example/a b?x=1", "zuderezado://webview?url=https%3A%2F%2Fh5.example%2Fa+b%3Fx%3D1"},
        {"http://h5.example/~p-q_r.s", "zuderezado://webview?url=http%3A%2F%2Fh5.example%2F~p-q_r.s"},
        {"zuderezado://search", "zuderezado://search"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QVMallProcessedJumpUrl(c.link), c.expected) << c.link;
        auto item = std::make_shared<QVMallCategoryCommonItemModel>();
        item->jumpUrl = c.link;
        EXPECT_EQ(QVMallCategoryCommonCellModel(item).processedJumpUrl(), c.expected) << c.link;
    }
}

// The cases also fix how loose JSON is read: a missing or empty unitName falls back to "件", a
// numeric one is turned into text, and a price sent as text is parsed, so "12.5" shows as ¥12.50.
TEST(MallModelTest, PriceLineEndsInTheUnitWithTheSlashRaised) {
    struct Case {
        nlohmann::json item;
        std::string text;
    } cases[] = {
        {{{"outPrice", 1288}, {"unitName", "件"}}, "¥1288.00/件"},
        {{{"outPrice", 0}}, "¥0.00/件"},
        {{{"outPrice", 39.9}, {"unitName", ""}}, "¥39.90/件"},
        {{{"outPrice", "12.5"}, {"unitName", "瓶"}}, "¥12.50/瓶"},
        // Text where a number belongs reads as 0, never as garbage.
        {{{"outPrice", "abc"}, {"unitName", 3}}, "¥0.00/3"},
    };
    for (const auto& c : cases) {
        QVMallCategoryCommonCellModel model(QVMallCategoryCommonItemModel::modelWithJSON(c.item));
        const auto& subtitle = model.subtitle();
        // The attributes are indexed in NSString units, not UTF-8 bytes, so the prefix is measured
        // again with NSStringLength. In "¥1288.00/件" the slash is at byte 9, because "¥" takes two
        // bytes, but at index 8 of the string.
        ASSERT_EQ(subtitle.string(), c.text) << c.item;
        // "¥" and the price up to its "/": the "/" alone is raised.
        const size_t slash = NSStringLength(c.text.substr(0, c.text.find('/')));
        // Checking each index, not just the slash, also catches an offset that spreads to the unit
        // or the price. The font has to be the same throughout.
        for (size_t i = 0; i < subtitle.length(); ++i) {
            const auto attributes = subtitle.attributesAtIndex(i);
            EXPECT_EQ(attributes.baselineOffset.has_value(), i == slash) << c.text << " at " << i;
            EXPECT_EQ(attributes.font, UIFont::systemFontOfSizeWeight(18, UIFontWeightSemibold));
        }
    }
}

TEST(MallModelTest, AnswersBecomeSectionsOrLeaveTheViewModelAlone) {
    using J = nlohmann::json;
    const J product = J{{"type", 1}, {"listItem", J{{"itemCode", "A"}, {"itemName", "a"}}}};
    // Arrays are spelled out because nlohmann::json reads a brace list made up of pairs that start
    // with a string as an object.
    const J pools = J::array({J{{"id", "0"}, {"name", "精选"}}});
    struct Case {
        const char* record;
        nlohmann::json data;
        bool success;
        std::vector<std::string> poolIds;
        std::vector<std::string> sections;  // "banner" / "main:<rows>"
    } cases[] = {
        {"pools, banner, products",
         J{{"categoryList", pools}, {"topBanner", J::array({J{{"picUrl", "p"}}})}, {"itemList", J::array({product})}},
         true, {"0"}, {"banner", "main:1"}},
        {"three banners: only the first",
         J{{"categoryList", pools},
           {"topBanner", J::array({J{{"picUrl", "1"}}, J{{"picUrl", "2"}}, J{{"picUrl", "3"}}})},
           {"itemList", J::array()}},
         true, {"0"}, {"banner"}},
        {"types 1, 2, 1 (and a type as text)",
         J{{"categoryList", pools},
           {"itemList", J::array({product, J{{"type", 2}, {"listBanners", J::array({J{{"picUrl", "b"}}})}},
                                  J{{"type", "1"}, {"listItem", J{{"itemCode", "B"}}}}})}},
         true, {"0"}, {"main:2"}},
        {"type 1 without its product", J{{"categoryList", pools}, {"itemList", J::array({J{{"type", 1}}})}}, true, {"0"}, {}},
        {"pools but nothing to show", J{{"categoryList", pools}}, true, {"0"}, {}},
        {"pools without ids are dropped, repeated ids kept once",
         J{{"categoryList", J::array({J{{"name", "x"}}, J{{"id", 5}, {"name", "五"}}, J{{"id", "5"}}, J{{"id", nullptr}},
                                      J("junk"), J{{"id", "10"}}})},
           {"itemList", J::array({product})}},
         true, {"5", "10"}, {"main:1"}},
        {"no pool with an id", J{{"categoryList", J::array({J{{"name", "x"}}})}, {"itemList", J::array({product})}}, false, {}, {}},
        {"empty pool list", J{{"categoryList", J::array()}, {"itemList", J::array({product})}}, false, {}, {}},
        {"pool list of the wrong kind", J{{"categoryList", "0,10"}, {"itemList", J::array({product})}}, false, {}, {}},
    };
    // A new view model for each case means that a refused answer must leave both lists empty.
    // Success depends on the pools alone: an answer with a usable pool but no rows succeeds with
    // no sections, while one with products but no usable pool is refused.
    for (const auto& c : cases) {
        QVMallCategoryViewModel viewModel(std::nullopt);
        EXPECT_EQ(viewModel.processModel(QVMallCategoryModel::modelWithJSON(c.data)), c.success) << c.record;
        std::vector<std::string> ids, sections;
        // The "?" makes a pool kept without an id show up as a mismatch in the comparison, where
        // reading the empty optional would be undefined.
        for (const auto& pool : viewModel.categoryList()) ids.push_back(pool->id.value_or("?"));
        for (const auto& section : viewModel.sectionViewModels()) {
            if (std::dynamic_pointer_cast<QVMallCategoryTopBannerSectionViewModel>(section)) {
                sections.push_back("banner");
                auto banner = std::dynamic_pointer_cast<QVMallCategoryBannerCellModel>(section->cellModels.front());
                ASSERT_TRUE(banner && banner->itemModel) << c.record;
                // Indexing a const json by a missing key is undefined, so topBanner may be read
                // just here, where a banner section exists. With three banners the picture must be
                // "1", the first one's.
                EXPECT_EQ(banner->itemModel->picUrl, c.data["topBanner"][0]["picUrl"]) << c.record;
            } else {
                // Any section that is not the banner counts as main, and its row count shows what
                // was dropped: types 1, 2, "1" give "main:2".
                sections.push_back("main:" + std::to_string(section->cellModels.size()));
            }
        }
        EXPECT_EQ(ids, c.poolIds) << c.record;
        EXPECT_EQ(sections, c.sections) << c.record;
    }
    // A null model, as when an answer could not be turned into one, is refused like an answer
    // without pools.
    EXPECT_FALSE(QVMallCategoryViewModel(std::nullopt).processModel(nullptr));
}

TEST(MallModelTest, AFailedAnswerKeepsWhatAGoodOneBrought) {
    QVMallCategoryViewModel viewModel(std::nullopt);
    ASSERT_TRUE(viewModel.processModel(QVMallCategoryModel::modelWithJSON(
        {{"categoryList", {{{"id", "0"}}}}, {"itemList", {{{"type", 1}, {"listItem", {{"itemCode", "A"}}}}}}})));
    // The empty pool list has to be noticed before anything is replaced. Clearing the old content
    // first would lose the section and the pool checked below.
    EXPECT_FALSE(viewModel.processModel(QVMallCategoryModel::modelWithJSON({{"categoryList", nlohmann::json::array()}})));
    ASSERT_EQ(viewModel.sectionViewModels().size(), 1u);
    EXPECT_EQ(viewModel.categoryList().size(), 1u);
}

// ------------------------------------------------------------ over HTTP

class MallLoadTest : public MallTest {
protected:
    // done is kept apart from success so that a failed answer can be told from one that has not
    // come yet.
    struct Outcome {
        bool done = false, success = false;
        std::optional<std::string> message;
    };
    // Starts a load and turns the run loop until its callback has run. The local pointer keeps the
    // view model alive meanwhile, which matters because a released one drops its answer. Pass keep
    // to look at the content afterwards.
    Outcome load(const std::optional<std::string>& key, QVMallCategoryViewModelPtr* keep = nullptr) {
        auto viewModel = std::make_shared<QVMallCategoryViewModel>(key);
        Outcome outcome;
        viewModel->requestDataWithCallBack([&](bool success, const std::optional<std::string>& message) {
            EXPECT_FALSE(outcome.done) << "called twice";
            outcome = {true, success, message};
        });
        // EXPECT and not ASSERT, as GoogleTest's fatal checks return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(runUntil([&] { return outcome.done; }));
        if (keep) *keep = viewModel;
        return outcome;
    }
};

TEST_F(MallLoadTest, TheDaysCDNCopyServesWithoutAskingTheAPI) {
    QVMallCategoryViewModelPtr viewModel;
    auto outcome = load("3", &viewModel);
    EXPECT_TRUE(outcome.success);
    EXPECT_FALSE(outcome.message);
    EXPECT_EQ(listCalls(KVServerHost::CDN), std::vector<std::string>{"3/20/0/" + dayText()});
    EXPECT_TRUE(listCalls(KVServerHost::API).empty());
    ASSERT_EQ(viewModel->categoryList().size(), 4u);
    EXPECT_EQ(*viewModel->categoryList()[1]->id, "10");
    ASSERT_EQ(viewModel->sectionViewModels().size(), 2u);
    // Section 0 is the banner, so the product rows are in section 1.
    EXPECT_EQ(viewModel->sectionViewModels()[1]->cellModels.size(), 12u);  // the type-2 entry is skipped
}

TEST_F(MallLoadTest, TheAPIAnswersWhenTheCDNCannot) {
    struct Case {
        const char* record;
        std::function<void(KVLocalServer&)> steer;
        bool success;
        std::optional<std::string> message;
        size_t apiCalls;
    } cases[] = {
        {"CDN copy of another day", [](KVLocalServer& s) { KVBrandMall::publishDay(s, 86400000); }, true, std::nullopt, 1},
        {"CDN refuses", [](KVLocalServer& s) { KVBrandMall::failNext(s, KVServerHost::CDN, 5000, "busy"); }, true,
         std::nullopt, 1},
        {"CDN answers no pools",
         [](KVLocalServer& s) {
             // The products here are usable, yet the empty pool list alone must send the load on
             // to the API.
             KVBrandMall::answerNextWithData(s, KVServerHost::CDN,
                                             {{"categoryList", nlohmann::json::array()},
                                              {"itemList", {{{"type", 1}, {"listItem", {{"itemCode", "A"}}}}}}});
         },
         true, std::nullopt, 1},
        {"CDN answers a text", [](KVLocalServer& s) { KVBrandMall::answerNextWithData(s, KVServerHost::CDN, "oops"); },
         true, std::nullopt, 1},
        {"both without pools",
         [](KVLocalServer& s) {
             // Both requests succeed as calls and fail on content, so the callback reports failure
             // without a message. The text in the next cases comes with a failed API call.
             KVBrandMall::answerNextWithData(s, KVServerHost::CDN, {{"categoryList", nlohmann::json::array()}});
             KVBrandMall::answerNextWithData(s, KVServerHost::API, {{"categoryList", {{{"name", "no id"}}}}});
         },
         false, std::nullopt, 1},
        {"both fail",
         [](KVLocalServer& s) {
             // The server's own "busy" is not passed on; the callback gets the fixed network text.
             KVBrandMall::failNext(s, KVServerHost::CDN, 5000, "busy");
             KVBrandMall::failNext(s, KVServerHost::API, 5000, "busy");
         },
         false, std::string("未检测到网络信号"), 1},
        {"API unreachable after a CDN without pools",
         [](KVLocalServer& s) {
             // With the pools emptied on the server, the CDN still answers normally but unusably,
             // so the load reaches the API and meets the 502 set there.
             KVBrandMall::setPools(s, nlohmann::json::array());
             KVServerFault fault;
             fault.httpStatus = 502;
             s.setFault(KVServerHost::API, "GET", "*", fault);
         },
         false, std::string("未检测到网络信号"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // The cases share one server, so faults, recorded calls, pools and the published day are
        // all put back first. steer has to come last, or this reset would undo what it sets up.
        // publishDay takes milliseconds, wallNow gives seconds.
        server().clearFaults();
        server().clearRequests();
        KVBrandMall::setPools(server(), KVBrandMall::defaultPools());
        KVBrandMall::publishDay(server(), static_cast<int64_t>(KVClock::wallNow() * 1000));
        c.steer(server());
        auto outcome = load(std::nullopt);
        EXPECT_EQ(outcome.success, c.success);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(listCalls(KVServerHost::API).size(), c.apiCalls);
        if (c.apiCalls) EXPECT_EQ(listCalls(KVServerHost::API).front(), "0/20/0");
    }
    server().clearFaults();
}

// The failed CDN answer would normally lead to an API call. The view model is released before the
// loop turns, so the CDN request still goes out, but its answer must neither call back nor start
// the second request.
TEST_F(MallLoadTest, AViewModelGoneBeforeItsCDNAnswerAsksNothingMore) {
    KVBrandMall::failNext(server(), KVServerHost::CDN, 5000, "busy");
    bool called = false;
    {
        auto viewModel = std::make_shared<QVMallCategoryViewModel>(std::string("0"));
        viewModel->requestDataWithCallBack([&](bool, const std::optional<std::string>&) { called = true; });
    }
    // Seeing the CDN call first proves that the request was really sent; settle then gives its
    // answer time to arrive. Without both, the two checks below could pass too early.
    ASSERT_TRUE(runUntil([&] { return !listCalls(KVServerHost::CDN).empty(); }));
    settle();
    EXPECT_FALSE(called);
    EXPECT_TRUE(listCalls(KVServerHost::API).empty());
}

TEST_F(MallLoadTest, PoolPagesArePagedByItemCode) {
    auto first = KVBrandMall::poolPage(server(), "5", 4, "0");
    std::vector<std::string> codes;
    // Entries of other types carry no listItem code to read, so they are left out before counting
    // the four products.
    for (const auto& entry : first["itemList"])
        if (entry["type"] == 1) codes.push_back(entry["listItem"]["itemCode"]);
    ASSERT_EQ(codes.size(), 4u);
    EXPECT_TRUE(first["hasMore"].get<bool>());
    EXPECT_EQ(first["allItemCodeList"].size(), 12u);
    // The last code is exclusive: after the fourth of 12 codes the page starts at index 4. Eight
    // products remain, fewer than the 20 asked for, so hasMore is false.
    auto next = KVBrandMall::poolPage(server(), "5", 20, codes.back());
    EXPECT_EQ(next["itemList"][0]["listItem"]["itemCode"], first["allItemCodeList"][4]);
    EXPECT_FALSE(next["hasMore"].get<bool>());
    // The reservation pool has no content of its own; every answer names the pools.
    auto reservation = KVBrandMall::poolPage(server(), "10", 20, "0");
    EXPECT_TRUE(reservation["itemList"].empty());
    EXPECT_EQ(reservation["categoryList"], KVBrandMall::defaultPools());
}

// A list call with a path the app's requests never make.
class RawListRequest : public QVBaseRequest {
public:
    explicit RawListRequest(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> requestPath() const override { return path_; }
    bool needYYModelParams() const override { return false; }

private:
    std::string path_;
};

TEST_F(MallLoadTest, ServerRefusesSizesOutOfRange) {
    for (const char* size : {"0", "101", "abc"}) {
        auto request = std::make_shared<RawListRequest>(kAPIListPrefix + "0/" + size + "/0");
        // Stays empty until either callback runs, which is what the wait looks for. Success is
        // recorded as 2000 and a failure without an error as 0, so a wrongly accepted size fails
        // on the comparison with 4010 instead of running into the time limit.
        std::optional<int64_t> code;
        request->startWithSuccess([&](const auto&, const auto&, const std::any&) { code = 2000; },
                                  [&](const auto&, const NSErrorPtr& error) { code = error ? error->code : 0; });
        ASSERT_TRUE(runUntil([&] { return code.has_value(); })) << size;
        EXPECT_EQ(code, 4010) << size;
    }
}

}  // namespace
}  // namespace malltest
