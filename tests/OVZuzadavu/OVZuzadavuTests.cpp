// Every misuse the guard covers: one report naming the operation and what was
// wrong, the substitute answer, and the platform's own refusal once the
// misuse's bit is set.
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Foundation/Foundation.h"
#include "Graphics/NSAttributedString.h"
#include "GuardRecorder.h"
#include "OVZuzadavu/OVZuzadavu.h"
#include "UIKit/KVDeviceProfile.h"
#include "UIKit/UIView.h"

namespace {

// Returns id so the number can sit beside a nullptr in the literal lists below.
id num(double v) { return NSNumber::numberWithDouble(v); }

// Puts a comma after each element, so 1 and 3 give "1,3," and an empty array gives an empty
// string. Elements are dereferenced unchecked, so a nil left in the array would crash here.
std::string numbers(const std::shared_ptr<NSArray>& array) {
    std::string out;
    for (const id& o : array->kvObjects()) out += o->description() + ",";
    return out;
}

// A model with one scalar property, for key-value coding.
class KVCModel : public NSObject {
    OBJC_CLASS(KVCModel, NSObject)
public:
    // Starts at 7, not 0, so a nil wrongly stored as zero would show up as a changed price.
    double price = 7;
};
OBJC_REGISTER(KVCModel, [](objc::Class* c) {
    // Key-value coding reaches the field through this setter for the key "price". The parameter is
    // a plain double, which has no way to hold nil; that is what the "nil for a scalar" row
    // exercises.
    c->addInstanceMethod("setPrice:", objc::IMP::of<void(double)>([](NSObject* self, double v) {
        static_cast<KVCModel*>(self)->price = v;
    }));
});

// One row of the table that three tests run under different settings. A row's misuse is called
// more than once, so it has to build its own objects each time and leave nothing behind for the
// next call.
struct MisuseCase {
    const char* name;
    // The disable bit that switches this row's guard off; rows of the same family share it.
    uint64_t bit;
    SEL selector;
    // Compared as a prefix of the report's last line, so a row can stop before a part that varies,
    // such as the address after "0x". An empty detail skips the check.
    std::string detail;
    // Makes the misuse and answers what came back, as text.
    std::function<std::string()> misuse;
    // What the misuse must return, as text, while its guard is on.
    std::string substitute;
    // With the bit set: the platform's own answer where it does not raise
    // (the checked substrings answer nullopt, a view ignores itself);
    // otherwise it raises.
    std::optional<std::string> answerWhenOff = std::nullopt;
};

// Builds the table anew on each call. The rows run after this function has returned, which is why
// they capture the helper lambdas by value and not by reference.
std::vector<MisuseCase> cases() {
    auto three = [] { return NSArray::arrayWithObjects({num(1), num(2), num(3)}); };
    auto mutableTwo = [] { return NSMutableArray::arrayWithObjects({num(1), num(2)}); };
    // Quotes a present string so that an empty one, printed as two quote marks, differs from
    // nullopt. The substring rows depend on this: the guard answers an empty string and the
    // platform answers nullopt.
    auto text = [](const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : std::string("nullopt"); };
    return {
        {"literal with a nil in the middle", 0x4, "arrayWithObjects:count:", "初始化参数错误",
         [] { return numbers(NSArray::arrayWithObjects({num(1), nullptr, num(3), nullptr})); }, "1,3,"},
        {"objectAtIndex past the end", 0x4, "objectAtIndex:", "数组越界 index = 5",
         [three] { return std::string(three()->objectAtIndex(5) ? "object" : "nil"); }, "nil"},
        {"subscript past the end", 0x4, "objectAtIndexedSubscript:", "数组越界 idx = 3",
         [three] { return std::string(three()->objectAtIndexedSubscript(3) ? "object" : "nil"); }, "nil"},
        {"insert at count + 1", 0x8, "insertObject:atIndex:", "参数错误 object = <NSNumber: 0x",
         [mutableTwo] {
             // The array holds two elements, so index 2 would still append and 3 is the first
             // index out of range. Printing the array afterwards shows that nothing was inserted.
             auto a = mutableTwo();
             a->insertObjectAtIndex(num(9), 3);
             return numbers(a);
         },
         "1,2,"},
        {"insert nil", 0x8, "insertObject:atIndex:", "参数错误 object = (null) index = 0",
         [mutableTwo] {
             // Index 0 is valid, so the nil object is the only thing wrong with this call.
             auto a = mutableTwo();
             a->insertObjectAtIndex(nullptr, 0);
             return numbers(a);
         },
         "1,2,"},
        {"mutable objectAtIndex past the end", 0x8, "objectAtIndex:", "越界 index = 2",
         [mutableTwo] { return std::string(mutableTwo()->objectAtIndex(2) ? "object" : "nil"); }, "nil"},
        {"remove past the end", 0x8, "removeObjectAtIndex:", "越界 index = 7",
         [mutableTwo] {
             // The substitute for a void operation is to do nothing, so the row returns the
             // untouched contents.
             auto a = mutableTwo();
             a->removeObjectAtIndex(7);
             return numbers(a);
         },
         "1,2,"},
        {"dictionary literal with a nil key and a nil object", 0x10, "dictionaryWithObjects:forKeys:count:",
         "NSDictionary 初始化参数不正确",
         [] {
             // The second pair lacks a key and the third an object. Both are dropped, and the
             // pairs around them survive as "a=1,d=4,". A nil object left in the dictionary would
             // be dereferenced in the loop below.
             auto d = NSDictionary::dictionaryWithPairs({{"a", num(1)}, {std::nullopt, num(2)}, {"c", nullptr}, {"d", num(4)}});
             std::string keys;
             for (const auto& [k, v] : d->kvEntries()) keys += k + "=" + v->description() + ",";
             return keys;
         },
         "a=1,d=4,"},
        {"setObject:forKey: with a nil object removes the key's entry", 0x20, "setObject:forKey:",
         "参数错误 key = token object = (null)",
         [] {
             // The second entry shows that only the named key is affected: the count falls from 2
             // to 1, which gives "gone,1".
             auto d = NSMutableDictionary::dictionaryWithPairs({{"token", num(5)}, {"other", num(6)}});
             d->setObjectForKey(nullptr, "token");
             return (d->objectForKey("token") ? d->objectForKey("token")->description() : std::string("gone")) + "," +
                    std::to_string(d->count());
         },
         "gone,1"},
        {"setObject:forKey: with a nil key", 0x20, "setObject:forKey:", "参数错误 key = (null) object = <NSNumber: 0x",
         [] {
             // Without a key there is nothing to store or remove, so the count stays at 1.
             auto d = NSMutableDictionary::dictionaryWithPairs({{"a", num(1)}});
             d->setObjectForKey(num(2), std::nullopt);
             return std::to_string(d->count());
         },
         "1"},
        {"subscript with a nil key", 0x20, "setObject:forKeyedSubscript:", "参数错误 key = (null) object = ",
         [] {
             // Same misuse through the subscript operation, which must be reported under its own
             // selector and not as setObject:forKey:.
             auto d = NSMutableDictionary::dictionaryWithPairs({{"a", num(1)}});
             d->setObjectForKeyedSubscript(num(2), std::nullopt);
             return std::to_string(d->count());
         },
         "1"},
        {"substringFromIndex past the length", 0x40, "substringFromIndex:", "越界 fromIndex = 5",
         [text] { return text(NSStringSubstringFromIndexChecked("abcd", 5)); }, "\"\"", "nullopt"},
        {"substringToIndex past the length", 0x40, "substringToIndex:", "越界 toIndex = 5",
         [text] { return text(NSStringSubstringToIndexChecked("abcd", 5)); }, "\"\"", "nullopt"},
        {"substringWithRange outside", 0x40, "substringWithRange:", "越界 range = {2, 3}",
         [text] { return text(NSStringSubstringWithRangeChecked("abcd", 2, 3)); }, "\"\"", "nullopt"},
        {"rangeOfString with nil answers an empty range at the start", 0x40, "rangeOfString:options:range:locale:",
         "参数错误 string 不能为空",
         [] {
             // The two outcomes print differently because the substitute {0, 0} is not the same
             // answer as NSNotFound.
             const NSRange r = NSStringRangeOfString("abcd", std::nullopt);
             return r.location == NSNotFound ? std::string("not found")
                                             : "{" + std::to_string(r.location) + ", " + std::to_string(r.length) + "}";
         },
         "{0, 0}"},
        {"stringByAppendingString nil", 0x40, "stringByAppendingString:", "参数错误 string 不能为空",
         [] { return NSStringByAppendingString("abcd", std::nullopt); }, "abcd"},
        {"JSON of nil", 0x80, "dataWithJSONObject:options:error:", "",
         [] { return std::string(NSJSONSerialization::dataWithJSONObject(nullptr) ? "data" : "nil"); }, "nil"},
        {"JSON of a value the writer cannot express", 0x80, "dataWithJSONObject:options:error:",
         "不是合法的 json 数据. obj = <object: 2 members>",
         [] {
             // JSON has no form for NaN, so one bad member makes the whole object unwritable. The
             // detail gives only the number of members, 2, and none of their values.
             const nlohmann::json o = {{"when", NAN}, {"name", "x"}};
             return std::string(NSJSONSerialization::dataWithJSONObject(&o) ? "data" : "nil");
         },
         "nil"},
        {"JSON from nil data", 0x80, "JSONObjectWithData:options:error:", "初始化参数错误 data 不能为空",
         [] { return std::string(NSJSONSerialization::JSONObjectWithData(nullptr) ? "value" : "nil"); }, "nil"},
        {"regular expression from nil", 0x100, "initWithPattern:options:error:", "初始化参数错误 pattern 不能为空",
         [] { return std::string(NSRegularExpression::initWithPattern(std::nullopt) ? "object" : "nil"); }, "nil"},
        {"regular expression class operation from nil", 0x100, "regularExpressionWithPattern:options:error:",
         "初始化参数错误 pattern 不能为空",
         [] { return std::string(NSRegularExpression::regularExpressionWithPattern(std::nullopt) ? "object" : "nil"); },
         "nil"},
        {"attributed string from nil", 0x200, "initWithString:", "初始化参数错误 string 不能为空",
         [] { return std::string(NSAttributedString::initWithString(std::nullopt) ? "object" : "nil"); }, "nil"},
        {"attributed string with attributes from nil", 0x200, "initWithString:attributes:", "初始化参数错误 string 不能为空",
         [] { return std::string(NSAttributedString::initWithStringAttributes(std::nullopt, {}) ? "object" : "nil"); },
         "nil"},
        // The statistics engine makes every object answer nil for an unknown
        // key, so with the guard off the read still answers nil.
        {"value for an undefined key", 0x400, "valueForUndefinedKey:", "KVC key 不存在 key = colour",
         [] { return std::string(std::make_shared<KVCModel>()->valueForKey("colour").has_value() ? "value" : "nil"); },
         "nil", "nil"},
        {"set value for an undefined key", 0x400, "setValue:forUndefinedKey:", "KVC key 不存在 key = colour",
         [] {
             // Reads price back to show that the refused write did not land on the model's one
             // real property.
             auto m = std::make_shared<KVCModel>();
             m->setValueForKey(std::string("red"), "colour");
             return std::to_string(m->price);
         },
         std::to_string(7.0)},
        {"nil for a scalar", 0x400, "setNilValueForKey:", "KVC 类型为标量或者结构体 但是传入的值为 nil key = price",
         [] {
             // An empty std::any plays the part of nil. The price must stay 7, so the text is the
             // same as std::to_string(7.0) gives.
             auto m = std::make_shared<KVCModel>();
             m->setValueForKey(std::any(), "price");
             return std::to_string(m->price);
         },
         std::to_string(7.0)},
        {"view added to itself", 0x800, "addSubview:", "Can't add self as subview",
         [] {
             // Checks both ends of the link: "0" means the view gained neither a subview nor a
             // superview. The platform's answer is the same, so for this row only the report tells
             // guard on from guard off.
             auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
             v->addSubview(v);
             return std::to_string(v->subviews().size()) + (v->superview() ? " has superview" : "");
         },
         "0", "0"},
    };
}

class GuardedOperations : public GuardTest {};

TEST_F(GuardedOperations, EachMisuseIsReportedOnceAndAnsweredWithItsSubstitute) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // The recorder lives for the whole test, so it is emptied for each row; otherwise the
        // count of one below would include earlier rows.
        recorder->crashes.clear();
        EXPECT_EQ(c.misuse(), c.substitute);
        ASSERT_EQ(recorder->crashes.size(), 1u);
        const auto& crash = recorder->crashes.front();
        EXPECT_EQ(crash->crashSel(), c.selector);
        EXPECT_EQ(crash->domain(), "com.tarvelle.zuzadavu");
        EXPECT_EQ(crash->code(), 0);
        EXPECT_NE(crash->crashClass(), nullptr);
        // A report opens with the class, method and instance lines, one after another. The address
        // in the instance line varies, so the comparison stops just before it.
        EXPECT_TRUE(crash->reason().starts_with("errorClass = " + crash->crashClass()->name() + "\n errorMethod = " +
                                                c.selector + "\n errorInstance = "));
        // The "JSON of nil" row leaves its detail empty, and onlyDetail is not consulted for it.
        if (!c.detail.empty()) {
            EXPECT_TRUE(onlyDetail().starts_with(c.detail)) << onlyDetail();
        }
    }
}

