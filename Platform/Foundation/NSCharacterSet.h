// Character sets for percent-encoding. Membership is decided for ASCII; a
// character outside ASCII is never a member, so percent-encoding always
// encodes it (as UTF-8 bytes).
#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

class NSCharacterSet {
public:
    NSCharacterSet() = default;
    static NSCharacterSet characterSetWithCharactersInString(std::string_view chars);

    // The platform's URL component sets (RFC 3986):
    //  user, password: unreserved + sub-delims
    //  host:           unreserved + sub-delims + ":[]"
    //  path:           unreserved + sub-delims minus ";" + ":@/"
    //  query, fragment: unreserved + sub-delims + ":@/?"
    static const NSCharacterSet& URLUserAllowedCharacterSet();
    static const NSCharacterSet& URLPasswordAllowedCharacterSet();
    static const NSCharacterSet& URLHostAllowedCharacterSet();
    static const NSCharacterSet& URLPathAllowedCharacterSet();
    static const NSCharacterSet& URLQueryAllowedCharacterSet();
    static const NSCharacterSet& URLFragmentAllowedCharacterSet();
    static const NSCharacterSet& alphanumericCharacterSet();  // A-Z a-z 0-9

    bool characterIsMember(char32_t c) const { return c < 128 && bits_.test(c); }
    void addCharactersInString(std::string_view chars);
    void removeCharactersInString(std::string_view chars);
    NSCharacterSet invertedSet() const;  // within ASCII

    bool operator==(const NSCharacterSet&) const = default;

private:
    std::bitset<128> bits_;
};

// Encodes every byte of s (UTF-8) whose character is not in allowed as %XX
// (upper-case hex).
std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view s, const NSCharacterSet& allowed);

// Decodes %XX escapes. nullopt when an escape is malformed ("%", "%4", "%zz")
// or the decoded bytes are not valid UTF-8. "+" is left as it is.
std::optional<std::string> stringByRemovingPercentEncoding(std::string_view s);
