#include "Net/NSHTTPURLResponse.h"

#include <algorithm>
#include <cstdlib>

OBJC_REGISTER(NSHTTPURLResponse);

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

HTTPHeaderFields joinFields(const NSHTTPURLResponse::HeaderLines& lines) {
    HTTPHeaderFields fields;
    for (const auto& [name, value] : lines) {
        auto [it, inserted] = fields.emplace(name, value);
        if (!inserted) it->second += ", " + value;
    }
    return fields;
}

// MIME type and charset of a Content-Type value.
std::pair<std::string, std::string> parseContentType(const std::optional<std::string>& value) {
    if (!value) return {};
    std::string mime = lower(trim(value->substr(0, value->find(';'))));
    std::string charset;
    size_t pos = 0;
    while ((pos = value->find(';', pos)) != std::string::npos) {
        ++pos;
        size_t end = value->find(';', pos);
        std::string param = trim(value->substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (lower(param).starts_with("charset=")) {
            charset = param.substr(8);
            if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
                charset = charset.substr(1, charset.size() - 2);
        }
    }
    return {mime, charset};
}

std::optional<std::string> lookUp(const HTTPHeaderFields& fields, const std::string& name) {
    if (auto it = fields.find(name); it != fields.end()) return it->second;
    return std::nullopt;
}

int64_t contentLength(const HTTPHeaderFields& fields) {
    auto value = lookUp(fields, "Content-Length");
    if (!value || value->empty() || value->find_first_not_of("0123456789") != std::string::npos) {
        return NSURLResponseUnknownLength;
    }
    return std::strtoll(value->c_str(), nullptr, 10);
}

}  // namespace

NSHTTPURLResponse::NSHTTPURLResponse(std::shared_ptr<NSURL> url, long statusCode, std::string httpVersion,
                                     HeaderLines headerLines)
    : NSHTTPURLResponse(std::move(url), statusCode, std::move(httpVersion), std::move(headerLines),
                        joinFields(headerLines)) {}

NSHTTPURLResponse::NSHTTPURLResponse(std::shared_ptr<NSURL> url, long statusCode, std::string httpVersion,
                                     HeaderLines&& headerLines, HTTPHeaderFields&& fields)
    : NSURLResponse(std::move(url), parseContentType(lookUp(fields, "Content-Type")).first, contentLength(fields),
                    parseContentType(lookUp(fields, "Content-Type")).second),
      statusCode_(statusCode),
      httpVersion_(std::move(httpVersion)),
      headerLines_(std::move(headerLines)),
      fields_(std::move(fields)) {}

std::shared_ptr<NSHTTPURLResponse> NSHTTPURLResponse::create(std::shared_ptr<NSURL> url, long statusCode,
                                                             std::string httpVersion, const HTTPHeaderFields& fields) {
    HeaderLines lines(fields.begin(), fields.end());
    return std::make_shared<NSHTTPURLResponse>(std::move(url), statusCode, std::move(httpVersion), std::move(lines));
}

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const {
    return lookUp(fields_, field);
}

std::vector<std::string> NSHTTPURLResponse::valuesForHTTPHeaderField(const std::string& field) const {
    std::vector<std::string> values;
    for (const auto& [name, value] : headerLines_) {
        if (KVEqualsIgnoringCase(name, field)) values.push_back(value);
    }
    return values;
}
