// URLs parsed by the rules of RFC 3986.
//
// Accessors answer the components of the absolute URL (a URL made relative
// to a base answers its resolved components). A component that is absent
// answers "" (and port() nullopt).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSCharacterSet.h"
#include "Runtime/Runtime.h"

class NSURL : public NSObject {
    OBJC_CLASS(NSURL, NSObject)
public:
    // nullptr when the string is not a URL or relative reference: empty
    // string, a character outside RFC 3986 (space, quotes, <>, \, ^, `, {, |,
    // }, non-ASCII, controls), a malformed percent escape, a port that is not
    // a decimal number up to 65535, a bad scheme or a bad IP literal.
    static std::shared_ptr<NSURL> URLWithString(const std::string& string);
    // A reference resolved against base (RFC 3986 section 5); base may be nullptr.
    static std::shared_ptr<NSURL> URLWithString(const std::string& string, const std::shared_ptr<NSURL>& base);
    // "file://" URL of an absolute path; a relative path is taken from the
    // current directory. The one-argument form adds a trailing "/" when the
    // path names an existing directory.
    static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path);
    static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path, bool isDirectory);

    std::string absoluteString() const;       // the resolved URL
    std::string relativeString() const;       // the string as given
    std::shared_ptr<NSURL> baseURL() const;   // nullptr when not relative
    std::shared_ptr<NSURL> absoluteURL() const;

    std::string scheme() const;               // as written
    std::string host() const;                 // percent-decoded; IPv6 without brackets
    std::optional<int> port() const;
    std::string user() const;                 // percent-decoded
    std::string password() const;             // percent-decoded
    std::string path() const;                 // percent-decoded, trailing "/" dropped (except "/")
    std::string percentEncodedPath() const;   // as written
    std::string query() const;                // as written, without "?"
    std::string fragment() const;             // as written, without "#"
    bool hasQuery() const;                    // "a?" has an empty query
    bool hasFragment() const;

    std::string lastPathComponent() const;    // of path(); "/" for the root
    std::string pathExtension() const;
    // Appends a component (encoded with the path set, "/" inside it kept),
    // inserting "/" as needed; query and fragment are kept.
    std::shared_ptr<NSURL> URLByAppendingPathComponent(const std::string& component) const;

    bool isFileURL() const;
    bool isEqual(const NSURL& other) const;   // same relative string and base
    std::string description() const override { return absoluteString(); }

    struct Parts {
        // As written (percent-encoded). An authority is present exactly when
        // host is set (an empty host when "//" has none); port holds its digits.
        std::optional<std::string> scheme, user, password, host, port, query, fragment;
        std::string path;
    };
    // The same parts as views into the string they were read from.
    struct PartViews {
        std::optional<std::string_view> scheme, user, password, host, port, query, fragment;
        std::string_view path;
    };
    // The scheme URLWithString would give the string, as a view into it;
    // empty when it has none or is not a URL. Builds nothing, for callers
    // on a hot path that only need the scheme.
    static std::string_view schemeOfString(std::string_view string);
    const Parts& parts() const { return parts_; }
    explicit NSURL(Parts parts, std::string relative, std::shared_ptr<NSURL> base);

private:
    Parts parts_;  // resolved
    std::string relative_;
    std::shared_ptr<NSURL> base_;
};

// Whether two URLs have one origin: scheme and host alike whatever their
// case, and the same port once an absent one reads as its scheme's default
// (80 for http, 443 for https).
bool KVIsSameOrigin(const NSURL& a, const NSURL& b);

