// Whether the app has run since it was installed. The keychain store outlives
// an uninstall while the user defaults do not, so a member found without the
// flag was left behind by an earlier install and is cleared.
#pragma once

inline constexpr const char* kQVInstalledKey = "kQVInstalled";

class QVInstallUtils {
public:
    QVInstallUtils() = delete;

    // The user default "kQVInstalled"; false when absent.
    static bool isInstalled();
    // Stores true under "kQVInstalled". With clear, also empties the stored
    // member record (QVUser::logout, which posts nothing) and resets the
    // session context (token and tag headers, storage prefix) that launch
    // filled from it.
    static void setInstalledWithClearInfo(bool clear);
};
