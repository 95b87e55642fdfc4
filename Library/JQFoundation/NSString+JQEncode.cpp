#include "JQFoundation/NSString+JQEncode.h"

#include "JQFoundation/JQEncodeSupport.h"
#include "JQFoundation/NSData+JQEncode.h"

#include <cstring>

using jq::encode_detail::isValidUTF8;

namespace {

std::vector<uint8_t> utf8Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

std::optional<std::string> MD5(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (!isValidUTF8(text)) return std::string();
    // The digest covers the text up to its first zero character, as a C string would.
    const size_t length = std::strlen(text.c_str());
    return jq_dataToMd5(std::vector<uint8_t>(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length)));
}

std::string jq_headerEncryptString(const std::string& text) {
    std::vector<uint8_t> bytes = utf8Bytes(text);
    NSData_jq_xorEncodeData(bytes, kJQHeaderEncryptStartKey);
    // The scrambled bytes are encoded as they are, whether or not they still
    // form UTF-8, so the reader can always undo the scramble; empty text
    // gives the bare prefix.
    return "clips_" + jq_toBase64EncodedString(bytes).value_or(std::string());
}

std::optional<std::string> NSString_jq_stringWithBase64EncodedString(const std::string& base64) {
    auto data = NSData_jq_dataWithBase64EncodedString(base64);
    if (!data) return std::nullopt;
    std::string text(data->begin(), data->end());
    if (!isValidUTF8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> jq_base64EncodedStringWithWrapWidth(const std::string& text, unsigned long wrapWidth) {
    return jq_base64EncodedStringWithWrapWidth(utf8Bytes(text), wrapWidth);
}

std::optional<std::string> jq_toBase64EncodedString(const std::string& text) {
    return jq_base64EncodedStringWithWrapWidth(text, 0);
}

std::optional<std::string> jq_toBase64DecodedString(const std::string& base64) {
    return NSString_jq_stringWithBase64EncodedString(base64);
}

std::optional<std::vector<uint8_t>> jq_toBase64DecodedData(const std::string& base64) {
    return NSData_jq_dataWithBase64EncodedString(base64);
}
