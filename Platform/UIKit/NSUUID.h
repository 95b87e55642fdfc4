// Random UUIDs.
#pragma once

#include <string>

// A new random (version 4) UUID in canonical text: 36 characters, upper-case
// hexadecimal digits in groups of 8-4-4-4-12 joined by "-".
class NSUUID {
public:
    NSUUID();
    const std::string& UUIDString() const { return text_; }

private:
    std::string text_;
};
