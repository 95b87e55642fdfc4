// The address of the customer-service web page for the current member. The
// member's ids and mobile are percent-encoded into it, so a value can never
// add or change a parameter of the page.
#pragma once

#include <memory>
#include <string>

#include "Runtime/Runtime.h"

class QVCustomerServiceManager : public NSObject {
    OBJC_CLASS(QVCustomerServiceManager, NSObject)
public:
    static std::shared_ptr<QVCustomerServiceManager> sharedInstance();

    const std::string& appkey() const { return appkey_; }
    void setAppkey(std::string appkey) { appkey_ = std::move(appkey); }

    // "<H5 host>/qv/answer/index?appConfig=1_1_2&k=…&robotShuntSwitch=1&level=0&u=…&n=…&m=…&entranceType=…"
    std::string getSessionUrl(int entranceType) const;

private:
    std::string appkey_;
};
