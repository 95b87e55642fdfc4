// The app's bridge modules called as pages call them, over real files, the
// member record and the crash kit.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "Foundation/NSPathUtilities.h"
#include "Kits/Bugly/Bugly.h"
#include "NRPC/BridgeHarness.h"
#include "QVPushMessageManager/QVPushMessageManager.h"
#include "QVStorage/KVCache.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVStorage/QVUserStorage.h"
#include "QVUser/QVUserInfoModel.h"
#include "QVUser/QVUserManager.h"
#include "QVWebBridge/QVMessageCenterBridge.h"
#include "QVWebBridge/QVReservationBridge.h"
#include "QVWebBridge/QVStatisticBridge.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIApplication.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/TestSupport.h"

using bridgetest::Harness;
using bridgetest::plainCall;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// One server environment serves every test in this process. It is built on first use, and the
// private constructor keeps shared() the only way to it.
class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-webbridge") {}
};

class BridgeModuleTest : public ::testing::Test {
protected:
    // The environment outlives the single test, so the member's state is reset before each one.
    // Without this a login or a stored record would leak into the next test.
    void SetUp() override {
        kvtest::resetMemberState(Environment::shared());
    }

    // The page's reply data for a plain call, or null without reply.
    json call(const std::string& handler, const json& data) {
        // Null stands for no reply at all, which lets a table of cases expect silence with nullptr
        // in the same column as real replies.
        json reply = harness_.replyTo(plainCall(handler, data));
        return reply.is_null() ? reply : reply["responseData"];
    }

    // Logs the member in and points the storage prefix at the same id. Both must agree, since
    // records written through QVUserStorage are meant to be those of the member logged in.
    static void login(int64_t verifyStatus) {
        kvtest::logInMember({.userId = "8812", .token = "tok-8812", .verifyStatus = verifyStatus});
        QVStorageConfig::sharedInstance()->setPrefixKey(std::string("8812"));
    }

    // Worked out on each call rather than kept in a constant, because the home directory depends
    // on the container in force at that moment.
    static fs::path storeFile() { return fs::path(NSHomeDirectory()) / "Documents" / "QVWebLocal" / "QVWebInfo"; }

    Harness harness_;
};

}  // namespace

TEST_F(BridgeModuleTest, PageStorageKeepsTextValuesInItsFile) {
    const json ok = {{"qv_code", 200}};
    struct Step {
        const char* handler;
        json data;
        json reply;
    };
    // The steps share one file and must stay in this order. The first read fails because nothing
    // has been stored yet; later, with a file present, an unknown key such as "b" is answered with
    // 200 and an empty value. An empty text or a number is refused as a value, and data that is no
    // object gets no reply.
    const std::vector<Step> steps = {
        {"getStorage", {{"key", "a"}}, {{"qv_code", 500}, {"qv_msg", "获取失败"}}},
        {"removeStorage", {{"key", "a"}}, ok},
        {"setStorage", {{"key", "a"}, {"value", 1}}, {{"qv_code", 501}, {"qv_msg", "value为String类型"}}},
        {"setStorage", {{"key", "a"}, {"value", ""}}, {{"qv_code", 501}, {"qv_msg", "value为String类型"}}},
        {"setStorage", {{"key", 7}, {"value", "x"}}, {{"qv_code", 501}, {"qv_msg", "key不存在"}}},
        {"getStorage", json::object(), {{"qv_code", 501}, {"qv_msg", "key不存在"}}},
        {"removeStorage", {{"key", ""}}, {{"qv_code", 501}, {"qv_msg", "key不存在"}}},
        {"setStorage", {{"key", "a"}, {"value", "1"}}, ok},
        {"getStorage", {{"key", "a"}}, {{"qv_code", 200}, {"qv_msg", ""}, {"value", "1"}}},
        {"getStorage", {{"key", "b"}}, {{"qv_code", 200}, {"qv_msg", ""}, {"value", ""}}},
        {"setStorage", {{"key", "c"}, {"value", "三"}}, ok},
        {"setStorage", {{"key", "a"}, {"value", "2"}}, ok},
        {"getStorage", {{"key", "a"}}, {{"qv_code", 200}, {"qv_msg", ""}, {"value", "2"}}},
        {"removeStorage", {{"key", "a"}}, ok},
        {"getStorage", {{"key", "a"}}, {{"qv_code", 200}, {"qv_msg", ""}, {"value", ""}}},
        {"setStorage", "not an object", nullptr},
        {"getStorage", json::array({"a"}), nullptr},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(call(step.handler, step.data), step.reply) << step.handler << " " << step.data.dump();
    }
    // "a" was written twice and then removed, so only "c" may remain. Reading the file itself
    // shows that the refused calls left nothing behind.
    EXPECT_EQ(json::parse(kvtest::readFile(storeFile())), (json{{"c", "三"}}));
}

