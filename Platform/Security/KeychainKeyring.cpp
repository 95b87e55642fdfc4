#include "Security/KeychainKeyring.h"

#include <keyutils.h>
#include <openssl/crypto.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kv::security {

namespace {

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

key_serial_t find(const std::string& name) {
    return static_cast<key_serial_t>(::keyctl_search(KEY_SPEC_USER_KEYRING, "user", name.c_str(), 0));
}

}  // namespace

std::optional<KeychainKeyring> KeychainKeyring::open() {
    if (setting("KV_KEYCHAIN_KEYRING") == "off") return std::nullopt;
    std::string name = setting("KV_KEYCHAIN_KEY_NAME");
    if (name.empty()) name = kKeychainKeyringDefaultName;
    // Containers often filter the keyring calls (ENOSYS, EPERM); asking for
    // the user keyring, made on demand, tells whether they work here.
    if (::keyctl_get_keyring_ID(KEY_SPEC_USER_KEYRING, 1) < 0) return std::nullopt;
    return KeychainKeyring(std::move(name));
}

KeychainKeyring::Read KeychainKeyring::read(unsigned char* out, size_t size) const {
    const key_serial_t key = find(name_);
    if (key < 0) return errno == ENOKEY || errno == EKEYREVOKED || errno == EKEYEXPIRED ? Read::Missing : Read::Failed;
    // One byte more than expected shows a key of the wrong size.
    std::vector<unsigned char> buffer(size + 1);
    const long length = ::keyctl_read(key, reinterpret_cast<char*>(buffer.data()), buffer.size());
    const bool good = length == static_cast<long>(size);
    if (good) std::memcpy(out, buffer.data(), size);
    OPENSSL_cleanse(buffer.data(), buffer.size());
    return good ? Read::Found : Read::Failed;
}

bool KeychainKeyring::store(const unsigned char* bytes, size_t size) const {
    const key_serial_t key = ::add_key("user", name_.c_str(), bytes, size, KEY_SPEC_USER_KEYRING);
    if (key < 0) return false;
    // Readable by this user's processes whether or not they possess the
    // keyring (another login session of the same user), by no one else.
    ::keyctl_setperm(key, KEY_POS_ALL | KEY_USR_VIEW | KEY_USR_READ | KEY_USR_WRITE | KEY_USR_SEARCH |
                              KEY_USR_SETATTR);
    return true;
}

bool KeychainKeyring::remove() const {
    const key_serial_t key = find(name_);
    if (key < 0) return errno == ENOKEY;
    return ::keyctl_unlink(key, KEY_SPEC_USER_KEYRING) == 0;
}

}  // namespace kv::security