TEST_F(GuardedOperations, WithTheBitSetTheMisuseGetsThePlatformsOwnAnswer) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        recorder->crashes.clear();
        OVZuzadavu::sharedInstance()->setDisableOptions(c.bit);
        // A row with answerWhenOff returns quietly: substringFromIndex 5 on "abcd" gives nullopt
        // here instead of the guard's empty string. The other rows must raise.
        if (c.answerWhenOff) EXPECT_EQ(c.misuse(), *c.answerWhenOff);
        else EXPECT_THROW(c.misuse(), objc::NSException);
        EXPECT_TRUE(recorder->crashes.empty());
        // Another family's bit leaves this guard on.
        OVZuzadavu::sharedInstance()->setDisableOptions(0x1 | (c.bit == 0x4 ? 0x8 : 0x4));
        // A row with bit 0x4 runs under mask 0x9 and the others under 0x5, so a row's own bit is
        // not among those set. This also shows that setDisableOptions replaces the mask and does
        // not add to it.
        EXPECT_EQ(c.misuse(), c.substitute);
        EXPECT_EQ(recorder->crashes.size(), 1u);
    }
}

// On a system whose major version is 8 the mutable-array group is not
// installed: its misuses raise as the platform's own; every other group
// still guards.
TEST_F(GuardedOperations, OnSystemVersionEightTheMutableArrayGroupIsNotInstalled) {
    // Restores the device when the test's scope ends, even if a misuse throws unexpectedly. The
    // profile goes back first because installGuards decides by the current one; in the other order
    // the mutable-array group could stay uninstalled for later tests.
    struct RestoreDevice {
        KVDeviceProfile original = KVDeviceProfile::current();
        ~RestoreDevice() {
            KVDeviceProfile::setCurrent(original);
            OVZuzadavu::installGuards();
        }
    } restore;
    // "8" has no minor part, and "18.1" contains an 8 without having 8 as its major version, so
    // the number before the dot must be compared as a whole.
    const struct {
        const char* version;
        bool installed;
    } versions[] = {{"8.4", false}, {"8", false}, {"9.0", true}, {"18.1", true}};
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        // Starts from the real profile so that only the version differs between passes.
        KVDeviceProfile profile = restore.original;
        profile.systemVersion = v.version;
        KVDeviceProfile::setCurrent(profile);
        // Has to follow setCurrent to take effect. Repeated calls must work in both directions:
        // the group is gone after "8" and back after "9.0".
        OVZuzadavu::installGuards();
        EXPECT_EQ(OVZuzadavu::isMutableArrayGroupInstalled(), v.installed);
        for (const auto& c : cases()) {
            SCOPED_TRACE(c.name);
            recorder->crashes.clear();
            // Only the mutable-array rows change. The immutable-array rows have a different bit
            // and take the other branch even on version 8.
            if (c.bit == OVZuzadavuDisableMutableArray && !v.installed) {
                // The mask is still 0 here, so the platform's answer comes from the group not
                // being installed and not from a disable bit.
                if (c.answerWhenOff) EXPECT_EQ(c.misuse(), *c.answerWhenOff);
                else EXPECT_THROW(c.misuse(), objc::NSException);
                EXPECT_TRUE(recorder->crashes.empty());
            } else {
                EXPECT_EQ(c.misuse(), c.substitute);
                EXPECT_EQ(recorder->crashes.size(), 1u);
            }
        }
    }
}

