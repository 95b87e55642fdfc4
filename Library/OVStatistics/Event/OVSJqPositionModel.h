// One node of a page's position chain: a view, a click, a placeholder or an
// awake event, with the values that describe it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSEventProperty.h"

class OVSPageScheme;

enum OVSPositionType : uint64_t {
    OVSPositionPlaceholder = 0,
    OVSPositionView = 1,
    OVSPositionClick = 2,
    OVSPositionAwake = 3,
};

class OVSJqPositionModel {
public:
    OVSJqPositionModel(uint64_t type, std::optional<std::string> sequence)
        : type(type), sequence(std::move(sequence)) {}

    uint64_t type;
    std::optional<std::string> sequence;
    std::optional<std::string> event_name;
    std::optional<std::string> is_return;
    std::optional<std::string> page_name;
    nlohmann::json parameters;  // null or an object
    OVSEventPropertyPtr eventProperty;
    std::optional<std::string> abtest_dis;
    std::optional<std::string> mi;
    std::weak_ptr<OVSPageScheme> pageScheme;

    // {"sequence","eventname","pagename","abtest_dis","parameter","mi"} as text.
    std::string description() const;
    // {"sequence","event_name","page_name","abtest_dis","parameters","mi"},
    // nil values as ""; the page name is resolved first and kept.
    nlohmann::json dictionaryRepresentation();
};
using OVSJqPositionModelPtr = std::shared_ptr<OVSJqPositionModel>;
