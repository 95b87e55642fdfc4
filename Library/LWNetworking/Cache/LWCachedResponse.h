// One row of the response cache: the stored HTTP answer (URL, status, header
// lines, body), the version it was stored for, its creation and expiry times
// (whole seconds since 1970; none means never expires) and its request key.
// The version is kept in 64 bits end to end. A row whose stored answer cannot
// be read back (damaged, or written in another format) loads as nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "LWNetworking/Cache/LWDatabaseHelper.h"
#include "Net/NSCachedURLResponse.h"

class LWCachedResponse {
public:
    std::shared_ptr<NSCachedURLResponse> response;
    int64_t version = 0;
    std::optional<double> createDate;
    std::optional<double> expireDate;
    std::string requestKey;

    bool isExpired() const;
    bool isDateInvalid() const;
    // False (and the record unchanged in part) when the row's answer cannot be
    // read. knownURL (the request's) is shared when the stored URL is the same.
    bool updateFromCursor(const LWDatabaseRow& row, const std::shared_ptr<NSURL>& knownURL = nullptr);
    // False when nothing was written: no answer, or the statement failed.
    bool save() const;
    static bool hasRecordWithRequestKey(const std::string& key);

    // The byte form of a stored answer, and back (nullptr when unreadable).
    static NSData archive(const NSCachedURLResponse& response);
    static std::shared_ptr<NSCachedURLResponse> unarchive(const NSData& bytes);
    static std::shared_ptr<NSCachedURLResponse> unarchive(const uint8_t* bytes, size_t size,
                                                          const std::shared_ptr<NSURL>& knownURL = nullptr);
};

using LWCachedResponsePtr = std::shared_ptr<LWCachedResponse>;
