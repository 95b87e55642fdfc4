// The event record's two forms and the page scheme's chain rules.
#include <gtest/gtest.h>

#include "OVStatistics/Event/OVSEventModel.h"
#include "OVStatistics/Event/OVSPageScheme.h"
#include "OVStatistics/KVC/OVSPathPersistency.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/Util/NSString+OVS.h"
#include "UIKit/UIViewController.h"

// Builds event records, page schemes and path patterns in memory and compares what they give back
// with literal values. An event has an upload form from dictionaryRepresentation and a stored form
// from archive, which fromArchive turns back into a record. A page scheme collects position nodes
// through appendSeqListNode, and the node types decide whether a node is added, replaces another
// or gets a placeholder before it. The chain's depth comes from the shared OVSConfig, while the
// remaining cases need no state beyond their own objects.
TEST(EventRecord, UploadFormFillsMissingTextsAndLeavesOutUnsetOptionalKeys) {
    OVSEventModel event;
    event.event_name = "click_home_banner";
    event.is_return = "";
    event.event_id = "abc";
    const nlohmann::json form = event.dictionaryRepresentation();
    // Reading with at() throws on a missing key, so a key that was left out fails here instead of
    // passing as null.
    for (const char* key : {"fromview", "frompage", "locpage", "log_source", "sessionid", "app_v", "abtest_info",
                            "abtest_dis", "mi", "mark"}) {
        EXPECT_EQ(form.at(key), "") << key;
    }
    // is_return was set to an empty text above, so its absence shows that empty counts as unset
    // for an optional key.
    for (const char* key : {"is_return", "click_type", "topage", "parameters", "event_action", "page_name"}) {
        EXPECT_FALSE(form.contains(key)) << key;
    }
    EXPECT_EQ(form["event_id"], "abc");
}

