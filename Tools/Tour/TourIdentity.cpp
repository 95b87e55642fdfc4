// The identity road: the real-name check with name and ID number typed, then
// the face check and the ID-card photos, each answered by the verification
// stand-ins, so the member leaves verified (verifyStatus 1) for the
// reservation road. The server's own record decides whether it got there.
#include "Tour.h"
#include "TourMember.h"

#include "JQRouter/JQRouter.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVAuth/OVKSLDMainViewController.h"
#include "QVAuth/OVKSOcrMainView.h"
#include "QVAuth/QVAuthPolicyAlertView.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UITextField.h"

namespace {

constexpr const char* kName = "张三";
constexpr const char* kNumber = "110101199001011234";
constexpr const char* kSubmitted = "认证资料已提交，请稍后查看认证结果。违反法律法规的认证信息将认证失败";

// The form's field that shows `placeholder` while empty: the rows are found
// by what they ask for, never by where a view search happens to list them.
std::shared_ptr<UITextField> fieldAsking(Tour& tour, const std::string& placeholder) {
    return tour.driver.findFirst<UITextField>([&](const UITextField& field) {
        return field.placeholder() == placeholder && field.isUserInteractionEnabled();
    });
}

int64_t verifyStatus() {
    auto user = QVUserManager::currentUser();
    return user ? user->verifyStatus() : -1;
}

// Whether the face check's screen is still on top: it leaves once the server
// has taken the liveness proof.
bool faceScreenShown() {
    auto nav = lw_innerMostNavigationController(lw_topMostController());
    return nav && std::dynamic_pointer_cast<OVKSLDMainViewController>(nav->topViewController()) != nullptr;
}

// The server's record of the member's real-name check ("authStatus": 0 none,
// 1 approved, 2 in review, 3 rejected), or nothing when it did not answer.
std::optional<int64_t> serverAuthStatus(Tour& tour) {
    auto info = tourMemberCall(tour, "/xhr/front/user/getRealNameAuthInfo", nlohmann::json::object());
    if (!info || !info->is_object() || !(*info)["authStatus"].is_number_integer()) return std::nullopt;
    return (*info)["authStatus"].get<int64_t>();
}

void identity(Tour& tour) {
    if (verifyStatus() == 1 && serverAuthStatus(tour) == 1) {
        tour.step("identity: the member is verified already");
        return;
    }
    tour.step("identity: the real-name check");
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://certification");
    tour.wait(11);  // the agreement sheet counts down before it can be accepted
    if (auto sheet = tour.driver.findFirst<QVAuthPolicyAlertView>()) {
        tour.screen("identity-agreement");
        tour.driver.tap(sheet->checkBoxBtn());
        tour.driver.tap(sheet->confirmBtn());
        tour.wait(1);
    }
    auto nameField = fieldAsking(tour, "请输入真实姓名");
    auto numberField = fieldAsking(tour, "请输入证件号码");
    if (!nameField || !numberField) {
        tour.screen("identity-form");
        tour.fail("identity", tour.why("the real-name form did not show its name and ID number fields"));
        tour.backToTabBar();
        return;
    }
    tour.step("typing the name and the ID number");
    tour.driver.typeText(nameField, kName);
    tour.driver.typeText(numberField, kNumber);
    tour.screen("identity-form");
    tour.wait(2.5);
    tour.driver.tapText("提交认证");
    tour.wait(1);
    tour.driver.tapText("确认");
    const bool submitted = tour.waitFor([&] { return tour.visible(kSubmitted); }, 10);
    tour.screen("identity-submitted");
    if (!submitted) {
        tour.fail("identity", tour.why("the server did not take the name and ID number"));
        tour.backToTabBar();
        return;
    }
    tour.driver.tapText("确认");
    tour.wait(2);
    tour.backToTabBar();

    tour.step("identity: the face check, answered by the liveness stand-in");
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://faceauth");
    tour.wait(1.5);
    tour.screen("identity-face");
    tour.waitFor([] { return !faceScreenShown(); }, 20);
    tour.wait(2);
    tour.backToTabBar();

    tour.step("identity: the ID-card photos, answered by the card stand-in");
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://idcardauth");
    tour.wait(1.5);
    if (auto ocr = tour.driver.findFirst<OVKSOcrMainView>()) {
        for (const auto& side : {ocr->frontImageView(), ocr->backImageView()}) {
            tour.wait(2.5);
            tour.driver.tap(side);
            tour.wait(3);
        }
        tour.screen("identity-idcard");
        tour.wait(2.5);
        tour.driver.tap(ocr->startDetectButton());
        tour.wait(3);
    }
    tour.backToTabBar();

    // The app learns of the server's decision the way it does after any
    // check: by refreshing the member's record.
    // Held by the callbacks too: an answer after the wait gave up must not
    // write into this finished step.
    auto refreshed = std::make_shared<bool>(false);
    QVUserManager::fetchUserInfo([refreshed](const auto&) { *refreshed = true; }, [refreshed] { *refreshed = true; });
    tour.waitFor([refreshed] { return *refreshed; }, 10);
    const auto status = serverAuthStatus(tour);
    tour.summary.push_back("identity: the server's authStatus " + (status ? std::to_string(*status) : "unknown") +
                           ", the app's verifyStatus " + std::to_string(verifyStatus()));
    if (status != 1) {
        tour.fail("identity", status ? "the server has not approved the member (authStatus " + std::to_string(*status) + ")"
                                     : tour.why("the server did not say whether the member is verified"));
        return;
    }
    if (verifyStatus() != 1) {
        tour.fail("identity", "the server approved the member but the app still shows verifyStatus " +
                                  std::to_string(verifyStatus()));
        return;
    }
    tour.step("the member is verified");
}

}  // namespace

KV_TOUR_STEP(200, "identity", identity);
