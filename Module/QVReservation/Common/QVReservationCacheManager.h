// The process-wide memory of the reservation road: per member, the
// reservations made on this device and their details; for everyone, the
// day's policy and the rule texts of ordinary and special sessions.
//
// The records list holds one entry per session and item (a newer
// reservation of the same pair replaces the older one, so lookups answer the
// reservation that stands) and at most kQVReservationRecordsLimit entries,
// the oldest dropped first: it is written whole on every save.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVReservation/Detail/QVReservationDetailModel.h"
#include "QVReservation/Entrance/QVReservationEntranceResourceModel.h"
#include "QVReservation/Common/QVReservationResultModel.h"
#include "Runtime/Runtime.h"

inline const std::string kQVReservationRecordsListKey = "kQVReservationRecordsListKey";
inline const std::string kQVReservationDetailMapKey = "kQVReservationDetailMapKey";
inline const std::string kQVReservationModelKey = "qv_reservationModel";
inline const std::string kQVReservationRuleKey = "qv_reservationRule";
inline const std::string kQVSpecialReservationRuleKey = "qv_specailreservationRule";
inline constexpr size_t kQVReservationRecordsLimit = 200;

class QVReservationCacheManager : public NSObject {
    OBJC_CLASS(QVReservationCacheManager, NSObject)
public:
    static std::shared_ptr<QVReservationCacheManager> sharedManager();
    // Loads the rules and the policy from global storage.
    QVReservationCacheManager();

    // The notary office named in line 5 of the built-in rule texts.
    static std::string notaryOfficeName();
    static void setNotaryOfficeName(std::string name);
    static std::string builtInRule(bool special);

    void saveReservationRecord(const std::shared_ptr<QVReservationResultModel>& record);
    // nullopt when nothing (or something that is not a list) is stored.
    std::optional<std::vector<std::shared_ptr<QVReservationResultModel>>> reservationRecordsList() const;
    // The kept record of that session and item, or nullptr.
    std::shared_ptr<QVReservationResultModel> reservationRecord(int64_t sessionId, const std::string& itemCode) const {
        return firstRecord(sessionId, itemCode);
    }
    int64_t getReservationIdWithSessionId(int64_t sessionId, const std::optional<std::string>& itemCode) const;
    std::optional<std::string> getShopIdWithSessionId(int64_t sessionId,
                                                      const std::optional<std::string>& itemCode) const;

    // The stored records list is read and parsed on every call; screens that
    // look many cards up take one snapshot per load instead.
    static size_t recordsListReads();
    // The record of that session and item in a snapshot of the list.
    static std::shared_ptr<QVReservationResultModel> findRecord(
        const std::vector<std::shared_ptr<QVReservationResultModel>>& records, int64_t sessionId,
        const std::optional<std::string>& itemCode);

    void saveReservationDetailModel(const std::shared_ptr<QVReservationDetailModel>& model, int64_t reservationId);
    std::shared_ptr<QVReservationDetailModel> reservationDetailModelForReservation(int64_t reservationId) const;
    std::optional<nlohmann::json> reservationDetailMap() const;

    void saveReservationModel(const std::shared_ptr<ReservationPolicyModel>& model);
    void getLocalReservationModel();
    void saveReservationRule(const std::optional<std::string>& rule);
    void saveSpecailReservationRule(const std::optional<std::string>& rule);
    void getlocalReservationRule();
    void getlocalSpecailReservationRule();

    const std::string& reservationSureRule() const { return reservationSureRule_; }
    const std::string& specialReservationSureRule() const { return specialReservationSureRule_; }
    const std::optional<std::string>& reservationLogo() const { return reservationLogo_; }
    void setReservationLogo(std::optional<std::string> v) { reservationLogo_ = std::move(v); }
    const std::optional<std::string>& reservationtitle() const { return reservationtitle_; }
    void setReservationtitle(std::optional<std::string> v) { reservationtitle_ = std::move(v); }
    const std::optional<std::string>& specialReservationLogo() const { return specialReservationLogo_; }
    void setSpecialReservationLogo(std::optional<std::string> v) { specialReservationLogo_ = std::move(v); }
    const std::optional<std::string>& specialReservationtitle() const { return specialReservationtitle_; }
    void setSpecialReservationtitle(std::optional<std::string> v) { specialReservationtitle_ = std::move(v); }
    const std::shared_ptr<ReservationPolicyModel>& policyModel() const { return policyModel_; }

    // A fresh instance from storage (tests: what the next start would see).
    static void resetSharedManagerForTesting();

private:
    std::shared_ptr<QVReservationResultModel> firstRecord(int64_t sessionId,
                                                          const std::optional<std::string>& itemCode) const;

    std::string reservationSureRule_;
    std::string specialReservationSureRule_;
    std::optional<std::string> reservationLogo_, reservationtitle_;
    std::optional<std::string> specialReservationLogo_, specialReservationtitle_;
    std::shared_ptr<ReservationPolicyModel> policyModel_;
};
