// How objects of one model class become request parameters: the methods it
// applies to and the root key path the parameters are grouped under. The
// object's parameters are its JSON form (LWHTTPModel's field table).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LWNetworking/Core/LWHTTPModel.h"
#include "LWNetworking/Network/PXObjectRequestOperation.h"

struct PXRequestDescriptor {
    PXObjectClass objectClass;
    PXRequestMethod method = PXRequestMethodAny;
    std::optional<std::string> rootKeyPath;
    // The object's parameters; the JSON form of the model unless replaced.
    std::function<nlohmann::json(const LWHTTPModel&)> parameterize;

    template <class M>
    static PXRequestDescriptor forModel(std::optional<std::string> rootKeyPath = std::nullopt,
                                        PXRequestMethod method = PXRequestMethodAny) {
        return {PXObjectClass::of<M>(), method, std::move(rootKeyPath), nullptr};
    }
    nlohmann::json parametersOfObject(const LWHTTPModel& object) const {
        return parameterize ? parameterize(object) : object.modelToJSONObject();
    }
    bool operator==(const PXRequestDescriptor& other) const {
        return objectClass.name == other.objectClass.name && method == other.method &&
               rootKeyPath == other.rootKeyPath;
    }
};
