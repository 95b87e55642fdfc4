// Page messages through the bridge to module handlers and the replies and
// events the page receives.
#include <gtest/gtest.h>

#include "BridgeHarness.h"
#include "Foundation/NSNotificationCenter.h"
#include "NRPC/JQNativeBridgeError.h"
#include "NRPC/JQNativeModuleManager.h"
#include "NRPC/JQScriptString.h"

using bridgetest::Harness;
using bridgetest::nrpcCall;
using bridgetest::plainCall;
using nlohmann::json;

namespace {

// Posts page messages to a bridge and compares the exact JSON that comes back. A call goes from
// the harness to a handler found by name, and whatever the handler hands its callback ends up in a
// script that the recording page keeps and the harness decodes. Events go another way: a test
// posts this notification, the probe module turns it into an event, and the page gets it only
// while it is subscribed. The handler map is shared between bridges, but module instances and
// subscriptions belong to one bridge, so the tests build their own harnesses.
const std::string kProbeNotification = "NRPCProbePingNotification";

// Sits directly under JQNativeModule, the level at which handlers are found. Its handlers cover
// the three ways a call can end: a result at once, an error at once, and a reply given later.
class NRPCProbeModule : public JQNativeModule {
    OBJC_CLASS(NRPCProbeModule, JQNativeModule)
public:
    void initWithBridge(const std::weak_ptr<JQNativeBridgeProtocol>& bridge) override {
        JQNativeModule::initWithBridge(bridge);
        // Ties the page's event name "ping" to the notification name: the page subscribes by the
        // first, native code posts by the second.
        registerEvent("ping", kProbeNotification);
    }
    // Returns its input under "got", so a test sees both what reached the handler and how the
    // reply wraps it: {"a":1} comes back as {"qv_code":200,"got":{"a":1}}. The callback is empty
    // when the call had no callbackId, hence the test before it is used.
    void echo(const json& data, const JQNativeBridgeHandlerResponse& callback) {
        if (callback) callback({{"qv_code", 200}, {"got", data}}, nullptr);
    }
    // Gives a null result with an error. Over NRPC the page reads it as code 400 with a message; a
    // plain call only gets null data.
    void fail(const json&, const JQNativeBridgeHandlerResponse& callback) {
        if (callback) callback(nullptr, JQNativeBridgeError::paramsError());
    }
    // Keeps the reply block without calling it, so the call stays open until a test uses or clears
    // it. A second call replaces the first block.
    void later(const json&, const JQNativeBridgeHandlerResponse& callback) { pending = callback; }
    void pingNativeBidgeEvent(const NSNotification& notification) {
        // The any must hold exactly a json: another type, even a plain string, makes any_cast
        // throw. A notification without "value" becomes a null event value.
        json value = notification.userInfo.count("value") ? std::any_cast<json>(notification.userInfo.at("value")) : json();
        // Names the sending method, not the event; the page still receives it as "ping". Without a
        // service the event is dropped.
        if (auto svc = service()) svc->sendEventData(value, "pingNativeBidgeEvent:");
    }
    JQNativeBridgeHandlerResponse pending;
};

// Further down the hierarchy: not scanned.
class NRPCDeepModule : public NRPCProbeModule {
    OBJC_CLASS(NRPCDeepModule, NRPCProbeModule)
public:
    // Registered like the other handlers, yet a page call for it gets 404, because the direct
    // superclass is NRPCProbeModule and not JQNativeModule.
    void deepOnly(const json&, const JQNativeBridgeHandlerResponse& callback) {
        if (callback) callback("deep", nullptr);
    }
};

// Serves bridge type 4 only.
class NRPCNarrowModule : public JQNativeModule {
    OBJC_CLASS(NRPCNarrowModule, JQNativeModule)
public:
    void narrow(const json&, const JQNativeBridgeHandlerResponse& callback) {
        if (callback) callback("narrow", nullptr);
    }
};

}  // namespace

