/*
 * Exercises the Objective-C style runtime through four small classes: lookup by name, dynamic
 * sends, method replacement, forwarding, associated values and key observers. The OBJC_REGISTER
 * lines connect selector strings to C++ methods, and a send searches the receiver's class and then
 * its superclasses. Method tables and the unrecognized-selector handler belong to the whole
 * program, not to one object. The tests that change them therefore put them back before they end,
 * so that the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "Runtime/Runtime.h"

namespace {

// speak() goes through a dynamic send, so it shows whichever implementation the class table holds
// at that moment. Calling speakImpl() directly would bypass the table and miss a replacement.
class Animal : public NSObject {
    OBJC_CLASS(Animal, NSObject)
public:
    std::string speak() { return objc::send<std::string()>(this, "speak"); }
    std::string speakImpl() { return "..."; }
    std::string name = "animal";
};

// Registers only "bark:", so "speak" has to be found in Animal's table. A count of 2 gives
// "woofwoof", and zero or less gives an empty string.
class Dog : public Animal {
    OBJC_CLASS(Dog, Animal)
public:
    std::string bark(int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += "woof";
        return s;
    }
};

// The constructor taking a weight leaves the class without a default one, which is what makes
// createInstance() answer null for it.
class Rock : public NSObject {
    OBJC_CLASS(Rock, NSObject)
public:
    explicit Rock(int weight) : weight(weight) {}
    int weight;
};

// Has no methods of its own in the table, so a selector such as "bark:" can only be answered by
// the target, which it keeps alive through an id.
class Forwarder : public NSObject {
    OBJC_CLASS(Forwarder, NSObject)
public:
    id target;
    id forwardingTargetForSelector(const SEL&) const override { return target; }
};

OBJC_REGISTER(Animal, [](objc::Class* c) {
    // The selector maps to speakImpl, not speak: speak() sends "speak" itself and would recurse
    // without end.
    c->addMethod("speak", &Animal::speakImpl);
    c->addProtocol("Talker");
});
OBJC_REGISTER(Dog, [](objc::Class* c) { c->addMethod("bark:", &Dog::bark); });
OBJC_REGISTER(Rock);
OBJC_REGISTER(Forwarder);

TEST(Runtime, ClassesAreFoundByNameWithTheirChainAndFactory) {
    objc::Class* dog = objc::lookUpClass("Dog");
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->superclass(), Animal::class_());
    EXPECT_TRUE(dog->isSubclassOfClass(NSObject::class_()));
    EXPECT_FALSE(Animal::class_()->isSubclassOfClass(dog));

    id obj = dog->createInstance();
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->className(), "Dog");
    // The cast shows that the factory built a real Dog, not just an object that reports that class
    // name.
    EXPECT_NE(std::dynamic_pointer_cast<Dog>(obj), nullptr);

    // No default constructor: known by name, but cannot be created blindly.
    ASSERT_NE(objc::lookUpClass("Rock"), nullptr);
    EXPECT_EQ(objc::lookUpClass("Rock")->createInstance(), nullptr);
    EXPECT_EQ(objc::lookUpClass("NoSuchClass"), nullptr);
}

TEST(Runtime, ProtocolConformanceIsInheritedThroughClassesAndProtocols) {
    // Dog declares no protocol itself. It conforms to Talker through Animal, and Talker is
    // registered here as adopting NSObject.
    objc::registerProtocol("Talker", {"NSObject"});
    auto dog = std::make_shared<Dog>();
    EXPECT_TRUE(dog->conformsToProtocol("Talker"));
    EXPECT_TRUE(dog->conformsToProtocol("NSObject"));
    EXPECT_FALSE(dog->conformsToProtocol("Swimmer"));
    EXPECT_FALSE(std::make_shared<Rock>(1)->conformsToProtocol("Talker"));
}

TEST(Runtime, DynamicSendFindsInheritedMethodsAndChecksSignatures) {
    auto dog = std::make_shared<Dog>();
    EXPECT_TRUE(dog->respondsToSelector("speak"));
    EXPECT_TRUE(dog->respondsToSelector("bark:"));
    EXPECT_FALSE(std::make_shared<Animal>()->respondsToSelector("bark:"));
    EXPECT_EQ(dog->speak(), "...");
    EXPECT_EQ(objc::send<std::string(int)>(dog, "bark:", 2), "woofwoof");

    try {
        objc::send<void()>(dog, "fly");
        // FAIL() returns from the test and does not throw, so the catch below sees only what the
        // send raised.
        FAIL() << "unknown selector must raise";
    } catch (const objc::NSException& e) {
        EXPECT_EQ(e.name(), objc::NSInvalidArgumentException);
        EXPECT_NE(e.reason().find("-[Dog fly]: unrecognized selector sent to instance"), std::string::npos);
    }
    // The selector exists but was registered as returning a string. Asking for an int is refused,
    // so the method is not called through the wrong type.
    EXPECT_THROW(objc::send<int(int)>(dog, "bark:", 2), objc::NSException);
    // A message to nil answers the zero value.
    EXPECT_EQ(objc::send<std::string()>(static_cast<NSObject*>(nullptr), "speak"), "");
}

TEST(Runtime, ReplacingAnInheritedImplementationChangesEverySubclass) {
    // A replacement touches only the table it is called on, so the class that really holds "speak"
    // is looked up first. Dog has no entry of its own and sees the change through Animal.
    objc::Class* owner = Dog::class_()->instanceMethodOwner("speak");
    ASSERT_EQ(owner, Animal::class_());
    objc::IMP old = owner->replaceInstanceMethodInOwnTable(
        "speak", objc::IMP::of<std::string()>([](NSObject*) { return std::string("hello"); }));
    ASSERT_TRUE(old);
    EXPECT_EQ(std::make_shared<Dog>()->speak(), "hello");
    EXPECT_EQ(std::make_shared<Animal>()->speak(), "hello");
    auto a = std::make_shared<Animal>();
    // The saved implementation is called without a table lookup, so it still answers "..." while a
    // normal send answers "hello".
    EXPECT_EQ(objc::callIMP<std::string()>(old, a.get()), "...");
    // The table outlives this test, and other tests expect "..." from speak().
    owner->replaceInstanceMethodInOwnTable("speak", old);
    EXPECT_EQ(a->speak(), "...");
    // Nothing is added by a replacement.
    EXPECT_FALSE(Dog::class_()->replaceInstanceMethodInOwnTable("missing", old));
    EXPECT_FALSE(Dog::class_()->instancesRespondToSelector("missing"));
}

TEST(Runtime, UnknownSelectorsAreForwardedOrOfferedToTheHandler) {
    auto fwd = std::make_shared<Forwarder>();
    fwd->target = std::make_shared<Dog>();
    EXPECT_TRUE(fwd->respondsToSelector("bark:"));
    EXPECT_EQ(objc::send<std::string(int)>(fwd, "bark:", 1), "woof");

    std::vector<std::string> seen;
    // Returning true marks the message as handled, so the send answers the zero value instead of
    // raising. The handler captures a local by reference and must be cleared before the test
    // returns.
    objc::setUnrecognizedSelectorHandler([&](const NSObject* r, const SEL& s) {
        seen.push_back(r->className() + " " + s);
        return true;
    });
    EXPECT_EQ(objc::send<int()>(std::make_shared<Rock>(3), "count"), 0);
    objc::setUnrecognizedSelectorHandler(nullptr);
    EXPECT_EQ(seen, std::vector<std::string>{"Rock count"});
    EXPECT_THROW(objc::send<int()>(std::make_shared<Rock>(3), "count"), objc::NSException);
}

TEST(Runtime, AssociatedValuesFollowTheirPolicy) {
    // Only the addresses of these two serve as keys. Their equal values don't matter, and being
    // static keeps the addresses fixed.
    static const char kStrong = 0, kWeak = 0;
    auto host = std::make_shared<Rock>(1);
    auto value = std::make_shared<Rock>(2);
    // Converted to id because std::any_cast matches the stored type exactly, and the value is read
    // back as an id.
    host->setAssociatedObject(&kStrong, id(value));
    host->setAssociatedObject(&kWeak, id(value), objc::AssociationPolicy::Assign);
    EXPECT_EQ(std::any_cast<id>(host->associatedObject(&kWeak)), value);
    std::weak_ptr<Rock> watch = value;
    value.reset();
    EXPECT_FALSE(watch.expired());  // the strong association keeps it
    // An empty value drops the strong association, the last owner, so the Rock is destroyed at
    // once. The Assign entry then reads as empty instead of leaving a dangling pointer.
    host->setAssociatedObject(&kStrong, std::any());
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(host->associatedObject(&kWeak).has_value());

    host->setAssociatedObject(&kStrong, std::string("text"));
    EXPECT_EQ(std::any_cast<std::string>(host->associatedObject(&kStrong)), "text");
    host->removeAssociatedObjects();
    EXPECT_FALSE(host->associatedObject(&kStrong).has_value());
}

TEST(Runtime, ObserversSeeChangesUntilRemovedAndMayRemoveThemselves) {
    auto dog = std::make_shared<Dog>();
    std::vector<std::string> log;
    // Declared before the callback and captured by reference, since the token is known only after
    // registration returns. A copy would still hold 0.
    NSObject::ObservationToken t1 = 0;
    t1 = dog->addObserverForKeyPath("name", [&](NSObject& o, const objc::KeyValueChange& c) {
        log.push_back(std::any_cast<std::string>(c.oldValue) + "->" + std::any_cast<std::string>(c.newValue));
        o.removeObserver(t1);  // removal from inside a callback is safe
    });
    dog->addObserverForKeyPath("other", [&](NSObject&, const objc::KeyValueChange&) { log.push_back("other"); });
    // The change is announced by hand with its old and new values; the field itself stays as it
    // was. The first call logs "a->b" and removes the observer, so the second logs nothing.
    dog->didChangeValueForKey("name", std::string("a"), std::string("b"));
    dog->didChangeValueForKey("name", std::string("b"), std::string("c"));
    EXPECT_EQ(log, std::vector<std::string>{"a->b"});
    EXPECT_EQ(dog->observerCount("name"), 0u);
    EXPECT_EQ(dog->observerCount("other"), 1u);
}

}  // namespace
