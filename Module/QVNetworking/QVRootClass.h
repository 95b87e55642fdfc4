// The "model class" a request names for the whole body of its responses.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVNetBaseModel.h"

// The class of a response's whole body: QVNetBaseModel or a subclass. An
// empty QVRootClass is nil (a request without one never succeeds).
struct QVRootClass {
    std::string name;
    std::function<std::shared_ptr<QVNetBaseModel>(const nlohmann::json&)> mapping;
    // Optional: the same mapping from a body it may take apart (its `data`
    // is moved, not copied); without it, map(json&&) copies.
    std::function<std::shared_ptr<QVNetBaseModel>(nlohmann::json&&)> takingMapping;

    explicit operator bool() const { return static_cast<bool>(mapping); }
    // Maps a body; nullptr when it yields nothing (or the class is nil).
    std::shared_ptr<QVNetBaseModel> map(const nlohmann::json& body) const { return mapping ? mapping(body) : nullptr; }
    // Maps a body the caller no longer needs.
    std::shared_ptr<QVNetBaseModel> map(nlohmann::json&& body) const {
        if (!mapping) return nullptr;
        return takingMapping ? takingMapping(std::move(body)) : mapping(body);
    }

    template <class T>
        requires std::derived_from<T, QVNetBaseModel>
    static QVRootClass of() {
        return {T::class_()->name(),
                [](const nlohmann::json& j) -> std::shared_ptr<QVNetBaseModel> {
                    return QVNetBaseModel::modelWithJSON<T>(j);
                },
                [](nlohmann::json&& j) -> std::shared_ptr<QVNetBaseModel> {
                    return QVNetBaseModel::modelWithJSON<T>(std::move(j));
                }};
    }
};
