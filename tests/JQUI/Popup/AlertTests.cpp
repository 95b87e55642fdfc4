/*
 * Exercises the alert, the action sheet and the tip alert by touching them as a user would. A test
 * builds a popup, shows it, lets the driver run until the screen is ready, taps by visible text,
 * and then reads the recorded callbacks, the popup's window and the list of containers. Tests of
 * pure geometry skip the showing and read frames after a layout pass or a change of content.
 * Callbacks capture locals of the test by reference, so these are declared before the popup that
 * uses them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "JQUI/Popup/JQActionSheetAlertView.h"
#include "JQUI/Popup/JQAlertView.h"
#include "JQUI/Views/JQButton.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Popup/JQTipAlertView.h"
#include "UIKit/KVViewRenderer.h"
#include "PopupTestSupport.h"
#include "support/TestSupport.h"
#include "UIKit/UIScreen.h"
#include "LWCommonUtility/UIView+LWFrame.h"

namespace {

using AlertTest = PopupScreenTest;

// Records the calls in order, so one comparison checks both which buttons reported and in what
// sequence. The window is sampled inside enterClicked because a check made after the tap could not
// tell whether dismissal came before or after the call.
class AlertDelegate : public JQAlertViewDelegate {
public:
    void cancelClicked(JQAlertView*) override { calls.push_back("cancel"); }
    void enterClicked(JQAlertView* alert) override {
        calls.push_back("enter");
        stillShownDuringCall = alert->window() != nullptr;
    }
    std::vector<std::string> calls;
    bool stillShownDuringCall = false;
};

TEST_F(AlertTest, CallbacksRunWhileShownThenTheAlertGoes) {
    struct Row {
        const char* tapped;
        const char* expected;
    };
    // A new alert is built for each row, because a tap on either button takes the alert down. The
    // message itself begins with 确定, so the first tap must reach the button and not the text for
    // "enter" to be recorded.
    for (const Row& row : {Row{"确定", "enter"}, Row{"取消", "cancel"}}) {
        SCOPED_TRACE(row.tapped);
        std::vector<std::string> calls;
        bool shownDuringCall = false;
        auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
            std::string("提示"), std::string("确定要删除这个地址吗？"), std::string("取消"),
            [&](JQAlertView& a) {
                calls.push_back("cancel");
                shownDuringCall = a.window() != nullptr;
            },
            std::string("确定"),
            [&](JQAlertView& a) {
                calls.push_back("enter");
                shownDuringCall = a.window() != nullptr;
            });
        alert->show();
        driver.runUntilIdle();
        // superWindow is set once a show has been admitted. After a refused show it stays null, as
        // the refusal test below checks.
        ASSERT_NE(alert->superWindow(), nullptr);
        ASSERT_TRUE(driver.isVisible(*alert));

        ASSERT_TRUE(driver.tapText(row.tapped));
        EXPECT_EQ(calls, std::vector<std::string>{row.expected});
        EXPECT_TRUE(shownDuringCall);
        // The window was present inside the callback and is gone once the tap returns, which fixes
        // the order: callback first, dismissal second. The empty container list shows that the
        // dimming view went with the card.
        EXPECT_EQ(alert->window(), nullptr);
        EXPECT_TRUE(containers().empty());
    }
}

TEST_F(AlertTest, DelegateModeAndKeptOpenAlerts) {
    auto delegate = std::make_shared<AlertDelegate>();
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleEnterTitle(std::string("提示"), std::string("内容"),
                                                                          std::string("取消"), std::string("好的"));
    alert->setDelegate(delegate);
    // With dismissal on click switched off, the alert survives the first tap, so both buttons can
    // be tried on the same alert.
    alert->setDontCallDefaultDismissWhenClick(true);
    alert->show();
    driver.runUntilIdle();
    driver.tapText("好的");
    driver.tapText("取消");
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"enter", "cancel"}));
    EXPECT_TRUE(delegate->stillShownDuringCall);
    EXPECT_TRUE(driver.isVisible(*alert)) << "dismissal was suppressed";

    // The flag suppresses dismissal by a button only. An explicit dismiss still takes the alert
    // off its window.
    alert->dismiss();
    EXPECT_EQ(alert->window(), nullptr);
}

// The second alert is shown while the first is still up, since dismissal follows the callback.
// Both use the default level, 2000, and equal levels may stack. The first then leaves and must
// take only its own container with it, which leaves one.
TEST_F(AlertTest, AnAlertShownFromACallbackIsAdmittedOverTheFirst) {
    std::shared_ptr<JQAlertView> second;
    auto first = JQAlertView::initWithNoticeInfoEnterTitleEnterBlock(std::string("第一个"), std::string("下一步"),
                                                                     [&](JQAlertView&) {
                                                                         second = JQAlertView::initWithNoticeInfoCancelTitle(
                                                                             std::string("第二个"), std::string("知道了"));
                                                                         second->show();
                                                                     });
    first->show();
    driver.runUntilIdle();
    driver.tapText("下一步");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->superWindow(), nullptr);
    EXPECT_EQ(first->window(), nullptr);
    EXPECT_EQ(containers().size(), 1u);
}

TEST_F(AlertTest, RefusedShowLeavesNoContainerAndIsLogged) {
    auto upgradeLevel = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    // The returned pointer is only compared with null and then dropped, so the view hierarchy
    // keeps this container alive as the obstacle at 9100.
    ASSERT_NE(JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(upgradeLevel, nullptr, false, 9100),
              nullptr);
    auto alert = JQAlertView::initWithNoticeInfoCancelTitle(std::string("被挡住"), std::string("好"));
    alert->show();
    EXPECT_EQ(alert->superWindow(), nullptr);
    EXPECT_EQ(alert->superview(), nullptr);
    // The refusal names the popup's class, its own level and the level that blocked it, so a
    // missing alert can be explained from the log.
    EXPECT_TRUE(logged({"JQAlertView", "level 2000", "level 9100"}));
    alert->dismiss();  // nothing to take away
    // The one container left is the blocker at 9100: the refused alert added none, and its dismiss
    // did not take away somebody else's.
    EXPECT_EQ(containers().size(), 1u);

    auto higher = JQAlertView::initWithNoticeInfoCancelTitle(std::string("更高"), std::string("好"));
    // The level can be raised for a single show: 9500 is above 9100, so this alert is admitted
    // where the default 2000 was not.
    higher->showWithLevel(9500);
    EXPECT_NE(higher->superWindow(), nullptr);
}

TEST_F(AlertTest, CardGeometryFollowsTitleButtonsAndMessageHeight) {
    // The card's width and the button bar are scaled to the screen, while the margins added below,
    // such as 52, 21 and 60, are plain points. Mixing the two up would pass only where the scale
    // is 1.
    const CGFloat W = JQScaledSize(315);
    const CGFloat B = JQScaledSize(52);
    const CGFloat screenHeight = UIScreen::mainScreen()->bounds().size.height;

    // No title, cancel only: the message is centred above a single black button.
    auto plain = JQAlertView::initWithNoticeInfoCancelTitle(std::string("网络异常"), std::string("知道了"));
    plain->layoutIfNeeded();
    const CGFloat h = plain->noticeInfoLabel()->frame().size.height;
    EXPECT_EQ(plain->frame().size, CGSizeMake(W, B + h + 52));
    EXPECT_EQ(plain->noticeInfoLabel()->textAlignment(), NSTextAlignmentCenter);
    // The height less the bar and the message leaves (B + h + 52) - B - h = 52 points, so the
    // message starts 26 points down.
    EXPECT_NEAR(lw_y(*plain->noticeInfoContainerScrollView()), std::ceil((plain->frame().size.height - B - h) / 2), 1e-6);
    EXPECT_EQ(plain->cancelButton()->frame(), CGRectMake(0, plain->frame().size.height - B, W, B));
    // With no enter title there is nothing to separate, so the unused button and the dividing line
    // keep empty frames while cancel takes the full width.
    EXPECT_EQ(plain->enterButton()->frame(), CGRectZero);
    EXPECT_EQ(plain->verticalLine()->frame(), CGRectZero);

    // A message taller than the screen less 200 points scrolls inside a cut box.
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "很长的说明文字，";
    auto tall = JQAlertView::initWithTitleNoticeInfoEnterTitle(std::string("协议"), longText, std::string("同意"));
    tall->layoutIfNeeded();
    // 200 repeats of 8 characters make the text taller than the limit. The box is held at the
    // limit while the content size keeps the full height, and that difference is what makes it
    // scroll. The card's height is then built from the cut box, not from the text.
    EXPECT_EQ(tall->noticeInfoContainerScrollView()->frame().size.height, screenHeight - 200);
    EXPECT_GT(tall->noticeInfoContainerScrollView()->contentSize().height, screenHeight - 200);
    EXPECT_EQ(tall->frame().size.height, B + 21 + (screenHeight - 200) + 60);
    EXPECT_EQ(tall->enterButton()->frame(), CGRectMake(0, tall->frame().size.height - B, W, B));

    // Both buttons share the bar; the final enter colour wins over the red.
    auto both = JQAlertView::initWithNoticeInfoCancelTitleEnterTitle(std::string("内容"), std::string("取消"),
                                                                     std::string("确定"));
    both->setEnterBtnFinalColor(UIColor::blackColor());
    both->layoutIfNeeded();
    // Each button gets half of the card, so enter must start exactly where cancel ends.
    EXPECT_EQ(both->cancelButton()->frame().size.width, W / 2);
    EXPECT_EQ(both->enterButton()->frame().origin.x, W / 2);
    EXPECT_EQ(both->enterButton()->titleColorForState(UIControlStateNormal), UIColor::blackColor());
}

TEST_F(AlertTest, RenderedAlertDimsTheScreenAndShowsAWhiteCard) {
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("提示"), std::string("确定退出登录吗？"), std::string("取消"), nullptr, std::string("退出"), nullptr);
    alert->show();
    driver.settle();

    kvtest::TempDir dir("jqui-popup");
    const std::string path = dir.str() + "/alert.png";
    ASSERT_TRUE(KVRenderViewToPNG(window, path, 1));
    EXPECT_GT(std::filesystem::file_size(path), 0u);

    auto context = KVRenderViewToContext(window, 1);
    ASSERT_TRUE(context);
    // The white screen behind shows through black at half alpha.
    const KVRGBA dim = context->pixelAtPoint(CGPointMake(5.5, 5.5));
    EXPECT_NEAR(dim.r, 128, 3);
    EXPECT_NEAR(dim.g, 128, 3);
    EXPECT_NEAR(dim.b, 128, 3);
    // Inside the card, clear of text: white.
    const CGRect card = alert->frame();
    const KVRGBA inside = context->pixelAtPoint(CGPointMake(card.origin.x + 8.5, card.origin.y + 8.5));
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 255);
    EXPECT_EQ(inside.b, 255);
    // Just outside the card's left edge: dimmed again.
    const KVRGBA outside = context->pixelAtPoint(CGPointMake(card.origin.x - 2.5, card.origin.y + card.size.height / 2));
    EXPECT_NEAR(outside.r, 128, 3);
}

// ------------------------------------------------------------------ action sheet

TEST_F(AlertTest, ActionSheetChoiceReachesItsHandlerThenTheSheetCloses) {
    // Choices and closings are recorded separately, so the test can tell a tap on a row from a tap
    // on the confirm button even though both close the sheet.
    std::vector<std::string> chosen;
    int closed = 0;
    auto sheet = JQActionSheetAlertView::actionSheetAlertWithTitleConfirmBtnTitleConfirmBtnTappedBlock(
        "支付前请做实名认证", "关闭", [&] { ++closed; });
    auto face = JQAlertAction::actionWithTitleHandler("人脸识别认证", [&](JQAlertAction& a) {
        chosen.push_back(a.title());
        EXPECT_NE(a.hostView()->window(), nullptr) << "the handler runs while the sheet is shown";
    });
    auto card = JQAlertAction::actionWithTitleHandler("身份证拍照认证", [&](JQAlertAction& a) { chosen.push_back(a.title()); });
    sheet->addActions({face, card});
    sheet->show();
    driver.runUntilIdle();

    // The layout the reservation screens rely on.
    const auto& title = sheet->titleLabel();
    const auto& rows = sheet->actionBtns();
    ASSERT_EQ(rows.size(), 2u);
    // The parts hang below one another. With title height t and row height r, the line lies at 24
    // + t + 32 + r + 20 + r + 22 = 98 + t + 2r, and the sheet is 52 taller than that, 150 + t +
    // 2r. A change to one gap moves everything beneath it.
    EXPECT_EQ(lw_y(*title), 24);
    EXPECT_EQ(lw_y(*rows[0]), lw_bottom(*title) + 32);
    EXPECT_EQ(lw_y(*rows[1]), lw_bottom(*rows[0]) + 20);
    EXPECT_EQ(lw_y(*sheet->line()), lw_bottom(*rows[1]) + 22);
    EXPECT_EQ(sheet->confirmBtn()->frame().size.height, 52);
    EXPECT_EQ(sheet->frame().size.height, lw_bottom(*sheet->line()) + 52);
    EXPECT_EQ(sheet->frame().size.width, JQScaledSize(315));
    // The action is tied to the row built for it, which is how a handler can reach the view it was
    // tapped in.
    EXPECT_EQ(face->hostView(), rows[0]);

    // This point lies in the corner of the screen, outside the centred card, so the tap lands on
    // the container.
    driver.tap(CGPointMake(5, 5));
    EXPECT_TRUE(driver.isVisible(*sheet)) << "the dimmed area does not close it";

    ASSERT_TRUE(driver.tapText("身份证拍照认证"));
    EXPECT_EQ(chosen, std::vector<std::string>{"身份证拍照认证"});
    // Choosing a row closes the sheet without running the confirm block.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(sheet->window(), nullptr);

    // The same sheet object is shown again after it has closed, so closing must leave its title,
    // rows and handlers usable. This time the confirm button closes it and its block runs once.
    sheet->show();
    driver.runUntilIdle();
    ASSERT_TRUE(driver.tapText("关闭"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sheet->window(), nullptr);
}

// With no rows, the line takes its 22 points from the title instead of the last row. The frames
// are read directly after addActions, without a show, so even an empty list must trigger the
// sizing.
TEST_F(AlertTest, ActionSheetWithoutActions) {
    auto sheet = JQActionSheetAlertView::initWithTitleConfirmBtnTitleConfirmBtnTappedBlock("标题", "关闭", nullptr);
    sheet->addActions({});
    EXPECT_EQ(lw_y(*sheet->line()), lw_bottom(*sheet->titleLabel()) + 22);
    EXPECT_EQ(sheet->frame().size.height, lw_bottom(*sheet->line()) + 52);
}

// ------------------------------------------------------------------ tip alert

class TipDelegate : public JQTipAlertViewDelegate {
public:
    // Both callbacks append to one list, so the comparison in the test also covers their order.
    void tipAlertViewDidTapButton(JQTipAlertView*) override { calls.push_back("sure"); }
    void tipAlertViewDidTapCancelButton(JQTipAlertView*) override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
};

TEST_F(AlertTest, TipAlertReportsButtonsAndClosesOnOtherTaps) {
    auto delegate = std::make_shared<TipDelegate>();
    auto tip = JQTipAlertView::initWithTitleContentButtonTitleCancelTitle("开启通知", "及时获取订单和活动消息", "去开启",
                                                                          "暂不");
    tip->setDelegate(delegate);
    tip->show();
    driver.settle();

    const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
    // The fixed parts add up to 40 + 8 + 32 + 0.5 + 49 = 129.5 points, to which the two measured
    // label heights are added. The half-point tolerance here and below allows for rounding of the
    // frames.
    const CGFloat expectedHeight = 40 + tip->tittleLabel()->frame().size.height + 8 +
                                   tip->contentLabel()->frame().size.height + 32 + 0.5 + 49;
    EXPECT_EQ(tip->frame().size.width, screenWidth - 60);
    EXPECT_NEAR(tip->frame().size.height, expectedHeight, 0.5);
    EXPECT_NEAR(lw_bottom(*tip->sureButton()), tip->frame().size.height, 0.5);

    // Unlike the alert above, this card needs no flag to survive its buttons. The taps are only
    // reported, and closing is left to the delegate, so both can be tried in turn.
    driver.tapText("去开启");
    driver.tapText("暂不");
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"sure", "cancel"}));
    EXPECT_TRUE(driver.isVisible(*tip)) << "button taps leave the card";

    driver.tapText("及时获取订单和活动消息");
    EXPECT_EQ(tip->window(), nullptr) << "a tap on the text closes it";
}

}  // namespace

namespace {

using AlertMessageTest = PopupScreenTest;

// Changing a message goes through its attributed text, so two things need care: the styling must
// span the new text and not the length of the old one, and a label that started out empty must
// stay empty with its card unchanged.
TEST_F(AlertMessageTest, MessageChangesCoverTheWholeTextAndIgnoreAnEmptyLabel) {
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleEnterTitle(std::string("标题"), std::string("短"),
                                                                          std::string("取消"), std::string("确定"));
    EXPECT_EQ(alert->textAlignment(), NSTextAlignmentLeft) << "a message under a title is left-aligned";

    // This text carries no paragraph style of its own, so the line spacing found below must have
    // been added by the reset.
    const NSAttributedString longer("一段比原来长得多的新说明文字");
    alert->resetNoticeInfoWithAttribute(longer);
    const auto shown = alert->noticeInfoLabel()->attributedText();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->string(), longer.string());
    NSRange run{};
    const NSAttributes attributes = shown->attributesAtIndex(0, &run);
    ASSERT_TRUE(attributes.paragraphStyle.has_value());
    EXPECT_EQ(attributes.paragraphStyle->lineSpacing, 4.5);
    // The old message is 1 character long and the new one 14. A range computed from the old text
    // would give a run of 1 here.
    EXPECT_EQ(run.length, longer.length()) << "the line spacing covers the whole new text";

    const CGFloat before = alert->frame().size.height;
    alert->setParagraphSpacing(6);
    EXPECT_EQ(alert->noticeInfoLabel()->attributedText()->attributesAtIndex(0).paragraphStyle->paragraphSpacing, 6);
    // The new text is a single paragraph, so spacing between paragraphs need not make the card
    // taller. The check therefore accepts an equal height.
    EXPECT_GE(alert->frame().size.height, before);

    auto empty = JQAlertView::initWithNoticeInfoCancelTitle(std::nullopt, std::string("好"));
    // The frame is taken before both changes, so that the last check shows neither of them
    // triggered a new layout of the card.
    const CGRect frame = empty->frame();
    empty->resetNoticeInfoWithAttribute(longer);
    empty->setParagraphSpacing(3);
    EXPECT_EQ(empty->noticeInfoLabel()->text(), "") << "changes to an empty message are ignored";
    EXPECT_EQ(empty->paragraphSpacing(), 3) << "the field is still stored";
    EXPECT_EQ(empty->frame(), frame);
}

TEST_F(AlertMessageTest, PressedBarButtonsAreShaded) {
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleEnterTitle(std::string("内容"), std::string("取消"),
                                                                      std::string("确定"));
    alert->show();
    driver.runUntilIdle();
    const auto& enter = alert->enterButton();
    // A null target view converts to window coordinates, which is what the driver's touches use
    // here.
    const CGPoint middle = enter->convertPointToView(CGPointMake(enter->bounds().size.width / 2, 10), nullptr);
    // The finger goes down and stays down, because the shade exists only while the button is
    // highlighted. 0xF2 is 242, so each colour component is about 0.949.
    driver.touchDown(middle);
    ASSERT_TRUE(enter->isHighlighted());
    ASSERT_TRUE(enter->backgroundColor().has_value());
    EXPECT_EQ(*enter->backgroundColor(), UIColor::colorWithRed(0xF2 / 255.0, 0xF2 / 255.0, 0xF2 / 255.0, 1));
    // Cancelling ends the press without a click, so the alert is not dismissed and the button can
    // be checked for its normal white.
    driver.touchCancel();
    EXPECT_FALSE(enter->isHighlighted());
    EXPECT_EQ(*enter->backgroundColor(), JQStyleSpec::colorWithColorCode("white"));
}

}  // namespace
