// The property lister and the description helper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LWCommonUtility/LWRuntimeHelper.h"
#include "Runtime/Runtime.h"

namespace {

// The property names do not come from C++ members; they are attached by the OBJC_REGISTER lines at
// the end.
class LWPerson : public NSObject {
    OBJC_CLASS(LWPerson, NSObject)
public:
    std::string description() const override { return "<LWPerson: Ada>"; }
};

class LWEmployee : public LWPerson {
    OBJC_CLASS(LWEmployee, LWPerson)
};

using Names = std::vector<std::string>;

TEST(RuntimeHelper, PropertyListHasTheClassOwnNamesInOrder) {
    EXPECT_EQ(LWRuntimeHelper::getPropertyList(LWPerson::class_()), (Names{"name", "age", "address"}));
    // Inherited names are left out; a name that is not UTF-8 is skipped.
    EXPECT_EQ(LWRuntimeHelper::getPropertyList(LWEmployee::class_()), (Names{"employer", "工号"}));
    // A null class and NSObject both give an empty list, so callers need no check of their own.
    EXPECT_TRUE(LWRuntimeHelper::getPropertyList(nullptr).empty());
    EXPECT_TRUE(LWRuntimeHelper::getPropertyList(NSObject::class_()).empty());
}

TEST(RuntimeHelper, CustomDescriptionIsTheObjectsDescription) {
    EXPECT_EQ(LWRuntimeHelper::customDescriptionOf(std::make_shared<LWPerson>()), "<LWPerson: Ada>");
    // A null object yields an empty string rather than an exception.
    EXPECT_EQ(LWRuntimeHelper::customDescriptionOf(nullptr), "");
}

}  // namespace

OBJC_REGISTER(LWPerson, [](objc::Class* cls) { cls->addProperties({"name", "age", "address"}); });
// The bytes 0xff and 0xfe never occur in valid UTF-8, so the second of these three names is
// dropped and the test expects two, in their original order.
OBJC_REGISTER(LWEmployee, [](objc::Class* cls) { cls->addProperties({"employer", std::string("bad\xff\xfe"), "工号"}); });
