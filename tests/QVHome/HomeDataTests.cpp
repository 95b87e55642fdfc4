// The home feed's models, row building and requests: what the mapper makes
// of good and bad JSON, which rows each card kind gives, and the four calls
// against the local server, including the cached answer of a failed call.
#include <cmath>
#include <cstdlib>
#include <set>

#include "HomeTestSupport.h"
#include "QVHome/Data/QVHomeMessageRequest.h"
#include "QVHome/Data/QVHomePageCDNRequest.h"
#include "QVHome/Data/QVHomePageProductModel.h"
#include "QVHome/Data/QVHomePageRequest.h"
#include "QVHome/Data/QVHomePageRowBuilder.h"
#include "QVHome/Data/QVHomePopModel.h"
#include "QVHome/Data/QVHomePopRequest.h"
#include "UIKit/UIImage.h"

namespace hometest {
namespace {

using json = nlohmann::json;

// Reduces the rows to their cell types in list order, so one vector comparison checks kind, count
// and order together.
std::vector<uint64_t> types(const std::vector<QVHomePageRowModelPtr>& rows) {
    std::vector<uint64_t> out;
    for (const auto& r : rows) out.push_back(r->localCellType);
    return out;
}
// Runs parallel to types(): entry i of both vectors describes the same row.
std::vector<uint64_t> indexes(const std::vector<QVHomePageRowModelPtr>& rows) {
    std::vector<uint64_t> out;
    for (const auto& r : rows) out.push_back(r->localMediaIndex);
    return out;
}

// Builds n media named p0 to p(n-1), each with ratio 2. Starting from json::array() matters for n
// = 0, which then gives an empty list and not null.
json mediaList(int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back({{"pictureUrl", "p" + std::to_string(i)}, {"aspectRatio", 2}});
    return list;
}

// Each case is a whole feed, so a row that is missing, doubled or out of order fails it. A card's
// own rows come first, in card order, and the tail of type 8 closes the list even when no card
// gave a row.
TEST(HomeRowBuilding, EachCardKindGivesItsRowsAndTheTailEndsTheList) {
    struct Case {
        const char* record;
        json cards;
        // Kinds in row order. Three cards 103, 103, 102 give 1, 2, 2: the first title takes 1 and
        // later ones 2, whichever of the two ids they carry. Card 104 gives 2 even when it stands
        // first.
        std::vector<uint64_t> types;
        // The medium each row stands for. Card 102 with three media gives 0 for its title, then 0,
        // 1, 2 for the pictures, the first as type 5 and the others as type 6. Rows without a
        // medium of their own have 0.
        std::vector<uint64_t> indexes;
    } cases[] = {
        {"empty feed", json::array(), {8}, {0}},
        {"banner", {{{"id", 101}, {"mediaUrls", mediaList(3)}}}, {0, 8}, {0, 0}},
        {"title cards share one first-title flag",
         {{{"id", 103}}, {{"id", 103}}, {{"id", 102}}},
         {1, 2, 2, 8},
         {0, 0, 0, 0}},
        {"102 with three media", {{{"id", 102}, {"mediaUrls", mediaList(3)}}}, {1, 5, 6, 6, 8}, {0, 0, 1, 2, 0}},
        {"104 from a numeric text", {{{"id", "104"}}}, {2, 7, 8}, {0, 0, 0}},
        {"105 without media still has its picture row", {{{"id", 105}}}, {3, 5, 8}, {0, 0, 0}},
        {"106 one row per product",
         {{{"id", 106}, {"mediaUrls", {{{"jumpUrl", "a"}}, {{"jumpUrl", "b"}}}}}},
         {4, 9, 9, 8},
         {0, 0, 1, 0}},
        {"unknown, negative and text kinds give nothing",
         {{{"id", 107}}, {{"id", -101}}, {{"id", "banner"}}, {{"title", "no id"}}},
         {8},
         {0}},
        {"text in number fields", {{{"id", 101.9}, {"mediaUrls", "not a list"}}}, {0, 8}, {0, 0}},
    };
    // The last case shows how numbers are read: an id of 101.9 is cut to 101, not rounded to 102,
    // so it still gives the banner row, even though its mediaUrls is no list.
    for (const auto& c : cases) {
        auto feed = QVHomePageResourceModel::modelWithJSON({{"cards", c.cards}, {"logoUrl", "tail"}});
        ASSERT_TRUE(feed) << c.record;
        const auto rows = QVHomePageBuildRows(feed);
        EXPECT_EQ(types(rows), c.types) << c.record;
        EXPECT_EQ(indexes(rows), c.indexes) << c.record;
        // The tail is itself a card model that carries the feed's logoUrl, which is how the logo
        // reaches the last cell.
        auto tail = std::dynamic_pointer_cast<QVHomePageCardModel>(rows.back());
        ASSERT_TRUE(tail) << c.record;
        EXPECT_EQ(tail->localLogoUrl, "tail") << c.record;
    }
    // A null feed is valid input and gives the tail alone, so callers always have at least one
    // row.
    const auto none = QVHomePageBuildRows(nullptr);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0]->localCellType, QVHomeCellTypeTailPicture);
}

