/*
 * Registers the class and creates its one shared instance on the first instance() call.
 */
#include "QVPushMessageManager/QVPushMessageManager.h"

OBJC_REGISTER(QVPushMessageManager);

std::shared_ptr<QVPushMessageManager> QVPushMessageManager::instance() {
    static const std::shared_ptr<QVPushMessageManager> shared = std::make_shared<QVPushMessageManager>();
    return shared;
}
