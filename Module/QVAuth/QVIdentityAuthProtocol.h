// The services the identity screens tell, found in the service registry
// (QVMediator) under their protocol names.
#pragma once

#include <memory>

#include "QVUser/QVUser.h"

inline constexpr const char* kQVIdentityAuthProtocol = "QVIdentityAuthProtocol";
inline constexpr const char* kQVUserServiceProtocol = "QVUserServiceProtocol";

// Told by the face and ID-card screens when the real-person check passed.
class QVIdentityAuthProtocol {
public:
    virtual ~QVIdentityAuthProtocol() = default;
    virtual void onIdentityAuthResult(bool result) = 0;
};

// Told by the real-name screen after a submission opened from "homepage".
class QVUserServiceProtocol {
public:
    virtual ~QVUserServiceProtocol() = default;
    virtual void refreshUserStatus(const std::shared_ptr<QVUser>& user) = 0;
};
