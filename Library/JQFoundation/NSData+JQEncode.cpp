/*
 * Converts bytes to and from hex and Base64 text, hashes them, encrypts them and scrambles them.
 * Two hex readers exist side by side: a lenient one built on scanHexPairs, which also reads the
 * cipher keys, and a strict one that refuses any character that is not a digit or a space. Both
 * cipher directions run through aes128ECB, and unwrapped Base64 is the wrapped encoder called with
 * width 0. No state is kept between calls.
 */
#include "JQFoundation/NSData+JQEncode.h"

#include "JQFoundation/JQEncodeSupport.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>

namespace jq::encode_detail {

// Decodes each sequence into a code point and then checks its range, because correct bit patterns
// alone are not enough. E2 82 AC gives 0x2, then 0x82, then 0x20AC, which is at least 0x800 and so
// accepted. Empty input is valid.
bool isValidUTF8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto b0 = static_cast<uint8_t>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t cp;
        uint32_t minimum;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2, cp = b0 & 0x1F, minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, cp = b0 & 0x0F, minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, cp = b0 & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below reads
        // its continuation bytes.
        if (n - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<uint8_t>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that a two-byte
        // sequence must reach. Surrogates and values above 0x10FFFF are not legal in UTF-8 either.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One short string through the hexadecimal scanner; empty when no digit.
std::optional<unsigned> scanHex(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // "0x" is a prefix only when a digit follows it; otherwise the 0 is the number.
    if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && hexDigitValue(s[i + 2]) >= 0)
        i += 2;
    unsigned value = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        const int d = hexDigitValue(s[i]);
        // Junk after a digit only ends the number, so "1G" reads as 1, while "G1" has no leading
        // digit and gives nullopt.
        if (d < 0) break;
        value = (value << 4) | static_cast<unsigned>(d);
        any = true;
    }
    if (!any) return std::nullopt;
    return value;
}

}  // namespace

// Never fails: an unreadable pair repeats the byte before it, and a lone last digit is dropped.
// "41zz4" gives 41 41. Callers that must refuse odd lengths check that themselves before calling.
std::vector<uint8_t> scanHexPairs(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    uint8_t last = 0;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        if (auto v = scanHex(text.substr(i, 2))) last = static_cast<uint8_t>(*v);
        out.push_back(last);
    }
    return out;
}

}  // namespace jq::encode_detail

using namespace jq::encode_detail;

namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
// The position of each character is its 6-bit value, so this order has to agree with the ranges in
// base64Value.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Shared by both directions; encrypt picks which. The output is nullopt as soon as any cipher step
// fails, so no partial result gets out.
std::optional<std::vector<uint8_t>> aes128ECB(const std::vector<uint8_t>& input, const std::string& hexKey,
                                              bool encrypt) {
    // The key text spells at most 16 bytes; a longer or odd text would not be
    // the key the caller meant, so it is refused rather than cut.
    if (hexKey.size() % 2 != 0 || hexKey.size() > 32) return std::nullopt;
    std::array<uint8_t, 16> key{};
    const std::vector<uint8_t> keyBytes = scanHexPairs(hexKey);
    // The length check above limits the key to 16 bytes, so this copy cannot run past the array.
    // Bytes it does not reach stay zero.
    std::copy(keyBytes.begin(), keyBytes.end(), key.begin());

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);

    // Padding adds between 1 and 16 bytes, so one extra block is enough: 16 bytes of input encrypt
    // to 32. The vector is trimmed to the real length at the end.
    std::vector<uint8_t> out(input.size() + 16);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        return std::nullopt;
    int finalWritten = 0;
    // The last block is written after what the update produced. When decrypting, this is where the
    // padding is checked and removed, so a bad length or bad padding shows up here.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &finalWritten) != 1) return std::nullopt;
    out.resize(static_cast<size_t>(written + finalWritten));
    return out;
}

}  // namespace

// The running value is updated before it is stored, so each output byte feeds the next. With key
// 0x5A, bytes 41 42 become 1B 59. A second call does not in general undo the first; to reverse it,
// XOR each scrambled byte with the scrambled byte before it, and the first with the key.
std::vector<uint8_t>& NSData_jq_xorEncodeData(std::vector<uint8_t>& data, int key) {
    auto k = static_cast<uint8_t>(key & 0xFF);
    for (uint8_t& b : data) {
        k ^= b;
        b = k;
    }
    return data;
}

std::optional<std::vector<uint8_t>> NSData_dataWithString(const std::string& hexText) {
    if (hexText.size() % 2 != 0) return std::nullopt;
    return scanHexPairs(hexText);
}

std::optional<std::vector<uint8_t>> jq_AESEncryptWithKey(const std::vector<uint8_t>& data, const std::string& hexKey) {
    return aes128ECB(data, hexKey, true);
}

std::optional<std::vector<uint8_t>> jq_AESDecryptWithKey(const std::vector<uint8_t>& data, const std::string& hexKey) {
    return aes128ECB(data, hexKey, false);
}

