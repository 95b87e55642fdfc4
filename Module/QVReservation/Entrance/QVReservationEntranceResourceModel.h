// The day's session document: the session id, its status windows, the
// reservable items and the pictures and policy texts around them. The
// document family lives together because each part is only ever mapped as a
// piece of the whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

// Window statuses.
enum : int64_t {
    kQVSessionStatusOpen = 1,
    kQVSessionStatusUpcoming = 2,
    kQVSessionStatusEnded = 3,
    kQVSessionStatusResults = 4,
};

class ReservationPolicyContentModel : public NSObject {
    OBJC_CLASS(ReservationPolicyContentModel, NSObject)
public:
    std::optional<std::string> subtitle;
    std::vector<std::string> desc;
    // The lines joined by line feeds; nullopt when there are none.
    std::optional<std::string> descString() const;

    static std::shared_ptr<ReservationPolicyContentModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};

class ReservationPolicyModel : public NSObject {
    OBJC_CLASS(ReservationPolicyModel, NSObject)
public:
    std::optional<std::string> title;
    std::optional<std::string> logo;
    std::vector<std::shared_ptr<ReservationPolicyContentModel>> content;
    // No title: nothing worth keeping.
    bool isEmpty() const { return !title || title->empty(); }

    static std::shared_ptr<ReservationPolicyModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};

class QVReservationEntranceBannerModel : public NSObject {
    OBJC_CLASS(QVReservationEntranceBannerModel, NSObject)
public:
    std::optional<std::string> pictureUrl;
    std::optional<std::string> pictureUrlV2;
    std::optional<std::string> jumpUrl;
    bool isExpored = false;
    static std::shared_ptr<QVReservationEntranceBannerModel> modelWithJSON(const nlohmann::json& object);
};

class QVReservationEntranceResourceInfoModel : public NSObject {
    OBJC_CLASS(QVReservationEntranceResourceInfoModel, NSObject)
public:
    std::optional<std::string> title;
    std::vector<std::shared_ptr<QVReservationEntranceBannerModel>> banner;
    std::vector<std::string> backgroundLargerPicList;
    nlohmann::json backgroundPicList = nlohmann::json::array();
    nlohmann::json policy = nlohmann::json::array();
    std::optional<std::string> tipTitle, tipUrl;
    std::optional<std::string> itemBackgroundPic;
    std::shared_ptr<ReservationPolicyModel> reservationPolicy;
    std::shared_ptr<ReservationPolicyModel> blockchainPolicy;
    std::shared_ptr<ReservationPolicyModel> blockchainPolicySpecial;
    std::optional<std::string> waitReservePicUrl;
    std::optional<std::string> waitReserveDesc;

    // The first banner's picture when it is a non-empty text.
    std::optional<std::string> firstBannerPicture() const;

    static std::shared_ptr<QVReservationEntranceResourceInfoModel> modelWithJSON(const nlohmann::json& object);
};

class QVReservationEntranceSessionModel : public NSObject {
    OBJC_CLASS(QVReservationEntranceSessionModel, NSObject)
public:
    double startTime = 0;  // ms, inclusive
    double endTime = 0;    // ms, inclusive
    int64_t status = 0;
    std::optional<std::string> buttonText;
    std::optional<std::string> changeText;
    std::optional<std::string> timeDescPicUrl;
    bool isReserve = false;  // set by the entrance per card
    bool isHidden = false;   // set by getSession

    // The button title in this window; nullopt for the status default.
    std::optional<std::string> showText() const;
    // A window that ends before it starts holds no instant.
    bool holds(double ms) const { return startTime <= ms && ms <= endTime; }

    static std::shared_ptr<QVReservationEntranceSessionModel> modelWithJSON(const nlohmann::json& object);
};

class QVReservationEntranceItemModel : public NSObject {
    OBJC_CLASS(QVReservationEntranceItemModel, NSObject)
public:
    std::optional<std::string> itemCode;
    std::optional<std::string> picture;
    std::optional<std::string> pictureV2;
    std::optional<std::string> title;
    std::optional<std::string> content;
    std::optional<std::string> jumpUrl;
    int64_t sequen = 0;
    bool isExpored = false;

    static std::shared_ptr<QVReservationEntranceItemModel> modelWithJSON(const nlohmann::json& object);
};

class QVReservationEntranceResourceModel : public NSObject {
    OBJC_CLASS(QVReservationEntranceResourceModel, NSObject)
public:
    std::shared_ptr<QVReservationEntranceResourceInfoModel> indexShowInfo;
    std::vector<std::shared_ptr<QVReservationEntranceItemModel>> itemList;
    std::optional<std::string> sessionId;
    std::vector<std::shared_ptr<QVReservationEntranceSessionModel>> sessionStatus;
    // Seconds since 1970 at which the window is chosen; 0 until the first
    // getSession, which takes the corrected server time.
    double timeInterval = 0;

    // The window holding the document's instant, first in list order; nullptr
    // when none does. Also sets the window's isHidden for the current member.
    std::shared_ptr<QVReservationEntranceSessionModel> getSession();
    // The signed 64-bit value of sessionId (0 when it is no number).
    int64_t sessionIdValue() const;

    // nullptr when the value is not a JSON object.
    static std::shared_ptr<QVReservationEntranceResourceModel> modelWithJSON(const nlohmann::json& object);
};
