// The order detail, the pickup QR code and the cancel progress over real
// HTTP: a paid order from the list to its expiring pickup code, an unpaid
// order cancelled and followed step by step, and the detail's answers that
// carry no detail or no status.
#include "OrderTestSupport.h"
#include "QVOrder/Detail/QVOrderDetailCells.h"
#include "QVOrder/Detail/QVOrderDetailPickupCells.h"
#include "UIKit/UIScreen.h"

#include "Foundation/NSData+Base64.h"
#include "JQFoundation/UIImage+JQUtil.h"
#include "LocalServer/KVBrandOrderBook.h"
#include "QVOrder/Cancel/QVCancelScheduleViewController.h"
#include "QVOrder/Detail/QVOrderDetailViewController.h"
#include "QVOrder/QRCode/QVQRCodeViewController.h"

using namespace ordertest;

namespace {

constexpr const char* kDetailPath = "/xhr/front/trade/order/detail/get";
constexpr const char* kCodePath = "/xhr/front/trade/pickupCode/get";

// The payload is Base64 text wrapped in Base64 again. If either layer fails to decode, the result
// is an empty string, so the comparisons in the test fail instead of reading a missing value.
std::string decodeTwice(const std::string& payload) {
    auto once = NSDataFromBase64EncodedString(payload);
    if (!once) return "";
    auto twice = NSDataFromBase64EncodedString(std::string(once->begin(), once->end()));
    return twice ? std::string(twice->begin(), twice->end()) : "";
}

class OrderDetailTest : public OrderTest {
protected:
    // Opens the screen by its route and returns once the first answer has filled the rows, so
    // callers can read the status and the bar at once. EXPECT is used because the fatal ASSERT
    // macros need a function returning void.
    std::shared_ptr<QVOrderDetailViewController> openDetail(const std::string& orderId) {
        auto detail = open<QVOrderDetailViewController>("zuderezado://orderdetail", {{"orderId", orderId}});
        EXPECT_TRUE(detail);
        EXPECT_TRUE(waitFor([&] { return !detail->staticDataList().empty(); }));
        return detail;
    }
    // The text inside the QR picture now shown.
    std::string shownQR(const std::shared_ptr<QVQRCodeViewController>& qr) {
        // Reads the code back out of the picture itself, so the test checks what a scanner would
        // see and not only what the controller stored. An unreadable picture gives an empty
        // string.
        auto text = readQRCodeFromImage(qr->selfView()->qvQRcodeBtn()->imageForState(UIControlStateNormal));
        return text.value_or("");
    }
};

TEST_F(OrderDetailTest, PaidOrderFromTheListToItsRenewingAndExpiringPickupCode) {
    const std::string id = seedPaidOrder({{"reservationInfo", {{"name", "李四"}, {"idCard", "110101199003071234"}}}});
    auto detail = openDetailFromList(id, 4);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->status(), 1);
    // Store and person, pickup card, one goods card, the information card.
    EXPECT_EQ(detail->staticDataList()[1].size(), 2u);
    EXPECT_TRUE(driver.findByText("提货截止时间"));
    // The identity number never shows in full.
    EXPECT_TRUE(driver.findByText("110***********1234"));
    // These digits are the start of the birth date in the number's masked middle. The 18
    // characters show as the first 3, then 11 stars, then the last 4.
    EXPECT_FALSE(driver.findByTextContaining("199003"));
    const auto& bar = detail->selfView();
    // A paid order can still be cancelled but offers neither payment nor a countdown.
    EXPECT_FALSE(bar->qvCancelBtn()->isHidden());
    EXPECT_TRUE(bar->qvPayBtn()->isHidden());
    EXPECT_TRUE(bar->qvPayTimeV()->isHidden());

