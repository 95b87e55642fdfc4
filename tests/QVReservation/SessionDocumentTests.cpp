// The session document: which window holds the corrected server time, the
// button texts, the policy paragraphs, and the CDN day path of the device's day.
#include "ReservationTestSupport.h"

#include "QVReservation/Common/QVReservationBrandTime.h"
#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"
#include "QVReservation/Entrance/QVReservationEntranceSessionRequest.h"

using namespace reservationtest;

namespace {

nlohmann::json windowJSON(int64_t start, int64_t end, int status) {
    return {{"startTime", start}, {"endTime", end}, {"status", status}};
}

std::shared_ptr<QVReservationEntranceResourceModel> documentAt(const nlohmann::json& windows, int64_t nowMs) {
    auto doc = QVReservationEntranceResourceModel::modelWithJSON({{"sessionId", "20261217"}, {"sessionStatus", windows}});
    doc->timeInterval = static_cast<double>(nowMs) / 1000.0;
    return doc;
}

}  // namespace

using SessionDocumentTest = ReservationTest;

TEST_F(SessionDocumentTest, TheWindowHoldingTheInstantIsChosenFirstInListOrder) {
    struct Case {
        const char* name;
        nlohmann::json windows;
        int64_t now;
        int expectedStatus;  // 0: no window
    };
    // A list of one window is made with json::array: braces around a single
    // JSON value copy the value with clang and wrap it in a list with g++.
    const std::vector<Case> cases = {
        {"start is inclusive", nlohmann::json::array({windowJSON(at(9), at(12) - 1, 1)}), at(9), 1},
        {"end is inclusive", nlohmann::json::array({windowJSON(at(9), at(12) - 1, 1)}), at(12) - 1, 1},
        {"just after the end", nlohmann::json::array({windowJSON(at(9), at(12) - 1, 1)}), at(12), 0},
        {"overlap: the earlier in the list wins", {windowJSON(at(8), at(13), 3), windowJSON(at(9), at(12), 1)}, at(10), 3},
        {"a gap between windows", {windowJSON(at(0), at(9) - 1, 2), windowJSON(at(10), at(12), 1)}, at(9, 30), 0},
        {"a window that ends before it starts holds nothing", nlohmann::json::array({windowJSON(at(12), at(9), 1)}), at(10), 0},
        {"no windows at all", nlohmann::json::array(), at(10), 0},
        {"windows that are not objects are skipped", {42, "x", windowJSON(at(9), at(12), 2)}, at(10), 2},
        {"an unknown status is still a window", nlohmann::json::array({windowJSON(at(9), at(12), 77)}), at(10), 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chosen = documentAt(c.windows, c.now)->getSession();
        if (c.expectedStatus == 0) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->status, c.expectedStatus);
        }
    }
}

TEST_F(SessionDocumentTest, TheInstantIsTheCorrectedServerTimeTakenOnceAndResultsHideForUnverifiedMembers) {
    // The device clock is five hours behind the server's: the server's clock rules.
    setClocks(at(19), -5 * kHourMs);
    logIn(0);
    QVNetTimeManager::shareManager()->judgeTime(std::string(httpDateOf(at(19))));
    auto doc = QVReservationEntranceResourceModel::modelWithJSON(
        {{"sessionStatus", {windowJSON(at(9), at(18) - 1, 1), windowJSON(at(18), at(24) - 1, 4)}}});
    auto chosen = doc->getSession();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->status, 4);
    EXPECT_TRUE(chosen->isHidden);
    EXPECT_NEAR(doc->timeInterval * 1000, static_cast<double>(at(19)), 1000);

    // Later calls judge the same instant; the member's status is read again.
    driver.advance(6 * 3600);
    QVUserManager::currentUser()->setVerifyStatus(1);
    chosen = doc->getSession();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->status, 4);
    EXPECT_FALSE(chosen->isHidden);

    // A document that carries its own instant is judged at it.
    auto carried = QVReservationEntranceResourceModel::modelWithJSON(
        {{"timeInterval", static_cast<double>(at(10)) / 1000}, {"sessionStatus", {windowJSON(at(9), at(18) - 1, 1)}}});
    ASSERT_NE(carried->getSession(), nullptr);
}

TEST_F(SessionDocumentTest, ButtonTextsAndPolicyParagraphs) {
    QVReservationEntranceSessionModel open;
    open.status = 1;
    open.buttonText = "立即预约";
    EXPECT_EQ(open.showText(), "立即预约");
    open.isReserve = true;
    EXPECT_EQ(open.showText(), "");  // reserved without a change text: an empty title, not the default
    open.changeText = "查看预约";
    EXPECT_EQ(open.showText(), "查看预约");
    QVReservationEntranceSessionModel upcoming;
    upcoming.status = 2;
    upcoming.isReserve = true;
    EXPECT_EQ(upcoming.showText(), std::nullopt);

    auto content = ReservationPolicyContentModel::modelWithJSON({{"desc", {"a", "b", "c"}}});
    EXPECT_EQ(content->descString(), "a\nb\nc");
    EXPECT_EQ(ReservationPolicyContentModel::modelWithJSON({{"desc", nlohmann::json::array()}})->descString(),
              std::nullopt);
    EXPECT_TRUE(ReservationPolicyModel::modelWithJSON({{"title", ""}})->isEmpty());
}

TEST_F(SessionDocumentTest, CDNDayPathIsMidnightOfTheDevicesDayOnItsOwnClock) {
    // 23:30 on 31 December 2023 UTC is already 1 January 2024 in UTC+8.
    const int64_t newYearUtcEvening = 1704065400000LL;
    setClocks(newYearUtcEvening);
    {
        DeviceTimeZone china("Asia/Shanghai");
        EXPECT_EQ(QVReservationEntranceSessionCDNRequest().classRequestPath(),
                  "xhr/front/mall/index/session/get/1704038400000");
    }
    {
        DeviceTimeZone utc("UTC");
        EXPECT_EQ(QVReservationEntranceSessionCDNRequest::getTimeInterval(), 1703980800000.0);
    }

    // A device clock a day behind the server asks for its own day's page.
    DeviceTimeZone china("Asia/Shanghai");
    setClocks(at(10), -24 * kHourMs);
    QVNetTimeManager::shareManager()->judgeTime(std::string(httpDateOf(at(10))));
    EXPECT_EQ(QVReservationEntranceSessionCDNRequest::getTimeInterval(),
              static_cast<double>(kDayMidnight - 24 * kHourMs));
    EXPECT_DOUBLE_EQ(QVBrandTimeOfDay(static_cast<double>(at(23, 59)) / 1000, 9) * 1000, static_cast<double>(at(9)));
}