// Exposure is tracked per row, so two rows made from one card must not share state, neither in the
// card nor in the media it holds.
TEST(HomeRowBuilding, EveryRowIsItsOwnCopyOfTheWholeCard) {
    auto feed = QVHomePageResourceModel::modelWithJSON(
        {{"cards", {{{"id", 102}, {"title", "T"}, {"subTitles", {"s1", 5, "s2"}}, {"mediaUrls", mediaList(2)}}}}});
    const auto rows = QVHomePageBuildRows(feed);
    // One title, two pictures and the tail. Rows 1 and 2 below are therefore the two picture rows
    // of the same card.
    ASSERT_EQ(rows.size(), 4u);
    auto first = std::dynamic_pointer_cast<QVHomePageCardModel>(rows[1]);
    auto second = std::dynamic_pointer_cast<QVHomePageCardModel>(rows[2]);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->title, "T");
    // The number 5 is dropped from the text list, not turned into "5"; a single text field does
    // convert numbers, as jumpUrl does in the feed test below.
    EXPECT_EQ(second->subTitles, (std::vector<std::string>{"s1", "s2"}));
    ASSERT_EQ(second->mediaUrls.size(), 2u);
    // Flags are set on both levels because a copy of the card alone would pass the first check
    // while its media pointers were still shared.
    first->isExposure = true;
    first->mediaUrls[0]->isExposure = true;
    EXPECT_FALSE(second->isExposure);
    EXPECT_FALSE(second->mediaUrls[0]->isExposure);
    // A rebuild starts every flag cleared.
    auto again = std::dynamic_pointer_cast<QVHomePageCardModel>(QVHomePageBuildRows(feed)[1]);
    EXPECT_FALSE(again->isExposure || again->mediaUrls[0]->isExposure);
}

