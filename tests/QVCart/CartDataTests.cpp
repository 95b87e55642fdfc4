// The cart's models and requests: what travels over the wire, the edit
// copy's round trip, and what the server answers for bad input.
#include "CartTestSupport.h"

#include "QVCart/QVCartDeleteRequest.h"
#include "QVCart/QVCartQuantityEditorView.h"
#include "QVCart/QVCartRequest.h"
#include "QVCart/QVCartSelectRequest.h"
#include "QVCart/QVCartUpdateCountRequest.h"
#include "QVCart/QVCartImages.h"
#include "QVCart/QVCartQuantityEditorAlertController.h"

#include <array>

namespace carttest {
namespace {

// Drives the cart's requests, models and quantity control directly, without opening the cart
// screen. The request tests seed lines on the local server, pass a request to send(), which turns
// its callbacks into a plain return value, and then look at the recorded call or at the server's
// own cart. The control tests hang a recording delegate on the editor view and compare the number,
// line id and operation it was handed. Panel tests go through the shared overlay window, so they
// need the fixture that releases it afterwards.
class CartDataTest : public CartTest {
protected:
    // Starts the request and answers the server's envelope code and the mapped cart.
    template <class R>
    std::pair<long, QVCartModelPtr> send(const std::shared_ptr<R>& request) {
        bool done = false;
        // Stays 0 when neither callback runs, so a timeout looks like neither a success nor a
        // refusal.
        long code = 0;
        QVCartModelPtr cart;
        request->startWithSuccess(
            [&](const auto&, const auto&, const std::any& data) {
                // The success callback is given no envelope code, so 2000 is filled in here; a
                // cart that fails to map shows up as a null pointer beside that 2000.
                code = 2000;
                cart = QVDataObject<QVCartModel>(data);
                done = true;
            },
            [&](const auto&, const NSErrorPtr& error) {
                // A failure that brings no error object is told apart as -1.
                code = error ? error->code : -1;
                done = true;
            });
        // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(runUntil([&] { return done; }));
        return {code, cart};
    }
};

TEST_F(CartDataTest, BodiesCarryTypedValuesAndEmptyIdListsAsArrays) {
    // The line has to exist first: the count change below is answered with a cart, and the line is
    // looked up in it by this id.
    const int64_t id = seed("sku-1001", 2);
    send(std::make_shared<QVCartRequest>());
    send(std::make_shared<QVCartSelectRequest>());  // ids never set
    send(std::make_shared<QVCartDeleteRequest>());
    auto count = std::make_shared<QVCartUpdateCountRequest>();
    count->id = id;
    count->count = 3;
    count->operation = QVCartCountPlus;
    auto [code, cart] = send(count);
    EXPECT_EQ(code, 2000);
    ASSERT_TRUE(cart);
    EXPECT_EQ(cart->lineWithId(id)->cnt, 3);

    EXPECT_EQ(calls("/xhr/front/trade/cart/getCarts").back().json(), nlohmann::json::object());
    // This request was sent with its ids never set. The key must still be there as an empty array,
    // not null or left out, and checked must be a real boolean, not 0 or "false".
    const auto select = calls("/xhr/front/trade/cart/updateCheck").back().json();
    EXPECT_TRUE(select["ids"].is_array() && select["ids"].empty());
    EXPECT_TRUE(select["checked"].is_boolean());
    EXPECT_TRUE(calls("/xhr/front/trade/cart/delete").back().json()["ids"].is_array());
    const auto body = calls("/xhr/front/trade/cart/updateCount").back().json();
    // Fails for "3" as well as for 3.0: the three values must be written as JSON integers.
    for (const char* key : {"id", "count", "operation"}) EXPECT_TRUE(body[key].is_number_integer()) << key;
}

TEST_F(CartDataTest, ServerRefusesBadCountsAndBodies) {
    const int64_t id = seed("sku-1001", 2), dead = seed("sku-1002", 1, false, true);
    struct Case {
        int64_t id, count;
        long code;
    };
    // A count of 0 or below is answered with 4010, while a line that cannot be changed gets 4030,
    // whether it is invalid (dead) or unknown (id + 999). The count 3 and the count 1 are both
    // positive, so those two refusals come from the line and not from the number.
    for (const auto& c : {Case{id, 0, 4010}, Case{id, -5, 4010}, Case{dead, 3, 4030}, Case{id + 999, 1, 4030}}) {
        auto request = std::make_shared<QVCartUpdateCountRequest>();
        request->id = c.id;
        request->count = c.count;
        EXPECT_EQ(send(request).first, c.code) << c.id << " " << c.count;
    }
    // Reads the server's own cart and not an answer: after four refusals the first line still has
    // its seeded 2.
    EXPECT_EQ(KVBrandCart::cart(server(), kToken)["cartGroupList"][0]["cartItemList"][0]["cnt"], 2);
}

TEST_F(CartDataTest, TheEditCopyRoundTripsEveryFieldIncludingTheClientsOwn) {
    seed("sku-1001", 2, true);
    seed("sku-2001", 1, false, true);
    auto [code, cart] = send(std::make_shared<QVCartRequest>());
    ASSERT_TRUE(cart);
    // Fills in shopId, invalid and isExpored by hand before copying. A field that the trip through
    // JSON dropped would come back at its default and break the equality below.
    for (const auto& group : cart->cartGroupList)
        for (const auto& line : group->cartItemList) {
            line->shopId = group->shopId;
            line->invalid = group->invalid;
            line->isExpored = true;
        }
    auto copy = cart->copyThroughJSON();
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, *cart);
    EXPECT_NE(copy->cartGroupList[0]->cartItemList[0], cart->cartGroupList[0]->cartItemList[0]);  // nothing shared
    // The line was seeded as checked, so unchecking the copy would show in the original if the two
    // shared an object.
    copy->cartGroupList[0]->cartItemList[0]->checked = false;
    EXPECT_TRUE(cart->cartGroupList[0]->cartItemList[0]->checked);
}

// The line control: which taps report, and with what.
class RecordingEditorDelegate : public QVCartQuantityEditorViewDelegate {
public:
    void didEditorNumber(int64_t number, int64_t id, int64_t operation) override {
        // The order number, id, operation is the one the expected arrays in the tests are written
        // in.
        reports.push_back({number, id, operation});
    }
    std::vector<std::array<int64_t, 3>> reports;
};

TEST(QuantityEditorTest, ViewTypeDecidesWhichStepsReport) {
    struct Case {
        int64_t type;
        bool plus, minus;
    };
    // Type 2 lets plus report, 3 lets minus report and 4 lets both. Types 0 and 1 report no step,
    // and neither does a value outside that range such as 7.
    for (const auto& c : {Case{0, false, false}, Case{1, false, false}, Case{2, true, false}, Case{3, false, true},
                          Case{4, true, true}, Case{7, false, false}}) {
        auto editor = std::make_shared<QVCartQuantityEditorView>();
        auto delegate = std::make_shared<RecordingEditorDelegate>();
        editor->setDelegate(delegate);
        editor->setViewType(c.type);
        editor->setNumber(3);
        editor->setCartItemId(42);
        editor->plusViewTapped();
        editor->minusViewTapped();
        // Both steps start from 3: plus reports 4 with operation 2, then minus reports 2 with
        // operation 1. Had the plus tap changed the control's own number, minus would report 3, so
        // a tap proposes a number and leaves the shown one alone.
        std::vector<std::array<int64_t, 3>> expected;
        if (c.plus) expected.push_back({4, 42, 2});
        if (c.minus) expected.push_back({2, 42, 1});
        EXPECT_EQ(delegate->reports, expected) << "type " << c.type;
    }
    // The largest count never steps into a wrapped one.
    auto editor = std::make_shared<QVCartQuantityEditorView>();
    auto delegate = std::make_shared<RecordingEditorDelegate>();
    editor->setDelegate(delegate);
    editor->setViewType(4);
    editor->setNumber(INT64_MAX);
    editor->plusViewTapped();
    // Type 4 allows plus, so the silence comes from the limit: INT64_MAX + 1 does not fit the
    // type.
    EXPECT_TRUE(delegate->reports.empty());
}

TEST_F(CartDataTest, ThePanelReportsTheLineItWasOpenedForAndConfirmsAnyNumber) {
    auto editor = std::make_shared<QVCartQuantityEditorView>();
    auto delegate = std::make_shared<RecordingEditorDelegate>();
    editor->setDelegate(delegate);
    // Type 1 reports no steps, yet a tap on its number still opens the panel.
    editor->setViewType(1);
    editor->setNumber(1);
    editor->setCartItemId(7);
    editor->numLabelTapped();
    ASSERT_TRUE(QVWindowManager::sharedInstance()->hasOverlayWindow());
    auto controller = quantityPanelController();
    ASSERT_TRUE(controller);
    // The list reloads under the open panel and the control now shows another line.
    editor->setCartItemId(8);
    editor->setNumber(9);
    // The panel holds on to the number 1 and the id 7 it was opened with; the control's later 9
    // and 8 do not reach it.
    auto panel = controller->quantityEditorAlertView();
    EXPECT_EQ(panel->textField()->text(), "1");
    EXPECT_EQ(panel->bgImageView()->image(), QVCartImageNamed("cart_quantity_editor_alert_plus_minus"));
    // Minus from 1 reaches 0, switches the picture and takes no more taps.
    panel->minusViewTapped();
    EXPECT_EQ(panel->number(), 0);
    EXPECT_EQ(panel->textField()->text(), "0");
    EXPECT_EQ(panel->bgImageView()->image(), QVCartImageNamed("cart_quantity_editor_alert_plus"));
    EXPECT_FALSE(panel->minusView()->isUserInteractionEnabled());
    // Calls the handler directly, past the disabled touch handling, so the handler itself must
    // also stop at 0.
    panel->minusViewTapped();
    EXPECT_EQ(panel->number(), 0);
    // Typed text stays as typed; plus steps from its value.
    panel->textField()->setText("12");
    // Setting text in code sends no editing event, so the change handler is called by hand.
    panel->textFieldChanged();
    EXPECT_EQ(panel->number(), 12);
    EXPECT_TRUE(panel->minusView()->isUserInteractionEnabled());
    panel->plusViewTapped();
    EXPECT_EQ(panel->textField()->text(), "13");
    // Cleared: the number is 0, and 0 is confirmed like any other.
    panel->textField()->setText("");
    panel->textFieldChanged();
    EXPECT_EQ(panel->number(), 0);
    panel->clickConfirmBtn();
    ASSERT_EQ(delegate->reports.size(), 1u);
    // The number is the cleared field's 0, the id is the 7 from opening and not the control's
    // current 8, and operation 0 marks a typed number as opposed to a step.
    EXPECT_EQ(delegate->reports[0], (std::array<int64_t, 3>{0, 7, 0}));
}

TEST_F(CartDataTest, CancellingThePanelReportsNothing) {
    auto editor = std::make_shared<QVCartQuantityEditorView>();
    auto delegate = std::make_shared<RecordingEditorDelegate>();
    editor->setDelegate(delegate);
    editor->setViewType(3);
    editor->setNumber(4);
    editor->numLabelTapped();
    auto controller = quantityPanelController();
    ASSERT_TRUE(controller);
    controller->quantityEditorAlertView()->clickCancelBtn();
    // Gives the panel time to close before the overlay window is checked.
    driver.settle(1);
    EXPECT_TRUE(delegate->reports.empty());
    EXPECT_FALSE(QVWindowManager::sharedInstance()->hasOverlayWindow());
}

}  // namespace
}  // namespace carttest
