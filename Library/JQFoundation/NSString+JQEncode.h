// Encoding helpers for text: MD5, Base64 and the request-header scramble.
//
// Text is UTF-8 in a std::string. Instance methods of the string category
// are free functions taking the text first; class methods carry the class
// name as a prefix (`NSString_jq_stringWithBase64EncodedString(b64)`). An
// empty optional is nil. None of these functions throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The start key of the header scramble. It is an obfuscation constant shared
// with whoever reads the header, not a secret: the reader undoes the running
// XOR with out[0] ^ key for the first byte and out[i] ^ out[i-1] after it.
// It is below 0x80, so ASCII text scrambles to ASCII.
inline constexpr uint8_t kJQHeaderEncryptStartKey = 0x5A;

// MD5 of the text's UTF-8 bytes up to the first zero character, as 32
// lower-case hex digits. Nil for the empty text; the empty string for text
// that is not valid UTF-8.
std::optional<std::string> MD5(const std::string& text);

// "clips_" followed by the Base64 form (no wrapping) of the text's UTF-8
// bytes scrambled with NSData_jq_xorEncodeData and kJQHeaderEncryptStartKey.
std::string jq_headerEncryptString(const std::string& text);

// The UTF-8 text of the decoded bytes; nil when nothing decodes or the bytes
// are not UTF-8.
std::optional<std::string> NSString_jq_stringWithBase64EncodedString(const std::string& base64);

// Base64 of the text's UTF-8 bytes, wrapped as the data variant wraps; nil
// for the empty text.
std::optional<std::string> jq_base64EncodedStringWithWrapWidth(const std::string& text, unsigned long wrapWidth);
std::optional<std::string> jq_toBase64EncodedString(const std::string& text);

// The receiver read as Base64: as text, or as bytes.
std::optional<std::string> jq_toBase64DecodedString(const std::string& base64);
std::optional<std::vector<uint8_t>> jq_toBase64DecodedData(const std::string& base64);
