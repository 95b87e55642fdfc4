/*
 * Tests LWReplaceMethodImplementation, which swaps the implementation behind a selector on the
 * class that defines it and can hand back the previous one. HookBase defines the greeting methods,
 * HookLeft and HookRight inherit them, and HookLabel logs calls so that the order of a hook and
 * its original can be seen. Class method tables are shared by the whole process, so SetUp
 * registers the implementations again before each test. The boolean argument selects class methods
 * when true and instance methods when false.
 */
#include "LWHook/LWHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class HookLabel : public NSObject {
    OBJC_CLASS(HookLabel, NSObject)
public:
    std::vector<std::string> log;
};

class HookBase : public NSObject {
    OBJC_CLASS(HookBase, NSObject)
};
class HookLeft : public HookBase {
    OBJC_CLASS(HookLeft, HookBase)
};
class HookRight : public HookBase {
    OBJC_CLASS(HookRight, HookBase)
};

// The text is captured by value, so the implementation stays valid after the caller's string is
// gone.
objc::IMP greeting(std::string text) {
    return objc::IMP::of<std::string()>([text](NSObject*) { return text; });
}
// Same as greeting, but the receiver is declared as objc::Class*, the form used for class methods.
objc::IMP classGreeting(std::string text) {
    return objc::IMP::of<std::string(), objc::Class*>([text](objc::Class*) { return text; });
}

std::string greet(NSObject* object) { return objc::send<std::string()>(object, "greet"); }

// Replacements last for the process, so every test starts from freshly
// registered implementations.
class ReplaceMethodTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Neither subclass defines these two methods, so both reach them by inheritance.
        HookBase::class_()->addInstanceMethod("greet", greeting("base"));
        HookBase::class_()->addClassMethod("shared", classGreeting("base class"));

        objc::Class* label = HookLabel::class_();
        label->addInstanceMethod("setText:", objc::IMP::of<void(std::string)>([](NSObject* self, std::string text) {
            static_cast<HookLabel*>(self)->log.push_back("original:" + text);
        }));
        // Calls itself by name, the way an exchanged hook reaches the original.
        label->addInstanceMethod("spec_setText:", objc::IMP::of<void(std::string)>([](NSObject* self, std::string text) {
            static_cast<HookLabel*>(self)->log.push_back("spec:" + text);
            // Before an exchange this name still leads back to this lambda and would recurse
            // without end; call it only once the two implementations have been swapped.
            objc::send<void(std::string)>(self, "spec_setText:", text);
        }));
    }

    static void exchange(objc::Class* cls, const SEL& a, const SEL& b) {
        // The implementation of b is read first. The first replacement then yields the old one of
        // a, which the second puts under b; without aOld it would no longer be reachable by name.
        objc::IMP bImp = cls->instanceMethod(b);
        objc::IMP aOld;
        ASSERT_TRUE(LWReplaceMethodImplementation(cls, false, a, bImp, &aOld));
        ASSERT_TRUE(LWReplaceMethodImplementation(cls, false, b, aOld, nullptr));
    }

    std::shared_ptr<HookBase> base = std::make_shared<HookBase>();
    std::shared_ptr<HookLeft> left = std::make_shared<HookLeft>();
    std::shared_ptr<HookRight> right = std::make_shared<HookRight>();
};

TEST_F(ReplaceMethodTest, ExchangeRunsTheHookThenTheOriginalAndExchangingAgainRestores) {
    auto label = std::make_shared<HookLabel>();
    exchange(HookLabel::class_(), "setText:", "spec_setText:");

    objc::send<void(std::string)>(label.get(), "setText:", "hi");
    // "setText:" now runs the spec body, whose call to "spec_setText:" reaches the original body,
    // hence this order.
    EXPECT_EQ(label->log, (std::vector<std::string>{"spec:hi", "original:hi"}));
    label->log.clear();
    objc::send<void(std::string)>(label.get(), "spec_setText:", "x");
    EXPECT_EQ(label->log, (std::vector<std::string>{"original:x"}));

    exchange(HookLabel::class_(), "setText:", "spec_setText:");
    label->log.clear();
    objc::send<void(std::string)>(label.get(), "setText:", "back");
    EXPECT_EQ(label->log, (std::vector<std::string>{"original:back"}));
}