TEST_F(BridgeModuleTest, PageStorageOverAFileWithoutADictionaryFailsAndKeepsTheFile) {
    // The text is valid JSON but its top level is an array, so the three handlers have no
    // dictionary to work on. Comparing the raw text at the end shows that a failed write does not
    // replace what was there.
    kvtest::writeFile(storeFile(), "[\"not\", \"a dictionary\"]");
    EXPECT_EQ(call("setStorage", {{"key", "a"}, {"value", "1"}}), (json{{"qv_code", 500}, {"qv_msg", "存储失败"}}));
    EXPECT_EQ(call("getStorage", {{"key", "a"}}), (json{{"qv_code", 500}, {"qv_msg", "获取失败"}}));
    EXPECT_EQ(call("removeStorage", {{"key", "a"}}), (json{{"qv_code", 500}, {"qv_msg", "删除失败"}}));
    EXPECT_EQ(kvtest::readFile(storeFile()), "[\"not\", \"a dictionary\"]");
}

TEST_F(BridgeModuleTest, VerifyStatusIsTheMembersOrZero) {
    // Nobody is logged in yet, and the answer is still a success with status 0 rather than an
    // error.
    EXPECT_EQ(call("getVerifyStatus", nullptr), (json{{"qv_code", 200}, {"qv_msg", ""}, {"verifyStatus", 0}}));
    login(2);
    EXPECT_EQ(call("getVerifyStatus", "ignored"), (json{{"qv_code", 200}, {"qv_msg", ""}, {"verifyStatus", 2}}));
}

TEST_F(BridgeModuleTest, ReservationLookupMatchesSessionAndItemInEitherForm) {
    const json none = {{"qv_code", 200}, {"qv_msg", ""}, {"reservationId", ""}, {"shopId", ""}};
    login(1);
    EXPECT_EQ(call("getUserHasReservated", {{"sessionId", 12}, {"itemCode", "SKU1"}}), none) << "no records kept";

    // Session ids are kept both as numbers and as text. Two records fit session 12 with SKU1, and
    // the one for SKU2 has neither a reservation nor a shop.
    const json records = json::array({
        {{"itemId", "SKU0"}, {"reservationId", 1}, {"sessionId", 12}, {"shopId", "S0"}},
        {{"itemId", "SKU1"}, {"reservationId", 9001}, {"sessionId", "12"}, {"shopId", "S1"}},
        {{"itemId", "SKU1"}, {"reservationId", 9002}, {"sessionId", 12}, {"shopId", "S2"}},
        {{"itemId", "SKU2"}, {"sessionId", 13}},
    });
    // The list is stored as one JSON text, not as an array, so the lookup has to parse it first.
    QVUserStorage::setObjectForKey(json(records.dump()), kQVReservationRecordsListKey);
    struct Case {
        json data;
        json reply;
    };
    // The number 12 finds the record that holds the text "12", and the text finds the one that
    // holds the number. Of the two fitting records the first wins, giving 9001 and not 9002, and
    // ids are returned as text. Without a session id nothing matches, and data that is no object
    // gets the empty answer too.
    const std::vector<Case> cases = {
        {{{"sessionId", 12}, {"itemCode", "SKU1"}},
         {{"qv_code", 200}, {"qv_msg", ""}, {"reservationId", "9001"}, {"shopId", "S1"}}},
        {{{"sessionId", "12"}, {"itemCode", "SKU0"}},
         {{"qv_code", 200}, {"qv_msg", ""}, {"reservationId", "1"}, {"shopId", "S0"}}},
        {{{"sessionId", 13}, {"itemCode", "SKU2"}}, none},
        {{{"sessionId", 14}, {"itemCode", "SKU1"}}, none},
        {{{"itemCode", "SKU1"}}, none},
        {"not an object", none},
    };
    for (const auto& c : cases) EXPECT_EQ(call("getUserHasReservated", c.data), c.reply) << c.data.dump();

    // Text that does not parse counts as having no records, so the page still gets a normal empty
    // answer.
    QVUserStorage::setObjectForKey(json("not json"), kQVReservationRecordsListKey);
    EXPECT_EQ(call("getUserHasReservated", {{"sessionId", 12}, {"itemCode", "SKU1"}}), none);
}

TEST_F(BridgeModuleTest, LoggingAndCrashReports) {
    // A message that is not text is refused before it reaches the crash kit, which is why the list
    // of reports is still empty afterwards.
    EXPECT_EQ(call("errorReport", {{"msg", 5}}), (json{{"qv_code", 500}, {"qv_msg", "上报失败！"}}));
    EXPECT_TRUE(Bugly::recordedReports().empty());
    EXPECT_EQ(call("errorReport", {{"msg", "页面异常"}}), (json{{"qv_code", 200}}));
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    // The page's message becomes the domain of the report, and the code is the same fixed one
    // whatever the page sends.
    EXPECT_EQ(Bugly::recordedReports()[0].domain, "页面异常");
    EXPECT_EQ(Bugly::recordedReports()[0].code, 1024);

    EXPECT_EQ(call("nativeLog", {{"success", "1"}, {"stageName", "load"}}), (json{{"qv_code", 200}}));
    EXPECT_EQ(call("nativeLog", "text"), (json{{"qv_code", 500}, {"qv_msg", "打印失败！"}}));
}