// A wrong type in one field costs only that field, never the whole feed. Only a top level that is
// not an object gives no model at all.
TEST(HomeModels, AFeedReadsTolerantlyAndDropsCardsThatAreNotObjects) {
    auto feed = QVHomePageResourceModel::modelWithJSON(
        {{"cards", {{{"id", 101}}, "text", 7, nullptr, json::array(), {{"id", 106}}}},
         {"doodle", {{"pictureUrl", "home_doodle"}, {"jumpUrl", 12}}},
         {"logoUrl", json::array()},
         {"search", "yes"},
         {"message", {{"unReadCount", "4"}, {"jumpUrl", "zuderezado://x"}}}});
    ASSERT_TRUE(feed);
    // Of the six entries only the two objects stay; the text, the number, null and the empty array
    // are dropped.
    EXPECT_EQ(feed->cards.size(), 2u);
    ASSERT_TRUE(feed->doodle);
    // Scalars convert both ways: the number 12 becomes the text "12", and the text "4" below
    // becomes the number 4. An array in a text field leaves it empty, and text in place of an
    // object leaves a null pointer.
    EXPECT_EQ(feed->doodle->jumpUrl, "12");
    EXPECT_EQ(feed->logoUrl, "");
    EXPECT_FALSE(feed->search);
    ASSERT_TRUE(feed->message);
    EXPECT_EQ(feed->message->unReadCount, 4);
    for (const json& notAnObject : {json(nullptr), json("feed"), json::array(), json(3)})
        EXPECT_FALSE(QVHomePageResourceModel::modelWithJSON(notAnObject)) << notAnObject.dump();

    auto product = QVHomePageProductModel::modelWithJSON(
        {{"mediaUrls",
          {{{"jumpUrl", "zuderezado://item"},
            {"item", {{"itemName", "米"}, {"priceStringWithYuan", "¥1"}, {"unitName", "袋"}, {"outPrice", "12"}}}},
           {{"item", "not an object"}}}}});
    // A bad item does not remove its medium. The second entry stays in the list with a null item,
    // so indexes still match the server's list and readers must check item before use.
    ASSERT_EQ(product->mediaUrls.size(), 2u);
    ASSERT_TRUE(product->mediaUrls[0]->item);
    EXPECT_EQ(product->mediaUrls[0]->item->itemName, "米");
    EXPECT_EQ(product->mediaUrls[0]->item->outPrice, 12);
    EXPECT_FALSE(product->mediaUrls[1]->item);

    auto search = QVHomeSearchModel::modelWithJSON({{"display", "1"}, {"keywords", {"a"}}});
    EXPECT_TRUE(search->display);
    EXPECT_EQ(search->keywords, json({"a"}));
}

// Height is width / ratio, so 300 at ratio 1.5 gives 200. A ratio that is zero, negative, missing
// or not a number gives 0, as does a width that is not positive. At 1e-320 the ratio is positive
// but the division overflows to infinity, so the result has to be checked too.
TEST(HomeModels, HeightIsWidthOverRatioAndNeverInfiniteOrUndefined) {
    struct Case {
        json ratio;
        double width, height;
    } cases[] = {
        {2.0, 300, 150},      {"1.5", 300, 200},  {0, 300, 0},      {nullptr, 300, 0}, {-2, 300, 0},
        {"abc", 300, 0},      {1e-320, 300, 0},   {2.0, 0, 0},      {2.0, -10, 0},
        {1e308, 300, 300 / 1e308},
    };
    for (const auto& c : cases) {
        json media = {{"pictureUrl", "p"}};
        // A null ratio in the table means the key is left out, which tests the missing field and
        // not an explicit null.
        if (!c.ratio.is_null()) media["aspectRatio"] = c.ratio;
        auto m = QVHomePageMediaModel::modelWithJSON(media);
        const double h = m->heightWithWidth(c.width);
        EXPECT_TRUE(std::isfinite(h)) << c.ratio.dump();
        EXPECT_DOUBLE_EQ(h, c.height) << c.ratio.dump() << " at " << c.width;
    }
    QVHomePageMediaModel unset;
    EXPECT_EQ(unset.heightWithWidth(INFINITY), 0);
    EXPECT_EQ(unset.heightWithWidth(NAN), 0);
}

// The function takes seconds and a zone and returns milliseconds. The expected values subtract the
// hours since local midnight first and then multiply by 1000.
TEST(HomeModels, TheDayOfTheCDNPathIsLocalMidnightInTheZone) {
    // 2026-03-08 12:00:00 UTC.
    const double noonUTC = 1772971200;
    const auto shanghai = *NSTimeZone::timeZoneWithName("Asia/Shanghai");
    const auto newYork = *NSTimeZone::timeZoneWithName("America/New_York");
    // Shanghai: 20:00 local on the 8th; its midnight is 16:00 UTC on the 7th.
    EXPECT_EQ(QVHomePageCDNRequest::getTimeInterval(noonUTC, shanghai), (1772971200.0 - 20 * 3600) * 1000);
    // One second before Shanghai's midnight is still the same day; one second after is the next.
    const double nextMidnight = 1772971200.0 + 4 * 3600;
    EXPECT_EQ(QVHomePageCDNRequest::getTimeInterval(nextMidnight - 1, shanghai), (1772971200.0 - 20 * 3600) * 1000);
    // Midnight itself already belongs to the new day, so the value changes exactly there.
    EXPECT_EQ(QVHomePageCDNRequest::getTimeInterval(nextMidnight, shanghai), nextMidnight * 1000);
    // New York changes to daylight time that day at 02:00 (07:00 UTC): its
    // midnight still had the standard offset, UTC−5.
    EXPECT_EQ(QVHomePageCDNRequest::getTimeInterval(noonUTC, newYork), (1772971200.0 - 7 * 3600) * 1000);
    EXPECT_NE(QVHomePageCDNRequest::getTimeInterval(noonUTC, shanghai),
              QVHomePageCDNRequest::getTimeInterval(noonUTC, newYork));
}

