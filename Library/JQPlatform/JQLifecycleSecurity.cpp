/*
 * Reads a pointer out of a named section of the running executable and copies the string it points
 * to into the caller's own storage.
 */
#include "JQPlatform/JQLifecycleSecurity.h"

#include <cstring>
#include <mutex>

#include "Runtime/Sections.h"

std::optional<std::string> JQLifecycleSecurity::readEncryptorPwd() {
    // The image holding this code is found once per process.
    static std::once_flag once;
    static objc::ImageSection section;
    std::call_once(once, [] {
        section = objc::sectionInImageContaining(reinterpret_cast<const void*>(&JQLifecycleSecurity::readEncryptorPwd),
                                                 kJQLifecycleSecuritySection);
    });
    if (!section || section.size < sizeof(const char*)) return std::nullopt;
    const char* text = nullptr;
    // Copies the address bytewise, so the section start need not be aligned for a pointer.
    std::memcpy(&text, section.start, sizeof text);
    if (!text) return std::nullopt;
    return std::string(text);
}
