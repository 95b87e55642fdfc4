/*
 * Holds an HTTP response's header lines as received and answers lookups from them. On construction
 * the lines are read once for the length, MIME type and charset that the base class takes.
 * Single-field lookups scan the lines, while the joined map is built only when somebody asks for
 * it. Both routes join repeated fields with ", " in arrival order, so they must be changed
 * together.
 */
#include "Net/NSHTTPURLResponse.h"

#include <cstdlib>
#include <string_view>

OBJC_REGISTER(NSHTTPURLResponse);

namespace {

std::string_view trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of one field as the joined map holds it: the lines of that name in
// order, joined with ", ". `scratch` holds a join; a single line is viewed in place.
std::optional<std::string_view> joinedValue(const NSHTTPURLResponse::HeaderLines& lines, std::string_view name,
                                            std::string& scratch) {
    std::optional<std::string_view> found;
    for (const auto& [field, value] : lines) {
        if (!KVEqualsIgnoringCase(field, name)) continue;
        if (!found) {
            found = value;
            continue;
        }
        // Only the first join copies the value found so far; from then on it already views
        // scratch, and assigning would repeat work. For lines "a", "b", "c" scratch grows from "a"
        // to "a, b" to "a, b, c".
        if (found->data() != scratch.data()) scratch.assign(*found);
        scratch += ", ";
        scratch += value;
        // Viewed again after each append, since growing the string may move its buffer.
        found = scratch;
    }
    return found;
}

// Digits only: a missing or empty value, a sign, or repeated lines joined as "5, 5" give the
// unknown length. A number too large for the type is capped by strtoll at its maximum.
int64_t contentLength(std::optional<std::string_view> value) {
    if (!value || value->empty() || value->find_first_not_of("0123456789") != std::string_view::npos) {
        return NSURLResponseUnknownLength;
    }
    return std::strtoll(std::string(*value).c_str(), nullptr, 10);
}

}  // namespace

NSHTTPURLResponse::ContentFacts NSHTTPURLResponse::readContentFacts(const HeaderLines& lines) {
    ContentFacts facts{{}, NSURLResponseUnknownLength, {}};
    std::string joined;
    // The length is turned into a number before the next call reuses the same buffer.
    facts.length = contentLength(joinedValue(lines, "Content-Length", joined));
    const auto type = joinedValue(lines, "Content-Type", joined);
    if (!type) return facts;
    // MIME type and charset of the value; the last charset parameter counts.
    const std::string_view value = *type;
    // For "Text/HTML; charset=UTF-8" this gives "text/html"; without a ";" the whole value is
    // taken. The charset below keeps its case.
    facts.mimeType = lower(trim(value.substr(0, value.find(';'))));
    size_t pos = 0;
    while ((pos = value.find(';', pos)) != std::string_view::npos) {
        ++pos;
        const size_t end = value.find(';', pos);
        std::string_view param = trim(value.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (param.size() >= 8 && KVEqualsIgnoringCase(param.substr(0, 8), "charset=")) {
            param.remove_prefix(8);
            // Needs two characters, or a lone quote would count as both the opening and the
            // closing one.
            if (param.size() >= 2 && param.front() == '"' && param.back() == '"') param = param.substr(1, param.size() - 2);
            facts.charset.assign(param);
        }
    }
    return facts;
}

// The base class needs facts read from the lines before they are moved into the member. Passing
// them on as HeaderLines&& only binds a reference, so readContentFacts still sees them whole,
// whatever order the arguments are evaluated in.
NSHTTPURLResponse::NSHTTPURLResponse(std::shared_ptr<NSURL> url, long statusCode, std::string httpVersion,
                                     HeaderLines headerLines)
    : NSHTTPURLResponse(std::move(url), statusCode, std::move(httpVersion), std::move(headerLines),
                        readContentFacts(headerLines)) {}

NSHTTPURLResponse::NSHTTPURLResponse(std::shared_ptr<NSURL> url, long statusCode, std::string httpVersion,
                                     HeaderLines&& headerLines, ContentFacts&& facts)
    : NSURLResponse(std::move(url), std::move(facts.mimeType), facts.length, std::move(facts.charset)),
      statusCode_(statusCode),
      httpVersion_(std::move(httpVersion)),
      headerLines_(std::move(headerLines)) {}

std::shared_ptr<NSHTTPURLResponse> NSHTTPURLResponse::create(std::shared_ptr<NSURL> url, long statusCode,
                                                             std::string httpVersion, const HTTPHeaderFields& fields) {
    // Map entries become lines in the map's order, as the order of arrival isn't known here.
    HeaderLines lines(fields.begin(), fields.end());
    return std::make_shared<NSHTTPURLResponse>(std::move(url), statusCode, std::move(httpVersion), std::move(lines));
}

const HTTPHeaderFields& NSHTTPURLResponse::allHeaderFields() const {
    // call_once lets several threads ask at once: one builds the map, the others wait for it. The
    // map isn't changed afterwards, so the returned reference stays valid as long as the response
    // lives.
    std::call_once(fieldsBuilt_, [this] {
        for (const auto& [name, value] : headerLines_) {
            auto [it, inserted] = fields_.emplace(name, value);
            // emplace leaves an existing entry alone, so its first spelling of the name stays and
            // the new value is appended.
            if (!inserted) (it->second += ", ") += value;
        }
    });
    return fields_;
}

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(const std::string& field) const {
    std::string joined;
    const auto value = joinedValue(headerLines_, field, joined);
    if (!value) return std::nullopt;
    // Copied because the view may point into the local buffer.
    return std::string(*value);
}

std::vector<std::string> NSHTTPURLResponse::valuesForHTTPHeaderField(const std::string& field) const {
    std::vector<std::string> values;
    for (const auto& [name, value] : headerLines_) {
        if (KVEqualsIgnoringCase(name, field)) values.push_back(value);
    }
    return values;
}
