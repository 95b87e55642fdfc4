// Internal to the Security stand-in (KeychainFile.cpp): the kernel key
// retention service as the home of the keychain's device key.
//
// The key is a "user" key in the user keyring of the process's user, named
// for the app: KV_KEYCHAIN_KEY_NAME, else kKeychainKeyringDefaultName. The
// setting KV_KEYCHAIN_KEYRING=off leaves the keyring alone (the key is then
// kept in a file beside the keychain), as does a kernel or sandbox without
// the keyring.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace kv::security {

inline constexpr const char* kKeychainKeyringDefaultName = "korvane-mall:keychain-device-key";

class KeychainKeyring {
public:
    // The keyring named by the settings; nullopt when switched off or when
    // this process cannot use the kernel keyring.
    static std::optional<KeychainKeyring> open();

    const std::string& name() const { return name_; }

    enum class Read { Found, Missing, Failed };
    // Reads the key into out, which must be exactly size bytes long; a key
    // of another size is Failed (left as it is).
    Read read(unsigned char* out, size_t size) const;
    // Stores the key under the name, replacing any key of that name.
    bool store(const unsigned char* bytes, size_t size) const;
    // Removes the key of that name from the user keyring; true when none is left.
    bool remove() const;

private:
    explicit KeychainKeyring(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace kv::security
