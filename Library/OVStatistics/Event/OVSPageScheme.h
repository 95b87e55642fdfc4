// A screen's statistics identity: its scheme text, the page name derived from
// it, the return flag, marks, and the position chain that led to the page.
// Changed and read on the main thread (the record factory reads only the
// page name, through pagename(), which is locked).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSJqPositionModel.h"
#include "OVStatistics/Event/OVSMark.h"

class UIViewController;

using OVSPositionChain = std::shared_ptr<std::vector<OVSJqPositionModelPtr>>;

class OVSPageScheme : public std::enable_shared_from_this<OVSPageScheme> {
public:
    OVSPageScheme();
    explicit OVSPageScheme(const std::string& scheme, const std::shared_ptr<UIViewController>& declareObj = nullptr);
    static std::shared_ptr<OVSPageScheme> create(const std::string& scheme,
                                                 const std::shared_ptr<UIViewController>& declareObj = nullptr) {
        return std::make_shared<OVSPageScheme>(scheme, declareObj);
    }

    bool nextNotReturn = false;
    bool markpage = false;
    std::weak_ptr<UIViewController> declareObj;
    OVSPositionChain jpm_list;
    OVSJqPositionModelPtr viewjpm;
    OVSJqPositionModelPtr clickjpm;
    nlohmann::json data = nlohmann::json::object();
    OVSMarkPtr mark;
    OVSMarkPtr preMark;
    int64_t pageSchemeId = 0;
    double didAppearTime = 0;
    nlohmann::json responses = nlohmann::json::array();
    int64_t selectedId = 0;

    const std::optional<std::string>& scheme() const { return scheme_; }
    void setScheme(const std::optional<std::string>& scheme);
    std::optional<std::string> pagename() const;
    void setPagename(std::optional<std::string> name);
    // "0" while nextNotReturn is set, else the stored value.
    std::optional<std::string> is_return() const;
    void setIs_return(std::optional<std::string> value) { is_return_ = std::move(value); }

    std::shared_ptr<OVSPageScheme> copy() const;
    bool isEqual(const OVSPageScheme& other) const;
    std::string description() const;

    void initSeqListNodes(OVSPositionChain chain) { jpm_list = std::move(chain); }
    void removeAllSeqNodes();
    void appendSeqListNode(const OVSJqPositionModelPtr& node);
    void appendSeqListNodes(const std::vector<OVSJqPositionModelPtr>* nodes);
    static OVSPositionChain seqList(OVSPositionChain chain, const std::vector<OVSJqPositionModelPtr>& nodes);
    void loadMarkWithPagename(const std::string& name);
    void reloadMarkWithPagename(const std::string& name);
    void loadMark();
    nlohmann::json jpm_list_desc() const;

private:
    void removeExceedNode();
    std::optional<std::string> scheme_;
    std::optional<std::string> is_return_;
    mutable std::mutex nameMutex_;
    std::optional<std::string> pagename_;
};
using OVSPageSchemePtr = std::shared_ptr<OVSPageScheme>;

// A fresh mutable copy of a chain (an empty one for none).
OVSPositionChain OVSCopyChain(const OVSPositionChain& chain);
