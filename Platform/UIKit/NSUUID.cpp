/*
 * Fills sixteen bytes from the random device, stamps the version and variant bits over them and
 * keeps the formatted text, so the string is built once, at construction.
 */
#include "UIKit/NSUUID.h"

#include <cstdint>
#include <cstdio>
#include <random>

NSUUID::NSUUID() {
    std::random_device device;
    uint8_t bytes[16];
    // Each 32-bit draw supplies four bytes, so four draws fill the array.
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        const uint32_t r = device();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    text_ = text;
}
