// Internal to the Security stand-in: the keychain's file (reading, sealing
// and atomically replacing it) and the items it holds.
#pragma once

#include "Security/SecItem.h"

#include <string>
#include <vector>

namespace kv::security {

struct StoredItem {
    SecItemAttributes attributes;
    SecItemData data;  // plain text in memory only
};

// One read-modify-write of the keychain file. The caller serialises access.
class KeychainFile {
public:
    explicit KeychainFile(std::string path);

    // Reads the file. A missing file is an empty keychain; a file that cannot
    // be understood is reported, moved aside to "<path>.corrupt" and treated as
    // empty. errSecIO when the file cannot be read or moved aside.
    OSStatus load();
    // Seals every item's data and replaces the file atomically (mode 0600).
    OSStatus save();

    std::vector<StoredItem>& items() { return items_; }

private:
    std::string path_;
    std::vector<StoredItem> items_;
};

std::string homeDirectory();
// Whether the text is valid UTF-8 (attribute values are text on the platform).
bool isValidText(const std::string& text);

}  // namespace kv::security