OBJC_REGISTER(NRPCProbeModule, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, NRPCProbeModule, echo);
    JQ_NATIVE_HANDLER(cls, NRPCProbeModule, fail);
    JQ_NATIVE_HANDLER(cls, NRPCProbeModule, later);
    // This text and the one passed to sendEventData must stay the same, colon included.
    cls->addMethod("pingNativeBidgeEvent:", &NRPCProbeModule::pingNativeBidgeEvent);
});
OBJC_REGISTER(NRPCDeepModule, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, NRPCDeepModule, deepOnly); });
OBJC_REGISTER(NRPCNarrowModule, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, NRPCNarrowModule, narrow);
    // The harness makes a bridge of type 2 unless told otherwise, so with 4 as the answer here a
    // call to "narrow" gets 404.
    cls->addClassMethod("supportedServices", objc::IMP::of<int64_t(), objc::Class*>([](objc::Class*) -> int64_t { return 4; }));
});

struct CallCase {
    const char* name;
    json body;
    json expected;  // the whole reply object, or null for no reply
};

// Over NRPC, an error from a handler or from subscribing carries the call's _header, but the 404
// for a handler that cannot be found does not. Comparing whole reply objects pins that difference,
// and an extra or absent key fails the case.
TEST(BridgeCore, CallsAreAnsweredInTheirFormat) {
    // Has more keys than protocol, so a reply passes only if the header comes back whole.
    const json header = {{"protocol", "call"}, {"contextID", "c"}, {"objectID", "o"}};
    const std::vector<CallCase> cases = {
        {"plain call gets the handler's data alone", plainCall("echo", {{"a", 1}}),
         {{"responseId", "cb_1"}, {"responseData", {{"qv_code", 200}, {"got", {{"a", 1}}}}}}},
        {"NRPC call gets data, code and the call's header", nrpcCall("echo", {{"a", 1}}, header),
         {{"responseId", "cb_1"},
          {"responseData", {{"data", {{"qv_code", 200}, {"got", {{"a", 1}}}}}, {"code", 200}, {"_header", header}}}}},
        {"handler error travels as NRPC code and message", nrpcCall("fail", nullptr, header),
         {{"responseId", "cb_1"}, {"responseData", {{"code", 400}, {"message", "参数错误"}, {"_header", header}}}}},
        {"plain call with an error gets no data: null", plainCall("fail", nullptr),
         {{"responseId", "cb_1"}, {"responseData", nullptr}}},
        {"data as JSON text of an object reaches the handler as the object", plainCall("echo", "{\"k\":\"v\"}"),
         {{"responseId", "cb_1"}, {"responseData", {{"qv_code", 200}, {"got", {{"k", "v"}}}}}}},
        {"data as text that is no JSON object stays text", plainCall("echo", "[1,2]"),
         {{"responseId", "cb_1"}, {"responseData", {{"qv_code", 200}, {"got", "[1,2]"}}}}},
        {"support query for a handler that exists", nrpcCall("echo", nullptr, {{"protocol", "support"}}),
         {{"responseId", "cb_1"}, {"responseData", {{"code", 200}, {"_header", {{"protocol", "support"}}}}}}},
        {"support query for a handler nobody declares", nrpcCall("nothingHere", nullptr, {{"protocol", "support"}}),
         {{"responseId", "cb_1"}, {"responseData", {{"code", 404}, {"message", "method not support"}}}}},
        {"unknown NRPC handler", nrpcCall("nothingHere", {{"a", 1}}),
         {{"responseId", "cb_1"}, {"responseData", {{"code", 404}, {"message", "method not support"}}}}},
        {"a page message of protocol event is dropped", nrpcCall("echo", nullptr, {{"protocol", "event"}}), nullptr},
        {"a handler of a class further down is not found", nrpcCall("deepOnly", nullptr),
         {{"responseId", "cb_1"}, {"responseData", {{"code", 404}, {"message", "method not support"}}}}},
        {"a module that does not serve the bridge type is not found", nrpcCall("narrow", nullptr),
         {{"responseId", "cb_1"}, {"responseData", {{"code", 404}, {"message", "method not support"}}}}},
        {"subscribing without an event name", nrpcCall("_addEventListener", json::object()),
         {{"responseId", "cb_1"}, {"responseData", {{"code", 400}, {"message", "参数错误"}, {"_header", {{"protocol", "call"}}}}}}},
        {"subscribing to an event nobody offers", nrpcCall("_addEventListener", {{"event", "nope"}}),
         {{"responseId", "cb_1"},
          {"responseData", {{"code", 404}, {"message", "不支持的方法"}, {"_header", {{"protocol", "call"}}}}}}},
    };
    for (const auto& c : cases) {
        // A new bridge for each case, so no subscription, module state or recorded script carries
        // over to the next one.
        Harness harness;
        EXPECT_EQ(harness.replyTo(c.body), c.expected) << c.name;
    }
}

