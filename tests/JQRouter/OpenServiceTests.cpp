// Service calls by path against services registered in the runtime, as a
// library user writes them.
#include <gtest/gtest.h>

#include "JQRouter/JQOpenService.h"

namespace {

// Reached by the path prefix "pay/refund": the first part is upper-cased whole, the next one
// capitalised, and "OpenService" is added. The name must keep that form or the calls below find no
// class.
class PAYRefundOpenService : public NSObject {
    OBJC_CLASS(PAYRefundOpenService, NSObject)
public:
    // "pay/refund/status": answers an object.
    id status(const nlohmann::json& params) {
        auto answer = std::make_shared<NSObject>();
        lastParams = params;
        return answer;
    }
    // "pay/refund/count": answers no object, so a plain call gives nothing.
    int count(const nlohmann::json&) { return 3; }
    // "pay/refund/start" with a callback: answers whether it started and
    // calls back later.
    bool start(const nlohmann::json& params, JQOpenServiceBlock done) {
        // The callback is stored before the amount is checked, so it can be run even after an
        // answer of false.
        pending = std::move(done);
        // A missing amount counts as 0 and so does not start.
        return params.value("amount", 0) > 0;
    }
    // "pay/refund/notify" with a callback and no answer of its own.
    void notify(const nlohmann::json&, JQOpenServiceBlock done) { done(std::make_shared<NSObject>(), nullptr); }

    // Both are static because the tests never hold the service object that a call works on.
    static inline nlohmann::json lastParams;
    static inline JQOpenServiceBlock pending;
};

class SharedLoginService : public NSObject {
    OBJC_CLASS(SharedLoginService, NSObject)
public:
    static id shared() {
        // Initialised once on first use, so every caller compares equal to the same object.
        static const id one = std::make_shared<SharedLoginService>();
        return one;
    }
};

class PlainLoginService : public NSObject {
    OBJC_CLASS(PlainLoginService, NSObject)
};

}  // namespace

// The selector strings must match what selectorFromString builds from a path: the last part plus
// ":", with "callbackBlock:" added for the callback form. A method not added here cannot be
// reached by path.
OBJC_REGISTER(PAYRefundOpenService, [](objc::Class* c) {
    c->addMethod("status:", &PAYRefundOpenService::status);
    c->addMethod("count:", &PAYRefundOpenService::count);
    c->addMethod("start:callbackBlock:", &PAYRefundOpenService::start);
    c->addMethod("notify:callbackBlock:", &PAYRefundOpenService::notify);
});
OBJC_REGISTER(SharedLoginService, [](objc::Class* c) {
    // Registration checks the class against this protocol name, so the string must equal the one
    // given to registerService.
    c->addProtocol("LoginServiceProtocol");
    c->addClassMethod("instance", objc::IMP::of<id(), objc::Class*>([](objc::Class*) { return SharedLoginService::shared(); }));
});
// Without a class method "instance", each request for this service creates a new object.
OBJC_REGISTER(PlainLoginService, [](objc::Class* c) { c->addProtocol("PlainLoginProtocol"); });

TEST(OpenService, PathsNameTheServiceClassAndItsMethod) {
    // The last part names the method and those before it the class. Empty parts are skipped, so
    // "pay//refund/" leaves "pay" and "refund": class PAYOpenService, method "refund:". One part
    // alone is too few and gives empty strings for both.
    struct Case {
        const char* path;
        const char* className;
        const char* plain;
        const char* withCallback;
    } cases[] = {
        {"a/b/c", "ABOpenService", "c:", "c:callbackBlock:"},
        {"pay/refund/status", "PAYRefundOpenService", "status:", "status:callbackBlock:"},
        {"pay//refund/", "PAYOpenService", "refund:", "refund:callbackBlock:"},
        {"pay/status", "PAYOpenService", "status:", "status:callbackBlock:"},
        {"pay/refund/more/go", "PAYRefundMoreOpenService", "go:", "go:callbackBlock:"},
        {"pay", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JQOpenService::serviceClassFromString(c.path), c.className) << c.path;
        EXPECT_EQ(JQOpenService::selectorFromString(c.path, false), c.plain) << c.path;
        EXPECT_EQ(JQOpenService::selectorFromString(c.path, true), c.withCallback) << c.path;
    }
}

