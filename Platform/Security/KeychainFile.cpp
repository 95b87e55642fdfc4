/*
 * Stores keychain items in a JSON file whose item data is encrypted one by one with AES-256-GCM,
 * while the attributes stay readable. The key is kept apart from the file, in the kernel keyring
 * or in a ".key" file beside it. Loading checks the layout first, then fetches the key and opens
 * each item; saving seals all items again and swaps the new file in with a rename. Content that
 * can't be used is moved to ".corrupt" and the keychain starts empty, whereas a read that merely
 * fails reports errSecIO and leaves the files alone. Items are held in memory in items_, which
 * load replaces and save writes out.
 */
#include "Security/KeychainFile.h"
#include "Security/KeychainKeyring.h"

#include "Foundation/KVPosixIO.h"
#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSLog.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::security {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// itemsOf refuses any other number, and load then moves the file aside. Raising it without reading
// the old format as well would empty existing keychains.
constexpr int kFormat = 1;
// These sizes are part of the stored format: a key file of another length counts as damaged, and
// an IV or tag of another length fails to unseal.
constexpr size_t kKeySize = 32;
constexpr size_t kIVSize = 12;
constexpr size_t kTagSize = 16;

// The device key; wiped when it goes out of scope.
struct DeviceKey {
    std::array<unsigned char, kKeySize> bytes{};
    DeviceKey() = default;
    DeviceKey(const DeviceKey&) = delete;
    DeviceKey& operator=(const DeviceKey&) = delete;
    // OPENSSL_cleanse is used because a plain memset before the end of an object's life may be
    // optimized away.
    ~DeviceKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

void report(const std::string& message) {
    NSLog("Keychain: %s", message.c_str());
}

// ------------------------------------------------------------ small file I/O

struct Fd {
    // Minus one means nothing to close; writeTempBeside sets it after closing by hand.
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Missing is kept apart from Failed because callers may start afresh on the first, but must not
// treat existing data as gone on the second.
enum class ReadResult { Ok, Missing, Failed };

ReadResult readWholeFile(const std::string& path, std::string& out) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Only ENOENT counts as missing; a permission error, for example, is Failed.
    if (f.fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    out.clear();
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            // A read interrupted by a signal has transferred nothing and is simply repeated.
            if (errno == EINTR) continue;
            return ReadResult::Failed;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return ReadResult::Ok;
}

// A fresh private file beside `path`, filled with `contents` and synced.
// Answers its name, or nothing on failure (no file left behind).
std::optional<std::string> writeTempBeside(const std::string& path, const void* contents, size_t size) {
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep names apart between processes and threads: process 42 writes
    // "x.tmp.42.0", then "x.tmp.42.1". Staying in the same directory also keeps it on the same
    // file system, which the later rename or link needs.
    std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    Fd f(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (f.fd < 0) return std::nullopt;
    // The mode given to open is cut down by the umask, so it is set again here. The sync comes
    // before the file gets its final name, so that after a crash the name does not lead to
    // unwritten contents.
    bool ok = ::fchmod(f.fd, 0600) == 0 && kv::io::writeAll(f.fd, contents, size) && ::fsync(f.fd) == 0;
    // The descriptor is taken out of f first, or its destructor would close the number again,
    // perhaps after another thread has been given it. A failing close can report a lost write, so
    // it counts as failure.
    if (::close(std::exchange(f.fd, -1)) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return std::nullopt;
    }
    return temp;
}

bool ensureParentDirectory(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent part and lies in the current directory.
    if (parent.empty()) return true;
    return kvCreatePrivateDirectories(parent.string());
}

// Makes a rename, link or unlink in the directory last through a crash. It is best effort: by then
// the change is already visible, so failures are ignored.
void syncDirectoryOf(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    Fd d(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0) ::fsync(d.fd);
}

// The rename replaces an earlier ".corrupt" file, so only the latest one is kept.
bool moveAside(const std::string& path) {
    std::string target = path + ".corrupt";
    if (::rename(path.c_str(), target.c_str()) != 0) {
        report("could not move " + path + " aside");
        return false;
    }
    return true;
}

// ------------------------------------------------------------ encoding

std::string base64Encode(const unsigned char* data, size_t size) {
    // Every started group of 3 bytes becomes 4 characters: a 12-byte IV gives 16, a 16-byte tag
    // gives 24. EVP_EncodeBlock also writes a closing NUL, which falls on the string's own
    // terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::vector<unsigned char>> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    // Empty text is valid and stands for no bytes, as the ciphertext of an item with empty data
    // does.
    if (text.empty()) return out;
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes. A 16-byte tag is 24 characters ending in "==",
    // decodes to 18, and is cut back to 16 here.
    size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

// These names are written to the file, so changing one makes files that contain it unreadable to
// itemsOf.
const char* accessibilityName(SecAccessibility a) {
    switch (a) {
        case SecAccessibility::WhenUnlocked: return "WhenUnlocked";
        case SecAccessibility::AfterFirstUnlock: return "AfterFirstUnlock";
        case SecAccessibility::WhenPasscodeSetThisDeviceOnly: return "WhenPasscodeSetThisDeviceOnly";
        case SecAccessibility::WhenUnlockedThisDeviceOnly: return "WhenUnlockedThisDeviceOnly";
        case SecAccessibility::AfterFirstUnlockThisDeviceOnly: return "AfterFirstUnlockThisDeviceOnly";
    }
    return "WhenUnlocked";
}

// Searches with accessibilityName, so both directions share one set of names. A new enumerator
// must be added to this list as well as to the switch; otherwise save writes a name that load
// refuses, and the whole file is moved aside.
std::optional<SecAccessibility> accessibilityFromName(const std::string& name) {
    for (auto a : {SecAccessibility::WhenUnlocked, SecAccessibility::AfterFirstUnlock,
                   SecAccessibility::WhenPasscodeSetThisDeviceOnly, SecAccessibility::WhenUnlockedThisDeviceOnly,
                   SecAccessibility::AfterFirstUnlockThisDeviceOnly})
        if (name == accessibilityName(a)) return a;
    return std::nullopt;
}

// The sealed data is bound to its item's key, so data cannot be moved from
// one item to another in the file without failing authentication.
std::string associatedData(const SecItemAttributes& a) {
    // The JSON array keeps the fields apart: account "ab" with service "c" differs from "a" with
    // "bc". Changing the members or their order makes all stored items fail to unseal.
    return json::array({"genp", a.account, a.service, a.accessGroup}).dump();
}

// ------------------------------------------------------------ the device key

std::string keyPathFor(const std::string& keychainPath) { return keychainPath + ".key"; }

// The outcome of reading the device key.
struct KeyLoad {
    // The key is set exactly when the state is Ok, so callers may test either.
    enum class State { Ok, Missing, Damaged, Failed } state = State::Failed;
    std::unique_ptr<DeviceKey> key;
};

// Reads the device key file. A key file of the wrong size is moved aside and
// answers Damaged. With `create`, a missing or damaged key is replaced by
// fresh random bytes; two creators racing end up with the same key (the loser
// reads the winner's). Failed means the key could not be read or written.
KeyLoad loadFileKey(const std::string& keychainPath, bool create) {
    using State = KeyLoad::State;
    const std::string path = keyPathFor(keychainPath);
    // One pass is not always enough: a damaged key is moved aside in one and replaced in the next,
    // and a creator that loses the race reads the winner's key on the following pass.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string bytes;
        ReadResult r = readWholeFile(path, bytes);
        if (r == ReadResult::Failed) return {State::Failed, nullptr};
        if (r == ReadResult::Ok) {
            auto key = std::make_unique<DeviceKey>();
            bool good = bytes.size() == kKeySize;
            if (good) std::copy(bytes.begin(), bytes.end(), key->bytes.begin());
            // The string held a second copy of the key, which DeviceKey's destructor does not
            // reach.
            OPENSSL_cleanse(bytes.data(), bytes.size());
            if (good) {
                ::chmod(path.c_str(), 0600);
                return {State::Ok, std::move(key)};
            }
            report("device key " + path + " is damaged; it is moved to " + path + ".corrupt");
            // The damaged file must be out of the way first, since link() below cannot replace it.
            if (!moveAside(path)) return {State::Failed, nullptr};
            if (!create) return {State::Damaged, nullptr};
            continue;
        }
        // Loading passes create as false: a new random key could not open data sealed with the old
        // one.
        if (!create) return {State::Missing, nullptr};
        auto key = std::make_unique<DeviceKey>();
        if (RAND_bytes(key->bytes.data(), static_cast<int>(kKeySize)) != 1) return {State::Failed, nullptr};
        if (!ensureParentDirectory(path)) return {State::Failed, nullptr};
        // The key is complete and synced under a temporary name before it is linked, so another
        // process never reads half a key at the final path.
        auto temp = writeTempBeside(path, key->bytes.data(), kKeySize);
        if (!temp) return {State::Failed, nullptr};
        // link() never replaces an existing file: whoever links first wins.
        int linked = ::link(temp->c_str(), path.c_str());
        // Saved at once, because the unlink that follows may change errno.
        int linkErrno = errno;
        ::unlink(temp->c_str());
        if (linked == 0) {
            syncDirectoryOf(path);
            return {State::Ok, std::move(key)};
        }
        // EEXIST means another creator was first; the loop goes round to read its key, and the one
        // made here is dropped.
        if (linkErrno != EEXIST) return {State::Failed, nullptr};
    }
    return {State::Failed, nullptr};
}

// Reads the device key from the kernel keyring where there is one, else
// from its file (loadFileKey). A key file found while the keyring has none
// is moved into the keyring and deleted: stored first, deleted after, so
// the key is never in neither place. A file whose key differs from the one
// in the keyring (another keychain file's) stays in use as it is. A new key
// is made through the file, whose creation settles a race between two
// processes, and then moved.
KeyLoad loadDeviceKey(const std::string& keychainPath, bool create) {
    using State = KeyLoad::State;
    const std::optional<KeychainKeyring> keyring = KeychainKeyring::open();
    if (!keyring) return loadFileKey(keychainPath, create);
    const std::string path = keyPathFor(keychainPath);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The file is looked at before the keyring and never created here, so a key left over from
        // file storage is found and moved.
        KeyLoad file = loadFileKey(keychainPath, /*create=*/false);
        if (file.state == State::Failed) return file;
        auto held = std::make_unique<DeviceKey>();
        const KeychainKeyring::Read read = keyring->read(held->bytes.data(), kKeySize);
        if (file.key) {
            if (read == KeychainKeyring::Read::Missing) {
                // If the keyring does not take the key, the file remains its only home and is used
                // as before.
                if (!keyring->store(file.key->bytes.data(), kKeySize)) return file;
            } else if (read != KeychainKeyring::Read::Found || held->bytes != file.key->bytes) {
                return file;
            }
            // Reached only when the keyring holds the same bytes as the file. Should the unlink
            // fail, the next call finds both equal and tries again.
            if (::unlink(path.c_str()) == 0) syncDirectoryOf(path);
            return file;
        }
        if (read == KeychainKeyring::Read::Found) return {State::Ok, std::move(held)};
        // Stops here even with create: the keyring may still hold the key that existing items were
        // sealed with, and a new one would not open them.
        if (read == KeychainKeyring::Read::Failed) {
            report("the keychain's device key " + keyring->name() + " in the kernel keyring cannot be read");
            return {State::Failed, nullptr};
        }
        if (!create) return {file.state, nullptr};
        // The new key is not returned from here. The next pass reads it from the file, or from the
        // keyring if another process has moved it already, and finishes the move.
        KeyLoad made = loadFileKey(keychainPath, /*create=*/true);
        if (!made.key) return made;
    }
    return {State::Failed, nullptr};
}

// ------------------------------------------------------------ AES-256-GCM

struct CipherCtx {
    // May be null when allocation fails; seal and unseal test it before use, and freeing null does
    // nothing.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    CipherCtx() = default;
    CipherCtx(const CipherCtx&) = delete;
    CipherCtx& operator=(const CipherCtx&) = delete;
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

std::optional<json> seal(const DeviceKey& key, const SecItemAttributes& attributes, const SecItemData& plain) {
    std::array<unsigned char, kIVSize> iv{};
    // GCM must not use the same IV twice under one key, so each call draws a new one, even for an
    // item whose data has not changed.
    if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) return std::nullopt;
    const std::string aad = associatedData(attributes);
    CipherCtx c;
    // GCM output is as long as its input, so 5 bytes stay 5. The extra room also keeps out.data()
    // non-null for empty data, as a null output would mark the input as associated data.
    std::vector<unsigned char> out(plain.size() + 16);
    std::array<unsigned char, kTagSize> tag{};
    int len = 0, total = 0;
    // The order matters: cipher, IV length, key and IV, associated data (the update with a null
    // output), then the data itself.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIVSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(c.ctx, out.data(), &len, plain.data(), static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    total = len;
    // Adds no bytes in GCM but completes the tag, which can be fetched only after this call.
    if (EVP_EncryptFinal_ex(c.ctx, out.data() + total, &len) != 1) return std::nullopt;
    total += len;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) != 1)
        return std::nullopt;
    return json{{"iv", base64Encode(iv.data(), iv.size())},
                {"ct", base64Encode(out.data(), static_cast<size_t>(total))},
                {"tag", base64Encode(tag.data(), tag.size())}};
}

