#include <gtest/gtest.h>

#include "Runtime/Runtime.h"
#include "qvpaySdk/XQAlgorithmSM4.h"

namespace {

// The framework is its own shared library; its classes must land in the
// host program's runtime (one class table, one NSObject), or the app could
// neither find them by name nor subclass them.
TEST(PaymentFramework, RegistersItsClassesInTheHostsRuntime) {
    objc::Class* cls = objc::lookUpClass("XQAlgorithmSM4");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, XQAlgorithmSM4::class_());
    EXPECT_EQ(cls->superclass(), NSObject::class_());
    EXPECT_EQ(cls->propertyList(), (std::vector<std::string>{"key", "iv", "type"}));

    const auto made = cls->createInstance();
    ASSERT_TRUE(made);
    EXPECT_TRUE(std::dynamic_pointer_cast<XQAlgorithmSM4>(made));
}

}  // namespace
