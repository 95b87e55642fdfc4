/*
 * Turns page marks and their modules into two JSON forms and reads one of them back. The event
 * form, ovs_description(), carries a fixed set of keys and fills gaps with empty values, while the
 * archive form leaves unset fields out, so fromArchive() can tell unset from empty.
 * appendArchiveText() writes the archive form straight into a string and has to stay in step with
 * archive(). In each form the mark leaves the nested part to its module.
 */
#include "OVStatistics/Event/OVSMark.h"

#include "OVStatistics/Util/NSString+OVS.h"
#include "OVStatistics/Util/OVSJSONText.h"

namespace {

nlohmann::json markTextOrEmpty(const std::optional<std::string>& text) { return text ? *text : std::string(); }

void markPutIfSet(nlohmann::json& out, const char* key, const std::optional<std::string>& value) {
    if (value) out[key] = *value;
}

}  // namespace

nlohmann::json OVSMarkModule::ovs_description() const {
    return {{"name", markTextOrEmpty(name)},
            {"parameters", parameters.is_object() ? parameters : nlohmann::json::object()},
            {"abtest_dis", markTextOrEmpty(abtest_dis)},
            {"mi", markTextOrEmpty(mi)}};
}

nlohmann::json OVSMarkModule::archive() const {
    nlohmann::json out = nlohmann::json::object();
    markPutIfSet(out, "sequence", sequence);
    markPutIfSet(out, "name", name);
    if (!parameters.is_null()) out["parameters"] = parameters;
    markPutIfSet(out, "abtest_dis", abtest_dis);
    markPutIfSet(out, "mi", mi);
    return out;
}

void OVSMarkModule::appendArchiveText(std::string& out) const {
    // Keys go out in alphabetical order, as nlohmann::json's default sorted object would dump
    // archive(), so a new field belongs at its sorted place.
    OVSJSONObjectText object(out);
    object.text("abtest_dis", abtest_dis);
    object.text("mi", mi);
    object.text("name", name);
    if (!parameters.is_null()) object.value("parameters", parameters);
    object.text("sequence", sequence);
    object.close();
}

std::shared_ptr<OVSMarkModule> OVSMarkModule::fromArchive(const nlohmann::json& value) {
    if (!value.is_object()) return nullptr;
    auto module = std::make_shared<OVSMarkModule>();
    module->sequence = ovs_stringMember(value, "sequence");
    module->name = ovs_stringMember(value, "name");
    // Anything but an object leaves parameters null, which keeps the null-or-object rule, and
    // archive() then omits the key.
    if (auto it = value.find("parameters"); it != value.end() && it->is_object()) module->parameters = *it;
    module->abtest_dis = ovs_stringMember(value, "abtest_dis");
    module->mi = ovs_stringMember(value, "mi");
    return module;
}

std::shared_ptr<OVSMark> OVSMark::copy() const {
    auto made = std::make_shared<OVSMark>(page);
    // The module is cloned, not shared, so a later change to the original's module does not reach
    // the copy.
    if (module) made->module = std::make_shared<OVSMarkModule>(*module);
    return made;
}

nlohmann::json OVSMark::ovs_description() const {
    return {{"page", markTextOrEmpty(page)},
            {"module", module ? module->ovs_description() : nlohmann::json::object()}};
}

nlohmann::json OVSMark::archive() const {
    nlohmann::json out = nlohmann::json::object();
    markPutIfSet(out, "page", page);
    if (module) out["module"] = module->archive();
    return out;
}

void OVSMark::appendArchiveText(std::string& out) const {
    OVSJSONObjectText object(out);
    if (module) module->appendArchiveText(object.member("module"));
    object.text("page", page);
    object.close();
}

std::shared_ptr<OVSMark> OVSMark::fromArchive(const nlohmann::json& value) {
    if (!value.is_object()) return nullptr;
    auto mark = std::make_shared<OVSMark>(ovs_stringMember(value, "page"));
    // A module value that is not an object comes back as nullptr, so the mark survives without
    // one.
    if (auto it = value.find("module"); it != value.end()) mark->module = OVSMarkModule::fromArchive(*it);
    return mark;
}
