/*
 * Builds the customer-service page address from the H5 host, the app key and the current member.
 * The member is read on each call, so a changed login shows in the next address.
 */
#include "QVServices/QVCustomerServiceManager.h"

#include "QVNetworking/QVNetConfig.h"
#include "QVServices/QVPercentEncoding.h"
#include "QVUser/QVUserManager.h"

OBJC_REGISTER(QVCustomerServiceManager);

std::shared_ptr<QVCustomerServiceManager> QVCustomerServiceManager::sharedInstance() {
    static const auto manager = std::make_shared<QVCustomerServiceManager>();
    return manager;
}

std::string QVCustomerServiceManager::getSessionUrl(int entranceType) const {
    auto user = QVUserManager::currentUser();
    // Without a user or a value the parameter stays but is empty, as in "&u=&n=&m=".
    const std::string userId = user && user->userId() ? *user->userId() : std::string();
    const std::string mobile = user && user->mobile() ? *user->mobile() : std::string();
    const std::string id = QVPercentEncodedComponent(userId);
    return QVNetConfig::sharedInstance()->getH5Host() + "/qv/answer/index?appConfig=1_1_2&k=" +
           QVPercentEncodedComponent(appkey_) + "&robotShuntSwitch=1&level=0&u=" + id + "&n=" + id +
           "&m=" + QVPercentEncodedComponent(mobile) +
           "&entranceType=" + std::to_string(entranceType);
}