TEST(EventRecord, ArchiveRoundTripKeepsTheUploadFormAndDropsLiveState) {
    OVSEventModel event;
    event.event_id = OVSEventModel::makeEventId();
    event.event_name = "view_home";
    event.timestamp_a = 1700000000123;
    event.parameters = {{"a", 1}};
    event.mark = std::make_shared<OVSMark>("home");
    event.realtime = true;
    event.recordtopagetype = 1;
    auto node = std::make_shared<OVSJqPositionModel>(OVSPositionView, "v_1_1");
    node->event_name = "view_home";
    event.jpm_listTmp = std::make_shared<std::vector<OVSJqPositionModelPtr>>(1, node);
    const nlohmann::json archive = event.archive();
    EXPECT_EQ(archive["jpm_list"].size(), 1u);
    // Going through dump and parse makes the decoder work on JSON read from text, as it would be
    // after storage, not on values still in memory.
    auto decoded = OVSEventModel::fromArchive(nlohmann::json::parse(archive.dump()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->dictionaryRepresentation(), event.dictionaryRepresentation());
    EXPECT_FALSE(decoded->realtime);
    EXPECT_EQ(decoded->recordtopagetype, 0u);
    // The first archive held one position node, but decoding does not bring the temporary list
    // back. Archiving again still writes the key, as an empty array.
    EXPECT_EQ(decoded->archive()["jpm_list"], nlohmann::json::array());
    EXPECT_EQ(decoded->dictionaryRepresentation()["mark"], (nlohmann::json{{"page", "home"}, {"module", nlohmann::json::object()}}));
}

namespace {

// Uses the node type as an index into the literal: 0 is p, 1 is v, 2 is c and 3 is a. Types must
// stay within 0 to 3 for the letters to mean anything.
std::string chainTypes(const OVSPageScheme& page) {
    std::string out;
    for (const auto& node : *page.jpm_list) out += "pvca"[node->type];
    return out;
}

OVSJqPositionModelPtr node(uint64_t type, const std::string& sequence) {
    return std::make_shared<OVSJqPositionModel>(type, sequence);
}

}  // namespace

TEST(PageScheme, ChainAppendsFollowTheTypeRules) {
    struct Case {
        std::vector<uint64_t> types;
        std::string chain;
    } cases[] = {
        {{1, 1}, "vpv"},       // a view after a view gets a placeholder click between
        {{1, 2, 1}, "vcv"},    // the usual alternation
        {{1, 2, 2}, "vc"},     // a second click replaces the first
        {{2, 2}, "c"},
        {{1, 0}, "vp"},
        {{0, 2}, "pc"},        // an odd pair is still appended (and logged)
    };
    for (const auto& test : cases) {
        OVSPageScheme page;
        int i = 0;
        for (auto type : test.types) page.appendSeqListNode(node(type, std::to_string(i++)));
        EXPECT_EQ(chainTypes(page), test.chain);
    }
    // The type letters cannot tell which of two clicks survived, so the sequence is checked: c
    // must have taken the place of b.
    OVSPageScheme page;
    page.appendSeqListNode(node(1, "a"));
    page.appendSeqListNode(node(2, "b"));
    page.appendSeqListNode(node(2, "c"));
    EXPECT_EQ(page.jpm_list->back()->sequence, "c");
}

TEST(PageScheme, ChainKeepsAtMostSeqListDeepViews) {
    // The depth counts views, not nodes. Six views and five clicks are appended, 11 nodes in all;
    // v0 goes together with its click c0, which leaves nine nodes starting at v1.
    OVSConfig::sharedInstance().setSeqListDeep(5);
    OVSPageScheme page;
    for (int i = 0; i < 5; ++i) {
        page.appendSeqListNode(node(1, "v" + std::to_string(i)));
        page.appendSeqListNode(node(2, "c" + std::to_string(i)));
    }
    page.appendSeqListNode(node(1, "v5"));
    EXPECT_EQ(chainTypes(page), "vcvcvcvcv");
    EXPECT_EQ(page.jpm_list->front()->sequence, "v1");
}

TEST(PageScheme, SchemeTextAndEquality) {
    EXPECT_EQ(OVSPageScheme("zuderezado://home?a=1&").scheme(), "zuderezado://home?a=1");
    // Just one trailing separator is cut, so the first of the two question marks stays.
    EXPECT_EQ(OVSPageScheme("zuderezado://home??").scheme(), "zuderezado://home?");
    auto a = std::make_shared<UIViewController>();
    auto b = std::make_shared<UIViewController>();
    // Controllers decide only when both sides have one: different ones make equal texts unequal,
    // while a missing one is ignored.
    EXPECT_FALSE(OVSPageScheme("zuderezado://home", a).isEqual(OVSPageScheme("zuderezado://home", b)));
    EXPECT_TRUE(OVSPageScheme("zuderezado://home", a).isEqual(OVSPageScheme("zuderezado://home", a)));
    EXPECT_TRUE(OVSPageScheme("zuderezado://home", a).isEqual(OVSPageScheme("zuderezado://home")));
    EXPECT_TRUE(OVSPageScheme("zuderezado://webview?url=https://h5.example/p#top")
                    .isEqual(OVSPageScheme("zuderezado://webview?url=https://h5.example/p&")));
    EXPECT_FALSE(OVSPageScheme("zuderezado://a").isEqual(OVSPageScheme("zuderezado://b")));
}

TEST(StatisticsText, WebAddressOfSchemeAndViewPathPatterns) {
    EXPECT_EQ(ovs_getHTTPUrl("zuderezado://webview?url=https://h.example/a?b=1#frag"), "https://h.example/a?b=1");
    // Dropping the fragment leaves a bare question mark at the end, which is removed as well.
    EXPECT_EQ(ovs_getHTTPUrl("https://h.example/a?#x"), "https://h.example/a");
    EXPECT_EQ(ovs_getHTTPUrl("zuderezado://home"), "");
    EXPECT_TRUE(ovs_matchedWithXpathPattern("Screen_UIView_UIButton&0_0_1(结算)", "Screen_.*_UIButton&0_0_\\d\\(结算\\)"));
    // As a plain regular expression this would cover the whole path; a pattern without the & part
    // is refused all the same.
    EXPECT_FALSE(ovs_matchedWithXpathPattern("Screen_UIView_UIButton&0_0_1", "Screen_.*"));
    // An unclosed group is an invalid expression and answers false instead of throwing.
    EXPECT_FALSE(ovs_matchedWithXpathPattern("a&b", "a&(unclosed"));
    // Compiled once, a pattern answers every later path alike; the reject
    // list read from the hot-fix file keeps its patterns compiled.
    const OVSXPathPattern compiled("Screen_.*_UIButton&0_0_\\d\\(结算\\)");
    EXPECT_TRUE(compiled.matches("Screen_UIView_UIButton&0_0_1(结算)"));
    EXPECT_TRUE(compiled.matches("Screen_A_UIButton&0_0_2(结算)"));
    // The extra x shows that the whole path has to match, not just its beginning.
    EXPECT_FALSE(compiled.matches("Screen_A_UIButton&0_0_2(结算)x"));
    EXPECT_FALSE(compiled.matches("Screen_UIView_UIButton"));
    EXPECT_FALSE(OVSXPathPattern("a&(unclosed").matches("a&b"));
    EXPECT_FALSE(OVSXPathPattern("a.*").matches("a&b"));
    // In the raw string the JSON text holds two backslashes, which parse to one, so the pattern
    // ends in a single digit: 0_7 matches and 0_77 does not.
    auto hotfix = OVSHotfixConfigModel::fromJSON(nlohmann::json::parse(R"({"rejectList": [{"viewPath": "V_.*&0_\\d"}]})"));
    ASSERT_TRUE(hotfix);
    ASSERT_EQ(hotfix->rejectList.size(), 1u);
    EXPECT_TRUE(hotfix->rejectList[0].viewPathPattern);
    EXPECT_TRUE(hotfix->rejectList[0].matchesViewPath("V_Cell&0_7"));
    EXPECT_FALSE(hotfix->rejectList[0].matchesViewPath("V_Cell&0_77"));
    EXPECT_EQ(obj2UTF8JsonString(nlohmann::json::array({"a", "b"})), "[a,b]");
    EXPECT_FALSE(ovs_isValidString(nlohmann::json(3)));
    EXPECT_FALSE(ovs_isValidString(nlohmann::json("")));
}