// Reverses seal. The attributes must equal those used for sealing, since they are authenticated
// with the data; a wrong shape, encoding, length or tag answers nothing.
std::optional<SecItemData> unseal(const DeviceKey& key, const SecItemAttributes& attributes, const json& sealed) {
    if (!sealed.is_object()) return std::nullopt;
    auto field = [&](const char* name) -> std::optional<std::vector<unsigned char>> {
        auto it = sealed.find(name);
        if (it == sealed.end() || !it->is_string()) return std::nullopt;
        return base64Decode(it->get<std::string>());
    };
    auto iv = field("iv"), ct = field("ct"), tag = field("tag");
    // The lengths are checked here because OpenSSL is given bare pointers and reads kIVSize and
    // kTagSize bytes from them.
    if (!iv || !ct || !tag || iv->size() != kIVSize || tag->size() != kTagSize) return std::nullopt;
    const std::string aad = associatedData(attributes);
    CipherCtx c;
    SecItemData plain(ct->size() + 16);
    int len = 0, total = 0;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kIVSize), nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), iv->data()) != 1 ||
        EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_DecryptUpdate(c.ctx, plain.data(), &len, ct->data(), static_cast<int>(ct->size())) != 1)
        return std::nullopt;
    total = len;
    // The update above has already produced plaintext that is not yet verified. Only the final
    // call compares the tag, so on a mismatch the buffer is wiped and nothing is returned.
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag->data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, plain.data() + total, &len) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    total += len;
    plain.resize(static_cast<size_t>(total));
    return plain;
}