// Silence is the rule for plain calls: an unknown handler gets no reply here, while the same name
// sent over NRPC is answered with 404. Null in the expected column matches what replyTo returns
// when no reply was added.
TEST(BridgeCore, UnhandledPlainCallsAndMalformedMessagesGetNoReply) {
    const std::vector<CallCase> cases = {
        {"plain call to an unknown handler", plainCall("nothingHere", {{"a", 1}}), nullptr},
        {"handlerName that is not text", {{"handlerName", 5}, {"callbackId", "cb_1"}}, nullptr},
        {"no handlerName at all", {{"callbackId", "cb_1"}, {"data", {{"a", 1}}}}, nullptr},
        {"NRPC data that is not an object", {{"handlerName", "jqNRPCMessage"}, {"callbackId", "cb_1"}, {"data", "echo"}},
         nullptr},
        {"NRPC data missing", {{"handlerName", "jqNRPCMessage"}, {"callbackId", "cb_1"}}, nullptr},
        {"callbackId that is a number counts as absent", {{"handlerName", "echo"}, {"callbackId", 7}}, nullptr},
        {"empty callbackId counts as absent", plainCall("nothingHere", nullptr, ""), nullptr},
        {"body that is not an object", json::array({"echo", "cb_1"}), nullptr},
    };
    for (const auto& c : cases) {
        Harness harness;
        EXPECT_EQ(harness.replyTo(c.body), c.expected) << c.name;
    }
}

TEST(BridgeCore, HandlerWithoutCallbackIdRunsButNothingIsSent) {
    Harness harness;
    harness.post({{"handlerName", "later"}});
    // Asking the same bridge for the class again gives the same instance, so this is the module
    // that received the call. The cast is needed to reach its pending field.
    auto module = std::dynamic_pointer_cast<NRPCProbeModule>(
        harness.bridge->nativeBridgeService()->moduleOfClass(NRPCProbeModule::class_()));
    ASSERT_TRUE(module);
    EXPECT_FALSE(module->pending) << "a call without callbackId hands the handler no reply block";
    EXPECT_TRUE(harness.page->scripts.empty());
}

// Follows ownership step by step: the reply block alone must keep the bridge alive once the
// harness is gone, and dropping the block must free it.
TEST(BridgeCore, ALaterReplyKeepsTheBridgeAndReachesThePage) {
    std::weak_ptr<JQNativeBridgeJS> weakBridge;
    JQNativeBridgeHandlerResponse pending;
    // Created outside the inner block so that its scripts can still be read after the harness is
    // destroyed.
    auto page = std::make_shared<RecordingMessageBridge>();
    {
        Harness harness;
        // Replaces the page the harness set up, so the late reply is recorded here and not in
        // harness.page.
        harness.bridge->setJsBridge(page);
        weakBridge = harness.bridge;
        harness.post(plainCall("later", nullptr, "cb_late"));
        auto module = std::dynamic_pointer_cast<NRPCProbeModule>(
            harness.bridge->nativeBridgeService()->moduleOfClass(NRPCProbeModule::class_()));
        pending = module->pending;
        // The block holds the bridge, so a copy left in the bridge's own module could keep both
        // alive, and the final expired() check would fail.
        module->pending = nullptr;
    }
    ASSERT_TRUE(pending);
    EXPECT_FALSE(weakBridge.expired()) << "the pending reply holds its bridge";
    pending({{"qv_code", 200}}, nullptr);
    ASSERT_EQ(page->scripts.size(), 1u);
    EXPECT_EQ(json::parse(*bridgetest::quotedArgument(page->scripts[0], "_handleMessageFromNative")),
              (json{{"responseId", "cb_late"}, {"responseData", {{"qv_code", 200}}}}));
    // Drops the last copy of the block and with it the last owner of the bridge.
    pending = nullptr;
    EXPECT_TRUE(weakBridge.expired());
}

