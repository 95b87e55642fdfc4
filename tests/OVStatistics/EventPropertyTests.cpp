// The per-event defaults: the property list the build ships in the app bundle,
// read as the list it is, what the recorder makes of an entry, and the
// hot-fix file's models (its reject items become defaults too).
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "Foundation/NSPropertyListSerialization.h"
#include "OVStatistics/Event/OVSEventProperty.h"
#include "OVStatistics/KVC/OVSPathPersistency.h"
#include "StatisticsTestSupport.h"

using namespace ovstest;

namespace {

// Points the main bundle at a folder for the life of the object.
class MainBundleAt {
public:
    // The current path is saved before the new one is set. Objects of this kind may nest, as long
    // as they end in reverse order, which block scope ensures.
    explicit MainBundleAt(const std::filesystem::path& folder) {
        before_ = NSBundle::mainBundle()->bundlePath();
        NSBundle::setMainBundlePath(folder.string());
    }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early.
    ~MainBundleAt() { NSBundle::setMainBundlePath(before_); }

private:
    std::string before_;
};

// The body is one or more dict elements; the wrapper makes them the single top-level array that
// tableFromList takes.
nlohmann::json readList(const std::string& body) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array>" + body +
                             "</array></plist>";
    auto list = NSPropertyListSerialization::propertyListWithData(NSData(text.begin(), text.end()));
    // An ASSERT cannot be used in a function that returns a value, so a bad body is reported here
    // and the caller gets JSON null.
    EXPECT_TRUE(list.has_value()) << body;
    return list.value_or(nullptr);
}

TEST(EventProperties, ListEntriesBecomeDefaultsByTheirKeys) {
    // A nullptr in the last three columns means the field must stay unset. Numbers become flags by
    // being non-zero after the fraction is cut: 2 and -1e300 give true, 0.5 gives false. The
    // parameter type is unsigned but saturates at the signed limit, 9223372036854775807. Text is
    // read by its leading digits, so "1e300" gives 1 where the real number 1e300 saturates.
    struct Case {
        const char* entry;
        bool recordtopage, ignorefrompage;
        unsigned long parameterstype;
        const char* action;
        const char* pageName;
        const char* locpage;
    } cases[] = {
        {"<key>recordtopage</key><integer>2</integer>", true, false, 0, nullptr, nullptr, nullptr},
        {"<key>recordtopage</key><integer>0</integer>", false, false, 0, nullptr, nullptr, nullptr},
        {"", false, false, 0, nullptr, nullptr, nullptr},
        {"<key>ignorefrompage</key><true/><key>parameterstype</key><integer>1</integer>", false, true, 1, nullptr,
         nullptr, nullptr},
        {"<key>event_action</key><string>tap</string><key>page_name</key><string>cart</string>"
         "<key>locpage</key><string>zuderezado://cart</string>",
         false, false, 0, "tap", "cart", "zuderezado://cart"},
        // Numbers no 64-bit integer holds saturate; fractions are cut.
        {"<key>recordtopage</key><real>1e300</real><key>parameterstype</key><real>1e300</real>", true, false,
         9223372036854775807u, nullptr, nullptr, nullptr},
        {"<key>recordtopage</key><real>-1e300</real><key>parameterstype</key><real>1.5</real>", true, false, 1, nullptr,
         nullptr, nullptr},
        {"<key>ignorefrompage</key><real>0.5</real><key>parameterstype</key><real>18446744073709551616</real>", false,
         false, 9223372036854775807u, nullptr, nullptr, nullptr},
        {"<key>recordtopage</key><string>99999999999999999999</string><key>parameterstype</key><string>1e300</string>",
         true, false, 1, nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // Each fragment is placed in an entry that already has a name, because an entry without
        // one would not reach the table.
        const auto table = OVSEventPropertyPersistency::tableFromList(
            readList(std::string("<dict><key>event_name</key><string>click_x_y</string>") + c.entry + "</dict>"));
        ASSERT_EQ(table.count("click_x_y"), 1u) << c.entry;
        const auto& p = *table.at("click_x_y");
        EXPECT_EQ(p.event_name, "click_x_y") << c.entry;
        EXPECT_EQ(p.recordtopage, c.recordtopage) << c.entry;
        EXPECT_EQ(p.ignorefrompage, c.ignorefrompage) << c.entry;
        EXPECT_EQ(p.parameterstype, c.parameterstype) << c.entry;
        EXPECT_EQ(p.event_action, c.action ? std::optional<std::string>(c.action) : std::nullopt) << c.entry;
        EXPECT_EQ(p.page_name, c.pageName ? std::optional<std::string>(c.pageName) : std::nullopt) << c.entry;
        EXPECT_EQ(p.locpage, c.locpage ? std::optional<std::string>(c.locpage) : std::nullopt) << c.entry;
    }

    // An entry without a name is skipped; a later entry of the same name wins.
    const auto table = OVSEventPropertyPersistency::tableFromList(readList(
        "<dict><key>page_name</key><string>nameless</string></dict>"
        "<dict><key>event_name</key><string>a</string><key>page_name</key><string>first</string></dict>"
        "<dict><key>event_name</key><string>a</string><key>page_name</key><string>second</string></dict>"));
    // Three entries went in: the nameless one is gone and the two named "a" share one place.
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at("a")->page_name, "second");
}

