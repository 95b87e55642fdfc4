// The real-name screen against the local server: agreement, checks on the
// device, submission (pass and each failure), the masked number, and the tab
// bar's real-name bubble afterwards.
#include "AuthTestSupport.h"

#include "QVAuth/QVIDAuthViewController.h"
#include "QVAuth/QVRealNameAuthRequest.h"
#include "QVAuth/QVRealPeopleAuthRequest.h"
#include "Logging/KVLog.h"
#include "support/RecordingLogger.h"

using namespace authtest;

// Only debug builds carry it; its presence makes this program a debug build,
// whose requests are logged, so the tests see what the log would show.
class QVSettingCenter : public NSObject {
    OBJC_CLASS(QVSettingCenter, NSObject)
};

OBJC_REGISTER(IdentityListener);
OBJC_REGISTER(QVSettingCenter);

namespace {

// kMasked is what the screen shows for kNumber: the first 4 and the last 3 digits stay and the 11
// between become asterisks, so the length is still 18. Changing the number means changing the mask
// with it.
constexpr const char* kName = "张三";
constexpr const char* kNumber = "110101199001011234";
constexpr const char* kMasked = "1101***********234";

// The helpers build on one another: openScreen() creates the screen the others dereference,
// agree() then gets the sheet out of the way, and only after that do fill() and submitAndConfirm()
// work on the form. They return void because the ASSERT_ macros leave the function they stand in
// with a plain return.
class RealNameTest : public AuthTest {
protected:
    // The route parameter is handed over before the screen is opened. Its "frompage" matters at
    // the end of a submission: with "homepage" the listener is told of the new status, with "" it
    // is not.
    void openScreen(const std::string& fromPage = "homepage") {
        screen = std::make_shared<QVIDAuthViewController>();
        auto param = std::make_shared<LWControllerRouteParam>();
        param->params = nlohmann::json{{"frompage", fromPage}};
        screen->receiveRoute(param);
        open(screen);
        // A stored status other than 0 makes the screen query the server on opening, so the answer
        // has to be in before a test looks at the form.
        settleNetwork();
    }
    void agree() {
        // The countdown starts at 10 s and the confirm button stays disabled until it ends, so 11
        // s is one second more than needed.
        driver.advance(11);  // the agreement's countdown
        auto sheet = driver.findFirst<QVAuthPolicyAlertView>();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->confirmBtn()->isEnabled());
        // The tick has to come before the confirmation, since the enabled button still refuses
        // while the box is empty.
        ASSERT_TRUE(driver.tap(sheet->checkBoxBtn()));
        ASSERT_TRUE(driver.tap(sheet->confirmBtn()));
        driver.settle(1);
        ASSERT_TRUE(screen->agreed());
    }
    // Each field is emptied first, so that a loop can call this again without adding to the text
    // of the round before. An empty argument types nothing and leaves the field empty.
    void fill(const std::string& name, const std::string& number) {
        screen->nameView()->inputField()->setText("");
        if (!name.empty()) ASSERT_TRUE(driver.typeText(screen->nameView()->inputField(), name));
        screen->credentialNumView()->inputField()->setText("");
        if (!number.empty()) ASSERT_TRUE(driver.typeText(screen->credentialNumView()->inputField(), number));
    }
    // Takes the form from the button to the server's answer. The button only opens a confirmation;
    // its "确认" sends the request. Whatever notice follows the answer is still up on return, and
    // callers that need it gone tap "确认" once more.
    void submitAndConfirm() {
        driver.advance(2.5);
        ASSERT_TRUE(driver.tap(screen->authButton())) << driver.dumpViewTree();
        driver.settle(1);
        ASSERT_TRUE(tapText("确认")) << driver.dumpViewTree();
        settleNetwork();
    }
    std::shared_ptr<QVIDAuthViewController> screen;
};