TEST_F(ReplaceMethodTest, InheritedMethodIsReplacedWhereItIsDefined) {
    objc::IMP old;
    ASSERT_TRUE(LWReplaceMethodImplementation(HookLeft::class_(), false, "greet", greeting("hooked"), &old));

    EXPECT_EQ(greet(left.get()), "hooked");
    EXPECT_EQ(greet(base.get()), "hooked");
    // The replacement was requested through HookLeft but also shows in its sibling, because both
    // look the method up in HookBase. Hooking one subclass therefore affects the whole family.
    EXPECT_EQ(greet(right.get()), "hooked");
    // Nothing was added to the subclass.
    EXPECT_EQ(HookLeft::class_()->instanceMethodOwner("greet"), HookBase::class_());
    // The returned implementation stays callable directly, which is how a hook can still run the
    // previous behaviour.
    EXPECT_EQ((objc::callIMP<std::string()>(old, base.get())), "base");
}

TEST_F(ReplaceMethodTest, MissingMethodChangesNothingAndLeavesTheOutPlaceAlone) {
    // A recognisable value in the out place makes any write on a failed call visible.
    const objc::IMP sentinel = greeting("sentinel");
    objc::IMP out = sentinel;
    EXPECT_FALSE(LWReplaceMethodImplementation(HookLeft::class_(), false, "wave", greeting("x"), &out));
    EXPECT_EQ(out, sentinel);
    EXPECT_FALSE(HookLeft::class_()->instancesRespondToSelector("wave"));
    // A null class is refused like an unknown selector, with false and no write.
    EXPECT_FALSE(LWReplaceMethodImplementation(nullptr, false, "greet", greeting("x"), &out));
    EXPECT_EQ(out, sentinel);
}

TEST_F(ReplaceMethodTest, ClassMethodFlagChoosesTheClassTable) {
    objc::IMP out = greeting("sentinel");
    const objc::IMP before = out;
    // "greet" exists only as an instance method.
    EXPECT_FALSE(LWReplaceMethodImplementation(HookLeft::class_(), true, "greet", classGreeting("x"), &out));
    EXPECT_EQ(out, before);
    EXPECT_EQ(greet(left.get()), "base");
    // "shared" exists only as a class method.
    EXPECT_FALSE(LWReplaceMethodImplementation(HookLeft::class_(), false, "shared", greeting("x"), nullptr));

    ASSERT_TRUE(LWReplaceMethodImplementation(HookLeft::class_(), true, "shared", classGreeting("hooked class"), &out));
    // The class method is also replaced in HookBase, so HookRight sees a hook requested through
    // HookLeft.
    EXPECT_EQ((objc::sendClass<std::string()>(HookRight::class_(), "shared")), "hooked class");
    // The types named here match those used in classGreeting, so the stored function can be
    // fetched and called with a class as its receiver.
    EXPECT_EQ((*out.target<std::string(), objc::Class*>())(HookBase::class_()), "base class");
}

TEST_F(ReplaceMethodTest, AbsentOutPlaceStillSucceeds) {
    EXPECT_TRUE(LWReplaceMethodImplementation(HookBase::class_(), false, "greet", greeting("new"), nullptr));
    EXPECT_EQ(greet(base.get()), "new");
}

TEST_F(ReplaceMethodTest, EmptyImplementationIsNotInstalled) {
    const objc::IMP current = HookBase::class_()->instanceMethod("greet");
    objc::IMP out;
    // An empty implementation still gives true and the current one in out, but nothing is
    // replaced. A true result therefore means that the method was found, not that a new body is in
    // place.
    EXPECT_TRUE(LWReplaceMethodImplementation(HookBase::class_(), false, "greet", objc::IMP{}, &out));
    EXPECT_EQ(out, current);
    EXPECT_EQ(greet(right.get()), "base");
}

}  // namespace
