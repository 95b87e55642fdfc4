// Settings every test program starts with, before any test runs, and hands
// on to the programs it starts.
#include <cstdlib>

namespace {

// The keychain's device key stays in a file beside each test's keychain, so
// a run leaves nothing in the user's kernel keyring. The tests of the key's
// home switch the keyring on themselves, with key names of their own that
// they remove again. A value set from outside is kept.
const bool kKeyringOff = [] {
    ::setenv("KV_KEYCHAIN_KEYRING", "off", /*overwrite=*/0);
    return true;
}();

}  // namespace
