// The envelope of every server response, {"code": …, "message": …, "data": …},
// and the "model classes" a request names for its envelope and its data.
//
// Code 2000 is success. Screens show `message` as the error text. `data` is
// the payload, mapped further by the request's data class when it is a JSON
// object.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

// The envelope code of a successful call.
inline constexpr int32_t kQVNetSuccessCode = 2000;
// The code and message of a response that cannot be read as an envelope.
inline constexpr int32_t kQVNetBadFormatCode = -100;
inline const std::string kQVNetBadFormatMessage = "返回数据格式有误！";

class QVNetBaseModel : public NSObject {
    OBJC_CLASS(QVNetBaseModel, NSObject)
public:
    QVNetBaseModel() = default;

    // Maps a JSON object member by member into a new T (QVNetBaseModel or a
    // subclass); nullptr when the value is not a JSON object. Members that
    // are absent or of the wrong kind keep their defaults.
    template <class T = QVNetBaseModel>
        requires std::derived_from<T, QVNetBaseModel>
    static std::shared_ptr<T> modelWithJSON(const nlohmann::json& object) {
        if (!object.is_object()) return nullptr;
        auto model = std::make_shared<T>();
        static_cast<QVNetBaseModel&>(*model).setValuesFromJSON(object);
        return model;
    }

    // "code": a number (or a string holding one), 0 when absent.
    int32_t code() const { return code_; }
    void setCode(int32_t code) { code_ = code; }
    // "message": the text for the user; "" when absent or not a string.
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    // "data": any JSON value; null when absent.
    const nlohmann::json& data() const { return data_; }
    void setData(nlohmann::json data) { data_ = std::move(data); }

    std::string description() const override;

protected:
    // Fills the model from a JSON object. A subclass that adds members
    // overrides it and calls the base first.
    virtual void setValuesFromJSON(const nlohmann::json& object);

private:
    int32_t code_ = 0;
    std::string message_;
    nlohmann::json data_;
};

// The class of a response's whole body: QVNetBaseModel or a subclass. An
// empty QVRootClass is nil (a request without one never succeeds).
struct QVRootClass {
    std::string name;
    std::function<std::shared_ptr<QVNetBaseModel>(const nlohmann::json&)> mapping;

    explicit operator bool() const { return static_cast<bool>(mapping); }
    // Maps a body; nullptr when it yields nothing (or the class is nil).
    std::shared_ptr<QVNetBaseModel> map(const nlohmann::json& body) const { return mapping ? mapping(body) : nullptr; }

    template <class T>
        requires std::derived_from<T, QVNetBaseModel>
    static QVRootClass of() {
        return {T::class_()->name(), [](const nlohmann::json& j) -> std::shared_ptr<QVNetBaseModel> {
                    return QVNetBaseModel::modelWithJSON<T>(j);
                }};
    }
};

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