TEST(OpenService, TheRegistryKeepsConformingClassesAndAnswersTheirInstance) {
    auto& registry = JQOpenService::instance();
    registry.registerService("LoginServiceProtocol", SharedLoginService::class_());
    registry.registerService("PlainLoginProtocol", PlainLoginService::class_());
    registry.registerService("LoginServiceProtocol2", PlainLoginService::class_());  // does not conform
    registry.registerService("", SharedLoginService::class_());

    EXPECT_EQ(registry.archiveService("LoginServiceProtocol"), SharedLoginService::shared())
        << "a class answering \"instance\" gives its shared instance";
    // Both objects are held at once; if the first were released, the second could be given its
    // address and the comparison would mean nothing.
    const id first = registry.archiveService("PlainLoginProtocol"), second = registry.archiveService("PlainLoginProtocol");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->isa(), PlainLoginService::class_());
    EXPECT_NE(first, second) << "otherwise each ask makes a new one";
    EXPECT_FALSE(registry.archiveService("LoginServiceProtocol2"));
    EXPECT_FALSE(registry.archiveService("Unknown"));
}

TEST(OpenService, CallsPerformOnlyMethodsOfTheExpectedShape) {
    const id status = JQOpenService::call("pay/refund/status", {{"id", 1}});
    ASSERT_TRUE(status);
    EXPECT_EQ(PAYRefundOpenService::lastParams, (nlohmann::json{{"id", 1}}));
    // The method returns an int, and performing it as if it returned an object would take the
    // number 3 for a pointer.
    EXPECT_FALSE(JQOpenService::call("pay/refund/count", {})) << "a method answering no object is not performed";
    EXPECT_FALSE(JQOpenService::call("pay/refund/missing", {}));
    EXPECT_FALSE(JQOpenService::call("nobody/x/status", {}));

    // With a callback: the service stays until it calls back.
    auto& services = JQOpenService::instance();
    // The registry is shared by the process, so the checks compare with this starting count and
    // not with zero.
    const size_t before = services.servicesInFlight();
    int callbacks = 0;
    auto count = [&](const id&, const id&) { ++callbacks; };
    EXPECT_TRUE(JQOpenService::call("pay/refund/start", {{"amount", 5}}, count));
    // start() keeps the callback and returns, so the service stays counted until the block runs.
    EXPECT_EQ(services.servicesInFlight(), before + 1);
    ASSERT_TRUE(PAYRefundOpenService::pending);
    PAYRefundOpenService::pending(std::make_shared<NSObject>(), nullptr);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(services.servicesInFlight(), before);

    EXPECT_FALSE(JQOpenService::call("pay/refund/start", {{"amount", 0}}, count)) << "the method's own answer";
    // Null arguments still reach the caller's block and still release the service.
    PAYRefundOpenService::pending(nullptr, nullptr);
    EXPECT_EQ(callbacks, 2);
    // notify() runs its block before it returns, so the counter has already moved when the call
    // answers.
    EXPECT_FALSE(JQOpenService::call("pay/refund/notify", {}, count)) << "no boolean answer reads as false";
    EXPECT_EQ(callbacks, 3);
    // Only "status:" is registered and not "status:callbackBlock:", so nothing runs and the
    // counter stays at 3.
    EXPECT_FALSE(JQOpenService::call("pay/refund/status", {}, count)) << "no method of the callback form";
    EXPECT_EQ(callbacks, 3);
    EXPECT_EQ(services.servicesInFlight(), before);
}
