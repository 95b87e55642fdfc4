// The envelope of every server response, {"code": …, "message": …, "data": …}.
//
// Code 2000 (kQVNetSuccessCode) is success. Screens show `message` as the
// error text. `data` is the payload, mapped further by the request's data
// class (QVDataClass) when it is a JSON object.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVServerCodes.h"
#include "Runtime/Runtime.h"

// The message of a response that cannot be read as an envelope; its code is
// kQVNetBadFormatCode.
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
    // The same from a body nobody needs afterwards: its `data` is moved into
    // the model instead of copied, once every override of setValuesFromJSON
    // has read the body as it came.
    template <class T = QVNetBaseModel>
        requires std::derived_from<T, QVNetBaseModel>
    static std::shared_ptr<T> modelWithJSON(nlohmann::json&& object) {
        if (!object.is_object()) return nullptr;
        auto model = std::make_shared<T>();
        static_cast<QVNetBaseModel&>(*model).takeValuesFromJSON(object);
        return model;
    }

    // "code": a number (or a string holding one), 0 when absent.
    int32_t code() const { return code_; }
    void setCode(int32_t code) { code_ = code; }
    // "message": the text for the user; "" when absent or not a string.
    const std::string& message() const { return message_; }
    void setMessage(std::string message) { message_ = std::move(message); }
    // "data": any JSON value; null when absent. Copied whole from the body,
    // recursively: bodies come from KVJSONParse, whose depth bound keeps
    // that copy shallow.
    const nlohmann::json& data() const { return takenData_ ? *takenData_ : data_; }
    void setData(nlohmann::json data) {
        takenData_ = nullptr;
        data_ = std::move(data);
    }

    std::string description() const override;

protected:
    // Fills the model from a JSON object. A subclass that adds members
    // overrides it and calls the base first.
    virtual void setValuesFromJSON(const nlohmann::json& object);

private:
    void takeValuesFromJSON(nlohmann::json& object);

    int32_t code_ = 0;
    std::string message_;
    nlohmann::json data_;
    // While takeValuesFromJSON runs: the body's `data`, to be moved into
    // data_ when the overrides are done (or dropped by a setData).
    bool takingData_ = false;
    nlohmann::json* takenData_ = nullptr;
};