    ASSERT_TRUE(driver.tapText("查看提货码"));
    ASSERT_TRUE(waitFor([&] { return top<QVQRCodeViewController>() != nullptr; }));
    auto qr = top<QVQRCodeViewController>();
    ASSERT_TRUE(waitFor([&] { return qr->shownCodes().size() == 1; }));
    // The expected code is worked out from the order and the server's present time, so this
    // comparison has to come before the clock is moved.
    EXPECT_EQ(qr->shownCodes()[0], KVBrandOrder::pickUpCode(id, KVBrandOrder::now(server())));
    const std::string inside = decodeTwice(shownQR(qr));
    EXPECT_EQ(inside.substr(0, inside.find(':')), qr->shownCodes()[0]);
    // Inside the two layers are the code, one colon and 14 more characters.
    EXPECT_EQ(inside.size(), qr->shownCodes()[0].size() + 1 + 14);
    // 30 - 0.1 leaves 29.9 seconds, shown as "00:00:29" in one label and the tenths digit 9 in the
    // other.
    advance(0.1);
    EXPECT_TRUE(waitFor([&] { return qr->selfView()->qvTimeL()->text() == "00:00:29" && qr->selfView()->qvSecL()->text() == "9"; }))
        << qr->selfView()->qvTimeL()->text() << " " << qr->selfView()->qvSecL()->text() << " expired " << qr->isExpired()
        << " codes " << qr->shownCodes().size();

    // Three renewals, each fetched at its 30 s boundary; one tick a
    // little late still renews once.
    const size_t fetchesBefore = requestsTo(kCodePath);
    for (int renewal = 1; renewal <= 3; ++renewal) {
        // The first and third rounds approach the boundary in two steps. The second jumps 31.5
        // seconds at once, past the boundary, and must still fetch one code and not two.
        advance(renewal == 2 ? 31.5 : 29.9);
        if (renewal != 2) advance(0.1);
        // The code shown on opening counts as well, so there is one more code than there were
        // renewals.
        ASSERT_TRUE(waitFor([&] { return qr->shownCodes().size() == static_cast<size_t>(renewal + 1); })) << renewal;
        advance(0.2);
    }
    // Lets a surplus request finish before the requests are counted, so it would show up in the
    // next line.
    driver.runUntilIdle();
    EXPECT_EQ(requestsTo(kCodePath) - fetchesBefore, 3u);
    EXPECT_EQ(qr->shownCodes().size(), 4u);
    EXPECT_NE(qr->shownCodes()[1], qr->shownCodes()[0]);
    EXPECT_FALSE(qr->isExpired());

    // After three renewals the next period ends in expiry and not in a fourth fetch, so the count
    // of codes stays at 4.
    advance(31);
    ASSERT_TRUE(waitFor([&] { return qr->isExpired(); }));
    // The picture itself now holds the expired text, so scanning the screen no longer yields a
    // pickup code.
    EXPECT_EQ(shownQR(qr), QVQRCodeViewController::kExpiredText);
    EXPECT_FALSE(qr->selfView()->qvInvalidTitleL()->isHidden());
    EXPECT_EQ(qr->selfView()->qvTimeL()->text(), "00:00:00");
    EXPECT_EQ(qr->shownCodes().size(), 4u);
}