TEST_F(RealNameTest, RequestBodiesSendTheFieldsTheirTypeNames) {
    struct Case {
        // A factory returning the base type lets both request classes share one table, and each
        // request is built only when its round runs.
        std::function<std::shared_ptr<QVBaseRequest>()> make;
        nlohmann::json expected;
    };
    // verifyType picks the fields of the real-person request: 1 sends the token, 2 sends both
    // pictures, and 0 sends neither. Fields that belong to the type but were not set go out as
    // empty strings, as with frontPicture in the third case.
    const std::vector<Case> cases = {
        {[] { return std::make_shared<QVRealNameAuthRequest>(); },
         {{"cardType", 0}, {"idCardName", ""}, {"idCardNo", ""}}},
        {[] {
             auto r = std::make_shared<QVRealPeopleAuthRequest>();
             r->verifyType = 1;
             return r;
         },
         {{"verifyType", 1}, {"picType", 0}, {"token", ""}}},
        {[] {
             auto r = std::make_shared<QVRealPeopleAuthRequest>();
             r->verifyType = 2;
             r->backPicture = "B";
             return r;
         },
         {{"verifyType", 2}, {"picType", 2}, {"frontPicture", ""}, {"backPicture", "B"}}},
        {[] { return std::make_shared<QVRealPeopleAuthRequest>(); }, {{"verifyType", 0}, {"picType", 0}}},
    };
    for (const auto& c : cases) {
        // Forgetting the earlier requests makes the count of 1 below speak for this round alone.
        server().clearRequests();
        // No handlers are needed: only the body that was sent is looked at, not the answer. The
        // body is compared as a whole, so a field too many fails just like a missing one.
        c.make()->startWithSuccess(nullptr, nullptr);
        settleNetwork();
        const auto all = server().requests();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].json(), c.expected);
    }
}

TEST_F(RealNameTest, TheMemberChecksTheWholeNumberAndTheSubmittedStateShowsIt) {
    openScreen();
    agree();
    fill(kName, kNumber);
    driver.advance(2.5);
    // These steps are not left to submitAndConfirm() because the confirmation must be inspected
    // while it is still open.
    ASSERT_TRUE(driver.tap(screen->authButton()));
    driver.settle(1);
    // The confirmation shows what was typed, digit for digit (its message
    // label is looked up in the tree: the alert keeps it in a holder).
    EXPECT_NE(driver.dumpViewTree().find(std::string("身份证号：") + kNumber + "\\n"), std::string::npos)
        << driver.dumpViewTree();
    ASSERT_TRUE(tapText("确认"));
    settleNetwork();

    const auto sent = requests(kQVRealNameAuthPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), (nlohmann::json{{"cardType", 0}, {"idCardName", kName}, {"idCardNo", kNumber}}));
    EXPECT_EQ(QVUserManager::currentUser()->verifyStatus(), kQVVerifyStatusInReview);
    // The default of -1 keeps a missing field from passing for a status. The device and the server
    // must both have moved on to the review state.
    EXPECT_EQ(KVBrandAccount::member(server(), kMobile).value("verifyStatus", -1), 2);
    // Submitted state: display rows, the number as typed, "返回".
    EXPECT_EQ(screen->credentialNumView()->rightLabel()->text(), kNumber);
    EXPECT_EQ(screen->authButton()->titleForState(UIControlStateNormal), "返回");
    // The full number has just been shown and sent, so this would catch it slipping into a log
    // line on the way.
    for (const auto& line : env().logLines()) EXPECT_EQ(line.find(kNumber), std::string::npos) << line;

    // This "确认" belongs to the notice after the submission, not to the confirmation tapped above.
    // Comparing the whole list afterwards also rules out a second call to the listener.
    ASSERT_TRUE(tapText("确认"));
    driver.settle(2);
    EXPECT_EQ(listener->refreshed, std::vector<int64_t>{kQVVerifyStatusInReview});
}

TEST_F(RealNameTest, TabBarBubbleGoesAfterASubmission) {
    // The tab bar has to be the root before the screen opens, because the screen is pushed on top
    // of it and closing must lead back to it.
    auto tabBar = useTabBarAsRoot();
    EXPECT_FALSE(tabBar->guideView()->isHidden());  // not verified: the bubble asks for it
    openScreen();
    agree();
    fill(kName, kNumber);
    submitAndConfirm();
    ASSERT_TRUE(tapText("确认"));
    driver.settle(2);
    EXPECT_EQ(navigation->topViewController(), tabBar);
    EXPECT_TRUE(tabBar->guideView()->isHidden());
}

