/*
 * Tests the shared edit menu and the general pasteboard. An EditableView plays the first responder
 * and records the actions that reach it, while the fixture logs the menu's four show and hide
 * notifications in `posted`, so tests can compare their order. Menu and pasteboard are shared
 * objects that outlast a test, which is why both SetUp and TearDown reset them. A menu appears
 * once it has a first responder, a target view in a window and an item the responder can perform.
 */
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSNotificationCenter.h"
#include "UIKitTestSupport.h"

namespace {

// A view that can become first responder and implements two edit actions;
// it refuses "refused:" although it implements it.
class EditableView : public UIView {
    OBJC_CLASS(EditableView, UIView)
public:
    using UIView::UIView;
    bool canBecomeFirstResponder() const override { return true; }
    // "refused:" is turned down before the base class is asked. The base decides the rest: it
    // accepts "mark:", which is registered below, and rejects "nobody:", which is not.
    bool canPerformAction(const SEL& action, const id& sender) const override {
        if (action == "refused:") return false;
        return UIView::canPerformAction(action, sender);
    }
    // Selectors in order of arrival, written by the methods registered below.
    std::vector<std::string> received;
    id lastSender;
};

class EditMenuTest : public uikit_test::UIKitTest {
protected:
    // The resets come before the observers are added, so nothing left by an earlier test lands in
    // this test's log.
    void SetUp() override {
        UIKitTest::SetUp();
        UIMenuController::kvResetForTesting();
        UIPasteboard::kvResetForTesting();
        root = std::make_shared<UIViewController>();
        show(root);
        editable = std::make_shared<EditableView>(CGRectMake(10, 100, 200, 40));
        root->view()->addSubview(editable);
        auto center = NSNotificationCenter::defaultCenter();
        for (const auto* name : {&UIMenuControllerWillShowMenuNotification, &UIMenuControllerDidShowMenuNotification,
                                 &UIMenuControllerWillHideMenuNotification, &UIMenuControllerDidHideMenuNotification}) {
            // No sender is given as a filter, so the block itself checks who posted. It captures
            // the fixture, and the token is kept so that TearDown can remove it.
            tokens.push_back(center->addObserverForName(*name, nullptr, nullptr, [this](const NSNotification& n) {
                EXPECT_EQ(n.object, UIMenuController::sharedMenuController());
                // Cuts the 16 characters of the common prefix:
                // "UIMenuControllerWillShowMenuNotification" is logged as
                // "WillShowMenuNotification".
                posted.push_back(n.name.substr(std::string("UIMenuController").size()));
            }));
        }
    }
    // Observers go first, so whatever the resets post can no longer reach this fixture.
    void TearDown() override {
        for (const auto& t : tokens) NSNotificationCenter::defaultCenter()->removeObserver(t);
        UIMenuController::kvResetForTesting();
        UIPasteboard::kvResetForTesting();
        UIKitTest::TearDown();
    }

    static std::shared_ptr<UIMenuController> menu() { return UIMenuController::sharedMenuController(); }
    // Takes pairs of title and action selector and replaces the items offered before.
    void offer(std::vector<std::pair<std::string, std::string>> items) {
        std::vector<std::shared_ptr<UIMenuItem>> list;
        for (auto& [title, action] : items) list.push_back(std::make_shared<UIMenuItem>(title, action));
        menu()->setMenuItems(std::move(list));
    }
    // Reads the filtered list that is on show, not the list that was set.
    std::vector<std::string> titlesShown() const {
        std::vector<std::string> out;
        for (const auto& item : menu()->kvVisibleItems()) out.push_back(item->title());
        return out;
    }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<EditableView> editable;
    std::vector<id> tokens;
    std::vector<std::string> posted;
};

}  // namespace

// Makes the two actions reachable by selector, which is how a menu item names its action.
// "refused:" gets a real method as well, so its absence from the menu can come just from
// canPerformAction.
OBJC_REGISTER(EditableView, [](objc::Class* cls) {
    for (const char* sel : {"mark:", "refused:"}) {
        // The copy is captured by value because the method outlives this loop.
        const std::string name = sel;
        cls->addInstanceMethod(sel, objc::IMP::of<UIActionSig>([name](NSObject* self, const id& sender) {
            // A cast to a reference throws if the receiver is of another class.
            auto& view = dynamic_cast<EditableView&>(*self);
            view.received.push_back(name);
            view.lastSender = sender;
        }));
    }
});

// The conditions are met one after another, so a refused attempt has a single cause.
TEST_F(EditMenuTest, ShowsOnlyWhatTheFirstResponderCanPerform) {
    offer({{"标记", "mark:"}, {"拒绝", "refused:"}, {"无人", "nobody:"}});
    menu()->setTargetRect(CGRectMake(0, 0, 50, 40), editable);

    menu()->setMenuVisible(true);
    EXPECT_FALSE(menu()->isMenuVisible()) << "no first responder";
    ASSERT_TRUE(editable->becomeFirstResponder());

    menu()->setTargetRect(CGRectMake(0, 0, 50, 40), std::make_shared<UIView>(CGRectMake(0, 0, 50, 40)));
    menu()->setMenuVisible(true);
    EXPECT_FALSE(menu()->isMenuVisible()) << "the target view is in no window";

    offer({{"无人", "nobody:"}});
    menu()->setTargetRect(CGRectMake(0, 0, 50, 40), editable);
    menu()->setMenuVisible(true);
    EXPECT_FALSE(menu()->isMenuVisible()) << "nothing the responder can perform";
    // The three refused attempts posted nothing, not even a will-show.
    EXPECT_TRUE(posted.empty());

    offer({{"标记", "mark:"}, {"拒绝", "refused:"}, {"无人", "nobody:"}});
    menu()->setMenuVisible(true);
    ASSERT_TRUE(menu()->isMenuVisible());
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"标记"}));
    EXPECT_EQ(menu()->menuItems().size(), 3u) << "the items themselves stay as set";
}