std::string jq_toHexString(const std::vector<uint8_t>& data) {
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t b : data) {
        out.push_back(kUpperHexDigits[b >> 4]);
        out.push_back(kUpperHexDigits[b & 0x0F]);
    }
    return out;
}

std::optional<std::string> NSData_jq_stringWithHexString(const std::string& hexText) {
    const std::vector<uint8_t> bytes = scanHexPairs(hexText);
    std::string text;
    for (uint8_t b : bytes) {
        // Stopping here comes before the UTF-8 check, so bytes after a zero are not validated:
        // "4100FF" gives "A".
        if (b == 0) break;
        text.push_back(static_cast<char>(b));
    }
    if (!isValidUTF8(text)) return std::nullopt;
    return text;
}

std::optional<std::vector<uint8_t>> NSData_jq_dataWithHexString(const std::string& hexText) {
    std::string digits;
    digits.reserve(hexText.size());
    for (char c : hexText) {
        if (c != ' ') digits.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    // Parity is tested after the spaces are gone, so "4 1" counts as one pair. It also guarantees
    // that digits[i + 1] exists in the loop below.
    if (digits.size() % 2 != 0) return std::nullopt;
    auto strictDigit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    out.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = strictDigit(digits[i]);
        const int low = strictDigit(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(16 * high + low));
    }
    return out;
}

// Gathers four 6-bit values into 24 bits and writes them out as three bytes. Skipped characters do
// not disturb the group being collected, so line breaks may fall anywhere.
std::optional<std::vector<uint8_t>> NSData_jq_dataWithBase64EncodedString(const std::string& base64) {
    std::vector<uint8_t> out;
    out.reserve(base64.size() * 3 / 4);
    uint32_t accumulator = 0;
    int collected = 0;
    for (char ch : base64) {
        // Non-ASCII characters become "?" in the lossy ASCII form: skipped.
        const auto c = static_cast<uint8_t>(ch);
        if (c >= 0x80) continue;
        const int v = base64Value(c & 0x7F);
        if (v < 0) continue;
        accumulator = (accumulator << 6) | static_cast<uint32_t>(v);
        if (++collected == 4) {
            out.push_back(static_cast<uint8_t>(accumulator >> 16));
            out.push_back(static_cast<uint8_t>(accumulator >> 8));
            out.push_back(static_cast<uint8_t>(accumulator));
            accumulator = 0;
            collected = 0;
        }
    }
    // A short last group holds 12 or 18 bits, and the surplus low bits are dropped. "QQ=="
    // collects 16 and 16, making 1040, and 1040 >> 4 is 65, the letter A. A single leftover
    // character has only 6 bits and yields no byte.
    if (collected == 2) {
        out.push_back(static_cast<uint8_t>(accumulator >> 4));
    } else if (collected == 3) {
        out.push_back(static_cast<uint8_t>(accumulator >> 10));
        out.push_back(static_cast<uint8_t>(accumulator >> 2));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> jq_base64EncodedStringWithWrapWidth(const std::vector<uint8_t>& data,
                                                               unsigned long wrapWidth) {
    const unsigned long width = wrapWidth / 4 * 4;
    std::string out;
    out.reserve(data.size() / 3 * 4 + 4 + (width ? data.size() / width * 2 + 2 : 0));
    size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out.push_back(kBase64Alphabet[(group >> 18) & 0x3F]);
        out.push_back(kBase64Alphabet[(group >> 12) & 0x3F]);
        out.push_back(kBase64Alphabet[(group >> 6) & 0x3F]);
        out.push_back(kBase64Alphabet[group & 0x3F]);
        // Adding 2 counts the line break about to be written, so every finished line measures
        // width + 2. With width 4, the size is 4 after the first group and 6 % 6 is 0; after the
        // break the size is 6, and the next group brings it to 10, where 12 % 6 is 0 again.
        if (width != 0 && (out.size() + 2) % (width + 2) == 0) out += "\r\n";
    }
    const size_t rest = data.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero bits. The single byte 0x41 gives the indexes 16 and 16,
        // hence "QQ==".
        const uint32_t group = (uint32_t{data[i]} << 16) | (rest == 2 ? uint32_t{data[i + 1]} << 8 : 0);
        out.push_back(kBase64Alphabet[(group >> 18) & 0x3F]);
        out.push_back(kBase64Alphabet[(group >> 12) & 0x3F]);
        out.push_back(rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=');
        out.push_back('=');
    }
    // Any input byte produces at least four characters, so only empty data ends here.
    if (out.size() < 4) return std::nullopt;
    return out;
}

std::optional<std::string> jq_toBase64EncodedString(const std::vector<uint8_t>& data) {
    return jq_base64EncodedStringWithWrapWidth(data, 0);
}

std::string jq_dataToMd5(const std::vector<uint8_t>& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest is reported as an empty string, not as nil.
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        // The two-digit format keeps leading zeros, so the text has a fixed length; the third char
        // is for the terminator.
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}
