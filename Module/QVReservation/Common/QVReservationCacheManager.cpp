/*
 * Keeps the rules and the policy in memory, loaded by the constructor and replaced by the save
 * calls, which also write them to QVStorage for the next start. Records and details are kept only
 * in QVUserStorage: a lookup reads them again, and a save reads the whole list or map, changes it
 * and writes it back. Record lookups go through firstRecord, which parses the list and hands it to
 * findRecord.
 */
#include "QVReservation/Common/QVReservationCacheManager.h"

#include <atomic>
#include <mutex>

#include "Foundation/NSString.h"
#include "QVStorage/QVStorage.h"

OBJC_REGISTER(QVReservationCacheManager);

namespace {

std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<QVReservationCacheManager>& sharedSlot() {
    static std::shared_ptr<QVReservationCacheManager> instance;
    return instance;
}
std::string& notaryName() {
    static std::string name = "本地公证处";
    return name;
}

// A stored value that is not a string counts as missing, so get<std::string>() cannot throw on it.
std::optional<std::string> storedText(const std::string& key) {
    auto value = QVStorage::objectForKey(key);
    if (value && value->is_string()) return value->get<std::string>();
    return std::nullopt;
}

std::atomic<size_t> gRecordsReads{0};

// JSON object keys are text, so saving and reading a detail must build the key the same way: 42
// becomes "42".
std::string idKey(int64_t id) { return NSStringFormat("%ld", static_cast<long>(id)); }

}  // namespace

// The lock spans check and creation, so two first callers share one instance. The constructor runs
// under it, so code it calls must not come back here: the mutex is not recursive.
std::shared_ptr<QVReservationCacheManager> QVReservationCacheManager::sharedManager() {
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) slot = std::make_shared<QVReservationCacheManager>();
    return slot;
}

void QVReservationCacheManager::resetSharedManagerForTesting() {
    std::lock_guard lock(sharedMutex());
    sharedSlot().reset();
}

QVReservationCacheManager::QVReservationCacheManager() {
    getlocalReservationRule();
    getlocalSpecailReservationRule();
    getLocalReservationModel();
}

std::string QVReservationCacheManager::notaryOfficeName() { return notaryName(); }
// Changes only texts built from now on; a built-in rule already loaded keeps the earlier name
// until it is loaded again or replaced.
void QVReservationCacheManager::setNotaryOfficeName(std::string name) { notaryName() = std::move(name); }

std::string QVReservationCacheManager::builtInRule(bool special) {
    std::string text;
    text += "1.系统接收预约申购用户数据，为用户分配区块链上的唯一专用申购码。\n";
    text += "2.申购码经区块链专业哈希算法处理后链上留存备用。\n";
    text += "3.每天预约结束后，摇号程序自动开始，区块链上的申购智能合约被触发，系统随机自动生成本场次申购成功因子。\n";
    text += "4.区块链上的申购匹配算法被触发，根据本场次申购成功因子确定申购成功的申购码。\n";
    text += "5.系统自动调用公证服务（" + notaryOfficeName() + "）自动生成本场次参加申购的每一家门店数据公证文件。\n";
    text += special ? "6.次日18:00 公布申购结果，同期预约登记成功的用户可在终端查询公证结果。"
                    : "6.每日 18:00 公布申购结果，同期预约登记成功的用户可在终端查询公证结果。";
    return text;
}

// ---------------------------------------------------------------- rules and policy

void QVReservationCacheManager::getlocalReservationRule() {
    // An empty stored text falls back to the built-in rule, just as a missing one does.
    auto text = storedText(kQVReservationRuleKey);
    reservationSureRule_ = (text && !text->empty()) ? *text : builtInRule(false);
}

void QVReservationCacheManager::getlocalSpecailReservationRule() {
    auto text = storedText(kQVSpecialReservationRuleKey);
    specialReservationSureRule_ = (text && !text->empty()) ? *text : builtInRule(true);
}

void QVReservationCacheManager::saveReservationRule(const std::optional<std::string>& rule) {
    if (!rule || rule->empty()) return;
    reservationSureRule_ = *rule;
    // Memory is set first because this write is asynchronous: readers see the new rule without
    // waiting for storage.
    QVStorage::setObjectAsyncForKeyCompletion(nlohmann::json(*rule), kQVReservationRuleKey, nullptr);
}

void QVReservationCacheManager::saveSpecailReservationRule(const std::optional<std::string>& rule) {
    if (!rule || rule->empty()) return;
    specialReservationSureRule_ = *rule;
    QVStorage::setObjectAsyncForKeyCompletion(nlohmann::json(*rule), kQVSpecialReservationRuleKey, nullptr);
}

void QVReservationCacheManager::getLocalReservationModel() {
    auto text = storedText(kQVReservationModelKey);
    if (!text) return;
    // With exceptions off, broken text gives a discarded value instead of a throw; the policy is
    // replaced only when a model comes back.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (auto model = ReservationPolicyModel::modelWithJSON(json)) policyModel_ = model;
}

