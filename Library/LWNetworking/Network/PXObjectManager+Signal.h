// The object manager's requests as signals: the operation for an object,
// enqueued when the signal is first subscribed, the finished operation as
// its one value. With a retry count the request starts at once, each attempt
// with a new operation, and every subscriber gets the same outcome.
#pragma once

#include <memory>
#include <string>

#include "LWNetworking/Network/LWOperationHelper.h"

// An empty signal when no request can be built for the object (no route for
// it, parameters that cannot be merged).
LWOperationSignal rac_operationWithObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                          PXRequestMethod method, const std::string& path,
                                          const nlohmann::json& parameters);
LWOperationSignal rac_operationWithObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                          PXRequestMethod method, const std::string& path,
                                          const nlohmann::json& parameters, int retryCount);
// Cold: every subscription makes and enqueues a new operation; disposing of
// the subscription cancels it.
LWOperationSignal rac_startNewOperationWithObject(const std::shared_ptr<PXObjectManager>& manager,
                                                  const PXObjectPtr& object, PXRequestMethod method,
                                                  const std::string& path, const nlohmann::json& parameters);

LWOperationSignal rac_getObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                const std::string& path, const nlohmann::json& parameters);
LWOperationSignal rac_getObjectsAtPath(const std::shared_ptr<PXObjectManager>& manager, const std::string& path,
                                       const nlohmann::json& parameters);
LWOperationSignal rac_postObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                 const std::string& path, const nlohmann::json& parameters);
LWOperationSignal rac_putObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                const std::string& path, const nlohmann::json& parameters);
LWOperationSignal rac_deleteObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                   const std::string& path, const nlohmann::json& parameters);
LWOperationSignal rac_patchObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                  const std::string& path, const nlohmann::json& parameters);
