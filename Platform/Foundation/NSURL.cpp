/*
 * Builds URL objects from strings and file paths and answers for their components. Each object
 * keeps the resolved components, the text it was made from and an optional base; the kv::url
 * functions do the parsing, resolving and composing. Component accessors read the resolved parts,
 * so a relative URL answers like its absolute form, while equality looks at the text and the base.
 * Components are stored percent-encoded, and decoding happens on each call.
 */
#include "Foundation/NSURL.h"

#include <cctype>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "Foundation/KVURLSyntax.h"
#include "Foundation/NSString.h"

namespace {

using kv::url::compose;
using kv::url::parse;
using kv::url::Parts;
using kv::url::resolve;
using kv::url::split;
using kv::url::stripBrackets;

// An absent component and one that can't be decoded both come out as "".
std::string decodedOrEmpty(const std::optional<std::string>& s) {
    if (!s) return {};
    return stringByRemovingPercentEncoding(*s).value_or("");
}

}  // namespace

NSURL::NSURL(Parts parts, std::string relative, std::shared_ptr<NSURL> base)
    : parts_(std::move(parts)), relative_(std::move(relative)), base_(std::move(base)) {}

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& string) { return URLWithString(string, nullptr); }

std::shared_ptr<NSURL> NSURL::URLWithString(const std::string& string, const std::shared_ptr<NSURL>& base) {
    // parse refuses an empty string, but against a base it is a valid reference, so it goes to
    // resolve as a set of empty parts.
    auto parts = string.empty() && base ? std::optional<Parts>(Parts{}) : parse(string);
    if (!parts) return nullptr;
    if (base) return std::make_shared<NSURL>(resolve(*parts, base->parts_), string, base);
    return std::make_shared<NSURL>(std::move(*parts), string, nullptr);
}

std::string_view NSURL::schemeOfString(std::string_view string) {
    const std::optional<PartViews> parts = split(string);
    return parts && parts->scheme ? *parts->scheme : std::string_view{};
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path) {
    // stat follows symbolic links, so a link to a directory counts as one. A path that can't be
    // examined is treated as a file.
    struct stat st {};
    const bool isDir = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return fileURLWithPath(path, isDir);
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path, bool isDirectory) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[4096];
        std::string dir = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
        // The root already ends in "/", and a second one would give "//name".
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

// Without a base the text is returned just as it was given, not composed again from its parts.
std::string NSURL::absoluteString() const { return base_ ? compose(parts_) : relative_; }
std::string NSURL::relativeString() const { return relative_; }
std::shared_ptr<NSURL> NSURL::baseURL() const { return base_; }

std::shared_ptr<NSURL> NSURL::absoluteURL() const {
    if (!base_) {
        // An object owned by a shared_ptr returns itself; one that is not, such as a local
        // variable, has no owner to share and returns a copy.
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
    // Decoding comes first, so an escaped "%2F" counts as a slash both for the trimming here and
    // for lastPathComponent.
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
    // A leading dot marks a hidden file, not an extension: ".profile" and "name." have none,
    // "a.tar.gz" has "gz".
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
    // Keeps the join to one slash: "/a/" plus "/b" is "/a/b".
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

bool KVIsSameOrigin(const NSURL& a, const NSURL& b) {
    auto lowered = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    auto port = [&](const NSURL& url) {
        if (auto p = url.port()) return *p;
        const std::string scheme = lowered(url.scheme());
        // -1 stands for no known default, so two such URLs without a port still match each other
        // but not one that names a port.
        return scheme == "https" ? 443 : scheme == "http" ? 80 : -1;
    };
    return lowered(a.scheme()) == lowered(b.scheme()) && lowered(a.host()) == lowered(b.host()) && port(a) == port(b);
}
