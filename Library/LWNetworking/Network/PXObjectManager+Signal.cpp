/*
 * Turns object requests into signals along two paths. The plain path builds one operation at once
 * and hands it to rac_enqueueInManager, so a request that cannot be built shows up as an empty
 * signal and not as an error. The retry path builds inside the subscription, so each attempt gets
 * a new operation and a failed build arrives as an error. The verb helpers at the end take the
 * plain path and differ in the method bit and the object they pass.
 */
#include "LWNetworking/Network/PXObjectManager+Signal.h"

LWOperationSignal rac_operationWithObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                          PXRequestMethod method, const std::string& path,
                                          const nlohmann::json& parameters) {
    if (!manager) return {};
    auto operation = manager->appropriateObjectRequestOperationWithObject(object, method, path, parameters);
    // The reason for a failed build is not passed on here: no error pointer is given to the
    // manager.
    if (!operation) return {};
    return rac_enqueueInManager(operation, manager);
}

LWOperationSignal rac_startNewOperationWithObject(const std::shared_ptr<PXObjectManager>& manager,
                                                  const PXObjectPtr& object, PXRequestMethod method,
                                                  const std::string& path, const nlohmann::json& parameters) {
    // The signal may be kept long after it is made, so it holds the manager weakly and does not
    // prolong its life.
    std::weak_ptr<PXObjectManager> weakManager = manager;
    return LWOperationSignal::create([weakManager, object, method, path, parameters](
                                         LWOperationSignal::Next next, LWOperationSignal::Error error,
                                         LWOperationSignal::Completed completed) -> LWDisposable {
        // Locked anew for each subscription; the strong reference lasts until the operation has
        // been enqueued.
        auto owner = weakManager.lock();
        NSErrorPtr failure;
        auto operation =
            owner ? owner->appropriateObjectRequestOperationWithObject(object, method, path, parameters, &failure)
                  : nullptr;
        if (!operation) {
            // With the manager gone nothing was built and failure is still null, so that case gets
            // its own text.
            error(failure ? failure
                          : NSError::errorWithDomain(LWNetworkingErrorDomain, PXObjectManagerErrorNoRoute,
                                                     {{NSLocalizedDescriptionKey, "the object manager is gone"}}));
            return [] {};
        }
        // The handlers go in before the enqueue, because the operation may start on another thread
        // right away.
        operation->setCompletionBlockWithSuccess(
            [next, completed](const PXObjectRequestOperationPtr& op, const PXMappingResult&) {
                next(op);
                completed();
            },
            [error](const PXObjectRequestOperationPtr&, const NSErrorPtr& e) { error(e); });
        owner->enqueueObjectRequestOperation(operation);
        std::weak_ptr<PXObjectRequestOperation> weak = operation;
        return [weak] {
            if (auto strong = weak.lock(); strong && !strong->isFinished()) strong->cancel();
        };
    });
}

LWOperationSignal rac_operationWithObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                          PXRequestMethod method, const std::string& path,
                                          const nlohmann::json& parameters, int retryCount) {
    if (retryCount <= 0) return rac_operationWithObject(manager, object, method, path, parameters);
    // retry has to sit inside replay: subscribing again to a replayed signal would repeat the
    // recorded failure instead of sending a new request.
    return rac_startNewOperationWithObject(manager, object, method, path, parameters).retry(retryCount).replay();
}

LWOperationSignal rac_getObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                const std::string& path, const nlohmann::json& parameters) {
    return rac_operationWithObject(manager, object, 1, path, parameters);
}

LWOperationSignal rac_getObjectsAtPath(const std::shared_ptr<PXObjectManager>& manager, const std::string& path,
                                       const nlohmann::json& parameters) {
    // With no object there is nothing to route by, so an empty path yields the empty signal.
    return rac_operationWithObject(manager, nullptr, 1, path, parameters);
}

LWOperationSignal rac_postObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                 const std::string& path, const nlohmann::json& parameters) {
    return rac_operationWithObject(manager, object, 2, path, parameters);
}

LWOperationSignal rac_putObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                const std::string& path, const nlohmann::json& parameters) {
    return rac_operationWithObject(manager, object, 4, path, parameters);
}

LWOperationSignal rac_deleteObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                   const std::string& path, const nlohmann::json& parameters) {
    // For this method, as for GET, the manager leaves the object's own values out; the object
    // serves to find the route.
    return rac_operationWithObject(manager, object, 8, path, parameters);
}

LWOperationSignal rac_patchObject(const std::shared_ptr<PXObjectManager>& manager, const PXObjectPtr& object,
                                  const std::string& path, const nlohmann::json& parameters) {
    return rac_operationWithObject(manager, object, 32, path, parameters);
}
