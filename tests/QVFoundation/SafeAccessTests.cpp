/*
 * Exercises the qv_safe_ helpers, which put a guard in front of ordinary container, string and
 * defaults calls. Nil arrives in several forms here: an empty shared_ptr, std::nullopt, nullptr
 * and a json null. A refused write must leave its target as it was, and a refused read must give a
 * fixed neutral answer such as a null pointer, 0, false or std::nullopt. The tests pair such
 * refusals with accepted calls, so a guard that refuses too much fails as well. The last test
 * covers typed getters, some of which return pointers into the parsed dictionary.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVFoundation/NSDictionary+QVSafeValue.h"
#include "Foundation/NSPathUtilities.h"
#include "QVFoundation/QVSafeAccess.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace {

TEST(QVSafeArrayTest, RefusedCallsAreNoOpsWithNeutralResults) {
    // Vector equality compares shared_ptr elements by address, so the final check proves that
    // these two very objects are still there, not just equal numbers.
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    using Array = std::vector<std::shared_ptr<int>>;
    const std::shared_ptr<int> nil;
    struct Case {
        const char* name;
        std::function<void(Array&)> call;
    };
    // With two elements, index 2 is the count and already out of reach for reads, removals and
    // replacements, while insertion is refused from 3 on. Ranges are {location, length}: {1, 2}
    // would end at 3, and {1, SIZE_MAX} wraps to 0 when its parts are added, so a bounds check on
    // the plain sum would let it through. An empty range is refused too, although it lies inside
    // the array. Refused searches answer 0 and not NSNotFound, so 0 by itself does not prove a
    // match at the front.
    const Case refused[] = {
        {"objectAtIndex count", [](Array& x) { EXPECT_EQ(qv_safe_objectAtIndex(x, 2), nullptr); }},
        {"indexOfObject nil", [&](Array& x) { EXPECT_EQ(qv_safe_indexOfObject(x, nil), 0u); }},
        {"indexOfObject inRange empty", [&](Array& x) { EXPECT_EQ(qv_safe_indexOfObjectInRange(x, b, {0, 0}), 0u); }},
        {"indexOfObject inRange beyond", [&](Array& x) { EXPECT_EQ(qv_safe_indexOfObjectInRange(x, b, {1, 2}), 0u); }},
        {"identical nil", [&](Array& x) { EXPECT_EQ(qv_safe_indexOfObjectIdenticalTo(x, std::nullopt), 0u); }},
        {"addObject nil", [&](Array& x) { qv_safe_addObject(x, nil); }},
        {"insertObject beyond", [&](Array& x) { qv_safe_insertObject(x, a, 3); }},
        {"insertObject nil", [&](Array& x) { qv_safe_insertObject(x, nil, 0); }},
        {"removeObjectAtIndex count", [](Array& x) { qv_safe_removeObjectAtIndex(x, 2); }},
        {"replace beyond", [&](Array& x) { qv_safe_replaceObjectAtIndex(x, 2, a); }},
        {"replace nil", [&](Array& x) { qv_safe_replaceObjectAtIndex(x, 0, nil); }},
        {"removeObject nil", [&](Array& x) { qv_safe_removeObject(x, nil); }},
        {"removeObject inRange huge", [&](Array& x) { qv_safe_removeObjectInRange(x, a, {1, SIZE_MAX}); }},
        {"removeObjectsInRange empty", [](Array& x) { qv_safe_removeObjectsInRange(x, {0, 0}); }},
        {"removeObjectsInRange beyond", [](Array& x) { qv_safe_removeObjectsInRange(x, {2, 1}); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // A fresh array for each row keeps a case that does change something from spoiling the
        // rows after it.
        Array array{a, b};
        c.call(array);
        EXPECT_EQ(array, (Array{a, b}));
    }
}

TEST(QVSafeArrayTest, AcceptedCallsForward) {
    std::vector<std::string> array{"x", "y", "x", "z"};
    EXPECT_EQ(qv_safe_indexOfObject(array, "x"), 0u);
    // An accepted search without a match gives NSNotFound, unlike the 0 of a refused one.
    EXPECT_EQ(qv_safe_indexOfObject(array, "absent"), NSNotFound);
    // Range {1, 3} covers indexes 1 to 3, so the "x" at 0 is passed over. The answer 2 counts from
    // the start of the array, not from the start of the range.
    EXPECT_EQ(qv_safe_indexOfObjectInRange(array, "x", {1, 3}), 2u);
    qv_safe_removeObjectInRange(array, "x", {1, 3});
    EXPECT_EQ(array, (std::vector<std::string>{"x", "y", "z"}));
    // Index 3 equals the count here and is accepted as an append. The steps then run x y z end, w
    // y z end, and w end once indexes 1 and 2 are removed.
    qv_safe_insertObject(array, "end", 3);
    qv_safe_replaceObjectAtIndex(array, 0, "w");
    qv_safe_removeObjectsInRange(array, {1, 2});
    EXPECT_EQ(array, (std::vector<std::string>{"w", "end"}));

    json list = json::array({1, 2});
    qv_safe_addObject(list, json(nullptr));  // the null object is an object
    qv_safe_addObject(list, std::nullopt);
    EXPECT_EQ(list, json::parse("[1, 2, null]"));
    EXPECT_EQ(*qv_safe_objectAtIndex(list, 1), 2);
    // A json value that is not an array counts as no list at all: reading gives a null pointer,
    // and adding must not turn the object into an array.
    json notAList = {{"k", 1}};
    EXPECT_EQ(qv_safe_objectAtIndex(notAList, 0), nullptr);
    qv_safe_addObject(notAList, json(3));
    EXPECT_EQ(notAList, (json{{"k", 1}}));
}

TEST(QVSafeDictionaryTest, GuardsOfDictionariesAndSets) {
    json dict = {{"a", 1}, {"b", 1}, {"c", 2}};
    EXPECT_EQ(qv_safe_objectForKey(dict, std::nullopt), nullptr);
    EXPECT_EQ(*qv_safe_objectForKey(dict, "c"), 2);
    EXPECT_EQ(qv_safe_allKeysForObject(dict, std::nullopt), std::nullopt);
    // Both keys holding 1 come back in sorted order, because a json object keeps its keys sorted
    // by default.
    EXPECT_EQ(qv_safe_allKeysForObject(dict, json(1)), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(qv_safe_containKey(dict, std::nullopt));
    EXPECT_TRUE(qv_safe_containKey(dict, "a"));
    // A missing value, a missing key on a write and a missing key on a removal are each ignored; a
    // size of 3 shows that "d" was not created.
    qv_safe_setObject(dict, std::nullopt, "d");
    qv_safe_setObject(dict, json(4), std::nullopt);
    qv_safe_removeObjectForKey(dict, std::nullopt);
    EXPECT_EQ(dict.size(), 3u);
    qv_safe_setObject(dict, json("v"), "d");
    qv_safe_removeObjectForKey(dict, "a");
    EXPECT_EQ(dict, (json{{"b", 1}, {"c", 2}, {"d", "v"}}));

    // In a typed map an empty shared_ptr is itself the nil value, so no entry with a null pointer
    // may appear under "k".
    std::map<std::string, std::shared_ptr<int>> typed;
    qv_safe_setObject(typed, std::shared_ptr<int>(), "k");
    EXPECT_TRUE(typed.empty());

    std::set<std::string> set{"a"};
    qv_safe_addObject(set, std::nullopt);
    qv_safe_removeObject(set, std::nullopt);
    qv_safe_addObject(set, "b");
    qv_safe_removeObject(set, "a");
    EXPECT_EQ(set, (std::set<std::string>{"b"}));
}

TEST(QVSafeStringTest, Reading) {
    // Indexes count UTF-16 units, not bytes: the Chinese character is one unit but three bytes in
    // UTF-8, so the text has length 4 and six bytes. An index taken from std::string::size() would
    // not fit these calls.
    const std::string text = "ab中d";  // four UTF-16 units
    EXPECT_EQ(qv_safe_characterAtIndex(text, 2), u'中');
    EXPECT_EQ(qv_safe_characterAtIndex(text, 4), 0);
    EXPECT_EQ(qv_safe_substringFromIndex(text, 2), "中d");
    EXPECT_EQ(qv_safe_substringFromIndex(text, 4), std::nullopt);  // not "" as the plain call would
    EXPECT_EQ(qv_safe_substringToIndex(text, 3), "ab中");
    EXPECT_EQ(qv_safe_substringToIndex(text, 4), std::nullopt);    // not the whole text
    // {2, 2} ends exactly at the length 4 and passes, {3, 2} would end at 5 and is refused. The
    // empty range at 4 is legal and yields an empty string, which callers can tell apart from the
    // std::nullopt of a refusal.
    EXPECT_EQ(qv_safe_substringWithRange(text, {2, 2}), "中d");
    EXPECT_EQ(qv_safe_substringWithRange(text, {3, 2}), std::nullopt);
    EXPECT_EQ(qv_safe_substringWithRange(text, {4, 0}), "");

    // A default-constructed json is null, and the string helpers take it as nil. A json number is
    // no string either and is refused, while a json string is used like plain text.
    const json null;
    EXPECT_TRUE(qv_safe_hasPrefix(text, "ab"));
    EXPECT_FALSE(qv_safe_hasPrefix(text, nullptr));
    EXPECT_FALSE(qv_safe_hasSuffix(text, null));
    EXPECT_FALSE(qv_safe_hasSuffix(text, json(5)));
    EXPECT_TRUE(qv_safe_hasSuffix(text, json("中d")));
    // Searching for nil gives {0, 0}, whereas a real search that fails gives {NSNotFound, 0};
    // testing the location alone for NSNotFound does not catch the nil case.
    EXPECT_EQ(qv_safe_rangeOfString(text, nullptr), NSMakeRange(0, 0));
    EXPECT_EQ(qv_safe_rangeOfString(text, "zz"), NSMakeRange(NSNotFound, 0));
    EXPECT_EQ(qv_safe_rangeOfString(text, "中d"), NSMakeRange(2, 2));
    EXPECT_EQ(qv_safe_stringByAppendingString(text, null), text);
    EXPECT_EQ(qv_safe_stringByAppendingString(text, "!"), "ab中d!");
}

TEST(QVSafeStringTest, Editing) {
    std::string text = "hello";
    const json null;
    // The length is 5, so {1, 9} would end at 10, an insertion at 6 lies past the end, and {4, 2}
    // would end at 6. The other calls bring valid positions but a nil string. One check after the
    // whole group is enough, since no step may alter the text.
    qv_safe_replaceCharactersInRange(text, {1, 9}, "x");
    qv_safe_replaceCharactersInRange(text, {0, 1}, null);
    qv_safe_insertString(text, "x", 6);
    qv_safe_insertString(text, nullptr, 0);
    qv_safe_deleteCharactersInRange(text, {4, 2});
    qv_safe_appendString(text, null);
    qv_safe_setString(text, std::nullopt);
    EXPECT_EQ(text, "hello");

    qv_safe_deleteCharactersInRange(text, {5, 0});  // an empty range at the end is passed on
    // Step by step: Jello, Jello世界, Jllo世界, Jllo世界!. Position 5 is the length at that moment, so
    // the insertion is an append.
    qv_safe_replaceCharactersInRange(text, {0, 1}, "J");
    qv_safe_insertString(text, "世界", 5);
    qv_safe_deleteCharactersInRange(text, {1, 1});
    qv_safe_appendString(text, json("!"));
    EXPECT_EQ(text, "Jllo世界!");
    qv_safe_setString(text, "new");
    EXPECT_EQ(text, "new");
}

TEST(QVSafeDefaultsTest, KeysMustBeStrings) {
    // Declared before the defaults object, so the directory is destroyed after it.
    kvtest::TempDir dir("kv-qvsafe");
    NSUserDefaults defaults(dir.str() + "/defaults.json");
    qv_safe_setObject(defaults, json("v"), json(3));
    qv_safe_setObject(defaults, std::nullopt, "k");
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    qv_safe_setObject(defaults, json("v"), "k");
    EXPECT_EQ(qv_safe_objectForKey(defaults, "k"), "v");
    // Defaults reads hand back a json value, null when there is nothing to return, instead of the
    // pointer that the dictionary version gives.
    EXPECT_TRUE(qv_safe_objectForKey(defaults, nullptr).is_null());
    qv_safe_removeObjectForKey(defaults, json(nullptr));
    EXPECT_EQ(qv_safe_objectForKey(defaults, "k"), "v");
    qv_safe_removeObjectForKey(defaults, "k");
    EXPECT_TRUE(qv_safe_objectForKey(defaults, "k").is_null());
}

TEST(QVSafeValueTest, TypedGettersOfServerDictionaries) {
    const json dict = json::parse(R"({"s": "text", "e": "", "n": 3, "z": null, "a": [1], "d": {"k": 1}, "": "blank"})");
    EXPECT_EQ(qv_safeValueForkey(dict, ""), nullptr);
    EXPECT_EQ(qv_safeValueForkey(dict, nullptr), nullptr);
    // The returned pointer is not null; it points at a json null. A key that is present with a
    // null value therefore differs from a refused key, which gives a null pointer.
    EXPECT_EQ(*qv_safeValueForkey(dict, "z"), nullptr);
    EXPECT_EQ(qv_safeStringValueForkey(dict, "s"), "text");
    // Wrong types and an absent key end in the same empty string, so callers cannot tell them
    // apart by the result.
    for (const char* key : {"e", "n", "z", "a", "missing"}) EXPECT_EQ(qv_safeStringValueForkey(dict, key), "") << key;
    // Comparing addresses shows that the getter returns a pointer into the dictionary and not to a
    // copy, so the dictionary must outlive the result.
    EXPECT_EQ(qv_safeArrayValueForkey(dict, "a"), &dict.at("a"));
    EXPECT_EQ(qv_safeArrayValueForkey(dict, "d"), nullptr);
    EXPECT_EQ(qv_safeDictValueForkey(dict, "d"), &dict.at("d"));
    EXPECT_EQ(qv_safeDictValueForkey(dict, "missing"), nullptr);
    EXPECT_EQ(qv_safeNumberValueForKey(dict, "n"), &dict.at("n"));
    EXPECT_EQ(qv_safeNumberValueForKey(dict, "s"), nullptr);
    // Chained reads through a missing level answer as nil would.
    EXPECT_EQ(qv_safeNumberValueForKey(qv_safeDictValueForkey(dict, "x"), "k"), nullptr);
    EXPECT_EQ(*qv_safeNumberValueForKey(qv_safeDictValueForkey(dict, "d"), "k"), 1);
    // An array in place of a dictionary is handled like a missing key.
    EXPECT_EQ(qv_safeStringValueForkey(json::array(), "s"), "");
}

}  // namespace
