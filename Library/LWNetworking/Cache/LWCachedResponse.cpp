/*
 * Turns one cached HTTP answer into a database row and back. save() packs the answer into CBOR and
 * writes it under its request key; updateFromCursor() reads the columns and unpacks the blob.
 * Unpacking first tries a strict reader that walks the row's bytes in place, and falls back to the
 * JSON library's decoder when that one refuses. Both fill an ArchivedAnswer, from which
 * unarchive() builds the response objects. The row's bytes belong to the database, so unpacking
 * has to finish before the row is left.
 */
#include "LWNetworking/Cache/LWCachedResponse.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "Foundation/KVJSONReading.h"
#include "LWNetworking/Cache/LWCacheDBHelper.h"
#include "LWNetworking/Cache/LWHTTPDate.h"
#include "Net/NSHTTPURLResponse.h"

namespace {

// Format of the stored answer: CBOR with a format number, so a row written in
// another format is recognised as unreadable instead of misread.
constexpr int kArchiveFormat = 1;

// 0 stands for "no date" in the table; updateFromCursor turns anything below 1 back into none.
int64_t wholeSeconds(const std::optional<double>& date) { return date ? lw_wholeSeconds(*date) : 0; }

}  // namespace

// The expiry second itself already counts as expired: with expireDate 1000 the record is good at
// 999 and expired at 1000.
bool LWCachedResponse::isExpired() const { return expireDate && *expireDate <= LWHTTPDate::sharedInstance().now(); }

// True for a lifetime of zero or less, whatever the clock says. With either date missing there is
// nothing to compare and the record counts as valid.
bool LWCachedResponse::isDateInvalid() const {
    return expireDate && createDate && *expireDate <= *createDate;
}

NSData LWCachedResponse::archive(const NSCachedURLResponse& cached) {
    const auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response());
    // An answer that is not HTTP, or has no URL, gives empty bytes, which save() takes as a
    // refusal.
    if (!http || !http->URL()) return {};
    // An array of pairs, not an object, keeps the order of the lines and repeated names such as
    // Set-Cookie.
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : http->headerLines()) headers.push_back({name, value});
    // These six keys and their types are what CompactArchiveReader accepts. A seventh key would
    // make it refuse every new row, and each load would then go through the slower tree.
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

namespace {

// A stored answer's fields, read from the archive.
struct ArchivedAnswer {
    int64_t format = 0;
    std::string url;
    // Valid only while the row's bytes are. A null data() means that the tree reader filled `url`
    // instead; an empty URL read by the compact reader still has a non-null pointer.
    std::string_view urlInRow;  // the compact reader's: the URL's bytes in the row, not copied
    long status = 0;
    std::string httpVersion;
    NSHTTPURLResponse::HeaderLines headers;
    NSData body;
};

// Reads the archive exactly as archive() writes it (one map of the six keys,
// definite lengths, each header line a pair of texts, nothing after it)
// straight from the row's bytes: no JSON tree, the body copied once. Anything
// else answers nullopt and is read by the general decoder below, so a row
// in an unusual but valid form still loads as before.
class CompactArchiveReader {
public:
    CompactArchiveReader(const uint8_t* bytes, size_t size) : at_(bytes), end_(bytes + size) {}