TEST_F(EditMenuTest, AnimatedShowAndHidePostTheirDidNotificationsAfterTheFade) {
    offer({{"标记", "mark:"}});
    ASSERT_TRUE(editable->becomeFirstResponder());
    menu()->showMenuFromView(editable, CGRectMake(0, 0, 50, 40));
    EXPECT_TRUE(menu()->isMenuVisible());
    // The menu counts as visible at once, but the did-show waits for the clock to pass the fade.
    EXPECT_EQ(posted, (std::vector<std::string>{"WillShowMenuNotification"}));
    driver.advance(UIMenuController::kFadeDuration);
    EXPECT_EQ(posted, (std::vector<std::string>{"WillShowMenuNotification", "DidShowMenuNotification"}));

    menu()->setMenuVisible(true, true);  // already visible: nothing
    menu()->hideMenu();
    EXPECT_FALSE(menu()->isMenuVisible());
    // The items are gone as soon as hiding starts; the did-hide follows when settle() runs the
    // fade out.
    EXPECT_TRUE(menu()->kvVisibleItems().empty());
    driver.settle();
    EXPECT_EQ(posted, (std::vector<std::string>{"WillShowMenuNotification", "DidShowMenuNotification",
                                                "WillHideMenuNotification", "DidHideMenuNotification"}));

    // Shown and hidden again within the fade: the stale did-show is dropped.
    posted.clear();
    menu()->setMenuVisible(true, true);
    menu()->setMenuVisible(false, false);
    // Runs the clock past the first fade, where a did-show that was still pending would appear.
    driver.settle();
    EXPECT_EQ(posted, (std::vector<std::string>{"WillShowMenuNotification", "WillHideMenuNotification",
                                                "DidHideMenuNotification"}));
}

TEST_F(EditMenuTest, ChoosingAnItemHidesTheMenuAndSendsItsActionToTheFirstResponder) {
    offer({{"标记", "mark:"}, {"拒绝", "refused:"}});
    EXPECT_FALSE(menu()->kvChooseItem("标记")) << "hidden";
    ASSERT_TRUE(editable->becomeFirstResponder());
    menu()->setTargetRect(CGRectMake(0, 0, 50, 40), editable);
    menu()->setMenuVisible(true);
    // This title is among the items set but was filtered out; the next one was not offered at all.
    // Neither attempt closes the menu.
    EXPECT_FALSE(menu()->kvChooseItem("拒绝")) << "not shown";
    EXPECT_FALSE(menu()->kvChooseItem("别的"));
    EXPECT_TRUE(menu()->isMenuVisible());

    ASSERT_TRUE(menu()->kvChooseItem("标记"));
    EXPECT_FALSE(menu()->isMenuVisible());
    // A single entry shows that the failed choices above sent nothing.
    EXPECT_EQ(editable->received, (std::vector<std::string>{"mark:"}));
    EXPECT_EQ(editable->lastSender, menu());
    menu()->hideMenuFromView(editable);  // already hidden
    driver.settle();
}

TEST_F(EditMenuTest, ThePasteboardCarriesOneStringAndCountsChanges) {
    auto board = UIPasteboard::generalPasteboard();
    EXPECT_EQ(board, UIPasteboard::generalPasteboard());
    EXPECT_EQ(board->string(), std::nullopt);
    EXPECT_FALSE(board->hasStrings());
    int notified = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIPasteboardChangedNotification, board, nullptr, [&](const NSNotification&) { ++notified; });

    // Later counts are compared with this value, so the test does not depend on where the count
    // starts.
    const auto before = board->changeCount();
    board->setString("订单号 42");
    EXPECT_EQ(board->string(), "订单号 42");
    EXPECT_TRUE(board->hasStrings());
    board->setStrings({"a", "b"});
    EXPECT_EQ(board->string(), "a");
    EXPECT_EQ(board->strings(), (std::vector<std::string>{"a", "b"}));
    board->setString("");
    EXPECT_EQ(board->string(), "") << "an empty string is a string";
    board->setString(std::nullopt);
    EXPECT_EQ(board->string(), std::nullopt);
    // Four writes, four changes: a string, a list, an empty string and nullopt. Clearing counts
    // like the others.
    EXPECT_EQ(board->changeCount(), before + 4);
    EXPECT_EQ(notified, 4);
    // The block refers to the local `notified`, so it must be gone before the test returns.
    NSNotificationCenter::defaultCenter()->removeObserver(token);
}
