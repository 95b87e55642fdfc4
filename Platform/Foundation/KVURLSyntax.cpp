/*
 * Cuts URL text into parts by the RFC 3986 grammar, joins parts back into text, and resolves
 * references against a base. Splitting yields views, peeled off from the outside in: fragment,
 * query, scheme, authority, with the path as what remains. Parsing copies those views into
 * strings; composing and resolving work on such copies and validate nothing themselves. An absent
 * part stays distinct from a present but empty one, so text that splits composes back unchanged.
 */
#include "Foundation/KVURLSyntax.h"

#include <cstring>

namespace kv::url {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
// strchr also finds the terminating NUL of its string, so a NUL character has to be ruled out by
// hand.
bool isSubDelim(char c) { return std::strchr("!$&'()*+,;=", c) != nullptr && c != '\0'; }

// Every character of s is unreserved, a sub-delim, one of `extra`, or part
// of a well-formed %XX escape.
bool validComponent(std::string_view s, std::string_view extra) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%') {
            // i is below s.size(), so the subtraction cannot wrap. "%4" at the end leaves 2
            // characters and is refused before s[i + 2] is read.
            if (s.size() - i < 3 || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// "[...]" host: an IPv6 address or IPvFuture, checked loosely by alphabet.
bool validIPLiteral(std::string_view s) {
    // Requiring a character between the brackets is what makes inner[0] below a valid read.
    if (s.size() < 3 || s.front() != '[' || s.back() != ']') return false;
    std::string_view inner = s.substr(1, s.size() - 2);
    if (inner[0] == 'v' || inner[0] == 'V') return validComponent(inner, ":");
    if (inner.find(':') == std::string_view::npos) return false;
    for (char c : inner)
        if (!isHex(c) && c != ':' && c != '.') return false;
    return true;
}

// RFC 3986, 5.2.4.
std::string removeDotSegments(std::string_view in) {
    std::string out;
    // Each pass shortens the input, so the loop ends. For "/a/b/../c", out grows to "/a/b", the
    // "/../" step cuts it to "/a" and leaves "/c", and the result is "/a/c".
    while (!in.empty()) {
        if (in.substr(0, 3) == "../") in.remove_prefix(3);
        else if (in.substr(0, 2) == "./") in.remove_prefix(2);
        else if (in.substr(0, 3) == "/./") in.remove_prefix(2);
        else if (in == "/.") in = "/";
        else if (in.substr(0, 4) == "/../" || in == "/..") {
            in = in.size() == 3 ? std::string_view("/") : in.substr(3);
            // With out empty there is nothing to drop, so "/../a" becomes "/a".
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

}  // namespace

bool validScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (char c : s)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

std::optional<PartViews> split(std::string_view s) {
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        // Spaces, control characters, DEL and raw UTF-8 bytes are refused here; a URL can carry
        // them only as %XX escapes.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) return std::nullopt;
    }
    PartViews p;
    // The fragment goes first because it may itself hold "?". In "a?b#c?d" the query is "b" and
    // the fragment "c?d"; cutting at "?" first would put "b#c?d" in the query.
    if (auto hash = s.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = s.substr(hash + 1);
        if (!validComponent(fragment, ":@/?")) return std::nullopt;
        p.fragment = fragment;
        s = s.substr(0, hash);
    }
    if (auto q = s.find('?'); q != std::string_view::npos) {
        std::string_view query = s.substr(q + 1);
        if (!validComponent(query, ":@/?")) return std::nullopt;
        p.query = query;
        s = s.substr(0, q);
    }
    const size_t colon = s.find(':');
    // npos is the largest size_t, so the colon of "mailto:x", which has no slash, still counts as
    // being in the first segment, while in "a/b:c" it belongs to the path.
    if (colon != std::string_view::npos && colon < s.find('/')) {
        // A ":" in the first segment: a scheme, or not a URL at all.
        std::string_view scheme = s.substr(0, colon);
        if (!validScheme(scheme)) return std::nullopt;
        p.scheme = scheme;
        s = s.substr(colon + 1);
    }
    if (s.substr(0, 2) == "//") {
        s = s.substr(2);
        // Only a slash can end the authority now that "?" and "#" are gone, so the path after it
        // is empty or begins with "/".
        const size_t end = s.find('/');
        std::string_view authority = s.substr(0, end);
        s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userinfo = authority.substr(0, at);
            if (!validComponent(userinfo, ":")) return std::nullopt;
            // The first colon separates the two: "u:p:q" gives the user "u" and the password
            // "p:q".
            const size_t sep = userinfo.find(':');
            p.user = userinfo.substr(0, sep);
            if (sep != std::string_view::npos) p.password = userinfo.substr(sep + 1);
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority, port;
        bool hasPort = false;
        // Bracketed hosts are handled apart because their own colons would be taken for the start
        // of a port.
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
            // The limit is tested after each digit, so value never goes past 655359 and a long run
            // of digits cannot overflow it. The port is kept as text: "0080" stays as written, and
            // an empty one after a bare colon is accepted.
            long value = 0;
            for (char c : port) {
                if (!isDigit(c)) return std::nullopt;
                value = value * 10 + (c - '0');
                if (value > 65535) return std::nullopt;
            }
            p.port = port;
        }
        p.host = host;
    }
    if (!validComponent(s, ":@/")) return std::nullopt;
    p.path = s;
    return p;
}

std::optional<Parts> parse(std::string_view s) {
    const std::optional<PartViews> v = split(s);
    if (!v) return std::nullopt;
    const auto copy = [](const std::optional<std::string_view>& part) {
        return part ? std::optional<std::string>(std::string(*part)) : std::nullopt;
    };
    // The order must match Parts. The first seven values have the same type, so two swapped ones
    // would still compile.
    return Parts{copy(v->scheme), copy(v->user), copy(v->password), copy(v->host),
                 copy(v->port), copy(v->query), copy(v->fragment), std::string(v->path)};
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
            // Only a reference with no path can inherit the query: against "/a?y", "#f" gives
            // "/a?y#f" but "?x" gives "/a?x".
            t.query = r.query ? r.query : base.query;
        } else {
            if (r.path[0] == '/') {
                t.path = removeDotSegments(r.path);
            } else {
                std::string merged;
                if (base.host && base.path.empty()) merged = "/" + r.path;
                else {
                    // Everything after the base's last slash is replaced. "../g" against "/b/c/d"
                    // merges to "/b/c/../g", which reduces to "/b/g".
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

std::string stripBrackets(std::string host) {
    // The size test comes first because front and back need a non-empty string.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

}  // namespace kv::url
