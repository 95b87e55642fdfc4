// Encoding and encryption helpers for byte data: hexadecimal and Base64
// codecs, MD5 digests, an AES-128 cipher keyed by hex text and a running-XOR
// scramble.
//
// Data is a byte vector. Instance methods of the data category are free
// functions taking the data first; class methods carry the class name as a
// prefix (`NSData_dataWithString(text)`). An empty optional is nil. None of
// these functions throws; unusable input answers nil.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Scrambles `data` in place with a running XOR started from the low byte of
// `key`: each output byte is the key XOR every input byte up to and including
// it. Answers the same vector. Do not use on shared buffers.
std::vector<uint8_t>& NSData_jq_xorEncodeData(std::vector<uint8_t>& data, int key);

// The bytes that pairs of hex digits spell, read pair by pair as the
// hexadecimal scanner reads them (leading blanks skipped, trailing junk
// ignored); a pair the scanner cannot read repeats the previous byte (0 for
// the first). Nil for odd-length text.
std::optional<std::vector<uint8_t>> NSData_dataWithString(const std::string& hexText);

// AES-128-ECB with PKCS#7 padding. The key is hex text of an even number of
// digits, at most 32, read as NSData_dataWithString reads it into a 16-byte
// zero key (a shorter key leaves the rest zero). Nil on a cipher failure
// (for decryption: a wrong key usually fails the padding check) and for a key
// text that is odd or longer than 32 digits.
std::optional<std::vector<uint8_t>> jq_AESEncryptWithKey(const std::vector<uint8_t>& data, const std::string& hexKey);
std::optional<std::vector<uint8_t>> jq_AESDecryptWithKey(const std::vector<uint8_t>& data, const std::string& hexKey);

// Upper-case hex, two digits per byte.
std::string jq_toHexString(const std::vector<uint8_t>& data);

// The text whose UTF-8 bytes the hex spells. Complete pairs are read as by
// NSData_dataWithString (a lone last digit is ignored); the bytes are read as
// a zero-terminated text, so a "00" pair ends it. Nil when the bytes are not
// UTF-8; the empty text gives the empty string.
std::optional<std::string> NSData_jq_stringWithHexString(const std::string& hexText);

// Strict hex: case-insensitive, blanks removed, every pair two hex digits.
// Nil for odd length or any other character; empty text gives empty data.
std::optional<std::vector<uint8_t>> NSData_jq_dataWithHexString(const std::string& hexText);

// Forgiving Base64 decoder of the standard alphabet: every character outside
// it (padding, blanks, line breaks, non-ASCII) is skipped. Nil when nothing
// decodes.
std::optional<std::vector<uint8_t>> NSData_jq_dataWithBase64EncodedString(const std::string& base64);

// Standard Base64 with padding. A non-zero width (rounded down to a multiple
// of 4; 1 to 3 mean no wrapping) ends every full line of that many characters
// with CR LF; the padded last group is never followed by a line break. Nil for
// empty data.
std::optional<std::string> jq_base64EncodedStringWithWrapWidth(const std::vector<uint8_t>& data, unsigned long wrapWidth);
std::optional<std::string> jq_toBase64EncodedString(const std::vector<uint8_t>& data);

// MD5 of the bytes as 32 lower-case hex digits.
std::string jq_dataToMd5(const std::vector<uint8_t>& data);
