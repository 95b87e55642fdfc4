// The agreement sheet and the capture screen's notices on their own, the
// real-name screen's deregistration, and what the local identity server
// refuses of the real-person check.
#include "AuthTestSupport.h"

#include <atomic>

#include "QVAuth/OVKSOcrMainController.h"
#include "QVAuth/OVKSToastView.h"
#include "QVAuth/QVAuthPolicyAlertView.h"
#include "QVAuth/QVIDAuthViewController.h"
#include "Graphics/CGContext.h"
#include "QVAuth/QVRealPeopleAuthRequest.h"
#include "QVNetworking/QVRequestError.h"

using namespace authtest;

namespace {

// Counts the calls instead of setting a flag, so that a close reported twice would show.
class CloseRecorder : public QVAuthPolicyAlertDelegate {
public:
    void didClickCloseBtn() override { ++closes; }
    int closes = 0;
};

using SheetTest = AuthTest;

TEST_F(SheetTest, AgreementCountsDownThenConfirmsOnlyWhenTicked) {
    auto sheet = QVAuthPolicyAlertView::create();
    root->view()->addSubview(sheet);
    // The first title is taken before any time passes and ten more follow, one after each second,
    // which makes the 11 titles from 10 s down to 0 s. The button is checked before each step, so
    // it must stay disabled through the last second and be enabled only after the tenth.
    std::vector<std::string> titles{sheet->confirmBtn()->titleForState(UIControlStateDisabled)};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(sheet->confirmBtn()->isEnabled());
        driver.advance(1);
        titles.push_back(sheet->confirmBtn()->titleForState(UIControlStateDisabled));
    }
    EXPECT_EQ(titles.front(), "同意 (10s)");
    EXPECT_EQ(titles.back(), "同意 (0s)");
    EXPECT_EQ(titles.size(), 11u);
    EXPECT_TRUE(sheet->confirmBtn()->isEnabled());

    // Two subscribers show that one tap reaches each of them, and each just once.
    int first = 0, second = 0;
    sheet->confirmTappedSignal()->subscribeNext([&first] { ++first; });
    sheet->confirmTappedSignal()->subscribeNext([&second] { ++second; });
    ASSERT_TRUE(driver.tap(sheet->confirmBtn()));
    // An enabled button is not enough: without the tick the tap shows the toast and neither
    // subscriber hears of it.
    EXPECT_EQ(first + second, 0);
    EXPECT_TRUE(showsText("请阅读并同意协议"));
    ASSERT_TRUE(driver.tap(sheet->checkBoxBtn()));
    ASSERT_TRUE(driver.tap(sheet->confirmBtn()));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // Every highlighted phrase is in the agreement.
    for (const auto& phrase : QVAuthPolicyAlertView::boldTexts())
        EXPECT_NE(QVAuthPolicyAlertView::privacyText().find(phrase), std::string::npos) << phrase;

    // Without a delegate the close button does nothing; with one it tells it.
    ASSERT_TRUE(driver.tap(sheet->closeBtn()));
    // The tap made before this delegate was set must not be delivered late, so the count is 1
    // after two taps.
    auto recorder = std::make_shared<CloseRecorder>();
    sheet->setDelegate(recorder);
    ASSERT_TRUE(driver.tap(sheet->closeBtn()));
    EXPECT_EQ(recorder->closes, 1);
}

// The first notice starts at 0 s and the second at 1 s. They are compared at 1.6 s, when both are
// up; at 3.1 s only the first has run out, and at 4.1 s the second has too.
TEST_F(SheetTest, NoticesLieOnTopOfEachOtherAndEachRunsThreeSeconds) {
    OVKSToastView::showNotice("检测不通过");
    driver.advance(1);
    OVKSToastView::showNotice("网络不可用");
    driver.advance(0.6);
    // Keeping the views themselves allows asking for their superview after they have left the
    // tree, when a search by text would no longer find them.
    const auto first = driver.findByText("检测不通过");
    const auto second = driver.findByText("网络不可用");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->frame(), second->frame());
    // The size is the same for both although their texts differ in content.
    EXPECT_EQ(first->frame().size, CGSizeMake(191, 44));
    driver.advance(1.5);  // 3.1 s after the first
    EXPECT_FALSE(first->superview());
    EXPECT_TRUE(second->superview());
    driver.advance(1);
    EXPECT_FALSE(second->superview());
}

TEST_F(SheetTest, FailedCheckOffersDeregistration) {
    // Both sides need status 3: the stored one makes the screen ask on opening, and the server's
    // answer supplies the reason shown.
    QVUserManager::currentUser()->setVerifyStatus(3);
    KVBrandIdentity::decide(server(), kMobile, 3, "证件已过期");
    // Read on the server's thread.
    auto accept = std::make_shared<std::atomic<bool>>(false);
    // The handler shares the flag, so one route can first refuse and later accept. The flag is
    // atomic because the test changes it from another thread.
    server().route(KVServerHost::API, "POST", "/xhr/front/user/register/cancel", [accept](const KVServerRequest&) {
        return *accept ? KVServerResponse::envelope(nlohmann::json::object())
                       : KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "您有未完成的订单");
    });
    auto screen = std::make_shared<QVIDAuthViewController>();
    open(screen);
    settleNetwork();
    EXPECT_EQ(screen->failedLabel()->text(), "*证件已过期");
    // In the failed state this button starts the deregistration instead of a submission.
    ASSERT_TRUE(driver.tap(screen->authButton()));
    ASSERT_TRUE(tapText("继续注销"));
    settleNetwork();
    EXPECT_TRUE(showsText("您有未完成的订单")) << driver.dumpViewTree();
    ASSERT_TRUE(tapText("确定"));
    // A refused deregistration must leave the user logged in; only the accepted one below ends the
    // session.
    EXPECT_TRUE(QVUserManager::isUserLoggedIn());

    *accept = true;
    driver.settle(1);
    ASSERT_TRUE(driver.tap(screen->authButton()));
    ASSERT_TRUE(tapText("继续注销"));
    settleNetwork();
    EXPECT_FALSE(QVUserManager::isUserLoggedIn());
}