TEST_F(RealNameTest, NamesAndNumbersStayOutOfTheLogs) {
    auto logger = std::make_shared<kvtest::RecordingLogger>();
    KVLog::add(logger);
    QVUserManager::currentUser()->setVerifyStatus(2);  // opening asks the server
    // The server's status, name and number are set before the screen opens, since the query goes
    // out on opening and its answer must contain what the log may not show.
    KVBrandIdentity::decide(server(), kMobile, 2);
    server().updateState([](nlohmann::json& all) {
        all["identity"]["members"][kMobile]["idCardName"] = kName;
        all["identity"]["members"][kMobile]["idCardNo"] = kNumber;
    });
    openScreen();
    // The masked number proves that the answer arrived, so the searches below do not pass merely
    // because there was nothing to log.
    EXPECT_EQ(screen->credentialNumView()->rightLabel()->text(), kMasked);
    // Flushing first lets pending records reach the logger; removing it afterwards keeps it from
    // collecting in later tests.
    KVLog::flushAll();
    KVLog::remove(logger);

    size_t calls = 0;
    for (const KVLogMessage& record : logger->records()) {
        EXPECT_EQ(record.message.find(kNumber), std::string::npos) << record.message;
        EXPECT_EQ(record.message.find(kName), std::string::npos) << record.message;
        // The comparison is with the whole message, so the request is logged by its bare name with
        // nothing attached.
        if (record.message == "QVRealNameAuthQueryRequest") ++calls;
    }
    EXPECT_EQ(calls, 1u);  // the call itself is still logged
}

TEST_F(RealNameTest, ChecksOnTheDeviceComeBeforeAnyRequest) {
    openScreen();
    agree();
    struct Case {
        std::string name, number;
        bool tick;
        std::string toast;
    };
    // Each case breaks one thing and keeps the rest valid, so the toast tells which check refused:
    // no name, a name of 20 characters, a number of 17 digits instead of 18, and a missing tick.
    const std::vector<Case> cases = {
        {"", kNumber, true, "请输入正确的姓名"},
        {"一二三四五六七八九十一二三四五六七八九十", kNumber, true, "请输入正确的姓名"},
        {kName, "11010119900101123", true, "请输入正确的身份证号码"},
        {kName, kNumber, false, "请先勾选同意授权身份信息"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        fill(c.name, c.number);
        // The check button toggles, so it is tapped only when its state differs from the wanted
        // one. agree() left it ticked: the first three cases tap nothing and the fourth taps once
        // to clear it.
        if (c.tick != screen->agreed()) ASSERT_TRUE(driver.tap(screen->checkButton()));
        driver.advance(2.5);
        ASSERT_TRUE(driver.tap(screen->authButton()));
        EXPECT_TRUE(showsText(c.toast)) << driver.dumpViewTree();
    }
    EXPECT_TRUE(requests(kQVRealNameAuthPath).empty());
}

TEST_F(RealNameTest, FailuresShowTheirMessageAndKeepTheForm) {
    struct Case {
        // Without a fault the server handles the request normally and the refusal is its own.
        std::optional<KVServerFault> fault;
        std::string number;
        std::string toast;
    };
    KVServerFault tooMany;
    tooMany.httpStatus = 429;
    KVServerFault broken;
    broken.httpStatus = 500;
    // The 18 letters of the first case get past the check on the device, which stops a number of
    // 17 digits, and so reach the server.
    const std::vector<Case> cases = {
        {std::nullopt, "ABCDEFGHIJKLMNOPQR", "请输入正确的身份证号码"},  // the server's own message (4010)
        {tooMany, kNumber, "请稍后再试"},
        {broken, kNumber, "请重试"},
    };
    openScreen();
    agree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        // A fault set for one case would otherwise still be in force for the next.
        server().clearFaults();
        if (c.fault) server().setFault(KVServerHost::API, "POST", kQVRealNameAuthPath, *c.fault);
        fill(kName, c.number);
        submitAndConfirm();
        EXPECT_TRUE(showsText(c.toast)) << driver.dumpViewTree();
        // The button is back to submitting and the status is still none, which is why the next
        // round can fill in the same screen without opening it or agreeing again.
        EXPECT_EQ(screen->authButton()->titleForState(UIControlStateNormal), "提交认证");
        EXPECT_EQ(QVUserManager::currentUser()->verifyStatus(), kQVVerifyStatusNone);
    }
    // One report per failed submission, so three here, the server's ordinary refusal included.
    EXPECT_EQ(Bugly::recordedReports().size(), cases.size());
}

