#include "QVServices/QVCustomerServiceManager.h"

#include "Foundation/NSCharacterSet.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVUser/QVUserManager.h"

OBJC_REGISTER(QVCustomerServiceManager);

namespace {
std::string encoded(const std::string& value) {
    static const NSCharacterSet unreserved = NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    return stringByAddingPercentEncodingWithAllowedCharacters(value, unreserved);
}
}  // namespace

std::shared_ptr<QVCustomerServiceManager> QVCustomerServiceManager::sharedInstance() {
    static const auto manager = std::make_shared<QVCustomerServiceManager>();
    return manager;
}

std::string QVCustomerServiceManager::getSessionUrl(int entranceType) const {
    auto user = QVUserManager::currentUser();
    const std::string userId = user && user->userId() ? *user->userId() : std::string();
    const std::string mobile = user && user->mobile() ? *user->mobile() : std::string();
    return QVNetConfig::sharedInstance()->getH5Host() + "/qv/answer/index?appConfig=1_1_2&k=" + encoded(appkey_) +
           "&robotShuntSwitch=1&level=0&u=" + encoded(userId) + "&n=" + encoded(userId) + "&m=" + encoded(mobile) +
           "&entranceType=" + std::to_string(entranceType);
}
