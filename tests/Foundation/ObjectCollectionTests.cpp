// The platform's object collections, JSON writer and reader, regular
// expressions and key-value coding, with no guard installed: misuse raises as
// the platform's does; everything else answers as documented.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Foundation/Foundation.h"

namespace {

id num(double v) { return NSNumber::numberWithDouble(v); }

TEST(ObjectCollections, MisuseRaisesWithoutAGuard) {
    auto array = NSMutableArray::arrayWithObjects({num(1)});
    auto dictionary = NSMutableDictionary::dictionaryWithPairs({{"a", num(1)}});
    // With one element the valid index is 0, so 1 is the first position past the end.
    EXPECT_THROW(array->objectAtIndex(1), objc::NSException);
    EXPECT_THROW(array->insertObjectAtIndex(nullptr, 0), objc::NSException);
    // Inserting at 2 into a one-element array would leave a gap at 1.
    EXPECT_THROW(array->insertObjectAtIndex(num(2), 2), objc::NSException);
    EXPECT_THROW(array->removeObjectAtIndex(1), objc::NSException);
    EXPECT_THROW(NSArray::arrayWithObjects({num(1), nullptr}), objc::NSException);
    EXPECT_THROW(NSDictionary::dictionaryWithPairs({{std::nullopt, num(1)}}), objc::NSException);
    EXPECT_THROW(dictionary->setObjectForKey(nullptr, "a"), objc::NSException);
    EXPECT_THROW(NSStringRangeOfString("abc", std::nullopt), objc::NSException);
    EXPECT_THROW(NSJSONSerialization::dataWithJSONObject(nullptr), objc::NSException);
    EXPECT_THROW(NSRegularExpression::initWithPattern(std::nullopt), objc::NSException);
    try {
        array->objectAtIndex(5);
    } catch (const objc::NSException& e) {
        // The name lets a handler tell a bad index from other misuse raised with the same
        // exception type.
        EXPECT_EQ(e.name(), "NSRangeException");
    }
    // Nothing was changed by the refused calls.
    EXPECT_EQ(array->count(), 1u);
    // A whole double is described without a fraction, so "1" shows that the refused null did not
    // replace the stored value.
    EXPECT_EQ(dictionary->objectForKey("a")->description(), "1");
    // The checked substrings keep answering nullopt.
    EXPECT_EQ(NSStringSubstringFromIndexChecked("abc", 4), std::nullopt);
}

TEST(ObjectCollections, DescriptionsCountWithoutListingContents) {
    // The description is a marker: if a collection asked its members to describe themselves, the
    // word would turn up in its own text.
    struct Secret : NSObject {
        std::string description() const override { return "SECRET"; }
    };
    auto array = NSArray::arrayWithObjects({std::make_shared<Secret>(), std::make_shared<Secret>()});
    auto dictionary = NSDictionary::dictionaryWithPairs({{"token", std::make_shared<Secret>()}});
    EXPECT_NE(array->description().find("count = 2"), std::string::npos);
    EXPECT_EQ(array->description().find("SECRET"), std::string::npos);
    // Keys are kept out of the text as well as values.
    EXPECT_EQ(dictionary->description().find("token"), std::string::npos);
}

TEST(JSONSerialization, WritesValidObjectsAndReadsTextWithErrorsForWhatDoesNotParse) {
    const nlohmann::json list = {1, "two", {{"three", 3}}};
    const auto data = NSJSONSerialization::dataWithJSONObject(&list);
    ASSERT_TRUE(data);
    EXPECT_EQ(NSJSONSerialization::JSONObjectWithData(&*data), list);
    // A bare string is refused as a top-level value. The next two are containers holding something
    // JSON cannot write, NaN and raw bytes, although nlohmann::json can hold both.
    EXPECT_FALSE(NSJSONSerialization::isValidJSONObject(nlohmann::json("text")));
    EXPECT_FALSE(NSJSONSerialization::isValidJSONObject(nlohmann::json::array({NAN})));
    EXPECT_FALSE(NSJSONSerialization::isValidJSONObject({{"bytes", nlohmann::json::binary({1, 2})}}));

    NSErrorPtr error;
    // The text stops inside a key, before its closing quote.
    const NSData broken = {'{', '"', 'a'};
    EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(&broken, 0, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 3840);
    // These bytes spell 42, a number outside any array or object. The same input is refused by
    // default and read once fragments are allowed.
    const NSData fragment = {'4', '2'};
    EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(&fragment));
    EXPECT_EQ(NSJSONSerialization::JSONObjectWithData(&fragment, NSJSONReadingFragmentsAllowed), nlohmann::json(42));
}

