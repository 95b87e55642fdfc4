// Declared property names: kept per class, in declaration order, each
// class with only its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Runtime.h"

namespace {

class PLVehicle : public NSObject {
    OBJC_CLASS(PLVehicle, NSObject)
};

class PLCar : public PLVehicle {
    OBJC_CLASS(PLCar, PLVehicle)
};

class PLPlain : public PLCar {
    OBJC_CLASS(PLPlain, PLCar)
};

using Names = std::vector<std::string>;

TEST(PropertyList, OwnNamesInDeclarationOrder) {
    EXPECT_EQ(PLVehicle::class_()->propertyList(), (Names{"wheels", "colour", "maker"}));
    // A subclass lists what it declares, including a name it declares again.
    EXPECT_EQ(PLCar::class_()->propertyList(), (Names{"seats", "colour"}));
    EXPECT_TRUE(PLPlain::class_()->propertyList().empty()) << "nothing of its superclasses";
    EXPECT_TRUE(NSObject::class_()->propertyList().empty());
}

TEST(PropertyList, RepeatsAndEmptyNamesAreNotAdded) {
    objc::Class* cls = PLVehicle::class_();
    cls->addProperty("wheels");
    cls->addProperty("");
    EXPECT_EQ(cls->propertyList(), (Names{"wheels", "colour", "maker"}));
    // The same list through the registry.
    EXPECT_EQ(objc::lookUpClass("PLVehicle")->propertyList(), cls->propertyList());
}

}  // namespace

OBJC_REGISTER(PLVehicle, [](objc::Class* cls) { cls->addProperties({"wheels", "colour", "maker", "colour"}); });
OBJC_REGISTER(PLCar, [](objc::Class* cls) {
    cls->addProperty("seats");
    cls->addProperty("colour");
});
OBJC_REGISTER(PLPlain);
