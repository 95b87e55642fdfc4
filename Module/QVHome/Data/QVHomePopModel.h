// The answer of the float-icon query: the picture floating over the home
// tab and where a tap on it leads.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Runtime/Runtime.h"

class QVHomePopModel : public NSObject {
    OBJC_CLASS(QVHomePopModel, NSObject)
public:
    std::string jumpUrl;
    std::string pictureUrl;

    static std::shared_ptr<QVHomePopModel> modelWithJSON(const nlohmann::json& object);
};