TEST(BridgeCore, EventsReachThePageWhileItListens) {
    Harness harness;
    auto post = [](const json& value) {
        // The parameter type has already turned a string or number into json, which is the type
        // the module's any_cast asks for.
        NSNotificationCenter::defaultCenter()->postNotificationName(kProbeNotification, nullptr, {{"value", value}});
    };
    post("before");
    EXPECT_TRUE(harness.events().empty()) << "no listener yet";

    EXPECT_EQ(harness.replyTo(nrpcCall("_addEventListener", {{"event", "ping"}}))["responseData"]["code"], 200);
    // Subscriptions are counted: after two of them one post still gives a single event, but it
    // takes two removals to stop the events.
    EXPECT_EQ(harness.replyTo(nrpcCall("_addEventListener", {{"event", "ping"}}))["responseData"]["code"], 200);
    // Text that would end a single-quoted script string if it were not escaped.
    const std::string tricky = "it's a \\ line\nbreak \xE2\x80\xA8 sep";
    post(tricky);
    ASSERT_EQ(harness.events().size(), 1u) << "two subscriptions observe once";
    // Decoding undoes two layers, the script escaping in quotedArgument and then the JSON escaping
    // in parse, so equality shows that the text survived both.
    EXPECT_EQ(harness.events()[0],
              (json{{"handlerName", "ping"}, {"data", tricky}, {"_header", {{"protocol", "event"}}}}));

    harness.replyTo(nrpcCall("_removeEventListener", {{"event", "ping"}}));
    post(1);
    // The count covers the harness's whole life: one event from the tricky text plus this one
    // makes 2. The post after the last removal must leave it at 2.
    EXPECT_EQ(harness.events().size(), 2u) << "one listener is left";
    harness.replyTo(nrpcCall("_removeEventListener", {{"event", "ping"}}));
    post(2);
    EXPECT_EQ(harness.events().size(), 2u) << "the last listener is gone";
}

TEST(BridgeCore, BridgesShareTheHandlerMapButNotTheirModules) {
    Harness first, second;
    auto a = first.bridge->nativeBridgeService()->moduleOfClass(NRPCProbeModule::class_());
    auto b = second.bridge->nativeBridgeService()->moduleOfClass(NRPCProbeModule::class_());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, first.bridge->nativeBridgeService()->moduleOfClass(NRPCProbeModule::class_()));
    // These lookups are static and need no bridge. The "deepOnly" handler has no class here for
    // the same reason its call gets 404.
    EXPECT_EQ(JQNativeModuleManager::handlerClass("echo"), NRPCProbeModule::class_());
    EXPECT_EQ(JQNativeModuleManager::handlerClass("deepOnly"), nullptr);
    EXPECT_EQ(JQNativeModuleManager::eventClass("ping"), NRPCProbeModule::class_());
    // NSObject is no JQNativeModule, so the service gives null instead of creating an instance.
    EXPECT_EQ(first.bridge->nativeBridgeService()->moduleOfClass(NSObject::class_()), nullptr);
}

TEST(BridgeCore, ScriptStringsEscapeWhatWouldEndTheLiteral) {
    // The literal is split before "f" because f is a hex digit and would be read as part of \xA8.
    // No split is needed before "g", which is not one.
    EXPECT_EQ(JQSingleQuotedScriptString("a'b\\c\nd\re\xE2\x80\xA8" "f\xE2\x80\xA9g"),
              "a\\'b\\\\c\\nd\\re\\u2028f\\u2029g");
    // The ellipsis is E2 80 A6 and shares its first two bytes with U+2028 and U+2029, so the
    // escaping has to look at the third byte as well.
    EXPECT_EQ(JQSingleQuotedScriptString("中文\xE2\x80\xA6"), "中文\xE2\x80\xA6") << "other text is kept";
}
