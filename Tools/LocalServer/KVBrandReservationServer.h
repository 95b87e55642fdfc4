// The reservation endpoints of the local brand server: the day's session
// document, reserving, and reservation details with their results.
//
//   GET CDN /qv-backend/xhr/front/mall/index/session/get/<ms>
//        The day's document, where <ms> is the brand's (UTC+8) midnight of
//        the server's day; other days answer 404, as a CDN without that page.
//   GET /xhr/front/mall/index/session/get          the same document.
//   POST /xhr/front/mall/reservation/add  {sessionId, shopId, itemInfoList:
//        [{itemId, count}], qmToken, qmLogId}, header "QV-Token".
//        4011 without a known member token; 4010 without a shop or with an
//        unknown item; 4021 with the message "本场申购未开始或已结束" outside
//        the open window or for another session; 4022 "您已预约过该商品"
//        when the member already reserved that item in that session (once
//        per member, session and item); 4025 whose message is a new captcha
//        log id while the member has not passed the captcha (see
//        setCaptchaRequired); then 2000 {reservationList, reservationDetail,
//        successDesc}.
//   GET /xhr/front/mall/reservation/record/cache?sessionId&shopId&itemId
//        the member's reservation of that session and item, else 4040.
//   GET /xhr/front/mall/reservation/detail/query?reservationId
//        the member's reservation: status 0 with the lottery time until the
//        results time of its day; then 1 (lost) or, when won, 2 with the pay
//        time left in `countDown`, 3 once ordered, 4 once the pay time ran out.
//
//   GET /xhr/front/mall/reservation/list/pageOne/query
//        the member's records, newest first, one page (pageSize) with
//        hasMore, validTime (now + validMs) and showAfterTime.
//   GET /xhr/front/mall/reservation/list/more/query?reservationId
//        the page after that record (the cursor); an unknown one answers an
//        empty page. Records are made from the member's reservations unless
//        a test set them; duplicates and unknown fields can be switched on.
//   GET /xhr/front/mall/reservation/third/party/page   the outside platforms.
//   POST /xhr/local/reservation/{clock,result,captcha,list}  steering: the
//        server's clock {nowMs}, a draw result {reservationId, result} or
//        {default}, the captcha {required}, the list options.
//
// The server's clock is steerable (setNow); every answer of these routes
// carries it as its Date header, so the app corrects its time against it.
// A day has four windows in the brand's zone: upcoming 00:00-09:00, open
// 09:00-12:00, ended 12:00-18:00, results 18:00-24:00 (each end 1 ms before
// the next start), unless a test sets its own.
//
// State lives under "reservation" and is kept per member (the QV-Token
// header names the member); reset() forgets it, install the routes again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

struct KVBrandReservationOptions {
    // The secret and captcha id the captcha proofs are checked with.
    std::string verifyKitSecret = "kv-local-verify-service-secret";
    std::string captchaId;
    // Minutes a won reservation may be paid after the results time.
    int payMinutes = 30;
};

namespace KVBrandReservation {

inline constexpr int64_t kBrandOffsetMs = 8LL * 3600 * 1000;

void install(KVLocalServer& server, KVBrandReservationOptions options = {});

// The server's clock in ms since 1970 (nullopt: the real clock). Moving it to
// another day publishes that day's CDN page.
void setNow(KVLocalServer& server, std::optional<int64_t> nowMs);
int64_t now(KVLocalServer& server);
// The brand's midnight (ms) of the day holding ms.
int64_t brandMidnight(int64_t ms);

// The day's items (array of {itemCode, title, picture, pictureV2, price, jumpUrl}).
void setItems(KVLocalServer& server, const nlohmann::json& items);
// The day's item with that code (null when none, or before install): what
// every other answer about the item (shop lists, orders) must agree with.
nlohmann::json item(KVLocalServer& server, const std::string& itemCode);
// Windows of the document: null restores the four daily windows.
void setWindows(KVLocalServer& server, const nlohmann::json& windows);
// The whole `data` of the session answers, as given (null: built).
void setDocumentOverride(KVLocalServer& server, const nlohmann::json& data);
// The document as the server would answer it now.
nlohmann::json document(KVLocalServer& server);

// true: a reserve answers 4025 until the member passes the captcha once.
void setCaptchaRequired(KVLocalServer& server, bool required);
// "won" or "lost" for one reservation; unset ones take the default ("lost").
void setResult(KVLocalServer& server, int64_t reservationId, const std::string& result);
void setDefaultResult(KVLocalServer& server, const std::string& result);
// Marks a won reservation ordered with that order id.
void setOrdered(KVLocalServer& server, int64_t reservationId, const std::string& orderId);
// Every reservation made, in order ({reservationId, token, sessionId, itemId, shopId, time}).
nlohmann::json reservations(KVLocalServer& server);

// The records list of one member as given (null: made from the reservations).
void setListRecords(KVLocalServer& server, const std::string& token, const nlohmann::json& records);
// Merged into the list options: pageSize, validMs, showAfterTime, and the
// quirks duplicates (each page repeats its first record at its end) and
// unknownFields (each record carries fields the app does not know).
void setListOptions(KVLocalServer& server, const nlohmann::json& options);
// The outside-platform page (null: the built-in one).
void setThirdPartyPage(KVLocalServer& server, const nlohmann::json& page);

}  // namespace KVBrandReservation
