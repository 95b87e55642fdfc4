/*
 * Exercises the collection helpers that refuse bad indexes and nil objects, and the typed getters
 * for JSON values and runtime objects. The collection tests share a fixture whose log block stores
 * each report, so a refused call is judged by its reason text and an accepted one by an empty
 * record list. The same free functions run on vectors, JSON arrays and objects and a std::map, to
 * show that one set of rules covers them. The typed-value tests need no fixture, because they look
 * only at return values.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "JQFoundation/JQFAdditionalLogger.h"
#include "JQFoundation/NSObject+JQTypedValue.h"
#include "Foundation/NSURL.h"
#include "JQFoundation/SafeCollection.h"

using nlohmann::json;

namespace {

// The text fields are std::string copies of the char pointers handed to the block, so a record
// stays readable after the log call has returned.
struct Record {
    int level;
    std::string file;
    int line;
    std::string prefix;
    std::string message;
};

// Installs a log block that keeps every record of the foundation library.
class SafeCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The block holds a raw pointer to this fixture, so it must not stay installed longer than
        // the fixture lives.
        JQFAdditionalLogger::setBlock([this](int level, const char* file, int line, const char* prefix,
                                             const std::string& message) {
            records.push_back({level, file, line, prefix, message});
        });
    }
    // The setter is static and the fixture is destroyed after each test. Without this reset, a
    // later report would write into a dead records vector.
    void TearDown() override { JQFAdditionalLogger::setBlock(nullptr); }

    // The reason line of the only report, without its "***reason:-" and CR LF.
    std::string onlyReason() const {
        // A function that returns a string can't use the ASSERT macros, so the count is a soft
        // check and the next line keeps front() off an empty vector.
        EXPECT_EQ(records.size(), 1u);
        if (records.empty()) return "";
        const std::string& m = records.front().message;
        const std::string start = "***reason:-";
        const size_t from = m.find(start);
        // When the tag is absent, from is npos and this search gives npos too, so both positions
        // can be tested together afterwards.
        const size_t to = m.find("\r\n", from);
        if (from == std::string::npos || to == std::string::npos) return "<no reason line>";
        // The tag has 11 characters. With the tag at 0 and CR LF at 20, this takes 20 - 0 - 11 = 9
        // characters starting at 11.
        return m.substr(from + start.size(), to - from - start.size());
    }

    std::vector<Record> records;
};

TEST_F(SafeCollectionTest, ReportHasTheCrashReportShapeAndGoesToTheHookAtLevelOne) {
    std::vector<int> three{1, 2, 3};
    EXPECT_EQ(at(three, 5), nullptr);

    ASSERT_EQ(records.size(), 1u);
    const Record& r = records.front();
    EXPECT_EQ(r.level, 1);
    // The line is compared exactly, so the test fails when the reported number changes, even if
    // the message stays the same.
    EXPECT_EQ(r.line, 23);
    EXPECT_EQ(r.prefix, "JQF");
    // Only the end of the path is compared, because the directory in front of it may differ from
    // build to build.
    EXPECT_TRUE(r.file.ends_with("SafeCollection.cpp")) << r.file;

    const std::string head =
        "***Terminating app due to uncaught exception\r\n"
        "***reason:-NSArray objectAtIndex beyond the bound: 5 is beyond the count:3!\r\n"
        "*** First throw call stack:\n(\n    ";
    // The call stack between the head and the closing bracket varies from run to run, so only the
    // two ends of the message are fixed.
    ASSERT_TRUE(r.message.starts_with(head)) << r.message;
    EXPECT_TRUE(r.message.ends_with("\n)")) << r.message;
}

TEST_F(SafeCollectionTest, RefusedOperationsReportTheirReasonAndLeaveTheArrayAlone) {
    // Adding one to this value wraps round to 0, so a bounds check written as index + 1 > count
    // would let it through.
    const uint64_t huge = std::numeric_limits<uint64_t>::max();
    struct Case {
        const char* name;
        std::function<void(std::vector<std::shared_ptr<int>>&)> op;
        std::string reason;
    };
    // Each operation gets an array of two. Index 2 is therefore the first bad one for at and
    // removeAt, while insert still accepts 2 as an append and first refuses 3.
    const std::vector<Case> cases = {
        {"at count", [](auto& a) { EXPECT_EQ(at(a, 2), nullptr); },
         "NSArray objectAtIndex beyond the bound: 2 is beyond the count:2!"},
        {"at largest index", [&](auto& a) { EXPECT_EQ(at(a, huge), nullptr); },
         "NSArray objectAtIndex beyond the bound: 18446744073709551615 is beyond the count:2!"},
        {"add nil", [](auto& a) { add(a, nullptr); }, "NSMutableArray added a nil object!"},
        {"insert beyond", [](auto& a) { insert(a, std::make_shared<int>(9), 3); },
         "NSArray insertObject:atIndex: beyond the bound: 3 is beyond the count:2!"},
        {"insert nil and beyond: nil wins", [](auto& a) { insert(a, nullptr, 7); },
         "NSMutableArray inserted a nil object!"},
        {"remove at count", [](auto& a) { removeAt(a, 2); },
         "NSArray removeObjectAtIndex beyond the bound: 2 is beyond the count:2!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // onlyReason expects exactly one record, so the report of the previous case has to go
        // first.
        records.clear();
        auto one = std::make_shared<int>(1), two = std::make_shared<int>(2);
        std::vector<std::shared_ptr<int>> array{one, two};
        c.op(array);
        EXPECT_EQ(onlyReason(), c.reason);
        // Shared pointers compare by address, so this asks for the same two objects in the same
        // order, not just for equal numbers.
        EXPECT_EQ(array, (std::vector<std::shared_ptr<int>>{one, two}));
    }
}

TEST_F(SafeCollectionTest, AcceptedOperationsWorkSilently) {
    std::vector<std::string> array{"a", "b"};
    insert(array, "c", 2);  // index == count appends
    insert(array, "0", 0);
    add(array, "d");
    // The array is 0, a, b, c, d at this point, so index 1 takes out "a".
    removeAt(array, 1);
    EXPECT_EQ(array, (std::vector<std::string>{"0", "b", "c", "d"}));
    // A null result must end the test here, because the next line dereferences it.
    ASSERT_NE(at(array, 3), nullptr);
    EXPECT_EQ(*at(array, 3), "d");
    EXPECT_TRUE(records.empty());
}

TEST_F(SafeCollectionTest, JSONArraysFollowTheSameRules) {
    json array = json::array({1, "two"});
    EXPECT_EQ(*at(array, 1), "two");
    EXPECT_EQ(at(array, 2), nullptr);
    add(array, nullptr);
    add(array, static_cast<const json*>(nullptr));
    insert(array, json(nullptr), 0);  // the null object is an object, not nil
    removeAt(array, 9);
    EXPECT_EQ(array, json::parse(R"([null, 1, "two"])"));
    // The four reports come from at, the two adds and removeAt, in that order. The insert of a
    // JSON null was accepted and left none, so records[1] belongs to the first add.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_NE(records[1].message.find("NSMutableArray added a nil object!"), std::string::npos);

    // Something that is not an array answers nil and is left alone, as nil is.
    records.clear();
    // The double braces make an object with one key. A wrong container type is ignored without a
    // report, unlike a wrong index in a real array.
    json object = {{"a", 1}};
    EXPECT_EQ(at(object, 0), nullptr);
    add(object, json(2));
    EXPECT_EQ(at(static_cast<const json*>(nullptr), 0), nullptr);
    EXPECT_EQ(object, (json{{"a", 1}}));
    EXPECT_TRUE(records.empty());
}

TEST_F(SafeCollectionTest, KeyValueStoresRemovesAndRefusesNilKeys) {
    json dict = {{"a", 1}, {"b", 2}};
    key(dict, "c", json("x"));
    // Key "a" exists here, so its absence below proves a removal and not just a skipped store.
    key(dict, "a", std::nullopt);  // a nil value removes the key, silently
    EXPECT_EQ(dict, (json{{"b", 2}, {"c", "x"}}));
    EXPECT_TRUE(records.empty());

    // A missing key is refused even with a good value. The report prints it as (null), and the
    // size check shows that nothing was stored.
    key(dict, std::nullopt, json(1));
    EXPECT_EQ(onlyReason(), "NSMutableDictionary setObject:forKey:, key (null) is invalid!");
    EXPECT_EQ(dict.size(), 2u);

    std::map<std::string, std::shared_ptr<int>> typed{{"k", std::make_shared<int>(1)}};
    // An empty shared_ptr acts like std::nullopt above: "k" goes, "n" comes, and the map still has
    // one entry.
    key(typed, "k", std::shared_ptr<int>());  // a nil pointer is a nil value
    key(typed, "n", std::make_shared<int>(5));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(*typed.at("n"), 5);
}

TEST_F(SafeCollectionTest, BuildersStopAtTheFirstNil) {
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    // The second a stands after the nil and is dropped, so a nil in the middle shortens the result
    // instead of leaving a gap.
    EXPECT_EQ(NSArray_create<std::shared_ptr<int>>({a, b, nullptr, a}), (std::vector<std::shared_ptr<int>>{a, b}));
    EXPECT_EQ(NSArray_create({json(1), json("x"), std::nullopt, json(3)}), json::parse(R"([1, "x"])"));

    // Keys and values alternate. A nil in the value place ends the list and its key "k2" is not
    // stored; in the next check the nil stands in a key place and ends it just the same.
    EXPECT_EQ(NSDictionary_kv({"k1", 1, "k2", std::nullopt}), (json{{"k1", 1}}));
    EXPECT_EQ(NSDictionary_kv({"k1", 1, "k2", "v2", std::nullopt, "ignored"}), (json{{"k1", 1}, {"k2", "v2"}}));
    EXPECT_TRUE(records.empty());

    // A key that cannot key a JSON object is refused with its description,
    // which travels as text, never as a format.
    EXPECT_EQ(NSDictionary_kv({json{{"%s%n", 1}}, 1, "ok", 2}), (json{{"ok", 2}}));
    EXPECT_EQ(onlyReason(), R"(NSMutableDictionary setObject:forKey:, key {"%s%n":1} is invalid!)");
}

// The index is the end of the range and is not included, so 2 gives the first two elements and 3,
// the count, gives the whole array. Past the count the answer is nullopt, which differs from the
// empty array for index 0, and no report is logged.
TEST_F(SafeCollectionTest, SubArrayToIndex) {
    const std::vector<int> array{1, 2, 3};
    EXPECT_EQ(subArrayToIndex(array, 0), std::vector<int>{});
    EXPECT_EQ(subArrayToIndex(array, 2), (std::vector<int>{1, 2}));
    EXPECT_EQ(subArrayToIndex(array, 3), array);
    EXPECT_EQ(subArrayToIndex(array, 4), std::nullopt);
    EXPECT_EQ(subArrayToIndex(json::array({1, 2}), 1), json::array({1}));
    EXPECT_EQ(subArrayToIndex(json::array({1, 2}), 3), std::nullopt);
    EXPECT_TRUE(records.empty());
}

TEST(TypedValueTest, GettersFilterByKindAndNeverConvert) {
    // The empty string and the empty array keep their kind but are not valid, so the kind getters
    // and the validity checks must differ on "e" and "ea". A boolean counts as a number.
    const json values = json::parse(R"({"s": "text", "e": "", "n": 12, "f": 1.5, "b": true,
                                        "a": [1], "ea": [], "d": {"k": 1}, "z": null})");
    struct Row {
        const char* key;
        JQJSONClass kind;
        bool validString, validArray;
    };
    const Row rows[] = {
        {"s", JQJSONClass::NSString, true, false},     {"e", JQJSONClass::NSString, false, false},
        {"n", JQJSONClass::NSNumber, false, false},    {"f", JQJSONClass::NSNumber, false, false},
        {"b", JQJSONClass::NSNumber, false, false},    {"a", JQJSONClass::NSArray, false, true},
        {"ea", JQJSONClass::NSArray, false, false},    {"d", JQJSONClass::NSDictionary, false, false},
        {"z", JQJSONClass::NSNull, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // This must be a reference: the getters are expected to return the address of the very
        // value they were given, and a copy would hide a getter that returns something else.
        const json& v = values.at(row.key);
        EXPECT_EQ(jq_stringValue(v), row.kind == JQJSONClass::NSString ? &v : nullptr);
        EXPECT_EQ(jq_numberValue(v), row.kind == JQJSONClass::NSNumber ? &v : nullptr);
        EXPECT_EQ(jq_arrayValue(v), row.kind == JQJSONClass::NSArray ? &v : nullptr);
        EXPECT_EQ(jq_dictionaryValue(v), row.kind == JQJSONClass::NSDictionary ? &v : nullptr);
        EXPECT_EQ(valueOfClass(v, JQJSONClass::NSNull), row.kind == JQJSONClass::NSNull ? &v : nullptr);
        EXPECT_EQ(jq_isValidString(v), row.validString);
        EXPECT_EQ(jq_isValidArray(v), row.validArray);
    }
    // The typed pointer selects the pointer form of the getters. A bare nullptr could also be
    // turned into a JSON null value.
    const json* nil = nullptr;
    EXPECT_EQ(jq_stringValue(nil), nullptr);
    EXPECT_FALSE(jq_isValidString(nil));
    EXPECT_FALSE(jq_isValidArray(nil));
}

TEST(TypedValueTest, RuntimeObjectsByClass) {
    id url = NSURL::URLWithString("https://example.org/");
    id plain = std::make_shared<NSObject>();
    // An NSURL passes as NSObject, its base class, and as itself. A plain NSObject does not pass
    // as NSURL, so the test follows inheritance in one direction only.
    EXPECT_EQ(valueOfClass(url, NSObject::class_()), url);
    EXPECT_EQ(valueOfClass(url, NSURL::class_()), url);
    EXPECT_EQ(valueOfClass(plain, NSURL::class_()), nullptr);
    EXPECT_EQ(valueOfClass(nullptr, NSObject::class_()), nullptr);
    EXPECT_EQ(classString(NSURL::class_()), "NSURL");
}

}  // namespace
