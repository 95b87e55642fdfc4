#include "QVInstallUtils.h"

#include "NSUserDefaults.h"
#include "QVUserManager.h"

bool QVInstallUtils::isInstalled() {
    return NSUserDefaults::standardUserDefaults()->boolForKey(kQVInstalledKey);
}

void QVInstallUtils::setInstalledWithClearInfo(bool clear) {
    NSUserDefaults::standardUserDefaults()->setBool(true, kQVInstalledKey);
    if (clear) {
        QVUserManager::currentUser()->logout();
        QVUserManager::clearSessionContext();
    }
}
