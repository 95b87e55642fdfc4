/*
 * Holds a URL as separate parts and converts between those parts, their decoded values and the
 * full string. The parts are kept in percent-encoded form: the plain setters encode on the way in
 * and the plain getters decode on the way out, so string() can join them without encoding again.
 * Setters don't check how parts fit together; that waits until string(), which refuses
 * combinations that would read back differently. URL() goes through string() and then through the
 * NSURL parser.
 */
#include "Foundation/NSURLComponents.h"

#include "Foundation/KVURLSyntax.h"
#include "Foundation/NSString.h"

using kv::url::compose;
using kv::url::parse;
using kv::url::stripBrackets;
using kv::url::validScheme;

std::optional<NSURLComponents> NSURLComponents::componentsWithString(const std::string& string) {
    // The text is split but not decoded here, so the parts keep the escapes they came with.
    auto parts = parse(string);
    if (!parts) return std::nullopt;
    NSURLComponents c;
    c.parts_ = std::move(*parts);
    return c;
}

NSURLComponents NSURLComponents::componentsWithURL(const NSURL& url) {
    NSURLComponents c;
    c.parts_ = url.parts();
    return c;
}

std::optional<std::string> NSURLComponents::string() const {
    // An engaged but empty part counts as present: a host of "" still makes an authority.
    const bool authority = parts_.host || parts_.user || parts_.password || parts_.port;
    // After an authority the path must start with "/" or be empty. Host "example.com" with path
    // "a/b" would otherwise join into "example.coma/b" and change the host.
    if (authority && !parts_.path.empty() && parts_.path[0] != '/') return std::nullopt;
    // Without an authority, a path such as "//x/y" would read back with "x" as the host.
    if (!authority && parts_.path.substr(0, 2) == "//") return std::nullopt;
    if (parts_.scheme && !validScheme(*parts_.scheme)) return std::nullopt;
    if (!parts_.scheme && !authority) {
        // A first segment with ":" would read back as a scheme.
        const std::string_view path = parts_.path;
        const size_t colon = path.find(':');
        // With path "a:b/c" the colon at 1 comes before the slash at 3, so the result is nullopt;
        // "a/b:c" passes. With no slash, find gives npos and a colon at any position is refused.
        if (colon != std::string_view::npos && colon < path.find('/')) return std::nullopt;
    }
    return compose(parts_);
}

std::shared_ptr<NSURL> NSURLComponents::URL() const {
    auto s = string();
    // The joined text is parsed again, so nullptr can come from string() or from URLWithString.
    return s ? NSURL::URLWithString(*s) : nullptr;
}

std::optional<std::string> NSURLComponents::user() const {
    if (!parts_.user) return std::nullopt;
    // If the stored text can't be decoded, the getter returns it as it stands instead of reporting
    // the part as absent. The other decoding getters do the same.
    return stringByRemovingPercentEncoding(*parts_.user).value_or(*parts_.user);
}

void NSURLComponents::setUser(const std::optional<std::string>& user) {
    // nullopt removes the user, while an empty string keeps a user that is present but empty.
    parts_.user = user ? std::optional(stringByAddingPercentEncodingWithAllowedCharacters(
                             *user, NSCharacterSet::URLUserAllowedCharacterSet()))
                       : std::nullopt;
}

std::optional<std::string> NSURLComponents::password() const {
    if (!parts_.password) return std::nullopt;
    return stringByRemovingPercentEncoding(*parts_.password).value_or(*parts_.password);
}

void NSURLComponents::setPassword(const std::optional<std::string>& password) {
    parts_.password = password ? std::optional(stringByAddingPercentEncodingWithAllowedCharacters(
                                     *password, NSCharacterSet::URLPasswordAllowedCharacterSet()))
                               : std::nullopt;
}

std::optional<std::string> NSURLComponents::host() const {
    if (!parts_.host) return std::nullopt;
    // Brackets come off after decoding, so an IPv6 host stored as "[::1]" reads as "::1", the form
    // setHost accepts.
    return stripBrackets(stringByRemovingPercentEncoding(*parts_.host).value_or(*parts_.host));
}

void NSURLComponents::setHost(const std::optional<std::string>& host) {
    if (!host) {
        parts_.host.reset();
        return;
    }
    // A colon marks an IPv6 literal, which needs brackets so that its colons aren't taken for the
    // port separator: "::1" is stored as "[::1]", without percent-encoding. front() is reached
    // only once a colon was found, so the string can't be empty there.
    if (host->find(':') != std::string::npos && host->front() != '[') {
        parts_.host = "[" + *host + "]";
        return;
    }
    parts_.host = stringByAddingPercentEncodingWithAllowedCharacters(*host, NSCharacterSet::URLHostAllowedCharacterSet());
}

