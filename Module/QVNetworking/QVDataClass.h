// The "model class" a request names for the `data` of its envelopes, and
// how a success callback reads the data object it got.
#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include <nlohmann/json.hpp>

// The class of an envelope's `data` when it is a JSON object. The mapped
// object travels to the success callback in a std::any as std::shared_ptr<T>;
// read it with QVDataObject<T>().
//
// A model is either a class with `static std::shared_ptr<T> modelWithJSON(const
// nlohmann::json&)` (nullptr = nothing) or a plain struct with an nlohmann
// from_json (a throwing conversion yields nothing).
//
// `dictionary()` stands for the plain dictionary class: it never yields a
// mapped object, so requests that keep it get the raw JSON. An empty
// QVDataClass is nil, which behaves the same.
struct QVDataClass {
    std::string name;
    std::function<std::any(const nlohmann::json&)> mapping;  // empty any = nothing

    explicit operator bool() const { return static_cast<bool>(mapping); }
    std::any map(const nlohmann::json& object) const { return mapping ? mapping(object) : std::any(); }

    static QVDataClass dictionary() {
        return {"NSDictionary", [](const nlohmann::json&) { return std::any(); }};
    }

    template <class T>
    static QVDataClass of() {
        return {typeid(T).name(), [](const nlohmann::json& j) -> std::any {
                    if constexpr (requires { { T::modelWithJSON(j) } -> std::convertible_to<std::shared_ptr<T>>; }) {
                        std::shared_ptr<T> model = T::modelWithJSON(j);
                        return model ? std::any(model) : std::any();
                    } else {
                        try {
                            return std::any(std::make_shared<T>(j.template get<T>()));
                        } catch (const nlohmann::json::exception&) {
                            return std::any();
                        }
                    }
                }};
    }
};

// The data object of a success callback as a T, or nullptr when it is
// something else (the raw JSON, or nothing).
template <class T>
std::shared_ptr<T> QVDataObject(const std::any& data) {
    if (const auto* p = std::any_cast<std::shared_ptr<T>>(&data)) return *p;
    return nullptr;
}
// The data object as raw JSON (the envelope's `data` as it came), or nullptr
// when the callback got a mapped object or nothing.
inline const nlohmann::json* QVRawData(const std::any& data) {
    return std::any_cast<nlohmann::json>(&data);
}