    std::optional<ArchivedAnswer> read() {
        ArchivedAnswer answer;
        uint64_t pairs = 0;
        // CBOR major type 5 is a map; the argument is its number of key and value pairs.
        if (!head(5, pairs)) return std::nullopt;
        // One bit per key found, so the keys may come in any order: 1 + 2 + 4 + 8 + 16 + 32 = 63
        // means that all six were there.
        unsigned seen = 0;
        for (uint64_t i = 0; i < pairs; ++i) {
            std::string_view key;
            if (!textView(key)) return std::nullopt;
            unsigned bit = 0;
            bool ok = false;
            if (key == "format") {
                bit = 1, ok = integer(answer.format);
            } else if (key == "url") {
                bit = 2, ok = textView(answer.urlInRow);
            } else if (key == "status") {
                int64_t status = 0;
                bit = 4, ok = integer(status);
                answer.status = static_cast<long>(status);
            } else if (key == "httpVersion") {
                bit = 8, ok = text(answer.httpVersion);
            } else if (key == "headers") {
                bit = 16, ok = headers(answer.headers);
            } else if (key == "body") {
                bit = 32, ok = bytes(answer.body);
            }
            // An unknown key leaves `ok` false and is refused here, as is a key that comes a
            // second time.
            if (!ok || (seen & bit)) return std::nullopt;
            seen |= bit;
        }
        if (seen != 63 || at_ != end_) return std::nullopt;
        return answer;
    }

private:
    // One item's head of the wanted major type; its argument in `value`.
    bool head(uint8_t major, uint64_t& value) {
        // The top three bits of the first byte are the major type and the low five say where the
        // argument is. 0x18 0xC8 has info 24, so one byte follows and the value is 200; 0x19 0x01
        // 0x2C has info 25, so two bytes follow and give 1 * 256 + 44 = 300.
        if (at_ >= end_ || (*at_ >> 5) != major) return false;
        const uint8_t info = *at_++ & 31;
        if (info < 24) {
            value = info;
            return true;
        }
        if (info > 27) return false;  // indefinite lengths and reserved values
        const size_t width = size_t{1} << (info - 24);
        // Compares with what is left instead of moving the pointer first, so a cut-off row never
        // leads to a read past the end.
        if (static_cast<size_t>(end_ - at_) < width) return false;
        value = 0;
        for (size_t i = 0; i < width; ++i) value = (value << 8) | *at_++;
        return true;
    }
    bool span(uint8_t major, const uint8_t*& begin, size_t& length) {
        uint64_t size = 0;
        // The length comes from the row and may be damaged, so it is checked against the remaining
        // bytes before at_ moves.
        if (!head(major, size) || size > static_cast<uint64_t>(end_ - at_)) return false;
        begin = at_;
        length = static_cast<size_t>(size);
        at_ += length;
        return true;
    }
    bool textView(std::string_view& out) {
        const uint8_t* begin = nullptr;
        size_t length = 0;
        if (!span(3, begin, length)) return false;
        out = std::string_view(reinterpret_cast<const char*>(begin), length);
        return true;
    }
    bool text(std::string& out) {
        std::string_view view;
        if (!textView(view)) return false;
        out.assign(view);
        return true;
    }
    bool bytes(NSData& out) {
        const uint8_t* begin = nullptr;
        size_t length = 0;
        if (!span(2, begin, length)) return false;
        out.assign(begin, begin + length);
        return true;
    }
    bool integer(int64_t& out) {
        if (at_ >= end_) return false;
        const bool negative = (*at_ >> 5) == 1;
        uint64_t value = 0;
        if (!head(negative ? 1 : 0, value) || value > static_cast<uint64_t>(INT64_MAX)) return false;
        // CBOR stores a negative number as -1 - n, so 0x20 (n = 0) is -1. With n at most INT64_MAX
        // the lowest result is INT64_MIN, and neither branch overflows.
        out = negative ? -1 - static_cast<int64_t>(value) : static_cast<int64_t>(value);
        return true;
    }
    bool headers(NSHTTPURLResponse::HeaderLines& out) {
        uint64_t count = 0;
        // Each header line takes at least one byte, so a larger count is false. Checking this
        // first keeps a damaged count from making reserve() ask for huge memory.
        if (!head(4, count) || count > static_cast<uint64_t>(end_ - at_)) return false;
        out.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t items = 0;
            if (!head(4, items) || items != 2) return false;
            std::string name, value;
            if (!text(name) || !text(value)) return false;
            out.emplace_back(std::move(name), std::move(value));
        }
        return true;
    }

    const uint8_t* at_;
    const uint8_t* end_;
};

