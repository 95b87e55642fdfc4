// One node of a page's position chain: a view, a click, a placeholder or an
// awake event, with the values that describe it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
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
    // Set when the node is made; read through resolvedPageName() once the
    // node is shared (chains and events of any thread hold it).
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
    // The same as JSON text (the queue file's form), without a document.
    void appendDictionaryText(std::string& out);

    // The page name: the node's own, else its defaults', else the second part
    // of its event name; "default" becomes the page's name when the page has
    // one. Resolved once it no longer depends on the page, and kept; safe
    // from any thread.
    std::optional<std::string> resolvedPageName();

private:
    mutable std::mutex nameMutex_;
    std::atomic<bool> nameFinal_{false};
};
using OVSJqPositionModelPtr = std::shared_ptr<OVSJqPositionModel>;