TEST_F(GuardedOperations, UseWithinBoundsAnswersAsThePlatform) {
    auto a = NSMutableArray::arrayWithObjects({num(1), num(2)});
    a->insertObjectAtIndex(num(3), 2);  // at the count: appends
    a->removeObjectAtIndex(0);
    // From 1,2 the insertion makes 1,2,3, and removing index 0 leaves 2,3.
    EXPECT_EQ(numbers(a), "2,3,");
    // An index equal to the length is still legal: from 4 nothing is left, and up to 4 is the
    // whole string. The misuse rows use 5, the first index beyond it.
    EXPECT_EQ(NSStringSubstringFromIndexChecked("abcd", 4), "");
    EXPECT_EQ(NSStringSubstringToIndexChecked("abcd", 4), "abcd");
    EXPECT_EQ(NSStringRangeOfString("abcd", "cd"), NSMakeRange(2, 2));
    auto d = NSMutableDictionary::dictionaryWithPairs({{"a", num(1)}});
    d->setObjectForKeyedSubscript(nullptr, "a");  // removes, quietly
    EXPECT_EQ(d->count(), 0u);
    const nlohmann::json ok = {{"a", 1}};
    // Compares the exact bytes, so the writer must produce compact JSON without spaces.
    EXPECT_EQ(NSJSONSerialization::dataWithJSONObject(&ok), (NSData{'{', '"', 'a', '"', ':', '1', '}'}));
    auto m = std::make_shared<KVCModel>();
    m->setValueForKey(12.5, "price");
    EXPECT_EQ(m->price, 12.5);
    EXPECT_TRUE(recorder->crashes.empty());
}

