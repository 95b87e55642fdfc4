#include "Foundation/NSURL.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "Foundation/NSString.h"

namespace {

using Parts = NSURL::Parts;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::strchr("!$&'()*+,;=", c) != nullptr && c != '\0'; }

// Every character of s is unreserved, a sub-delim, one of `extra`, or part
// of a well-formed %XX escape.
bool validComponent(std::string_view s, std::string_view extra) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            if (s.size() - i < 3 || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool validScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (char c : s)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// "[...]" host: an IPv6 address or IPvFuture, checked loosely by alphabet.
bool validIPLiteral(std::string_view s) {
    if (s.size() < 3 || s.front() != '[' || s.back() != ']') return false;
    std::string_view inner = s.substr(1, s.size() - 2);
    if (inner[0] == 'v' || inner[0] == 'V') return validComponent(inner, ":");
    if (inner.find(':') == std::string_view::npos) return false;
    for (char c : inner)
        if (!isHex(c) && c != ':' && c != '.') return false;
    return true;
}

std::optional<Parts> parse(std::string_view s) {
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) return std::nullopt;
    }
    Parts p;
    if (auto hash = s.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = s.substr(hash + 1);
        if (!validComponent(fragment, ":@/?")) return std::nullopt;
        p.fragment = std::string(fragment);
        s = s.substr(0, hash);
    }
    if (auto q = s.find('?'); q != std::string_view::npos) {
        std::string_view query = s.substr(q + 1);
        if (!validComponent(query, ":@/?")) return std::nullopt;
        p.query = std::string(query);
        s = s.substr(0, q);
    }
    const size_t colon = s.find(':');
    if (colon != std::string_view::npos && colon < s.find('/')) {
        // A ":" in the first segment: a scheme, or not a URL at all.
        std::string_view scheme = s.substr(0, colon);
        if (!validScheme(scheme)) return std::nullopt;
        p.scheme = std::string(scheme);
        s = s.substr(colon + 1);
    }
    if (s.substr(0, 2) == "//") {
        s = s.substr(2);
        const size_t end = s.find('/');
        std::string_view authority = s.substr(0, end);
        s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userinfo = authority.substr(0, at);
            if (!validComponent(userinfo, ":")) return std::nullopt;
            const size_t sep = userinfo.find(':');
            p.user = std::string(userinfo.substr(0, sep));
            if (sep != std::string_view::npos) p.password = std::string(userinfo.substr(sep + 1));
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority, port;
        bool hasPort = false;
        if (!authority.empty() && authority[0] == '[') {
            const size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            std::string_view rest = authority.substr(close + 1);
            if (!rest.empty()) {
                if (rest[0] != ':') return std::nullopt;
                port = rest.substr(1);
                hasPort = true;
            }
            if (!validIPLiteral(host)) return std::nullopt;
        } else {
            if (auto c = authority.find(':'); c != std::string_view::npos) {
                host = authority.substr(0, c);
                port = authority.substr(c + 1);
                hasPort = true;
            }
            if (!validComponent(host, "")) return std::nullopt;
        }
        if (hasPort) {
            long value = 0;
            for (char c : port) {
                if (!isDigit(c)) return std::nullopt;
                value = value * 10 + (c - '0');
                if (value > 65535) return std::nullopt;
            }
            p.port = std::string(port);
        }
        p.host = std::string(host);
    }
    if (!validComponent(s, ":@/")) return std::nullopt;
    p.path = std::string(s);
    return p;
}

std::string compose(const Parts& p) {
    std::string out;
    if (p.scheme) out += *p.scheme + ":";
    if (p.host || p.user || p.password || p.port) {
        out += "//";
        if (p.user || p.password) {
            out += p.user.value_or("");
            if (p.password) out += ":" + *p.password;
            out += "@";
        }
        out += p.host.value_or("");
        if (p.port) out += ":" + *p.port;
    }
    out += p.path;
    if (p.query) out += "?" + *p.query;
    if (p.fragment) out += "#" + *p.fragment;
    return out;
}

