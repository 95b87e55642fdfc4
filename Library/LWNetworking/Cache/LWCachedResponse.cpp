#include "LWNetworking/Cache/LWCachedResponse.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "LWNetworking/Cache/LWCacheDBHelper.h"
#include "LWNetworking/Cache/LWHTTPDate.h"
#include "Net/NSHTTPURLResponse.h"

namespace {

// Format of the stored answer: CBOR with a format number, so a row written in
// another format is recognised as unreadable instead of misread.
constexpr int kArchiveFormat = 1;

int64_t wholeSeconds(const std::optional<double>& date) {
    return date ? static_cast<int64_t>(std::trunc(*date)) : 0;
}

}  // namespace

bool LWCachedResponse::isExpired() const { return expireDate && *expireDate <= LWHTTPDate::sharedInstance().now(); }

bool LWCachedResponse::isDateInvalid() const {
    return expireDate && createDate && *expireDate <= *createDate;
}

NSData LWCachedResponse::archive(const NSCachedURLResponse& cached) {
    const auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response());
    if (!http || !http->URL()) return {};
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : http->headerLines()) headers.push_back({name, value});
    const nlohmann::json object = {
        {"format", kArchiveFormat},
        {"url", http->URL()->absoluteString()},
        {"status", http->statusCode()},
        {"httpVersion", http->HTTPVersion()},
        {"headers", headers},
        {"body", nlohmann::json::binary(cached.data())},
    };
    return nlohmann::json::to_cbor(object);
}

std::shared_ptr<NSCachedURLResponse> LWCachedResponse::unarchive(const NSData& bytes) {
    if (bytes.empty()) return nullptr;
    try {
        const nlohmann::json object = nlohmann::json::from_cbor(bytes);
        if (!object.is_object() || object.value("format", 0) != kArchiveFormat) return nullptr;
        auto url = NSURL::URLWithString(object.at("url").get<std::string>());
        if (!url) return nullptr;
        NSHTTPURLResponse::HeaderLines lines;
        for (const auto& line : object.at("headers"))
            lines.emplace_back(line.at(0).get<std::string>(), line.at(1).get<std::string>());
        auto response = std::make_shared<NSHTTPURLResponse>(url, object.at("status").get<long>(),
                                                            object.at("httpVersion").get<std::string>(), lines);
        const auto& body = object.at("body").get_binary();
        return std::make_shared<NSCachedURLResponse>(response, NSData(body.begin(), body.end()));
    } catch (const nlohmann::json::exception&) {
        return nullptr;
    }
}

bool LWCachedResponse::updateFromCursor(const LWDatabaseRow& row) {
    version = row.int64ForColumn("version");
    const int64_t created = row.int64ForColumn("createdate");
    const int64_t expires = row.int64ForColumn("expiredate");
    createDate = created < 1 ? std::nullopt : std::optional<double>(static_cast<double>(created));
    expireDate = expires < 1 ? std::nullopt : std::optional<double>(static_cast<double>(expires));
    requestKey = row.stringForColumn("requestkey");
    response = unarchive(row.dataForColumn("response"));
    return response != nullptr;
}

bool LWCachedResponse::hasRecordWithRequestKey(const std::string& key) {
    if (key.empty()) return false;
    bool found = false;
    LWCacheDBHelper::sharedInstance().executeQuery("SELECT 1 FROM TBL_LW_CACHE_RESPONSE WHERE requestkey = ?", {key},
                                                   [&](const LWDatabaseRow&, bool* stop) {
                                                       found = true;
                                                       *stop = true;
                                                   });
    return found;
}

bool LWCachedResponse::save() const {
    if (!response || requestKey.empty()) return false;
    NSData blob = archive(*response);
    if (blob.empty()) return false;
    // One statement, so a concurrent writer of the same key cannot make the
    // insert fail between a lookup and the write.
    return LWCacheDBHelper::sharedInstance().executeUpdate(
        "INSERT INTO TBL_LW_CACHE_RESPONSE (requestkey, response, version, createdate, expiredate) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT(requestkey) DO UPDATE SET response = excluded.response, "
        "version = excluded.version, createdate = excluded.createdate, expiredate = excluded.expiredate",
        {requestKey, std::move(blob), version, wholeSeconds(createDate), wholeSeconds(expireDate)});
}