// Sends a real-person check as the app does and answers the envelope code
// and message.
std::pair<long, std::string> check(KVTestDriver& driver, const std::shared_ptr<QVRealPeopleAuthRequest>& request) {
    // The code -1 stands for "no answer yet". The handlers share ownership of the outcome, so one
    // that runs after this function has returned still writes to valid memory.
    auto outcome = std::make_shared<std::pair<long, std::string>>(-1, "");
    request->startWithSuccess([outcome](const auto&, const auto&, const auto&) { *outcome = {kQVNetSuccessCode, ""}; },
                              [outcome](const auto&, const NSErrorPtr& error) {
                                  *outcome = {error ? error->code : 0, error ? QVErrorMessage(*error) : ""};
                              });
    // Turns the driver and the main run loop by hand until a handler has run, for at most 50
    // rounds. If no answer comes, the caller gets -1.
    for (int i = 0; i < 50 && outcome->first == -1; ++i) {
        driver.runUntilIdle();
        RunLoop::main().runUntilIdle(10);
    }
    return *outcome;
}

TEST_F(SheetTest, ServerRefusesForgedReplayedAndForeignProofs) {
    const std::string good = OVKSVerifyProof::make("live", QVAuthSettings::livenessBusinessId());
    const std::string otherBusiness = OVKSVerifyProof::make("live", "ffffffffffffffffffffffffffffffff");
    std::string tampered = good;
    // The last character is sure to change: '0' becomes '1' and anything else becomes '0'.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    struct Case {
        std::optional<std::string> token;
        long code;
    };
    // The order matters for the first two: the token is accepted once and so used up, and the same
    // token must then be refused. The others differ from a good proof in one respect each, or send
    // none.
    const std::vector<Case> cases = {
        {good, kQVNetSuccessCode},
        {good, kQVNetShowMessageCode},  // a token is good once
        {tampered, kQVNetShowMessageCode},
        {otherBusiness, kQVNetShowMessageCode},
        {OVKSVerifyProof::make("ocr", QVAuthSettings::livenessBusinessId()), kQVNetShowMessageCode},
        {std::nullopt, kQVNetShowMessageCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token.value_or("(none)"));
        auto request = std::make_shared<QVRealPeopleAuthRequest>();
        request->verifyType = kQVRealPeopleVerifyFace;
        request->token = c.token;
        EXPECT_EQ(check(driver, request).first, c.code);
    }

    // Pictures that are no JPEG, a JPEG without the kit's band, or a text
    // that is no Base64 at all.
    KVBrandIdentity::decide(server(), kMobile, 2);
    // An opaque, plain white picture at scale 1: a real JPEG that only lacks the band.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(200, 120), true, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 1, 1, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 200, 120));
    const auto plain = UIImageJPEGRepresentation(UIGraphicsGetImageFromCurrentImageContext(), 1);
    UIGraphicsEndImageContext();
    ASSERT_TRUE(plain);
    // encodePicture takes a path, so the JPEG is written to a file in the test's own directory
    // first.
    const std::string plainText = *OVKSOcrMainController::encodePicture([&] {
        const auto path = env().root() / "plain.jpg";
        kvtest::writeFile(path, std::string(plain->begin(), plain->end()));
        return path.string();
    }());
    // Each picture is sent as front and back alike, and all three must end in the same code and
    // message, whichever step refuses them.
    for (const std::string& picture : {std::string("bm90IGEganBlZw=="), plainText, std::string("%%%")}) {
        auto request = std::make_shared<QVRealPeopleAuthRequest>();
        request->verifyType = kQVRealPeopleVerifyIDCard;
        request->frontPicture = picture;
        request->backPicture = picture;
        const auto [code, message] = check(driver, request);
        EXPECT_EQ(code, kQVNetShowMessageCode);
        EXPECT_EQ(message, "请上传清晰的身份证正反面照片");
    }

    // No session: logged out.
    server().updateState([](nlohmann::json& all) { all["account"]["sessions"] = nlohmann::json::object(); });
    // This token was used up above, yet the expected code is the forced logout, so the missing
    // session counts before the proof is looked at.
    auto request = std::make_shared<QVRealPeopleAuthRequest>();
    request->verifyType = kQVRealPeopleVerifyFace;
    request->token = good;
    EXPECT_EQ(check(driver, request).first, kQVNetForcedLogoutCode);
}

}  // namespace