std::optional<int> NSURLComponents::port() const {
    // A port that is present but empty reads as nullopt here, yet it stays in parts_ and still
    // counts as an authority in string().
    if (!parts_.port || parts_.port->empty()) return std::nullopt;
    return std::stoi(*parts_.port);
}

void NSURLComponents::setPort(std::optional<int> port) {
    parts_.port = port ? std::optional(std::to_string(*port)) : std::nullopt;
}

std::string NSURLComponents::path() const { return stringByRemovingPercentEncoding(parts_.path).value_or(parts_.path); }

void NSURLComponents::setPath(const std::string& path) {
    parts_.path = stringByAddingPercentEncodingWithAllowedCharacters(path, NSCharacterSet::URLPathAllowedCharacterSet());
}

std::optional<std::string> NSURLComponents::query() const {
    if (!parts_.query) return std::nullopt;
    return stringByRemovingPercentEncoding(*parts_.query).value_or(*parts_.query);
}

void NSURLComponents::setQuery(const std::optional<std::string>& query) {
    parts_.query = query ? std::optional(stringByAddingPercentEncodingWithAllowedCharacters(
                               *query, NSCharacterSet::URLQueryAllowedCharacterSet()))
                         : std::nullopt;
}

std::optional<std::string> NSURLComponents::fragment() const {
    if (!parts_.fragment) return std::nullopt;
    return stringByRemovingPercentEncoding(*parts_.fragment).value_or(*parts_.fragment);
}

void NSURLComponents::setFragment(const std::optional<std::string>& fragment) {
    parts_.fragment = fragment ? std::optional(stringByAddingPercentEncodingWithAllowedCharacters(
                                     *fragment, NSCharacterSet::URLFragmentAllowedCharacterSet()))
                               : std::nullopt;
}

std::optional<std::vector<NSURLQueryItem>> NSURLComponents::queryItems() const {
    if (!parts_.query) return std::nullopt;
    std::vector<NSURLQueryItem> items;
    // An empty query gives an empty list, not one item with an empty name. This matches
    // setQueryItems, which stores "" for an empty list.
    if (parts_.query->empty()) return items;
    const std::string_view query = *parts_.query;
    auto decode = [](std::string_view s) { return stringByRemovingPercentEncoding(s).value_or(std::string(s)); };
    size_t start = 0;
    while (true) {
        const size_t amp = query.find('&', start);
        // Splitting happens on the encoded text and decoding afterwards, so an escaped "%26" stays
        // inside its item. "a=1&b&c=x=y" gives a with "1", b without a value, and c with "x=y". A
        // trailing "&" adds a last item with an empty name.
        std::string_view piece = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        NSURLQueryItem item;
        if (auto eq = piece.find('='); eq != std::string_view::npos) {
            item.name = decode(piece.substr(0, eq));
            item.value = decode(piece.substr(eq + 1));
        } else {
            item.name = decode(piece);
        }
        items.push_back(std::move(item));
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return items;
}

void NSURLComponents::setQueryItems(const std::optional<std::vector<NSURLQueryItem>>& items) {
    if (!items) {
        parts_.query.reset();
        return;
    }
    NSCharacterSet valueSet = NSCharacterSet::URLQueryAllowedCharacterSet();
    // A raw "&" would split the item and "#" would start the fragment. "+" is escaped because many
    // form decoders read it as a space.
    valueSet.removeCharactersInString("&#+");
    NSCharacterSet nameSet = valueSet;
    // queryItems() cuts at the first "=", so a name must not contain a raw one, while a value may.
    // Name "a=b" with value "c&d" becomes "a%3Db=c%26d".
    nameSet.removeCharactersInString("=");
    std::string query;
    for (size_t i = 0; i < items->size(); ++i) {
        const auto& item = (*items)[i];
        if (i) query += '&';
        query += stringByAddingPercentEncodingWithAllowedCharacters(item.name, nameSet);
        // An empty value still writes "=", which keeps "name=" distinct from a bare "name" when
        // read back.
        if (item.value) query += "=" + stringByAddingPercentEncodingWithAllowedCharacters(*item.value, valueSet);
    }
    parts_.query = std::move(query);
}