// Any CBOR form of the archive, through a JSON tree (the rules the compact
// reader keeps for the form it knows).
std::optional<ArchivedAnswer> readArchiveTree(const uint8_t* bytes, size_t size) {
    // Decoding errors, missing keys and wrong types all throw exceptions of this library, and all
    // of them mean an unreadable row.
    try {
        nlohmann::json object = nlohmann::json::from_cbor(bytes, bytes + size);
        if (!object.is_object()) return std::nullopt;
        ArchivedAnswer answer;
        // A missing format reads as 0, which differs from kArchiveFormat, so the row is refused.
        answer.format = KVJSONInteger<int64_t>(object.value("format", nlohmann::json(0))).value_or(0);
        if (answer.format != kArchiveFormat) return std::nullopt;
        answer.url = object.at("url").get<std::string>();
        for (const auto& line : object.at("headers"))
            answer.headers.emplace_back(line.at(0).get<std::string>(), line.at(1).get<std::string>());
        const auto status = KVJSONInteger<long>(object.at("status"));
        if (!status) return std::nullopt;
        answer.status = *status;
        answer.httpVersion = object.at("httpVersion").get<std::string>();
        // The tree is local and about to go, so the body's bytes are moved out of it, not copied.
        answer.body = std::move(static_cast<std::vector<uint8_t>&>(object.at("body").get_binary()));
        return answer;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::shared_ptr<NSCachedURLResponse> LWCachedResponse::unarchive(const NSData& bytes) {
    return unarchive(bytes.data(), bytes.size());
}

std::shared_ptr<NSCachedURLResponse> LWCachedResponse::unarchive(const uint8_t* bytes, size_t size,
                                                                 const std::shared_ptr<NSURL>& knownURL) {
    // An empty or NULL blob column arrives here as a null pointer with size 0.
    if (!bytes || size == 0) return nullptr;
    auto answer = CompactArchiveReader(bytes, size).read();
    // A row that the compact reader could parse but that has another format number does not go to
    // the tree; the check below refuses it.
    if (!answer) answer = readArchiveTree(bytes, size);
    if (!answer || answer->format != kArchiveFormat) return nullptr;
    // The request's own URL when it is the stored one, instead of parsing it again.
    const std::string_view stored = answer->urlInRow.data() ? answer->urlInRow : std::string_view(answer->url);
    // archive() stores the absolute URL. relativeString() equals that only for a URL without a
    // base, hence the baseURL() test.
    auto url = knownURL && !knownURL->baseURL() && knownURL->relativeString() == stored
                   ? knownURL
                   : NSURL::URLWithString(std::string(stored));
    if (!url) return nullptr;
    auto response = std::make_shared<NSHTTPURLResponse>(url, answer->status, std::move(answer->httpVersion),
                                                        std::move(answer->headers));
    return std::make_shared<NSCachedURLResponse>(std::move(response), std::move(answer->body));
}

bool LWCachedResponse::updateFromCursor(const LWDatabaseRow& row, const std::shared_ptr<NSURL>& knownURL) {
    version = row.int64ForColumn("version");
    const int64_t created = row.int64ForColumn("createdate");
    const int64_t expires = row.int64ForColumn("expiredate");
    // The columns are set before the blob is read, so after a false return the dates, version and
    // key are already the row's while response is null.
    createDate = created < 1 ? std::nullopt : std::optional<double>(static_cast<double>(created));
    expireDate = expires < 1 ? std::nullopt : std::optional<double>(static_cast<double>(expires));
    requestKey = row.stringForColumn("requestkey");
    const auto [bytes, size] = row.bytesForColumn("response");
    response = unarchive(bytes, size, knownURL);
    return response != nullptr;
}

bool LWCachedResponse::hasRecordWithRequestKey(const std::string& key) {
    // save() never writes an empty key, so there is nothing to look for.
    if (key.empty()) return false;
    bool found = false;
    LWCacheDBHelper::sharedInstance().executeQuery("SELECT 1 FROM TBL_LW_CACHE_RESPONSE WHERE requestkey = ?", {key},
                                                   [&](const LWDatabaseRow&, bool* stop) {
                                                       // Stays false when the query cannot run, because the
                                                       // block is then never called.
                                                       found = true;
                                                       *stop = true;
                                                   });
    return found;
}

// The conflict clause relies on requestkey being unique in the table; SQLite would otherwise
// reject the statement and this would answer false.
bool LWCachedResponse::save() const {
    if (!response || requestKey.empty()) return false;
    NSData blob = archive(*response);
    // Nothing is written for an answer that cannot be archived, so a row already stored under the
    // key remains.
    if (blob.empty()) return false;
    // One statement, so a concurrent writer of the same key cannot make the
    // insert fail between a lookup and the write.
    return LWCacheDBHelper::sharedInstance().executeUpdate(
        "INSERT INTO TBL_LW_CACHE_RESPONSE (requestkey, response, version, createdate, expiredate) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT(requestkey) DO UPDATE SET response = excluded.response, "
        "version = excluded.version, createdate = excluded.createdate, expiredate = excluded.expiredate",
        {requestKey, std::move(blob), version, wholeSeconds(createDate), wholeSeconds(expireDate)});
}
