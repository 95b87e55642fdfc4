// The search history of the member who is logged in: the keywords searched,
// newest first, no two equal (exact, case-sensitive), at most 20. The whole
// list is written at every change under "kQVSearchRecordsKey" of the
// per-member store, so each member's list lies under that member's prefix;
// the list is read again whenever the logged-in member has changed since it
// was read. A stored value that is not a non-empty array of texts reads as
// an empty history. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVSearchRecordsDB {
public:
    static constexpr const char* kRecordsKey = "kQVSearchRecordsKey";
    static constexpr size_t kMaxRecords = 20;

    static const std::shared_ptr<QVSearchRecordsDB>& sharedInstance();

    size_t searchRecordsCount();
    const std::vector<std::string>& allSearchRecords();
    std::optional<std::string> searchRecordAtIndex(size_t index);
    // Trims the keyword of whitespace (not line breaks) and puts it first,
    // dropping an equal entry and everything beyond the 20th. Nothing
    // happens for no keyword or one of whitespace only. The list is saved.
    void addSearchRecord(const std::optional<std::string>& keyword);
    void removeAllSearchRecords();
    void saveAllSearchRecords();

private:
    // Reads the list when it was never read or another member logged in.
    void loadForCurrentMember();

    std::vector<std::string> records_;
    bool loaded_ = false;
    std::optional<std::string> loadedPrefix_;
};