TEST(RegularExpression, MatchesCountInUTF16UnitsAndABadPatternIsAnError) {
    auto digits = NSRegularExpression::regularExpressionWithPattern(std::string("[0-9]+"));
    ASSERT_TRUE(digits);
    // The runs are 1, 22 and 333; a run counts once however long it is.
    EXPECT_EQ(digits->numberOfMatchesInString("a1 b22 😀333"), 3u);
    // The emoji fills units 0 and 1 and x is unit 2, so the digits start at 3. Counting characters
    // would give 2, and counting UTF-8 bytes 5.
    EXPECT_EQ(digits->rangeOfFirstMatchInString("😀x42"), NSMakeRange(3, 2));  // the emoji is two units
    // No match is told by the location, NSNotFound, with a length of 0.
    EXPECT_EQ(digits->rangeOfFirstMatchInString("none"), NSMakeRange(NSNotFound, 0));
    auto caseless = NSRegularExpression::initWithPattern(std::string("abc"), NSRegularExpressionCaseInsensitive);
    EXPECT_EQ(caseless->numberOfMatchesInString("ABC abc"), 2u);

    NSErrorPtr error;
    // A malformed pattern yields an empty result and fills the error, whereas a missing pattern
    // raises, as the misuse test shows.
    EXPECT_FALSE(NSRegularExpression::initWithPattern(std::string("(unclosed"), 0, &error));
    EXPECT_TRUE(error);
}

TEST(RegularExpression, AfterAnEmptyMatchTheSearchStepsAWholeCharacter) {
    // Matches counted as the platform counts them: an empty match at every
    // character boundary, never inside a multi-byte character.
    struct Case {
        const char* pattern;
        const char* text;
        size_t matches;
    };
    // Two three-byte characters have three boundaries, so "x*" matches three times; stepping by
    // bytes would find seven positions. For "a*" over the second text the matches are an empty one
    // at the start, the "a", an empty one before the last character and an empty one at the end,
    // four in all. An empty text still has one boundary.
    for (const auto& c : std::vector<Case>{{"x*", "中文", 3},
                                           {"a*", "中a文", 4},
                                           {"", "😀é", 3},
                                           {"", "", 1},
                                           {"文", "中文中文", 2}}) {
        SCOPED_TRACE(std::string(c.pattern) + " over " + c.text);
        auto expression = NSRegularExpression::regularExpressionWithPattern(std::string(c.pattern));
        ASSERT_TRUE(expression);
        EXPECT_EQ(expression->numberOfMatchesInString(c.text), c.matches);
    }
}

// A plain search would find "ab" inside "abc" and "b" inside "ab"; those two rows pin down the end
// and the start of the text in turn.
TEST(RegularExpression, WholeStringMatchesAreAnchoredAtBothEndsAndKnowEveryScript) {
    struct Case {
        const char* pattern;
        // Owned by the row, because the text that is not UTF-8 is built as a temporary string, and
        // a plain pointer into it would dangle.
        std::string text;
        bool matches;
    };
    for (const auto& c : std::vector<Case>{{"a|ab", "ab", true},  // the longer branch, found by backtracking
                                           {"ab", "abc", false},
                                           {"b", "ab", false},
                                           {"\\d{3}", "١٢٣", true},  // Arabic-Indic digits
                                           {"\\w+", "中文", true},
                                           {"\\s", "\u3000", true},  // the ideographic space
                                           {".*", std::string("a\xff"), false},  // not UTF-8
                                           {"", "", true}}) {
        SCOPED_TRACE(std::string(c.pattern) + " over " + c.text);
        auto expression = NSRegularExpression::regularExpressionWithPattern(std::string(c.pattern));
        ASSERT_TRUE(expression);
        EXPECT_EQ(expression->kvMatchesWholeString(c.text), c.matches);
    }
}

// A small object for key-value coding: its C++ fields are reached by key through the methods
// registered below, not by their own names.
class Model : public NSObject {
    OBJC_CLASS(Model, NSObject)
public:
    std::string name = "a";
    double price = 1;
};
// The key "name" finds its setter as "setName:", so the registered spelling, with the capital and
// the colon, matters. There is no getter for price. The casts to Model hold because the methods
// are added to Model's own class.
OBJC_REGISTER(Model, [](objc::Class* c) {
    c->addInstanceMethod("name", objc::IMP::of<std::any()>([](NSObject* self) {
        return std::any(static_cast<Model*>(self)->name);
    }));
    // This setter takes the std::any as it comes and unwraps it itself.
    c->addInstanceMethod("setName:", objc::IMP::of<void(const std::any&)>([](NSObject* self, const std::any& v) {
        static_cast<Model*>(self)->name = std::any_cast<std::string>(v);
    }));
    // This one takes a plain double, so the value must be unwrapped before the call.
    c->addInstanceMethod("setPrice:", objc::IMP::of<void(double)>([](NSObject* self, double v) {
        static_cast<Model*>(self)->price = v;
    }));
});

TEST(KeyValueCoding, AccessorsAnswerAndUndefinedKeysRaise) {
    auto model = std::make_shared<Model>();
    // The setter casts to std::string, and a bare literal would be stored as const char* and fail
    // that cast.
    model->setValueForKey(std::string("b"), "name");
    model->setValueForKey(2.5, "price");
    EXPECT_EQ(std::any_cast<std::string>(model->valueForKey("name")), "b");
    // Read from the field directly, since no getter is registered for this key.
    EXPECT_EQ(model->price, 2.5);
    EXPECT_THROW(model->valueForKey("colour"), objc::NSException);
    EXPECT_THROW(model->setValueForKey(1.0, "colour"), objc::NSException);
    // An empty std::any holds no double to pass on, so the call raises before the setter can run;
    // the price checked next is still 2.5.
    EXPECT_THROW(model->setValueForKey(std::any(), "price"), objc::NSException);
    EXPECT_EQ(model->price, 2.5);
}

}  // namespace