TEST_F(OrderDetailTest, UnpaidOrderCancelledAndFollowedStepByStep) {
    const std::string id = KVBrandOrder::seedOrder(server(), kToken);
    auto detail = openDetail(id);
    const auto& bar = detail->selfView();
    EXPECT_EQ(detail->status(), 0);
    EXPECT_FALSE(bar->qvPayBtn()->isHidden());
    EXPECT_FALSE(bar->qvPayTimeV()->isHidden());
    // The countdown runs from the server's 15 minutes less the time since the answer.
    ASSERT_TRUE(waitFor([&] { return bar->qvPayTimeL()->text().rfind("请在 00:1", 0) == 0; })) << bar->qvPayTimeL()->text();
    // Finds the hour part "00:" and reads the minutes 3 characters after it and the seconds 6
    // after it: "00:14:59" gives 14 * 60 + 59 = 899. It suits times below one hour only, since it
    // looks for a zero hour.
    auto secondsShown = [&] {
        const std::string t = bar->qvPayTimeL()->text();
        const size_t at = t.find("00:");
        return std::stoi(t.substr(at + 3, 2)) * 60 + std::stoi(t.substr(at + 6, 2));
    };
    const int before = secondsShown();
    // The order was seeded just before, so more than 14 of its 15 minutes must be left.
    EXPECT_GT(before, 14 * 60);
    advance(1);
    EXPECT_TRUE(waitFor([&] { return secondsShown() == before - 1; })) << bar->qvPayTimeL()->text();
    EXPECT_EQ(bar->qvPayPriceL()->text(), "合计：\u00A51499.00");

    ASSERT_TRUE(driver.tap(bar->qvCancelBtn()));
    // The confirmation has to finish appearing before its button can be tapped by its text.
    driver.settle();
    ASSERT_TRUE(driver.tapText("确认取消"));
    ASSERT_TRUE(waitFor([&] { return detail->status() == 2; }));
    // The recorded cancel carries the status the order had before it, 0, and not the 2 it has now.
    EXPECT_EQ(KVBrandOrder::cancels(server()).back()["orderStatus"], 0);
    EXPECT_FALSE(bar->qvCancelStatusBtn()->isHidden());
    EXPECT_TRUE(bar->qvCancelBtn()->isHidden());
    EXPECT_TRUE(bar->qvPayBtn()->isHidden());
    // The countdown is no longer shown; a new state does not end it (only a
    // new countdown, zero or the screen's release does).
    EXPECT_TRUE(bar->qvPayTimeV()->isHidden());
    EXPECT_TRUE(detail->timer());

    // Each pass sees one more step. The first starts at status 2 and ends at 3, the second shows
    // two steps and ends at 5, and the third shows three steps and stays at 5.
    for (int step = 1; step <= 3; ++step) {
        ASSERT_TRUE(driver.tap(bar->qvCancelStatusBtn()));
        driver.settle();
        auto progress = top<QVCancelScheduleViewController>();
        ASSERT_TRUE(progress);
        ASSERT_EQ(progress->orderCancelStepList().size(), static_cast<size_t>(step));
        EXPECT_TRUE(driver.findByText(std::to_string(step)));
        JQRouter::instance()->popViewControllerAnimated(true);
        driver.settle();
        advance(60);
        // Time passing moves the order on at the server, but the screen learns of it only by
        // asking again.
        detail->refreshStaticData();
        ASSERT_TRUE(waitFor([&] { return detail->status() == (step == 1 ? 3 : 5); }));
    }
    EXPECT_TRUE(driver.findByText("已取消"));
}

TEST_F(OrderDetailTest, AnswerWithoutDetailEmptiesTheScreenUntilADetailComes) {
    const std::string id = KVBrandOrder::seedOrder(server(), kToken);
    auto detail = openDetail(id);
    const auto& v = detail->selfView();
    ASSERT_FALSE(v->qvPayV()->isHidden());
    // The answer itself succeeds and carries null where the detail belongs, so this exercises the
    // empty state and not the error path.
    server().route(KVServerHost::API, "GET", kDetailPath, [](const KVServerRequest&) { return KVServerResponse::envelope(nullptr); });
    detail->refreshStaticData();
    ASSERT_TRUE(waitFor([&] { return detail->staticDataList().empty(); }));
    EXPECT_EQ(v->qvTableView()->numberOfSections(), 0);
    EXPECT_FALSE(v->qvEmptyV()->isHidden());
    EXPECT_TRUE(v->qvPayV()->isHidden());
    // Emptying the screen ends the countdown, unlike the change of status in the cancel test,
    // which leaves the timer running.
    EXPECT_FALSE(detail->timer());

    // Puts the order book's own routes back in place of the one above, so the next refresh brings
    // a real detail.
    KVBrandOrder::install(server());
    detail->refreshStaticData();
    ASSERT_TRUE(waitFor([&] { return !detail->staticDataList().empty(); }));
    EXPECT_TRUE(v->qvEmptyV()->isHidden());
    EXPECT_FALSE(v->qvPayV()->isHidden());
}

TEST_F(OrderDetailTest, DetailWithoutStatusOffersNoPaymentNorCountdown) {
    const std::string id = KVBrandOrder::seedOrder(server(), kToken);
    // The answer has no status but does have 600000 ms left to pay, so only the missing status can
    // be what holds the payment button and the countdown back.
    server().route(KVServerHost::API, "GET", kDetailPath, [id](const KVServerRequest&) {
        return KVServerResponse::envelope({{"orderId", id}, {"payChannel", 0}, {"remainPayTime", 600000},
                                           {"statusDesc", 5}, {"orderCartItemList", {{{"spuName", "茶"}, {"count", "2"}}}},
                                           {"reservationInfo", {{"idCard", "3101**********1234"}, {"name", nullptr}}}});
    });
    auto detail = openDetail(id);
    const auto& v = detail->selfView();
    // A missing status must not read as 0, which is the unpaid status and would offer payment.
    EXPECT_EQ(detail->status(), kQVOrderStatusUnknown);
    EXPECT_TRUE(v->qvPayBtn()->isHidden());
    EXPECT_TRUE(v->qvPayTimeV()->isHidden());
    EXPECT_FALSE(detail->timer());
    // A number the server masked already is shown as it came.
    EXPECT_TRUE(driver.findByText("3101**********1234"));
    // The name is null in the answer, and the label is shown with nothing after it.
    EXPECT_TRUE(driver.findByText("预约人："));
}

