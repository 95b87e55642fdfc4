/*
 * Percent-encodes a string for use as one query value, with the allowed set built once: "a&b"
 * becomes "a%26b".
 */
#include "QVServices/QVPercentEncoding.h"

#include "Foundation/NSCharacterSet.h"

std::string QVPercentEncodedComponent(const std::string& value) {
    static const NSCharacterSet unreserved = NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    return stringByAddingPercentEncodingWithAllowedCharacters(value, unreserved);
}