// RFC 3986, 5.2.4.
std::string removeDotSegments(std::string_view in) {
    std::string out;
    while (!in.empty()) {
        if (in.substr(0, 3) == "../") in.remove_prefix(3);
        else if (in.substr(0, 2) == "./") in.remove_prefix(2);
        else if (in.substr(0, 3) == "/./") in.remove_prefix(2);
        else if (in == "/.") in = "/";
        else if (in.substr(0, 4) == "/../" || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            const size_t last = out.rfind('/');
            out.erase(last == std::string::npos ? 0 : last);
        } else if (in == "." || in == "..") {
            in = {};
        } else {
            const size_t next = in.find('/', 1);
            out.append(in.substr(0, next));
            in = next == std::string_view::npos ? std::string_view{} : in.substr(next);
        }
    }
    return out;
}

// RFC 3986, 5.2.2 (strict: a reference with a scheme is taken as absolute).
Parts resolve(const Parts& r, const Parts& base) {
    Parts t;
    if (r.scheme) {
        t = r;
        t.path = removeDotSegments(r.path);
        return t;
    }
    if (r.host) {
        t = r;
        t.path = removeDotSegments(r.path);
    } else {
        if (r.path.empty()) {
            t.path = base.path;
            t.query = r.query ? r.query : base.query;
        } else {
            if (r.path[0] == '/') {
                t.path = removeDotSegments(r.path);
            } else {
                std::string merged;
                if (base.host && base.path.empty()) merged = "/" + r.path;
                else {
                    const size_t slash = base.path.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + r.path;
                }
                t.path = removeDotSegments(merged);
            }
            t.query = r.query;
        }
        t.user = base.user;
        t.password = base.password;
        t.host = base.host;
        t.port = base.port;
    }
    t.scheme = base.scheme;
    t.fragment = r.fragment;
    return t;
}

std::string decodedOrEmpty(const std::optional<std::string>& s) {
    if (!s) return {};
    return stringByRemovingPercentEncoding(*s).value_or("");
}

std::string stripBrackets(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

}  // namespace

NSURL::NSURL(Parts parts, std::string relative, std::shared_ptr<NSURL> base)
    : parts_(std::move(parts)), relative_(std::move(relative)), base_(std::move(base)) {}

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& string) { return URLWithString(string, nullptr); }

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& string, const std::shared_ptr<NSURL>& base) {
    auto parts = string.empty() && base ? std::optional<Parts>(Parts{}) : parse(string);
    if (!parts) return nullptr;
    if (base) return std::make_shared<NSURL>(resolve(*parts, base->parts_), string, base);
    return std::make_shared<NSURL>(std::move(*parts), string, nullptr);
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path) {
    struct stat st {};
    const bool isDir = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return fileURLWithPath(path, isDir);
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path, bool isDirectory) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[4096];
        std::string dir = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        if (dir.back() != '/') dir += '/';
        absolute = dir + absolute;
    }
    if (isDirectory && absolute.back() != '/') absolute += '/';
    Parts p;
    p.scheme = "file";
    p.host = "";
    p.path = stringByAddingPercentEncodingWithAllowedCharacters(absolute, NSCharacterSet::URLPathAllowedCharacterSet());
    std::string text = compose(p);
    return std::make_shared<NSURL>(std::move(p), std::move(text), nullptr);
}

std::string NSURL::absoluteString() const { return base_ ? compose(parts_) : relative_; }
std::string NSURL::relativeString() const { return relative_; }
std::shared_ptr<NSURL> NSURL::baseURL() const { return base_; }

std::shared_ptr<NSURL> NSURL::absoluteURL() const {
    if (!base_) {
        if (auto self = weak_from_this().lock()) return std::static_pointer_cast<NSURL>(std::const_pointer_cast<NSObject>(self));
        return std::make_shared<NSURL>(parts_, relative_, nullptr);
    }
    return std::make_shared<NSURL>(parts_, compose(parts_), nullptr);
}

std::string NSURL::scheme() const { return parts_.scheme.value_or(""); }
std::string NSURL::host() const { return stripBrackets(decodedOrEmpty(parts_.host)); }

std::optional<int> NSURL::port() const {
    if (!parts_.port || parts_.port->empty()) return std::nullopt;
    return std::stoi(*parts_.port);
}

std::string NSURL::user() const { return decodedOrEmpty(parts_.user); }
std::string NSURL::password() const { return decodedOrEmpty(parts_.password); }