// One cell is filled three times, as a table does when it reuses a cell. A title placed from the
// previous description's height would be in the wrong place on the second or third pass.
TEST(OrderDetailOffLinePickTimeCell, TheTitleSitsBelowTheDescriptionItShowsNow) {
    const auto detailWith = [](const std::string& description) {
        return QVOrderDetailModel::modelWithJSON(
            {{"status", 0},
             {"payChannel", 1},
             {"pickUpDeadLine", 1766224800000.0},
             {"clientTextCustom",
              {{"pickUpModelInfo", {{"pickUpDeadLineDesc", {{{"value", description}, {"type", 1}}}}}}}}});
    };
    auto cell = std::make_shared<QVOrderDetailOffLinePickTimeCell>();
    cell->setFrame(CGRectMake(0, 0, 375, 147));
    // Sixty wide letters do not fit on one line of a 375-point cell, so the description's height
    // differs from that of the short text.
    const std::string twoLines(60, 'M');
    for (const std::string& description : {twoLines, std::string("一行说明"), twoLines}) {
        SCOPED_TRACE(description.size());
        cell->customCellWithData(cell, detailWith(description));
        // The frames follow the new text only after a layout pass, so reading them earlier would
        // give the previous ones.
        cell->layoutIfNeeded();
        const CGRect desc = cell->qvNoticeDescL()->frame();
        // The notice starts at 27 and is 20 high, and a gap of 8 follows, so the description
        // starts at 55.
        EXPECT_DOUBLE_EQ(desc.origin.y, 27 + 20 + 8) << "8 below the notice";
        EXPECT_GT(desc.size.height, 0);
        EXPECT_DOUBLE_EQ(cell->qvTitleL()->frame().origin.y, desc.origin.y + desc.size.height + 25)
            << "25 below this description";
    }
}

TEST(OrderDetailHeadCell, TheLineUnderAHeadIsTheFoundationsOnePixelHairline) {
    auto cell = std::make_shared<QVOrderDetailHeadCell>();
    cell->setFrame(CGRectMake(0, 0, 375, 52));
    cell->setCornerType(static_cast<JQCellCornerType>(1));
    cell->layoutIfNeeded();
    ASSERT_TRUE(cell->bottomLine());
    const CGRect line = cell->bottomLine()->frame();
    // One device pixel expressed in points, for example a third of a point on a screen of scale 3.
    const CGFloat pixel = 1 / UIScreen::mainScreen()->scale();
    EXPECT_DOUBLE_EQ(line.size.height, pixel);
    // The line's lower edge meets the background's lower edge, so the hairline lies inside the
    // card and not below it.
    EXPECT_DOUBLE_EQ(line.origin.y + line.size.height, cell->qvBackgrondV()->bounds().size.height);
    EXPECT_DOUBLE_EQ(line.size.width, cell->qvBackgrondV()->bounds().size.width);
}

TEST(OrderIdNumbers, MaskedUnlessTheServerMaskedThem) {
    // An 18-character number keeps its first 3 and last 4 characters, with a final X treated like
    // a digit. The shorter "A1234567" keeps only its last character behind 7 stars. A number that
    // already contains stars comes back unchanged, so it is not masked twice.
    const std::pair<std::string, std::string> cases[] = {
        {"110101199003071234", "110***********1234"},
        {"11010119900307123X", "110***********123X"},
        {"3101**********1234", "3101**********1234"},
        {"A1234567", "*******7"},
        {"7", "7"},
        {"", ""},
    };
    for (const auto& [given, shown] : cases) EXPECT_EQ(QVOrderMaskedIdNumber(given), shown) << given;
}

}  // namespace
