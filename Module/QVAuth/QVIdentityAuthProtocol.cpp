/*
 * Marks the current user verified, then persists so the saved copy carries the new status.
 */
#include "QVAuth/QVIdentityAuthProtocol.h"

#include "QVUser/QVUserManager.h"

void QVIdentityAuthMarkVerified() {
    auto user = QVUserManager::currentUser();
    user->setVerifyStatus(kQVVerifyStatusVerified);
    user->persist();
}