// ------------------------------------------------------------ item records

struct SealedItem {
    SecItemAttributes attributes;
    // Still encrypted, so the layout of the whole file can be checked before the device key is
    // needed.
    json sealed;
};

std::optional<std::string> stringMember(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Answers the items of a parsed file, or nothing when its shape is wrong.
std::optional<std::vector<SealedItem>> itemsOf(const json& root) {
    // All or nothing: one record with a missing member, another class or an unknown accessibility
    // name refuses the whole file.
    if (!root.is_object()) return std::nullopt;
    auto format = root.find("format");
    auto items = root.find("items");
    if (format == root.end() || *format != kFormat || items == root.end() || !items->is_array())
        return std::nullopt;
    std::vector<SealedItem> out;
    for (const auto& record : *items) {
        if (!record.is_object()) return std::nullopt;
        auto itemClass = stringMember(record, "class");
        auto account = stringMember(record, "account");
        auto service = stringMember(record, "service");
        auto group = stringMember(record, "accessGroup");
        auto accessibleName = stringMember(record, "accessible");
        auto data = record.find("data");
        if (!itemClass || *itemClass != "genp" || !account || !service || !group || !accessibleName ||
            data == record.end())
            return std::nullopt;
        auto accessible = accessibilityFromName(*accessibleName);
        if (!accessible) return std::nullopt;
        SealedItem item;
        item.attributes = {kSecClassGenericPassword, *account, *service, *group, *accessible};
        item.sealed = *data;
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace

KeychainFile::KeychainFile(std::string path) : path_(std::move(path)) {}

OSStatus KeychainFile::load() {
    items_.clear();
    std::string text;
    switch (readWholeFile(path_, text)) {
        // No file yet is the normal first start: an empty keychain and success.
        case ReadResult::Missing: return errSecSuccess;
        case ReadResult::Failed: return errSecIO;
        case ReadResult::Ok: break;
    }

    // Also drops items opened before the fault was found, so a partial list is never left behind.
    // Success here means the file was moved and the keychain is empty; if the move fails, the
    // answer is errSecIO.
    auto corrupt = [&](const std::string& why) -> OSStatus {
        items_.clear();
        report("keychain file " + path_ + " is unreadable (" + why + "); it is moved to " + path_ +
               ".corrupt and the keychain starts empty");
        return moveAside(path_) ? errSecSuccess : errSecIO;
    };

    // With exceptions off, a syntax error gives a discarded value, tested next.
    json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return corrupt("not JSON");
    auto sealedItems = itemsOf(root);
    if (!sealedItems) return corrupt("unexpected layout");
    // A file without items needs no key, so a missing one is no fault here.
    if (sealedItems->empty()) return errSecSuccess;

    // Without its key the data can never be opened again; a key that merely
    // cannot be read now leaves everything in place.
    KeyLoad loaded = loadDeviceKey(path_, /*create=*/false);
    if (loaded.state == KeyLoad::State::Failed) return errSecIO;
    if (!loaded.key) return corrupt("device key missing or damaged");
    for (const auto& sealed : *sealedItems) {
        auto plain = unseal(*loaded.key, sealed.attributes, sealed.sealed);
        if (!plain) return corrupt("item data fails authentication");
        items_.push_back({sealed.attributes, std::move(*plain)});
    }
    return errSecSuccess;
}

OSStatus KeychainFile::save() {
    if (!ensureParentDirectory(path_)) return errSecIO;
    json records = json::array();
    // An empty keychain is written without touching or creating a device key.
    if (!items_.empty()) {
        KeyLoad loaded = loadDeviceKey(path_, /*create=*/true);
        if (!loaded.key) return errSecIO;
        for (const auto& item : items_) {
            auto sealed = seal(*loaded.key, item.attributes, item.data);
            // Nothing has been written yet, so a failure here leaves the previous file as it was.
            if (!sealed) return errSecIO;
            records.push_back({{"class", "genp"},
                               {"account", item.attributes.account},
                               {"service", item.attributes.service},
                               {"accessGroup", item.attributes.accessGroup},
                               {"accessible", accessibilityName(item.attributes.accessible)},
                               {"data", std::move(*sealed)}});
        }
    }
    // Names were checked to be valid text when they came in, so the dump cannot throw.
    const std::string text = json{{"format", kFormat}, {"items", std::move(records)}}.dump(2);
    auto temp = writeTempBeside(path_, text.data(), text.size());
    if (!temp) return errSecIO;
    // The rename replaces the old file in one step: a reader sees either the old contents or the
    // new, never a mixture.
    if (::rename(temp->c_str(), path_.c_str()) != 0) {
        ::unlink(temp->c_str());
        return errSecIO;
    }
    syncDirectoryOf(path_);
    return errSecSuccess;
}

// Tries the same dump that save performs, which throws on text that is not valid UTF-8, such as a
// lone 0xFF byte. Names must pass this before they become item attributes, because save does not
// catch the exception.
bool isValidText(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

std::string homeDirectory() {
    // An empty HOME is treated like an unset one, and the user database is asked instead.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no fixed limit; 16384 bytes are used then.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    // The call can return 0 with found still null when the user has no entry. The directory text
    // lies in buf and is copied into the result before buf is freed.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return ".";
}

}  // namespace kv::security
