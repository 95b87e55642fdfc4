// The identity road: the real-name check with name and ID number typed, then
// the face check and the ID-card photos, each answered by the verification
// stand-ins, so the member leaves verified (verifyStatus 1) for the
// reservation road.
#include "Tour.h"

#include "JQRouter/JQRouter.h"
#include "QVAuth/OVKSOcrMainView.h"
#include "QVAuth/QVAuthPolicyAlertView.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UITextField.h"

namespace {

constexpr const char* kName = "张三";
constexpr const char* kNumber = "110101199001011234";

std::vector<std::shared_ptr<UITextField>> textFields(Tour& tour) {
    std::vector<std::shared_ptr<UITextField>> fields;
    for (const auto& v : tour.driver.findAll([](const UIView& view) { return dynamic_cast<const UITextField*>(&view); }))
        if (auto field = std::dynamic_pointer_cast<UITextField>(v); field && field->isUserInteractionEnabled())
            fields.push_back(field);
    return fields;
}

int64_t verifyStatus() {
    auto user = QVUserManager::currentUser();
    return user ? user->verifyStatus() : -1;
}

void identity(Tour& tour) {
    if (verifyStatus() == 1) {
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
    auto fields = textFields(tour);
    if (fields.size() >= 2) {
        tour.step("typing the name and the ID number");
        tour.driver.typeText(fields[0], kName);
        tour.driver.typeText(fields[1], kNumber);
        tour.screen("identity-form");
        tour.wait(2.5);
        tour.driver.tapText("提交认证");
        tour.wait(1);
        tour.driver.tapText("确认");
        tour.waitFor([&] { return tour.visible("认证资料已提交，请稍后查看认证结果。违反法律法规的认证信息将认证失败"); }, 10);
        tour.screen("identity-submitted");
        tour.driver.tapText("确认");
        tour.wait(2);
    } else {
        tour.step("the form did not show its fields");
    }
    tour.backToTabBar();

    tour.step("identity: the face check, answered by the liveness stand-in");
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://faceauth");
    tour.wait(1.5);
    tour.screen("identity-face");
    tour.waitFor([] { return verifyStatus() == 1; }, 20);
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
    tour.step(verifyStatus() == 1 ? "the member is verified" : "the member is not verified");
    tour.summary.push_back("identity: verifyStatus " + std::to_string(verifyStatus()));
    tour.backToTabBar();
}

}  // namespace

KV_TOUR_STEP(200, "identity", identity);
