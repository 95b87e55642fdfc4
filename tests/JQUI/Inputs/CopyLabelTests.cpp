/*
 * Long presses a copy label through a simulated driver and checks what the shared menu offers and
 * what lands on the pasteboard. The fixture puts one label on a key window and counts the menu's
 * will-show notifications, so a test can tell a new menu from one left open. Control runs from the
 * press to the menu's items, then to the label's copy action, which asks the delegate for text
 * before it falls back to the label's own. Menu and pasteboard are shared objects, so they are
 * reset both before and after a test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "JQUI/Inputs/JQCopyLabel.h"
#include "UIKit/KVTestDriver.h"
#include "Graphics/NSAttributedString.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIKit.h"

namespace {

// Answers the copy question with a text fixed at construction. An empty string is still an answer
// here, which differs from having no value.
class FixedText : public JQCopyLabelCopying {
public:
    explicit FixedText(std::optional<std::string> text) : text_(std::move(text)) {}
    std::optional<std::string> textWillBeCopied() override { return text_; }

private:
    std::optional<std::string> text_;
};

class CopyLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        UIMenuController::kvResetForTesting();
        UIPasteboard::kvResetForTesting();
        root = std::make_shared<UIViewController>();
        window = std::make_shared<UIWindow>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        label = JQCopyLabel::create();
        label->setFrame(CGRectMake(20, 100, 300, 30));
        label->setText("订单号 20231217");
        root->view()->addSubview(label);
        driver.runUntilIdle();
        auto center = NSNotificationCenter::defaultCenter();
        // The block captures the fixture by raw pointer, so the token it returns has to be kept
        // and handed back in TearDown. Left registered, it would count into a fixture that no
        // longer exists.
        willShow = center->addObserverForName(UIMenuControllerWillShowMenuNotification, nullptr, nullptr,
                                              [this](const NSNotification&) { ++shows; });
    }
    void TearDown() override {
        NSNotificationCenter::defaultCenter()->removeObserver(willShow);
        label.reset();
        KVTestDriver::resetUIState();
        driver.settle(30);
        UIMenuController::kvResetForTesting();
        UIPasteboard::kvResetForTesting();
    }

    std::shared_ptr<UIMenuController> menu() const { return UIMenuController::sharedMenuController(); }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<JQCopyLabel> label;
    KVTestDriver driver;
    id willShow;
    // Counts menus that start to show, not whether one is visible now, so a press on a menu that
    // is already open leaves it unchanged.
    int shows = 0;
};

}  // namespace

TEST_F(CopyLabelTest, LongPressingTwiceShowsOneCopyMenuAtTheText) {
    EXPECT_TRUE(label->isUserInteractionEnabled());
    ASSERT_NE(label->touch(), nullptr);
    ASSERT_TRUE(driver.longPress(label));
    ASSERT_TRUE(menu()->isMenuVisible());
    EXPECT_TRUE(label->isFirstResponder());
    const auto items = menu()->kvVisibleItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->title(), "复制");
    EXPECT_EQ(items[0]->action(), "jq_labelCopy:");

    // The menu points at the text, not the whole label, in the superview.
    EXPECT_EQ(menu()->kvTargetView(), root->view());
    // The expected width is measured with the label's own font, so it follows the font instead of
    // relying on a fixed number.
    NSAttributes font;
    font.font = label->font();
    const CGFloat textWidth = NSStringSizeWithAttributes(label->text(), font).width;
    const CGRect target = menu()->kvTargetRect();
    // The label's frame is (20, 100, 300, 30). The target keeps its origin and height but is as
    // wide as the text, within one point, and so narrower than 300.
    EXPECT_EQ(target.origin, CGPointMake(20, 100));
    EXPECT_EQ(target.size.height, 30);
    EXPECT_NEAR(target.size.width, textWidth, 1);
    EXPECT_LT(target.size.width, 300);

    ASSERT_TRUE(driver.longPress(label));
    driver.settle();
    EXPECT_EQ(shows, 1) << "a second press while the menu is open shows nothing new";
    EXPECT_TRUE(menu()->isMenuVisible());
}

TEST_F(CopyLabelTest, CopyTakesTheDelegatesTextElseTheLabels) {
    struct Case {
        const char* name;
        std::shared_ptr<JQCopyLabelCopying> delegate;
        std::string copied;
    };
    // A plain JQCopyLabelCopying object stands for a delegate without an answer, and the label's
    // text is copied. An empty answer is taken as given and is copied as empty text.
    const Case cases[] = {
        {"no delegate", nullptr, "订单号 20231217"},
        {"delegate with text", std::make_shared<FixedText>("20231217"), "20231217"},
        {"delegate that does not answer", std::make_shared<JQCopyLabelCopying>(), "订单号 20231217"},
        {"delegate answering empty text", std::make_shared<FixedText>(""), ""},
    };
    for (const auto& c : cases) {
        // Seeded anew in each round: a copy that wrote nothing would leave "earlier", which no
        // case expects.
        UIPasteboard::generalPasteboard()->setString("earlier");
        label->setDelegate(c.delegate);
        ASSERT_TRUE(driver.longPress(label)) << c.name;
        ASSERT_TRUE(menu()->kvChooseItem("复制")) << c.name;
        EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), c.copied) << c.name;
        EXPECT_FALSE(menu()->isMenuVisible()) << c.name << ": choosing an item closes the menu";
        // Lets the menu finish hiding, which is when its items are cleared, before the next case
        // presses again.
        driver.settle();
    }
}

TEST_F(CopyLabelTest, MenuItemsAreClearedWhenTheMenuHides) {
    ASSERT_TRUE(driver.longPress(label));
    ASSERT_EQ(menu()->menuItems().size(), 1u);
    // The second argument asks for an animated hide. The items therefore outlive this call and go
    // once the driver has settled.
    menu()->setMenuVisible(false, true);
    EXPECT_EQ(menu()->menuItems().size(), 1u) << "until the menu has finished hiding";
    driver.settle();
    EXPECT_TRUE(menu()->menuItems().empty());

    // Pressing again builds the menu again.
    ASSERT_TRUE(driver.longPress(label));
    EXPECT_TRUE(menu()->isMenuVisible());
    // The first menu had hidden before the second press, so both presses count as a new menu.
    EXPECT_EQ(shows, 2);
}

TEST_F(CopyLabelTest, AnEmptyLabelLeavesThePasteboardAlone) {
    label->setText("");
    UIPasteboard::generalPasteboard()->setString("earlier");
    // Calls the action directly, without a menu or a sender. With no delegate and an empty label
    // there is nothing to copy, unlike a delegate's empty answer, which does overwrite the
    // pasteboard.
    label->jq_labelCopy(nullptr);
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "earlier");
}

TEST_F(CopyLabelTest, OnlyTheCopyActionIsOfferedAndOnlyTheInitialiserMakesItCopyable) {
    EXPECT_TRUE(label->canBecomeFirstResponder());
    EXPECT_TRUE(label->canPerformAction("jq_labelCopy:", nullptr));
    for (const char* action : {"copy:", "paste:", "select:", "selectAll:", "cut:"}) {
        EXPECT_FALSE(label->canPerformAction(action, nullptr)) << action;
    }
    // A standard copy item is filtered out of the label's menu.
    menu()->setMenuItems({std::make_shared<UIMenuItem>("拷贝", "copy:"),
                          std::make_shared<UIMenuItem>("复制", "jq_labelCopy:")});
    // The menu asks the first responder which actions it can perform, so the label has to hold
    // that role before the menu is shown for "copy:" to be filtered out.
    ASSERT_TRUE(label->becomeFirstResponder());
    menu()->setTargetRect(label->frame(), root->view());
    menu()->setMenuVisible(true);
    ASSERT_EQ(menu()->kvVisibleItems().size(), 1u);
    EXPECT_EQ(menu()->kvVisibleItems()[0]->title(), "复制");
    // Hidden without animation, so the items are already gone on the next line, with no settling
    // in between.
    menu()->setMenuVisible(false);
    EXPECT_TRUE(menu()->menuItems().empty()) << "the label empties the items when the menu has hidden";

    // Built with the constructor instead of create(), so it has no touch recogniser and a long
    // press on it opens no menu.
    auto plain = std::make_shared<JQCopyLabel>(CGRectMake(20, 200, 300, 30));
    plain->setText("不可复制");
    root->view()->addSubview(plain);
    driver.runUntilIdle();
    EXPECT_EQ(plain->touch(), nullptr);
    driver.longPress(plain);
    EXPECT_FALSE(menu()->isMenuVisible());
}

TEST_F(CopyLabelTest, ALabelThatGoesAwayEmptiesTheMenu) {
    ASSERT_TRUE(driver.longPress(label));
    ASSERT_FALSE(menu()->menuItems().empty());
    label->removeFromSuperview();
    // Leaving the superview drops the view tree's reference and this drops the fixture's. The
    // items must be gone right after, while the menu itself has not been told to hide.
    label.reset();
    EXPECT_TRUE(menu()->menuItems().empty());
    menu()->setMenuVisible(false);
    driver.settle();  // the hide notification finds no label
}
