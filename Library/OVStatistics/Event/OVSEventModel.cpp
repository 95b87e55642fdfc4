/*
 * Turns a statistics event into two JSON forms, a filled-out dictionary and an archive, and builds
 * an event back from the archive. The dictionary gives many missing texts as empty strings, while
 * the archive leaves them out, so absent and empty stay distinct. appendArchiveText writes the
 * archive's members straight to text, so it has to change together with archive, and fromArchive
 * with both. fromArchive marks its event as decoded_ and reads back neither jpm nor jpm_list.
 */
#include "OVStatistics/Event/OVSEventModel.h"

#include <cstdio>
#include <random>

#include "OVStatistics/Util/NSString+OVS.h"
#include "OVStatistics/Util/OVSJSONText.h"

namespace {

// Text that fails ovs_isValidString also becomes "" here, whereas eventOrEmpty replaces only
// absent text and eventPutText leaves the key out altogether.
nlohmann::json eventValidOrEmpty(const OVSText& text) { return ovs_isValidString(text) ? *text : std::string(); }
nlohmann::json eventOrEmpty(const OVSText& text) { return text ? *text : std::string(); }

void eventPutText(nlohmann::json& out, const char* key, const OVSText& text) {
    if (text) out[key] = *text;
}

}  // namespace

std::string OVSEventModel::makeEventId() {
    // Each thread has its own generator, so ids are made without a lock. Two draws from the random
    // device, one shifted up by 32 bits, form the 64-bit seed.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }()};
    // Two 64-bit numbers, each padded with zeros to 16 hex digits, make 32 characters; the last
    // byte is for the terminating NUL.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(generator()),
                  static_cast<unsigned long long>(generator()));
    return text;
}

nlohmann::json OVSEventModel::jpm() const {
    // A null answer makes archive() leave the key out, so an event restored from an archive is
    // written again without jpm.
    if (decoded_) return nullptr;
    return jpmTmp ? jpmTmp->dictionaryRepresentation() : nlohmann::json();
}

nlohmann::json OVSEventModel::jpm_list() const {
    // Starts as an array so that an event without nodes gives [] rather than null; archive() then
    // writes the key for every event.
    nlohmann::json out = nlohmann::json::array();
    if (jpm_listTmp) {
        for (const auto& node : *jpm_listTmp) out.push_back(node->dictionaryRepresentation());
    }
    return out;
}

nlohmann::json OVSEventModel::dictionaryRepresentation() const {
    nlohmann::json out = nlohmann::json::object();
    eventPutText(out, "event_name", event_name);
    eventPutText(out, "sequence", sequence);
    out["timestamp_a"] = timestamp_a;
    out["fromview"] = eventValidOrEmpty(fromview);
    out["frompage"] = eventValidOrEmpty(frompage);
    out["locpage"] = eventValidOrEmpty(locpage);
    eventPutText(out, "event_action", event_action);
    eventPutText(out, "page_name", page_name);
    // These three keys are missing when their text is not valid, unlike fromview or log_source,
    // whose keys are always present.
    if (ovs_isValidString(is_return)) out["is_return"] = *is_return;
    if (ovs_isValidString(click_type)) out["click_type"] = *click_type;
    if (ovs_isValidString(topage)) out["topage"] = *topage;
    out["log_source"] = eventValidOrEmpty(log_source);
    out["sessionid"] = eventOrEmpty(sessionid);
    out["app_v"] = eventOrEmpty(app_v);
    out["abtest_info"] = eventOrEmpty(abtest_info);
    out["abtest_dis"] = eventOrEmpty(abtest_dis);
    out["mi"] = eventOrEmpty(mi);
    out["mark"] = mark ? mark->ovs_description() : nlohmann::json(std::string());
    if (!parameters.is_null()) out["parameters"] = parameters;
    out["event_id"] = event_id;
    return out;
}

nlohmann::json OVSEventModel::archive() const {
    nlohmann::json out = nlohmann::json::object();
    if (!parameters.is_null()) out["parameters"] = parameters;
    out["timestamp_a"] = timestamp_a;
    eventPutText(out, "frompage", frompage);
    eventPutText(out, "fromview", fromview);
    eventPutText(out, "locpage", locpage);
    eventPutText(out, "event_name", event_name);
    eventPutText(out, "event_action", event_action);
    eventPutText(out, "page_name", page_name);
    eventPutText(out, "sequence", sequence);
    eventPutText(out, "is_return", is_return);
    eventPutText(out, "click_type", click_type);
    eventPutText(out, "topage", topage);
    eventPutText(out, "log_source", log_source);
    eventPutText(out, "sessionid", sessionid);
    if (nlohmann::json value = jpm(); !value.is_null()) out["jpm"] = value;
    out["jpm_list"] = jpm_list();
    eventPutText(out, "app_v", app_v);
    eventPutText(out, "abtest_info", abtest_info);
    eventPutText(out, "abtest_dis", abtest_dis);
    eventPutText(out, "mi", mi);
    if (mark) out["mark"] = mark->archive();
    out["event_id"] = event_id;
    return out;
}