TEST_F(BridgeModuleTest, PageLogsReadTheirSuccessAsThePlatformReadsAValue) {
    // A debug receiver of the page logs, as a debug build provides one.
    static std::vector<json> logged;
    // The class is added at run time under the name the log handler looks for. The list is static
    // because nothing here takes the method off again, and it must not write to a local that is
    // gone.
    objc::Class::named("QVWebLocalDebug", NSObject::class_())
        ->addClassMethod("logDebugDictionary:", objc::IMP::of<void(const json&), objc::Class*>(
                                                    [](objc::Class*, const json& entry) { logged.push_back(entry); }));
    struct Case {
        json success;
        bool read;
    };
    // Text is read as NSString's boolValue reads it: leading spaces, one sign and then zeros are
    // skipped, and the next character decides. So "01" and "-1" are true. In "--1" the second sign
    // is what decides, and in "0 1" the space after the zero, so both are false.
    const std::vector<Case> cases = {
        {true, true},   {0, false},     {2, true},      {"1", true},      {" 1", true},  {"01", true},
        {"-1", true},   {"Y", true},    {"0", false},   {"", false},      {"no", false}, {"--1", false},
        {"0-1", false}, {"+-1", false}, {"0 1", false}, {nullptr, false},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a size of one means this call logged exactly one entry.
        logged.clear();
        EXPECT_EQ(call("nativeLog", {{"success", c.success}, {"stageName", "load"}}), (json{{"qv_code", 200}}));
        ASSERT_EQ(logged.size(), 1u) << c.success.dump();
        // The entry carries the value as a true or false in place of what the page sent, while the
        // stage name passes through unchanged.
        EXPECT_EQ(logged[0], (json{{"success", c.read}, {"stageName", "load"}})) << c.success.dump();
    }
}

TEST_F(BridgeModuleTest, StatusBarStyleFollowsThePage) {
    struct Case {
        json data;
        json reply;
        std::optional<UIStatusBarStyle> style;
    };
    const json failed = {{"qv_code", 500}, {"qv_msg", "设置失败！"}};
    // The rows build on each other. "dark" selects light content and "light" selects dark content,
    // and the third row switches back. The failing rows after it must leave that last style in
    // place.
    const std::vector<Case> cases = {
        {{{"style", "dark"}}, {{"qv_code", 200}}, UIStatusBarStyle::LightContent},
        {{{"style", "light"}}, {{"qv_code", 200}}, UIStatusBarStyle::DarkContent},
        {{{"style", "dark"}}, {{"qv_code", 200}}, UIStatusBarStyle::LightContent},
        {{{"style", 1}}, failed, UIStatusBarStyle::LightContent},
        {json::object(), failed, UIStatusBarStyle::LightContent},
        {"dark", failed, UIStatusBarStyle::LightContent},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call("setStatusBarStyle", c.data), c.reply) << c.data.dump();
        EXPECT_EQ(UIApplication::kvApplicationStatusBarStyle(), c.style) << c.data.dump();
    }
}

TEST_F(BridgeModuleTest, StatisticsEventsAndUnreadCountsReachTheirReceivers) {
    std::vector<std::string> events;
    // The recorder holds a reference to the local list, so it is taken away again before the test
    // ends.
    QVStatisticBridge::setRecorder([&events](const std::string& event) { events.push_back(event); });
    const json event = {{"event_name", "click"}, {"page_name", "活动页"}, {"is_return", 1}, {"parameters", {{"a", "b"}}}};
    EXPECT_EQ(call("JQStatisticRecordEvent", event), (json{{"qv_code", 200}}));
    EXPECT_EQ(call("JQStatisticRecordEvent", "not an object"), (json{{"qv_code", 200}})) << "answered, nothing recorded";
    ASSERT_EQ(events.size(), 1u);
    // Compared as parsed JSON, so the order of the keys in the recorded text does not matter.
    EXPECT_EQ(json::parse(events[0]), event);
    QVStatisticBridge::setRecorder(nullptr);

    std::vector<bool> allRead;
    EXPECT_EQ(call("syncMessageCount", {{"unreadCount", 2}}), (json{{"qv_code", 200}})) << "no receiver yet";
    // Set where the home bar's message button sets it.
    QVPushMessageManager::instance()->setAllReadStatusCallBack([&allRead](bool read) { allRead.push_back(read); });
    // The receiver is told whether everything has been read, which is true unless the count is
    // above zero. "0", "-1", "x" and a missing count give true, and 3 gives false.
    for (const json& data : {json{{"unreadCount", "0"}}, json{{"unreadCount", 3}}, json{{"unreadCount", "-1"}},
                             json{{"unreadCount", "x"}}, json::object()}) {
        EXPECT_EQ(call("syncMessageCount", data), (json{{"qv_code", 200}}));
    }
    EXPECT_EQ(call("syncMessageCount", "3"), (json{{"qv_code", 200}}));
    // Five entries for the six calls since the receiver was set: the last call sent a plain text
    // instead of an object, so it was answered but not passed on.
    EXPECT_EQ(allRead, (std::vector<bool>{true, false, true, true, true}));
    QVPushMessageManager::instance()->setAllReadStatusCallBack(nullptr);
}
