// One recorded statistics event. Its upload form (dictionaryRepresentation)
// keeps most text keys present with "" for what is missing; its archive form
// (what the queue file holds) keeps what is needed to upload the event after a
// restart, plus the position chain in dictionary form.
//
// Every event carries an "event_id" (random, 128 bits as hex) in both forms,
// so the tracking host can drop a batch it already accepted when the app
// sends it again after dying before it heard the answer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSEventProperty.h"
#include "OVStatistics/Event/OVSJqPositionModel.h"
#include "OVStatistics/Event/OVSMark.h"
#include "OVStatistics/Event/OVSPageScheme.h"

using OVSText = std::optional<std::string>;

class OVSEventModel {
public:
    bool realtime = false;
    bool viewAndClicktopage = false;
    double timestamp_a = 0;
    OVSText frompage, fromview, locpage, event_name, event_action, page_name;
    nlohmann::json parameters;  // null or an object
    OVSText sequence, is_return, click_type, topage, log_source, sessionid, app_v, abtest_info;
    OVSMarkPtr mark;
    OVSText abtest_dis, mi;
    unsigned long recordtopagetype = 0;
    OVSEventPropertyPtr eventProperty;
    OVSPositionChain jpm_listTmp;
    OVSJqPositionModelPtr jpmTmp;
    OVSPageSchemePtr pageScheme;
    std::string event_id;

    // The dictionary form of jpmTmp (null when none) and of jpm_listTmp.
    nlohmann::json jpm() const;
    nlohmann::json jpm_list() const;

    nlohmann::json dictionaryRepresentation() const;
    nlohmann::json archive() const;
    // The archive as JSON text, the same bytes as archive()'s dump, written
    // without building the document (the queue file's records).
    void appendArchiveText(std::string& out) const;
    // A decoded event: never real-time, no defaults, no live chain; "jpm" and
    // "jpm_list" of the archive are kept for the next archive.
    static std::shared_ptr<OVSEventModel> fromArchive(const nlohmann::json& archive);

    // 128 random bits as 32 hex digits.
    static std::string makeEventId();

private:
    bool decoded_ = false;
};
using OVSEventModelPtr = std::shared_ptr<OVSEventModel>;