TEST_F(GuardedOperations, ReportsNameTheReceiverWithoutItsContents) {
    // The description is the text that would leak if a report printed objects through it. The
    // search below is case-sensitive, so a type name such as "Secret" would not match.
    struct Secret : NSObject {
        std::string description() const override { return "SECRET-TOKEN"; }
    };
    auto holder = NSMutableDictionary::dictionaryWithPairs({{"token", std::make_shared<Secret>()}});
    // The key appears in the report, as the table's "key = token" row shows; the object stored
    // under it must not.
    holder->setObjectForKey(nullptr, "token");
    auto list = NSMutableArray::arrayWithObjects({std::make_shared<Secret>()});
    // Index 9 is far past the single element. Both the list's element and the argument are
    // Secrets, so the receiver and the rejected object are checked together.
    list->insertObjectAtIndex(std::make_shared<Secret>(), 9);
    // The infinity makes the form unwritable, and the password beside it is what must stay out of
    // the report.
    const nlohmann::json form = {{"password", "hunter2"}, {"at", INFINITY}};
    NSJSONSerialization::dataWithJSONObject(&form);
    NSStringSubstringFromIndexChecked("13800138000", 40);
    // With a receiver of 5000 characters, the 800 limit below fails if the report quotes the
    // string in full.
    NSStringByAppendingString(std::string(5000, 'x'), std::nullopt);
    // Stops the test here if a report is missing, because the checks below pick reports by their
    // position in the order of the calls above.
    ASSERT_EQ(recorder->crashes.size(), 5u);
    for (const auto& crash : recorder->crashes) {
        EXPECT_EQ(crash->reason().find("SECRET"), std::string::npos) << crash->reason();
        EXPECT_EQ(crash->reason().find("hunter2"), std::string::npos) << crash->reason();
        EXPECT_EQ(crash->reason().find("13800138000"), std::string::npos) << crash->reason();
        EXPECT_LT(crash->reason().size(), 800u);
    }
    // The fourth report comes from the substring call; the eleven digits are described by their
    // length alone.
    EXPECT_NE(recorder->crashes[3]->reason().find("<NSString: length = 11>"), std::string::npos);
    // Only the text withholds contents. The crash object still gives the delegate the very list
    // that was misused.
    EXPECT_EQ(recorder->crashes[1]->crashInstance(), list);
}

