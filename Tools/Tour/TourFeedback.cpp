// The permission screen with the state of each phone permission, then the
// feedback form filled in and sent with the app's logs; the server's receipt
// of the report is read back from the local server.
#include "Tour.h"

#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "QVFeedback/Classes/QVFeedbackController.h"
#include "QVSystemAuth/Classes/QVSystemAuthController.h"

namespace {

// The screen the member sees, when it is a T.
template <class T>
std::shared_ptr<T> feedbackTourTop() {
    // The cast gives null when nothing or a screen of another class is on top, which lets both
    // roads poll this until their own screen has arrived.
    return std::dynamic_pointer_cast<T>(JQRouter::instance()->topVisibleViewController());
}

void permissions(Tour& tour) {
    tour.step("the permission screen: each phone permission and whether it is on");
    JQRouter::instance()->pushViewControllerByUrl(kQVSystemAuthURL);
    std::shared_ptr<QVSystemAuthController> screen;
    // `screen` is looked up again on each poll. The wait goes on while a loading view exists or a
    // row still has an unknown status; rows of type QVSystemAuthTypeOther are not waited for.
    const bool answered = tour.waitFor([&] {
        screen = feedbackTourTop<QVSystemAuthController>();
        if (!screen || tour.driver.findFirst<JQLoadingView>()) return false;
        for (const auto& item : screen->viewModel()->itemViewModels)
            if (item->type != QVSystemAuthTypeOther && item->status == QVSystemAuthStatusUnknown) return false;
        return true;
    }, 15);
    if (!answered) {
        tour.fail("feedback", "the permission screen did not show its rows");
        tour.screen("permissions-error");
        tour.backToTabBar();
        return;
    }
    tour.wait(0.5);
    tour.screen("permissions");
    // Joins the rows with commas, the separator going in front of each row but the first, and "-"
    // standing for a row without a right title: "A on, B -".
    std::string states;
    for (const auto& item : screen->viewModel()->itemViewModels)
        states += (states.empty() ? "" : ", ") + item->titile + " " + item->rightTitle.value_or("-");
    tour.summary.push_back("permissions: " + states);
    tour.backToTabBar();
}

void feedback(Tour& tour) {
    tour.step("the feedback form: a suggestion with a number, sent with the logs");
    JQRouter::instance()->pushViewControllerByUrl(kQVFeedbackURL);
    std::shared_ptr<QVFeedbackController> form;
    if (!tour.waitFor([&] { return (form = feedbackTourTop<QVFeedbackController>()) != nullptr; }, 10)) {
        tour.fail("feedback", "the feedback form did not open");
        tour.backToTabBar();
        return;
    }
    tour.driver.typeText(form->mobileNumberTextField(), "13812345678");
    tour.driver.typeText(form->feedbackTextView()->inputTextView(), "希望订单页能显示预计到店时间，谢谢！");
    // Both inputs give up the focus so that editing has ended before the picture is taken and the
    // commit button is tapped.
    form->mobileNumberTextField()->resignFirstResponder();
    form->feedbackTextView()->resignFirstResponder();
    tour.wait(0.5);
    tour.screen("feedback-filled");

    tour.driver.tap(form->commitButton());
    // The thank-you text is the sign that the form was accepted. Without it within 20 s the server
    // is not asked for its reports.
    if (!tour.waitFor([&] { return tour.visible("提交成功，感谢您的反馈！"); }, 20)) {
        tour.fail("feedback", "the report was not accepted");
        tour.screen("feedback-error");
        tour.backToTabBar();
        return;
    }
    // Taken before the server is asked, because the form does not stay on screen for long after
    // its success message.
    tour.screen("feedback-sent");
    const auto receipt = tour.server("GET", "/xhr/local/feedback/reports");
    if (!receipt || !(*receipt)["data"].is_array() || (*receipt)["data"].empty()) {
        tour.fail("feedback", "the server kept no report");
    } else {
        // The last entry is taken as the report just sent, and back() needs the array that the
        // test above has found not to be empty. A missing content or mobile is printed as an empty
        // text.
        const auto& last = (*receipt)["data"].back();
        tour.summary.push_back("feedback: the server received \"" + last.value("content", "") + "\" from " +
                               last.value("mobile", "") + " with " + std::to_string(last["logs"].size()) + " log file(s)");
    }
    tour.wait(1.5);  // the form closes itself
    tour.backToTabBar();
}

// Both halves leave the app on the tab bar even when they fail, so the form is still tried after a
// failed permission screen. Their failures share the road name "feedback".
void feedbackRoad(Tour& tour) {
    permissions(tour);
    feedback(tour);
}

}  // namespace

KV_TOUR_STEP(730, "feedback", feedbackRoad);