TEST_F(RealNameTest, ServerStatesAndBadFieldsOfTheQueryAnswer) {
    struct Case {
        nlohmann::json data;
        std::string button;
        std::string reason;
        int64_t stored;
    };
    // The odd answers show how fields are read: the text "3" counts as the number 3, a null
    // failMsg gives the default reason, and an authStatus that is a list, or data that is no
    // object, counts as status 0. A reason is shown with a leading asterisk.
    const std::vector<Case> cases = {
        {{{"authStatus", 1}, {"idCardName", kName}, {"idCardNo", kNumber}}, "认证成功", "", 1},
        {{{"authStatus", "3"}, {"idCardName", kName}, {"idCardNo", kNumber}, {"failMsg", "照片模糊"}}, "注销账号", "*照片模糊", 3},
        {{{"authStatus", 3}, {"failMsg", nullptr}, {"idCardNo", 42}}, "注销账号", "*认证失败，身份信息错误", 3},
        {{{"authStatus", 2}, {"idCardName", kName}, {"idCardNo", kNumber}}, "返回", "*认证资料已提交，审核中，请稍后查看。违反法律法规的认证信息将认证失败", 2},
        {{{"authStatus", {1}}}, "提交认证", "", 0},
        {nlohmann::json::array({1, 2}), "提交认证", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump());
        // Opened from a stored status other than 0, the screen asks the server.
        QVUserManager::currentUser()->setVerifyStatus(2);
        // The handler keeps its own copy of the data, because it runs later, when the request
        // comes in, and stays installed after this round.
        server().route(KVServerHost::API, "POST", "/xhr/front/user/getRealNameAuthInfo",
                       [data = c.data](const KVServerRequest&) { return KVServerResponse::envelope(data); });
        openScreen();
        EXPECT_EQ(screen->authButton()->titleForState(UIControlStateNormal), c.button);
        EXPECT_EQ(screen->failedLabel()->text(), c.reason);
        EXPECT_EQ(QVUserManager::currentUser()->verifyStatus(), c.stored);
        // Status 0 brings back the form to fill in, so only the other states are checked for not
        // showing the full number.
        if (c.stored) EXPECT_NE(screen->credentialNumView()->rightLabel()->text(), kNumber);
        // Every round opens a new screen, so the old one is taken off first and given time to
        // leave.
        navigation->popToRootViewControllerAnimated(false);
        driver.settle(1);
    }
}

// The stored status is left at 0, so opening sends no query and the fields can only come from the
// user's stored data.
TEST_F(RealNameTest, StoredNumberIsPrefilledAndSent) {
    QVUserManager::currentUser()->setIdCode(std::string(kNumber));
    QVUserManager::currentUser()->setUserName(std::string(kName));
    openScreen("");
    EXPECT_TRUE(requests("/xhr/front/user/getRealNameAuthInfo").empty());
    EXPECT_EQ(screen->credentialNumView()->inputField()->text(), kNumber);
    agree();
    // fill() is left out on purpose: the number that reaches the server below is the prefilled
    // one.
    submitAndConfirm();
    const auto sent = requests(kQVRealNameAuthPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json().value("idCardNo", ""), kNumber);
    ASSERT_TRUE(tapText("确认"));
    driver.settle(2);
    EXPECT_TRUE(listener->refreshed.empty());  // not opened from "homepage"
}

TEST_F(RealNameTest, ClosingTheAgreementLeavesTheScreen) {
    openScreen();
    auto sheet = driver.findFirst<QVAuthPolicyAlertView>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->confirmBtn()->isEnabled());
    // The countdown is part of the title for the disabled state, so that is the state to ask for
    // while it runs.
    EXPECT_EQ(sheet->confirmBtn()->titleForState(UIControlStateDisabled), "同意 (10s)");
    driver.advance(1);
    EXPECT_EQ(sheet->confirmBtn()->titleForState(UIControlStateDisabled), "同意 (9s)");
    ASSERT_TRUE(driver.tap(sheet->closeBtn()));
    driver.settle(2);
    // Closing the sheet without agreeing takes the whole screen away with it, back to the root.
    EXPECT_EQ(navigation->topViewController(), root);
}

}  // namespace
