// A page mark: the marked page's name and the click (module) that left it.
// Marks travel forward from page to page by reference; events take copies.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct OVSMarkModule {
    std::optional<std::string> sequence, name;
    nlohmann::json parameters;  // null or an object
    std::optional<std::string> abtest_dis, mi;

    // {"name", "parameters", "abtest_dis", "mi"}; nil strings become "",
    // nil parameters {}.
    nlohmann::json ovs_description() const;
    // The archive form (every field).
    nlohmann::json archive() const;
    // The archive form as JSON text, without a document.
    void appendArchiveText(std::string& out) const;
    static std::shared_ptr<OVSMarkModule> fromArchive(const nlohmann::json& value);
};

struct OVSMark {
    std::optional<std::string> page;
    std::shared_ptr<OVSMarkModule> module;

    explicit OVSMark(std::optional<std::string> page = std::nullopt) : page(std::move(page)) {}
    std::shared_ptr<OVSMark> copy() const;
    // {"page", "module"}: the mark's form inside events.
    nlohmann::json ovs_description() const;
    nlohmann::json archive() const;
    void appendArchiveText(std::string& out) const;
    // Reads a mark from its archive form; unknown keys are ignored.
    static std::shared_ptr<OVSMark> fromArchive(const nlohmann::json& value);
};
using OVSMarkPtr = std::shared_ptr<OVSMark>;