TEST_F(GuardedOperations, ADelegateThatMisusesAGuardedOperationIsNotReportedAgain) {
    int depth = 0;
    // Runs inside the delegate's callback, after the crash has been stored, so a misuse here
    // happens while a report is still being delivered.
    recorder->onReport = [&] {
        ++depth;
        // A failed ASSERT returns from this lambda before the next bad read, so runaway recursion
        // ends as a test failure and not as a stack overflow.
        ASSERT_LT(depth, 3) << "the report recursed";
        // A careless delegate: reads past the end of an empty array.
        EXPECT_EQ(NSArray::arrayWithObjects({})->objectAtIndex(0), nullptr);
    };
    // The read inside the callback gets its nil substitute too but adds no report, which leaves
    // the count at 1.
    EXPECT_EQ(NSArray::arrayWithObjects({num(1)})->objectAtIndex(4), nullptr);
    EXPECT_EQ(recorder->crashes.size(), 1u);
    // The next misuse outside the delegate is reported again.
    recorder->onReport = nullptr;
    // Raises the count to 2, which shows that the silence lasts only as long as the callback.
    NSArray::arrayWithObjects({})->objectAtIndex(1);
    EXPECT_EQ(recorder->crashes.size(), 2u);
}

TEST_F(GuardedOperations, WithoutADelegateMisuseStillGetsItsSubstitute) {
    // Nothing can be recorded after this, so only the answers are checked: guarding must not
    // depend on someone listening.
    OVZuzadavu::sharedInstance()->setDelegate(nullptr);
    EXPECT_EQ(NSArray::arrayWithObjects({num(1)})->objectAtIndex(4), nullptr);
    EXPECT_EQ(NSStringByAppendingString("a", std::nullopt), "a");
}

// Uses a plain TEST because crash objects are built directly here, without the guard or its
// settings.
TEST(OVZuzadavuCrash, ANilReasonIsEmptyAndTheErrorCarriesIt) {
    // A missing reason becomes an empty string at once, so the error made from the crash has a
    // description that is empty, not absent.
    auto crash = OVZuzadavuCrash::crashWithReasonCode(std::nullopt, 3);
    EXPECT_EQ(crash->reason(), "");
    EXPECT_EQ(crash->asError()->localizedDescription(), "");
    auto named = OVZuzadavuCrash::crashWithReasonCode("boom", 0);
    EXPECT_EQ(named->asError()->domain, "com.tarvelle.zuzadavu");
    EXPECT_EQ(named->asError()->localizedDescription(), "boom");
    // An exception has no domain, so the crash's domain is carried as the exception's name.
    EXPECT_EQ(named->asException().name(), "com.tarvelle.zuzadavu");
    EXPECT_EQ(named->asException().reason(), "boom");
}

}  // namespace
