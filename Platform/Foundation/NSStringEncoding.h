// String encodings by the platform's numbers: their IANA character-set
// names, and text converted to and from them (strings here are UTF-8).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/NSData.h"

using NSStringEncoding = unsigned long;

inline constexpr NSStringEncoding NSASCIIStringEncoding = 1;
inline constexpr NSStringEncoding NSJapaneseEUCStringEncoding = 3;
inline constexpr NSStringEncoding NSUTF8StringEncoding = 4;
inline constexpr NSStringEncoding NSISOLatin1StringEncoding = 5;
inline constexpr NSStringEncoding NSShiftJISStringEncoding = 8;
inline constexpr NSStringEncoding NSISOLatin2StringEncoding = 9;
inline constexpr NSStringEncoding NSUnicodeStringEncoding = 10;
inline constexpr NSStringEncoding NSWindowsCP1251StringEncoding = 11;
inline constexpr NSStringEncoding NSWindowsCP1252StringEncoding = 12;
inline constexpr NSStringEncoding NSWindowsCP1253StringEncoding = 13;
inline constexpr NSStringEncoding NSWindowsCP1254StringEncoding = 14;
inline constexpr NSStringEncoding NSWindowsCP1250StringEncoding = 15;
inline constexpr NSStringEncoding NSISO2022JPStringEncoding = 21;
inline constexpr NSStringEncoding NSMacOSRomanStringEncoding = 30;
inline constexpr NSStringEncoding NSUTF16StringEncoding = NSUnicodeStringEncoding;
inline constexpr NSStringEncoding NSUTF16BigEndianStringEncoding = 0x90000100;
inline constexpr NSStringEncoding NSUTF16LittleEndianStringEncoding = 0x94000100;
inline constexpr NSStringEncoding NSUTF32StringEncoding = 0x8c000100;
inline constexpr NSStringEncoding NSUTF32BigEndianStringEncoding = 0x98000100;
inline constexpr NSStringEncoding NSUTF32LittleEndianStringEncoding = 0x9c000100;
// Encodings the platform numbers through its core string encodings
// (0x80000000 | the core number): the Chinese and Korean ones.
inline constexpr NSStringEncoding NSGB18030StringEncoding = 0x80000632;
inline constexpr NSStringEncoding NSGBKStringEncoding = 0x80000631;
inline constexpr NSStringEncoding NSGB2312StringEncoding = 0x80000930;
inline constexpr NSStringEncoding NSBig5StringEncoding = 0x80000A03;
inline constexpr NSStringEncoding NSKoreanEUCStringEncoding = 0x80000940;

// The IANA character-set name ("utf-8", "gbk", "iso-8859-1"); nullopt for an
// encoding this platform does not know.
std::optional<std::string> NSStringEncodingIANACharSetName(NSStringEncoding encoding);
// The encoding an IANA name (any letter case, common aliases such as
// "latin1" or "utf8" too) stands for; nullopt when none is known.
std::optional<NSStringEncoding> NSStringEncodingFromIANACharSetName(std::string_view name);
// Whether every ASCII character is one byte of the same value in the
// encoding (false for the UTF-16 and UTF-32 forms, the stateful ISO-2022-JP
// and unknown encodings).
bool NSStringEncodingIsASCIICompatible(NSStringEncoding encoding);

// The UTF-8 text in the encoding; nullopt when the text is not UTF-8, a
// character has no form in the encoding, or the encoding is unknown.
std::optional<NSData> NSStringDataUsingEncoding(std::string_view text, NSStringEncoding encoding);
// The bytes read in the encoding, as UTF-8; nullopt when they are not valid
// in it or the encoding is unknown.
std::optional<std::string> NSStringFromDataInEncoding(const NSData& data, NSStringEncoding encoding);