TEST(EventProperties, TheAppBundleShipsTheListAndItIsRead) {
    const std::filesystem::path shipped = std::filesystem::path(KV_APP_BUNDLE_DIR) / "OVSEventProperties.plist";
    // Checked on its own, so that a list missing from the bundle is not mistaken for one that
    // fails to parse.
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;

    MainBundleAt bundle(KV_APP_BUNDLE_DIR);
    // A new object is used in place of the shared one, whose table may already have been filled or
    // replaced by another test.
    OVSEventPropertyPersistency fresh;
    const auto property = fresh.eventPropertyByName("click_categorymall_onlineproducts");
    ASSERT_TRUE(property) << "the shipped list gave " << fresh.eventDic().size() << " entries";
    EXPECT_TRUE(property->recordtopage);
    EXPECT_EQ(property->page_name, "categorymall");
    // An empty name and an unknown name both give null, so callers must check the result before
    // using it.
    EXPECT_FALSE(fresh.eventPropertyByName(""));
    EXPECT_FALSE(fresh.eventPropertyByName("click_nothing_here"));
}

TEST(EventProperties, AListThatDoesNotReadLeavesTheTableEmptyWithOneLogLine) {
    kvtest::TempDir dir("ovs-props");
    std::filesystem::create_directories(dir.path() / "b");
    // The content is well-formed JSON with a usable entry, but not a property list. If it were
    // read as JSON after all, the lookup of click_a_b below would succeed and show it.
    kvtest::writeFile(dir.path() / "b" / "OVSEventProperties.plist", R"([{"event_name": "click_a_b"}])");
    std::vector<std::string> lines;
    // The block holds a reference to the local vector, so it has to be taken out again before the
    // test ends.
    OVSAdditionalLogger::setBlock(
        [&lines](int, const char*, int, const char*, const std::string& message) { lines.push_back(message); });
    {
        // The inner scope puts the bundle back before the log is examined.
        MainBundleAt bundle(dir.path() / "b");
        OVSEventPropertyPersistency fresh;
        EXPECT_FALSE(fresh.eventPropertyByName("click_a_b"));
        // This is a second access after the failed lookup. Together they may log only one line, so
        // the failure must not be reported again on each use.
        EXPECT_TRUE(fresh.eventDic().empty());
    }
    OVSAdditionalLogger::setBlock(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[OVStatistics] Event properties not read"), std::string::npos);
}

TEST(HotfixConfig, NumbersNoIntegerHoldsAreReadWithoutOverflow) {
    // Flags and counts are read differently: 1e300 and -1e300 are non-zero and give true, and 0.5
    // is cut to 0 and gives false. The parameter type keeps its value within the limits of long,
    // so -1e300 becomes the minimum, 2 to the 64th the maximum, and 1.5 becomes 1.
    const auto model = OVSHotfixConfigModel::fromJSON(nlohmann::json::parse(R"({
        "rejectList": [{"viewPath": "A", "toPage": 1e300, "ignoreFrompage": 0.5, "realtime": -1e300,
                        "parametersType": -1e300},
                       {"viewPath": "B", "toPage": 18446744073709551616, "parametersType": 1.5},
                       {"viewPath": "C", "parametersType": 18446744073709551616}],
        "degradeEvents": {"uploadDegrade": 1e300, "jpmListDegrade": "1"}})"));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->rejectList.size(), 3u);
    EXPECT_TRUE(model->rejectList[0].toPage);
    EXPECT_FALSE(model->rejectList[0].ignoreFrompage);
    EXPECT_TRUE(model->rejectList[0].realtime);
    EXPECT_EQ(model->rejectList[0].parametersType, std::numeric_limits<long>::min());
    EXPECT_TRUE(model->rejectList[1].toPage);
    EXPECT_EQ(model->rejectList[1].parametersType, 1);
    EXPECT_EQ(model->rejectList[2].parametersType, std::numeric_limits<long>::max());
    EXPECT_TRUE(model->degradeEvents.uploadDegrade);
    EXPECT_FALSE(model->degradeEvents.jpmListDegrade) << "a text is no number here";
}

TEST(HotfixConfig, ModelsReadTheirKeysAndQueriesAnswerOnlyForTheListedAppVersion) {
    // Bad members are mixed in on purpose: the number 7 among the special shows, the text "junk"
    // among the params, and unknown keys at two levels. They are skipped one by one, and their
    // valid neighbours are kept. Flags are given both as 1 and as true, which must mean the same.
    const auto model = OVSHotfixConfigModel::fromJSON(nlohmann::json::parse(R"({
        "appVersion": ["3.2.1"], "modifyEvents": ["click_a"], "modifyRelevatUrls": ["https://h.example/x"],
        "specialShows": [7, {"eventName": "show_h5_x", "relevatUrl": "https://h.example/x", "extra": 1}],
        "rejectList": [{"viewPath": "A_.*&0_\\d", "eventName": "click_v", "pageName": "cart", "toPage": 1,
                        "locpage": "zuderezado://cart", "ignoreFrompage": true, "parametersType": 1,
                        "realtime": true, "params": [{"key": "sku", "dataPath": "titleLabel.text"}, "junk"]}],
        "degradeEvents": {"uploadDegrade": 1, "jpmListDegrade": true},
        "unknown": {"ignored": true}})"));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->specialShows.size(), 1u);
    EXPECT_EQ(model->specialShows[0].eventName, "show_h5_x");
    EXPECT_EQ(model->specialShows[0].relevatUrl, "https://h.example/x");
    EXPECT_TRUE(model->degradeEvents.uploadDegrade);
    EXPECT_TRUE(model->degradeEvents.jpmListDegrade);
    ASSERT_EQ(model->rejectList.size(), 1u);
    const auto& item = model->rejectList[0];
    ASSERT_EQ(item.params.size(), 1u);
    EXPECT_EQ(item.params[0].key, "sku");
    EXPECT_EQ(item.params[0].dataPath, "titleLabel.text");
    EXPECT_TRUE(item.realtime);

    // The item is turned into the same type the bundled defaults use. Its view path goes to
    // fromview unchanged, still as a pattern and not as the path of a real view.
    const auto property = item.converToEventProperty();
    EXPECT_EQ(property->event_name, "click_v");
    EXPECT_EQ(property->page_name, "cart");
    EXPECT_EQ(property->locpage, "zuderezado://cart");
    EXPECT_EQ(property->fromview, "A_.*&0_\\d");
    EXPECT_TRUE(property->recordtopage);
    EXPECT_TRUE(property->ignorefrompage);
    EXPECT_EQ(property->parameterstype, 1u);
    EXPECT_EQ(property->params, nlohmann::json::parse(R"([{"key": "sku", "dataPath": "titleLabel.text"}])"));

    OVSResponseContentModel response;
    response.key = "k";
    response.responseStr = "{}";
    // The query was never set but is still written, as "", so a reader of the text can count on
    // all three keys.
    EXPECT_EQ(nlohmann::json::parse(response.description()),
              (nlohmann::json{{"key", "k"}, {"query", ""}, {"responseStr", "{}"}}));

    // The queries run on the shared instance, so the model is taken out again at the end of the
    // test.
    auto& paths = OVSPathPersistency::sharedInstance();
    kvtest::TempDir dir("ovs-hotfix");
    struct Case {
        const char* version;
        bool answers;
    } cases[] = {{"3.2.1", true}, {"9.9.9", false}};
    // The model stays the same and the app's version changes, by pointing the main bundle at a
    // folder with its own Info.json. The new version is in place before the model is set and
    // queried.
    for (const auto& c : cases) {
        kvtest::writeFile(dir.path() / c.version / "Info.json",
                          std::string(R"({"CFBundleShortVersionString": ")") + c.version + "\"}");
        MainBundleAt bundle(dir.path() / c.version);
        paths.setHotfixConfigModel(model);
        const auto show = paths.shouldSpecialShowOfInterface("https://h.example/x");
        EXPECT_EQ(show.has_value(), c.answers) << c.version;
        if (show) EXPECT_EQ(show->eventName, "show_h5_x");
        // An address that is not listed gets no answer even when the version fits, so both
        // conditions have to hold.
        EXPECT_FALSE(paths.shouldSpecialShowOfInterface("https://h.example/y"));
        EXPECT_EQ(paths.shouldCacheResponseOfInterface("https://h.example/x"), c.answers) << c.version;
        EXPECT_EQ(paths.shouldHotfixEvent("click_a"), c.answers) << c.version;
        // The pattern "A_.*&0_\d" matches here with "Cell" for the open part and 7 for the digit.
        EXPECT_EQ(paths.shouldHotfixMissingEventWithXPath("A_Cell&0_7").has_value(), c.answers) << c.version;
        // The switches report a loaded list whatever the version.
        EXPECT_TRUE(paths.globalHackSwitch()) << c.version;
        EXPECT_TRUE(paths.globalHotFixSwitch()) << c.version;
        EXPECT_TRUE(paths.jpmListDegrade()) << c.version;
    }
    paths.setHotfixConfigModel(nullptr);
}

// With the shipped defaults, a product tap on the category page waits for
// the page it opens, which becomes its topage.
TEST_F(StatisticsTest, AShippedDefaultMakesAProductTapWaitForThePageItOpens) {
    MainBundleAt bundle(KV_APP_BUNDLE_DIR);
    OVSEventPropertyPersistency fresh;
    // The engine looks its defaults up in the shared table, so the shipped list is read by a new
    // object and then copied in.
    OVSEventPropertyPersistency::sharedInstance().setEventDic(fresh.eventDic());
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://categorymall");
    engine->recordEvent("click_categorymall_onlineproducts", {{"itemid", "p1"}});
    // The first send must upload nothing: the shipped entry sets recordtopage, so the tap is held
    // back until its target page is known.
    sendAndSettle();
    EXPECT_TRUE(uploadedEvents(*delegate).empty());
    // This page change completes the waiting event. Its full address, query included, becomes the
    // topage, while page_name still names the page that was tapped.
    showPage("zuderezado://commoditydetail?id=p1");
    sendAndSettle();
    const auto events = uploadedEvents(*delegate);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["topage"], "zuderezado://commoditydetail?id=p1");
    EXPECT_EQ(events[0]["page_name"], "categorymall");
}

}  // namespace