void QVReservationCacheManager::saveReservationModel(const std::shared_ptr<ReservationPolicyModel>& model) {
    if (!model || model->isEmpty()) return;
    policyModel_ = model;
    // Stored as dumped text, not as an object, because getLocalReservationModel reads it through
    // storedText, which accepts only strings.
    QVStorage::setObjectAsyncForKeyCompletion(nlohmann::json(model->toJSON().dump()), kQVReservationModelKey, nullptr);
}

// ---------------------------------------------------------------- records

std::optional<std::vector<std::shared_ptr<QVReservationResultModel>>>
QVReservationCacheManager::reservationRecordsList() const {
    // Counts saves and single lookups too, as both read the list here.
    ++gRecordsReads;
    auto text = QVUserStorage::objectForKey(kQVReservationRecordsListKey);
    if (!text || !text->is_string()) return std::nullopt;
    const auto json = nlohmann::json::parse(text->get<std::string>(), nullptr, false);
    if (!json.is_array()) return std::nullopt;
    std::vector<std::shared_ptr<QVReservationResultModel>> list;
    for (const auto& entry : json)
        if (auto record = QVReservationResultModel::modelWithJSON(entry)) list.push_back(record);
    return list;
}

void QVReservationCacheManager::saveReservationRecord(const std::shared_ptr<QVReservationResultModel>& record) {
    if (!record) return;
    auto list = reservationRecordsList().value_or(std::vector<std::shared_ptr<QVReservationResultModel>>{});
    // Removing the pair before appending keeps the list in order of saving, newest last, which the
    // trimming below relies on.
    std::erase_if(list, [&](const auto& r) { return r->sessionId == record->sessionId && r->itemId == record->itemId; });
    list.push_back(record);
    // With 200 other pairs stored, the new record makes 201 and the first one goes; replacing a
    // stored pair goes 200, 199, 200 and drops none.
    if (list.size() > kQVReservationRecordsLimit)
        list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - kQVReservationRecordsLimit));
    nlohmann::json json = nlohmann::json::array();
    for (const auto& r : list) json.push_back(r->toJSON());
    QVUserStorage::setObjectForKey(nlohmann::json(json.dump()), kQVReservationRecordsListKey);
}

size_t QVReservationCacheManager::recordsListReads() { return gRecordsReads.load(); }

std::shared_ptr<QVReservationResultModel> QVReservationCacheManager::findRecord(
    const std::vector<std::shared_ptr<QVReservationResultModel>>& records, int64_t sessionId,
    const std::optional<std::string>& itemCode) {
    // Without this check a missing code would equal the missing itemId of a stored record and
    // match it.
    if (!itemCode) return nullptr;
    for (const auto& r : records)
        if (r->itemId == itemCode && r->sessionId == sessionId) return r;
    return nullptr;
}

std::shared_ptr<QVReservationResultModel> QVReservationCacheManager::firstRecord(
    int64_t sessionId, const std::optional<std::string>& itemCode) const {
    if (!itemCode) return nullptr;
    auto list = reservationRecordsList();
    return list ? findRecord(*list, sessionId, itemCode) : nullptr;
}

int64_t QVReservationCacheManager::getReservationIdWithSessionId(int64_t sessionId,
                                                                 const std::optional<std::string>& itemCode) const {
    auto record = firstRecord(sessionId, itemCode);
    // 0 stands for no record, so callers cannot tell it from a record whose id is 0;
    // QVReservationManager treats both as none.
    return record ? record->reservationId : 0;
}

std::optional<std::string> QVReservationCacheManager::getShopIdWithSessionId(
    int64_t sessionId, const std::optional<std::string>& itemCode) const {
    auto record = firstRecord(sessionId, itemCode);
    return record ? record->shopId : std::nullopt;
}

// ---------------------------------------------------------------- details

std::optional<nlohmann::json> QVReservationCacheManager::reservationDetailMap() const {
    auto map = QVUserStorage::objectForKey(kQVReservationDetailMapKey);
    // The map is stored as a JSON object itself, unlike the records list, which is stored as
    // dumped text.
    if (!map || !map->is_object()) return std::nullopt;
    return *map;
}

void QVReservationCacheManager::saveReservationDetailModel(const std::shared_ptr<QVReservationDetailModel>& model,
                                                           int64_t reservationId) {
    if (!model) return;
    nlohmann::json map = reservationDetailMap().value_or(nlohmann::json::object());
    // A detail saved under the same id is replaced; the other entries are written back as they
    // were read.
    map[idKey(reservationId)] = model->toJSON();
    QVUserStorage::setObjectForKey(map, kQVReservationDetailMapKey);
}

std::shared_ptr<QVReservationDetailModel> QVReservationCacheManager::reservationDetailModelForReservation(
    int64_t reservationId) const {
    auto map = reservationDetailMap();
    if (!map) return nullptr;
    auto it = map->find(idKey(reservationId));
    if (it == map->end()) return nullptr;
    return QVReservationDetailModel::modelWithJSON(*it);
}