class HomeRequestTest : public HomeTest {};

TEST_F(HomeRequestTest, TheFourCallsReachTheirPathsAndMapTheirData) {
    auto cdn = send(std::make_shared<QVHomePageCDNRequest>());
    ASSERT_TRUE(cdn.succeeded);
    auto feed = QVDataObject<QVHomePageResourceModel>(cdn.data);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->cards.size(), 6u);
    ASSERT_EQ(cdnCalls().size(), 1u);
    EXPECT_EQ(cdnCalls()[0].method, "GET");
    // "%0.f" prints the milliseconds without decimals or exponent, for example 1772899200000,
    // which is the form the path needs.
    EXPECT_EQ(cdnCalls()[0].path, std::string(KVBrandHome::kFeedCDNPrefix) +
                                      NSStringFormat("%0.f", QVHomePageCDNRequest::getTimeInterval()));

    auto api = send(std::make_shared<QVHomePageRequest>());
    ASSERT_TRUE(QVDataObject<QVHomePageResourceModel>(api.data));
    auto pop = QVDataObject<QVHomePopModel>(send(std::make_shared<QVHomePopRequest>()).data);
    ASSERT_TRUE(pop);
    // Only the path part is looked for, so the test does not depend on the server's host or port.
    EXPECT_NE(pop->pictureUrl.find("/img/float-icon.gif"), std::string::npos);
    auto unread = QVDataObject<QVHomeMessageModel>(send(std::make_shared<QVHomeMessageRequest>()).data);
    ASSERT_TRUE(unread);
    EXPECT_EQ(unread->unReadCount, 3);
    for (const char* path : {kQVHomePagePath, kQVHomePopPath, kQVHomeMessagePath}) {
        ASSERT_EQ(calls(path).size(), 1u) << path;
        EXPECT_EQ(calls(path)[0].method, "GET") << path;
    }

    // The server's feed gives rows of every kind, with the reservation road.
    const auto rows = QVHomePageBuildRows(feed);
    // The set drops repeats and order; what counts is that the server's feed covers each type from
    // 0 to 9.
    std::set<uint64_t> kinds;
    for (const auto& r : rows) kinds.insert(r->localCellType);
    EXPECT_EQ(kinds, (std::set<uint64_t>{0, 1, 2, 4, 5, 6, 7, 8, 3, 9}));
    bool reservation = false;
    for (const auto& card : feed->cards) {
        // The feed keeps its cards as raw JSON, so they have to be mapped here before their media
        // can be read.
        const auto model = QVHomePageCardModel::modelWithJSON(card);
        for (const auto& m : model->mediaUrls) reservation |= m->jumpUrl == "zuderezado://reservationentrance";
    }
    EXPECT_TRUE(reservation);
}