std::string NSURL::path() const {
    std::string p = stringByRemovingPercentEncoding(parts_.path).value_or("");
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string NSURL::percentEncodedPath() const { return parts_.path; }
std::string NSURL::query() const { return parts_.query.value_or(""); }
std::string NSURL::fragment() const { return parts_.fragment.value_or(""); }
bool NSURL::hasQuery() const { return parts_.query.has_value(); }
bool NSURL::hasFragment() const { return parts_.fragment.has_value(); }

std::string NSURL::lastPathComponent() const {
    const std::string p = path();
    if (p == "/") return p;
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string NSURL::pathExtension() const {
    const std::string last = lastPathComponent();
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return {};
    return last.substr(dot + 1);
}

std::shared_ptr<NSURL> NSURL::URLByAppendingPathComponent(const std::string& component) const {
    std::string encoded =
        stringByAddingPercentEncodingWithAllowedCharacters(component, NSCharacterSet::URLPathAllowedCharacterSet());
    Parts p = parts_;
    if (p.path.empty()) {
        if (p.host) p.path = "/";
    } else if (p.path.back() != '/') {
        p.path += '/';
    }
    if (!encoded.empty() && encoded[0] == '/' && !p.path.empty()) encoded.erase(0, 1);
    p.path += encoded;
    std::string text = compose(p);
    return std::make_shared<NSURL>(std::move(p), std::move(text), nullptr);
}

bool NSURL::isFileURL() const { return parts_.scheme && NSStringLowercase(*parts_.scheme) == "file"; }

bool NSURL::isEqual(const NSURL& other) const {
    if (relative_ != other.relative_) return false;
    if (!base_ || !other.base_) return !base_ && !other.base_;
    return base_->isEqual(*other.base_);
}

// ------------------------------------------------------------ NSURLComponents

std::optional<NSURLComponents> NSURLComponents::componentsWithString(const std::string& string) {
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
    const bool authority = parts_.host || parts_.user || parts_.password || parts_.port;
    if (authority && !parts_.path.empty() && parts_.path[0] != '/') return std::nullopt;
    if (!authority && parts_.path.substr(0, 2) == "//") return std::nullopt;
    if (parts_.scheme && !validScheme(*parts_.scheme)) return std::nullopt;
    if (!parts_.scheme && !authority) {
        // A first segment with ":" would read back as a scheme.
        const std::string_view path = parts_.path;
        const size_t colon = path.find(':');
        if (colon != std::string_view::npos && colon < path.find('/')) return std::nullopt;
    }
    return compose(parts_);
}

std::shared_ptr<NSURL> NSURLComponents::URL() const {
    auto s = string();
    return s ? NSURL::URLWithString(*s) : nullptr;
}

std::optional<std::string> NSURLComponents::user() const {
    if (!parts_.user) return std::nullopt;
    return stringByRemovingPercentEncoding(*parts_.user).value_or(*parts_.user);
}

void NSURLComponents::setUser(const std::optional<std::string>& user) {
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
    return stripBrackets(stringByRemovingPercentEncoding(*parts_.host).value_or(*parts_.host));
}

void NSURLComponents::setHost(const std::optional<std::string>& host) {
    if (!host) {
        parts_.host.reset();
        return;
    }
    if (host->find(':') != std::string::npos && host->front() != '[') {
        parts_.host = "[" + *host + "]";
        return;
    }
    parts_.host = stringByAddingPercentEncodingWithAllowedCharacters(*host, NSCharacterSet::URLHostAllowedCharacterSet());
}

std::optional<int> NSURLComponents::port() const {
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
    if (parts_.query->empty()) return items;
    const std::string_view query = *parts_.query;
    auto decode = [](std::string_view s) { return stringByRemovingPercentEncoding(s).value_or(std::string(s)); };
    size_t start = 0;
    while (true) {
        const size_t amp = query.find('&', start);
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
    valueSet.removeCharactersInString("&#+");
    NSCharacterSet nameSet = valueSet;
    nameSet.removeCharactersInString("=");
    std::string query;
    for (size_t i = 0; i < items->size(); ++i) {
        const auto& item = (*items)[i];
        if (i) query += '&';
        query += stringByAddingPercentEncodingWithAllowedCharacters(item.name, nameSet);
        if (item.value) query += "=" + stringByAddingPercentEncodingWithAllowedCharacters(*item.value, valueSet);
    }
    parts_.query = std::move(query);
}