// Saves building a JSON tree for the event. nlohmann::json keeps object keys sorted by default, so
// this order matches a dump of archive(). A new member has to go in at its sorted place: locpage
// comes before log_source, for example, because 'c' sorts before 'g'.
void OVSEventModel::appendArchiveText(std::string& out) const {
    // The members of archive(), in the byte order of their names.
    OVSJSONObjectText object(out);
    object.text("abtest_dis", abtest_dis);
    object.text("abtest_info", abtest_info);
    object.text("app_v", app_v);
    object.text("click_type", click_type);
    object.text("event_action", event_action);
    object.string("event_id", event_id);
    object.text("event_name", event_name);
    object.text("frompage", frompage);
    object.text("fromview", fromview);
    object.text("is_return", is_return);
    // Tests the same two conditions as jpm(), so both archive forms leave the member out for a
    // decoded event or one without a node.
    if (!decoded_ && jpmTmp) jpmTmp->appendDictionaryText(object.member("jpm"));
    // The array is written by hand into the string that member() returns: two nodes give [a,b],
    // and none gives [], as in jpm_list().
    std::string& list = object.member("jpm_list");
    list += '[';
    if (jpm_listTmp) {
        bool first = true;
        for (const auto& node : *jpm_listTmp) {
            if (!first) list += ',';
            first = false;
            node->appendDictionaryText(list);
        }
    }
    list += ']';
    object.text("locpage", locpage);
    object.text("log_source", log_source);
    if (mark) mark->appendArchiveText(object.member("mark"));
    object.text("mi", mi);
    object.text("page_name", page_name);
    if (!parameters.is_null()) object.value("parameters", parameters);
    object.text("sequence", sequence);
    object.text("sessionid", sessionid);
    object.number("timestamp_a", timestamp_a);
    object.text("topage", topage);
    object.close();
}

// Only an archive that is not an object is refused, with a null result. A parameters or
// timestamp_a member of the wrong type is passed over, and the field keeps its default.
std::shared_ptr<OVSEventModel> OVSEventModel::fromArchive(const nlohmann::json& archive) {
    if (!archive.is_object()) return nullptr;
    auto event = std::make_shared<OVSEventModel>();
    event->decoded_ = true;
    if (auto it = archive.find("parameters"); it != archive.end() && it->is_object()) event->parameters = *it;
    if (auto it = archive.find("timestamp_a"); it != archive.end() && it->is_number()) event->timestamp_a = it->get<double>();
    event->frompage = ovs_stringMember(archive, "frompage");
    event->fromview = ovs_stringMember(archive, "fromview");
    event->locpage = ovs_stringMember(archive, "locpage");
    event->event_name = ovs_stringMember(archive, "event_name");
    event->event_action = ovs_stringMember(archive, "event_action");
    event->page_name = ovs_stringMember(archive, "page_name");
    event->sequence = ovs_stringMember(archive, "sequence");
    event->is_return = ovs_stringMember(archive, "is_return");
    event->click_type = ovs_stringMember(archive, "click_type");
    event->topage = ovs_stringMember(archive, "topage");
    event->log_source = ovs_stringMember(archive, "log_source");
    event->sessionid = ovs_stringMember(archive, "sessionid");
    event->app_v = ovs_stringMember(archive, "app_v");
    event->abtest_info = ovs_stringMember(archive, "abtest_info");
    event->abtest_dis = ovs_stringMember(archive, "abtest_dis");
    event->mi = ovs_stringMember(archive, "mi");
    if (auto it = archive.find("mark"); it != archive.end()) event->mark = OVSMark::fromArchive(*it);
    // The id has to survive the round trip: a late acceptance drops queued events by it, and the
    // journal's accepted and requeued records name events by it. An archive without one gets a
    // fresh id.
    event->event_id = ovs_stringMember(archive, "event_id").value_or(makeEventId());
    return event;
}
