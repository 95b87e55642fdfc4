/*
 * Reads and sets the installed flag and, on request, wipes the stored member record.
 */
#include "QVUtils/QVInstallUtils.h"

#include "Foundation/NSUserDefaults.h"
#include "QVUser/QVUserManager.h"

bool QVInstallUtils::isInstalled() {
    return NSUserDefaults::standardUserDefaults()->boolForKey(kQVInstalledKey);
}

void QVInstallUtils::setInstalledWithClearInfo(bool clear) {
    NSUserDefaults::standardUserDefaults()->setBool(true, kQVInstalledKey);
    if (clear) {
        // Called on the record itself, because QVUserManager::logout returns early when userId or
        // token is empty.
        QVUserManager::currentUser()->logout();
        QVUserManager::clearSessionContext();
    }
}