// Success and usable data are separate: a call can succeed and still yield no model, so callers
// must check both.
TEST_F(HomeRequestTest, FailedAndMalformedAnswersReachTheCallerAsSuch) {
    using KVBrandHome::Endpoint;
    KVBrandHome::failNext(server(), Endpoint::Feed, 5000, "系统繁忙");
    auto failed = send(std::make_shared<QVHomePageRequest>());
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.code, 5000);

    // The envelope is good but its data is an array, so the request succeeds and the mapping gives
    // null.
    KVBrandHome::answerNextWithData(server(), Endpoint::Feed, json::array({1, 2}));
    auto notAFeed = send(std::make_shared<QVHomePageRequest>());
    EXPECT_TRUE(notAFeed.succeeded);
    EXPECT_FALSE(QVDataObject<QVHomePageResourceModel>(notAFeed.data));

    // The body breaks off after a code of 2000. The code alone is not enough; JSON that does not
    // parse fails the call.
    KVBrandHome::answerNextWithBody(server(), Endpoint::Pop, "{\"code\": 2000, \"data\": ");
    EXPECT_FALSE(send(std::make_shared<QVHomePopRequest>()).succeeded);

    KVBrandHome::answerNextWithData(server(), Endpoint::Unread, nullptr);
    auto empty = send(std::make_shared<QVHomeMessageRequest>());
    EXPECT_TRUE(empty.succeeded);
    EXPECT_FALSE(QVDataObject<QVHomeMessageModel>(empty.data));
}

// The two successful calls come first so that there is an earlier answer to fall back on. After
// the faults, only the feed request may use one: its caller sees an ordinary success, while the
// unread count reports the failure.
TEST_F(HomeRequestTest, AFailedFeedCallIsAnsweredFromTheCacheButTheUnreadCountIsNot) {
    ASSERT_TRUE(send(std::make_shared<QVHomePageCDNRequest>()).succeeded);
    ASSERT_TRUE(send(std::make_shared<QVHomeMessageRequest>()).succeeded);
    KVServerFault down;
    down.httpStatus = 500;
    const std::string day = NSStringFormat("%0.f", QVHomePageCDNRequest::getTimeInterval());
    // The fault is set for a host, method and full path, so it needs the same day segment that the
    // request will build.
    server().setFault(KVServerHost::CDN, "GET", KVBrandHome::kFeedCDNPrefix + day, down);
    server().setFault(KVServerHost::API, "GET", kQVHomeMessagePath, down);
    auto cached = send(std::make_shared<QVHomePageCDNRequest>());
    EXPECT_TRUE(cached.succeeded);
    auto feed = QVDataObject<QVHomePageResourceModel>(cached.data);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->cards.size(), 6u);
    EXPECT_FALSE(send(std::make_shared<QVHomeMessageRequest>()).succeeded);
}

// The feed's CDN copy of another day segment.
class DayRequest : public QVHomePageCDNRequest {
public:
    explicit DayRequest(std::string day = "") : day_(std::move(day)) {}
    std::optional<std::string> classRequestPath() const override { return "xhr/front/mall/index/get/" + day_; }
    // With the cache on, a refused day could be answered from an earlier success, and the cases
    // that expect a failure would prove nothing.
    bool useCachedData() const override { return false; }

private:
    std::string day_;
};

// One millisecond past midnight is refused, as are text, an empty segment, a negative number and a
// value too large for 64 bits.
TEST_F(HomeRequestTest, TheCDNServesWholeDaysOnly) {
    struct Case {
        std::string day;
        bool served;
    } cases[] = {
        {"1772899200000", true},  // a midnight (UTC+8)
        {"1772899200001", false}, {"abc", false}, {"", false}, {"-86400000", false}, {"99999999999999999999", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(send(std::make_shared<DayRequest>(c.day)).succeeded, c.served) << c.day;
}

TEST_F(HomeRequestTest, TheBuiltInFeedReadsFromTheAppBundle) {
    auto local = QVHomePageResourceModel::localData();
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->cards.empty());
    ASSERT_TRUE(local->doodle);
    // rfind with position 0 only matches at the start, so npos means that the name does not begin
    // with "http".
    EXPECT_EQ(local->doodle->pictureUrl.rfind("http", 0), std::string::npos);
    // Nothing remote: every picture names a bundle image.
    for (const auto& row : QVHomePageBuildRows(local))
        if (auto card = std::dynamic_pointer_cast<QVHomePageCardModel>(row))
            for (const auto& m : card->mediaUrls) {
                EXPECT_EQ(m->pictureUrl.rfind("http", 0), std::string::npos) << m->pictureUrl;
                EXPECT_TRUE(UIImage::imageNamed(m->pictureUrl)) << m->pictureUrl;
            }
}

}  // namespace
}  // namespace hometest
