/*
 * Holds sets of ASCII characters as 128 bits and uses them to percent-encode text, with a decoder
 * for the way back. The URL sets are put together from a few shared strings, built on first use
 * and then shared by reference. The encoder asks the set about each byte, while the decoder needs
 * no set and checks its whole result as UTF-8 at the end.
 */
#include "Foundation/NSCharacterSet.h"

#include "Foundation/NSString.h"

namespace {

constexpr std::string_view kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kUnreserved = "-._~";
constexpr std::string_view kSubDelims = "!$&'()*+,;=";

// The characters in minus are removed last, so they stay out even when one of the parts contains
// them.
NSCharacterSet makeSet(std::initializer_list<std::string_view> parts, std::string_view minus = {}) {
    NSCharacterSet set;
    for (auto p : parts) set.addCharactersInString(p);
    set.removeCharactersInString(minus);
    return set;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

NSCharacterSet NSCharacterSet::characterSetWithCharactersInString(std::string_view chars) {
    NSCharacterSet set;
    set.addCharactersInString(chars);
    return set;
}

// Bytes of 128 and above are skipped, since the bitset has no place for them and set() would
// throw.
void NSCharacterSet::addCharactersInString(std::string_view chars) {
    for (char c : chars)
        if (static_cast<unsigned char>(c) < 128) bits_.set(static_cast<unsigned char>(c));
}

void NSCharacterSet::removeCharactersInString(std::string_view chars) {
    for (char c : chars)
        if (static_cast<unsigned char>(c) < 128) bits_.reset(static_cast<unsigned char>(c));
}

NSCharacterSet NSCharacterSet::invertedSet() const {
    NSCharacterSet set;
    set.bits_ = ~bits_;
    return set;
}

const NSCharacterSet& NSCharacterSet::URLUserAllowedCharacterSet() {
    // A function-local static is built once, even with several threads calling, and the returned
    // reference stays valid afterwards.
    static const NSCharacterSet set = makeSet({kAlnum, kUnreserved, kSubDelims});
    return set;
}

const NSCharacterSet& NSCharacterSet::URLPasswordAllowedCharacterSet() { return URLUserAllowedCharacterSet(); }

const NSCharacterSet& NSCharacterSet::URLHostAllowedCharacterSet() {
    static const NSCharacterSet set = makeSet({kAlnum, kUnreserved, kSubDelims, ":[]"});
    return set;
}

const NSCharacterSet& NSCharacterSet::URLPathAllowedCharacterSet() {
    // The sub-delims contain ";", so it has to be taken out again for paths.
    static const NSCharacterSet set = makeSet({kAlnum, kUnreserved, kSubDelims, ":@/"}, ";");
    return set;
}

const NSCharacterSet& NSCharacterSet::URLQueryAllowedCharacterSet() {
    static const NSCharacterSet set = makeSet({kAlnum, kUnreserved, kSubDelims, ":@/?"});
    return set;
}

const NSCharacterSet& NSCharacterSet::URLFragmentAllowedCharacterSet() { return URLQueryAllowedCharacterSet(); }

const NSCharacterSet& NSCharacterSet::alphanumericCharacterSet() {
    static const NSCharacterSet set = makeSet({kAlnum});
    return set;
}

// A "%" in the input is encoded like other characters outside the set, so with the URL sets "%20"
// becomes "%2520". Encode a text once only.
std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view s, const NSCharacterSet& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Where char is signed, bytes above 127 would be negative and spoil the table index. The
        // byte C3 gives "%C3".
        const auto b = static_cast<unsigned char>(c);
        if (allowed.characterIsMember(b)) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> stringByRemovingPercentEncoding(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // An escape needs three characters from i on, so both hex digits can be read without
        // passing the end.
        if (s.size() - i < 3) return std::nullopt;
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked only once everything is decoded, because one character can be spread over several
    // escapes, as in "%C3%A9".
    if (!NSStringIsValidUTF8(out)) return std::nullopt;
    return out;
}
