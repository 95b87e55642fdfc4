// Messages nobody answers: reported and answered nil for guarded classes,
// left to the platform (which raises) otherwise.
#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Foundation/NSArray.h"
#include "GuardRecorder.h"
#include "OVZuzadavu/OVSafeguard.h"

namespace {

class Plain : public NSObject {
    OBJC_CLASS(Plain, NSObject)
};
OBJC_REGISTER(Plain);

class PlainChild : public Plain {
    OBJC_CLASS(PlainChild, Plain)
};
OBJC_REGISTER(PlainChild);

// Forwards what it cannot answer itself, and so is left to its own forwarding.
class SelfForwarding : public NSObject {
    OBJC_CLASS(SelfForwarding, NSObject)
};
// The handler does nothing when called. Its being registered below NSObject is what matters:
// methodHasOverwrited finds it, and the guard then leaves the class alone.
OBJC_REGISTER(SelfForwarding, [](objc::Class* c) {
    c->addInstanceMethod("forwardInvocation:", objc::IMP::of<void(const id&)>([](NSObject*, const id&) {}));
});
// Defines no forwarding itself, so the search for forwardInvocation: has to climb to
// SelfForwarding to find it.
class SelfForwardingChild : public SelfForwarding {
    OBJC_CLASS(SelfForwardingChild, SelfForwarding)
};
OBJC_REGISTER(SelfForwardingChild);

class Answerer : public NSObject {
    OBJC_CLASS(Answerer, NSObject)
};
// Answers 42 because a guarded int message answers 0, so a real answer cannot be mistaken for the
// substitute.
OBJC_REGISTER(Answerer, [](objc::Class* c) {
    c->addInstanceMethod("size", objc::IMP::of<int()>([](NSObject*) { return 42; }));
});

class Redirecting : public NSObject {
    OBJC_CLASS(Redirecting, NSObject)
public:
    id forwardingTargetForSelector(const SEL&) const override { return std::make_shared<Answerer>(); }
};
OBJC_REGISTER(Redirecting);

// Stands for a class the white list covers without the test adding it.
class ArrayChild : public NSArray {
    OBJC_CLASS(ArrayChild, NSArray)
};
OBJC_REGISTER(ArrayChild);

class Safeguard : public GuardTest {};

TEST_F(Safeguard, AnUnknownMessageToAPlainObjectIsReportedAndAnsweredNil) {
    // A nil answer reads as the zero of the return type: 0 for int here, a null pointer for id
    // below.
    EXPECT_EQ(objc::send<int()>(std::make_shared<PlainChild>(), "size"), 0);
    EXPECT_EQ(objc::send<id(int)>(std::make_shared<Plain>(), "objectFor:", 3), nullptr);
    ASSERT_EQ(recorder->crashes.size(), 2u);
    const auto& crash = recorder->crashes.front();
    EXPECT_EQ(crash->crashClass(), PlainChild::class_());
    EXPECT_EQ(crash->crashSel(), "size");
    const std::string& reason = crash->reason();
    // The instance named is an OVSafeguard, not the PlainChild that got the message; the class and
    // selector lines identify the receiver.
    EXPECT_TRUE(reason.starts_with("errorClass = PlainChild\n errorMethod = size\n errorInstance = <OVSafeguard: "));
    EXPECT_TRUE(reason.ends_with("\n PlainChild 调用了不存在的函数 size")) << reason;
}

TEST_F(Safeguard, ThePlatformRaisesWhereTheGuardStandsAside) {
    struct Case {
        const char* name;
        id receiver;
    };
    const Case cases[] = {
        {"the root class forwards itself", std::make_shared<NSObject>()},
        {"a class with its own forwarding", std::make_shared<SelfForwarding>()},
        {"forwarding inherited from a class below the root", std::make_shared<SelfForwardingChild>()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(objc::send<int()>(c.receiver, "size"), objc::NSException);
    }
    EXPECT_TRUE(recorder->crashes.empty());

    // The first test finds this same class guarded, so the mask bit alone makes the difference
    // here.
    OVZuzadavu::sharedInstance()->setDisableOptions(OVZuzadavuDisableUnrecognizedSelector);
    EXPECT_THROW(objc::send<int()>(std::make_shared<Plain>(), "size"), objc::NSException);
    EXPECT_TRUE(recorder->crashes.empty());
}

TEST_F(Safeguard, AForwardingTargetTakesTheMessageWithoutAReport) {
    // The 42 can only come from Answerer, so the class's own forwarding target is used in place of
    // the guard's.
    EXPECT_EQ(objc::send<int()>(std::make_shared<Redirecting>(), "size"), 42);
    EXPECT_TRUE(recorder->crashes.empty());
}

TEST_F(Safeguard, WithoutAllProtectOnlyTheWhiteListIsGuarded) {
    OVZuzadavu::sharedInstance()->setAllProtect(false);
    // The switch is set through one singleton and read through the other, here and in the opposite
    // direction at the end, so the two must stay in step.
    EXPECT_FALSE(OVSafeguard::sharedInstance()->isAllProtect());
    EXPECT_THROW(objc::send<int()>(std::make_shared<Plain>(), "size"), objc::NSException);
    EXPECT_EQ(objc::send<int()>(std::make_shared<ArrayChild>(), "size"), 0);
    ASSERT_EQ(recorder->crashes.size(), 1u);
    EXPECT_EQ(recorder->crashes.front()->crashClass(), ArrayChild::class_());

    // Listing Plain also covers PlainChild, because an entry protects its subclasses too.
    OVSafeguard::sharedInstance()->addToWhiteList(Plain::class_());
    EXPECT_EQ(objc::send<int()>(std::make_shared<PlainChild>(), "size"), 0);
    EXPECT_EQ(recorder->crashes.size(), 2u);
    auto list = OVSafeguard::sharedInstance()->whiteLists();
    // The fixture resets the mask and the all-protect switch but not the white list, so the test
    // takes Plain off itself. This relies on addToWhiteList putting the new class last.
    list.pop_back();
    OVSafeguard::sharedInstance()->setWhiteLists(list);
    OVSafeguard::sharedInstance()->setAllProtect(true);
    EXPECT_TRUE(OVZuzadavu::sharedInstance()->isAllProtect());
}

// The proxy answers what it is sent by itself: nil, with no report, whatever
// the mask and the white list say; its class learns each selector once.
TEST_F(Safeguard, TheProxyAnswersEveryMessageNilByItself) {
    // Calls the guard's handler directly to get hold of the proxy, which a normal send would keep
    // hidden behind the forwarded answer.
    id proxy = OVSafeguard::sharedInstance()->handleForwardingTargetForSelector("size", Plain::class_());
    ASSERT_TRUE(proxy);
    // Drops anything reported while fetching the proxy, so the final check for no reports covers
    // only messages sent to the proxy itself.
    recorder->crashes.clear();
    struct Setting {
        const char* name;
        uint64_t mask;
        bool allProtect;
    };
    const Setting settings[] = {
        {"defaults", 0, true},
        {"unrecognised messages unguarded", OVZuzadavuDisableUnrecognizedSelector, true},
        {"only the white list protected", 0, false},
    };
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.name);
        OVZuzadavu::sharedInstance()->setDisableOptions(setting.mask);
        OVZuzadavu::sharedInstance()->setAllProtect(setting.allProtect);
        EXPECT_EQ(objc::send<int()>(proxy, "size"), 0);
        EXPECT_EQ(objc::send<id(int)>(proxy, "objectFor:", 3), nullptr);
        EXPECT_FALSE(objc::send<bool(const std::string&)>(proxy, "isReady:", std::string("x")));
        EXPECT_TRUE(proxy->respondsToSelector("proxyOnlyQuestion"));
    }
    EXPECT_TRUE(recorder->crashes.empty());
    // The loop sends each selector three times, once per setting, yet each may be listed only
    // once. Counting single entries, not comparing the whole list, allows for selectors learnt
    // elsewhere.
    const auto learnt = OVSafeguardProxy::resolvedSelectors();
    for (const SEL sel : {"size", "objectFor:", "isReady:", "proxyOnlyQuestion"}) {
        EXPECT_EQ(std::count(learnt.begin(), learnt.end(), sel), 1) << sel;
    }
}

TEST_F(Safeguard, OwnDefinitionStopsBelowTheRoot) {
    auto guard = OVSafeguard::sharedInstance();
    // NSObject counts as having its own forwardInvocation:, but a subclass does not get credit for
    // that one; PlainChild therefore answers false, while SelfForwardingChild finds the handler
    // one level up.
    EXPECT_TRUE(guard->methodHasOverwrited("forwardInvocation:", NSObject::class_()));
    EXPECT_FALSE(guard->methodHasOverwrited("forwardInvocation:", PlainChild::class_()));
    EXPECT_TRUE(guard->methodHasOverwrited("forwardInvocation:", SelfForwardingChild::class_()));
    // A null target means the guard stands aside. NSObject gets one because of its own forwarding,
    // and Plain gets the proxy.
    EXPECT_EQ(guard->handleForwardingTargetForSelector("x", NSObject::class_()), nullptr);
    EXPECT_NE(guard->handleForwardingTargetForSelector("x", Plain::class_()), nullptr);
}

}  // namespace
