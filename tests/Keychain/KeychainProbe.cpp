// keychain-probe: one keychain call in a process of its own, on the keychain
// of KV_KEYCHAIN, for tests that need a fresh process to open it again.
//
//   keychain-probe write ACCOUNT TEXT   adds a generic password; exit 0 when stored
//   keychain-probe read ACCOUNT         prints its data; exit 0 when found
#include <cstdio>
#include <string>

#include "Security/Security.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string command = argv[1];
    SecItemQuery query;
    query.itemClass = kSecClassGenericPassword;
    query.account = argv[2];
    if (command == "write" && argc == 4) {
        const std::string text = argv[3];
        query.valueData = SecItemData(text.begin(), text.end());
        const OSStatus status = SecItemAdd(query);
        std::printf("status %d\n", static_cast<int>(status));
        return status == errSecSuccess ? 0 : 1;
    }
    if (command == "read") {
        query.returnData = true;
        SecItemResult result;
        const OSStatus status = SecItemCopyMatching(query, &result);
        if (status != errSecSuccess || !result.data) {
            std::printf("status %d\n", static_cast<int>(status));
            return 1;
        }
        std::printf("%s", std::string(result.data->begin(), result.data->end()).c_str());
        return 0;
    }
    return 2;
}
