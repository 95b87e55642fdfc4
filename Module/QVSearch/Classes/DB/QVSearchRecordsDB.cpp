/*
 * Keeps the search history in memory and writes it to the per-member store. Reads and changes go
 * through loadForCurrentMember() before they touch the list, so after a change of member a keyword
 * is added to the right history.
 */
#include "QVSearch/Classes/DB/QVSearchRecordsDB.h"

#include <algorithm>
#include <exception>

#include "Foundation/NSString.h"
#include "QVLog/QVLogger.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVStorage/QVUserStorage.h"

const std::shared_ptr<QVSearchRecordsDB>& QVSearchRecordsDB::sharedInstance() {
    static const auto* instance = new std::shared_ptr<QVSearchRecordsDB>(new QVSearchRecordsDB());
    return *instance;
}

void QVSearchRecordsDB::loadForCurrentMember() {
    const auto prefix = QVStorageConfig::sharedInstance()->prefixKey();
    if (loaded_ && prefix == loadedPrefix_) return;
    // Set before the store is read, so a missing or unusable value counts as an empty history and
    // is not read again at each call.
    loaded_ = true;
    loadedPrefix_ = prefix;
    records_.clear();
    const auto stored = QVUserStorage::objectForKey(std::string(kRecordsKey));
    if (!stored || !stored->is_array()) return;
    for (const auto& entry : *stored) {
        if (!entry.is_string()) continue;
        const auto text = entry.get<std::string>();
        if (text.empty() || std::find(records_.begin(), records_.end(), text) != records_.end()) continue;
        records_.push_back(text);
        if (records_.size() == kMaxRecords) break;
    }
}

size_t QVSearchRecordsDB::searchRecordsCount() { return allSearchRecords().size(); }

// The reference is to the live list: a later add, removal or change of member alters what it
// shows.
const std::vector<std::string>& QVSearchRecordsDB::allSearchRecords() {
    loadForCurrentMember();
    return records_;
}

std::optional<std::string> QVSearchRecordsDB::searchRecordAtIndex(size_t index) {
    const auto& records = allSearchRecords();
    if (index >= records.size()) return std::nullopt;
    return records[index];
}

void QVSearchRecordsDB::addSearchRecord(const std::optional<std::string>& keyword) {
    if (!keyword || keyword->empty()) return;
    const std::string trimmed = NSStringTrimWhitespace(*keyword);
    if (trimmed.empty()) return;
    loadForCurrentMember();
    try {
        // Erasing first moves a repeated keyword to the front: adding "c" to [a, b, c] gives [c,
        // a, b]. A 21st distinct keyword pushes out the oldest.
        std::erase(records_, trimmed);
        records_.insert(records_.begin(), trimmed);
        if (records_.size() > kMaxRecords) records_.resize(kMaxRecords);
    } catch (const std::exception& error) {
        QVLog(5, "QVSearch", "QVSearchRecordsDB addSearchRecord error : %s", error.what());
    }
    saveAllSearchRecords();
}

void QVSearchRecordsDB::removeAllSearchRecords() {
    // Needed before the clear: if the member had changed, the load inside saveAllSearchRecords()
    // would otherwise refill the list from the store and write it back.
    loadForCurrentMember();
    records_.clear();
    saveAllSearchRecords();
}

void QVSearchRecordsDB::saveAllSearchRecords() {
    loadForCurrentMember();
    QVUserStorage::setObjectForKey(nlohmann::json(records_), std::string(kRecordsKey));
}
