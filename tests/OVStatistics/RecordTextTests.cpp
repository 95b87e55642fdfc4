// The queue file's records written as text without a document: the same bytes
// as the document's dump, whatever the strings hold, and no event lost when
// many threads record at once.
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "OVStatistics/Util/OVSJSONText.h"
#include "StatisticsTestSupport.h"

using ovstest::StatisticsTest;

namespace {

std::string rtLibraryDump(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string rtTextOf(std::string_view text) {
    std::string out;
    ovs_appendJSONString(out, text);
    return out;
}

std::string rtHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
        out += ' ';
    }
    return out;
}

}  // namespace

TEST(JSONText, StringsAreWrittenAsTheLibraryWritesThem) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"plain", "click_home_banner"},
        {"quotes and backslashes", R"(say "hi" \ C:\path\ "\")"},
        {"short escapes", "\b\t\n\f\r"},
        {"other control characters", std::string("\x00\x01\x0b\x0e\x1f", 5)},
        {"delete is kept", "a\x7f" "b"},
        {"solidus is kept", "</script>"},
        {"CJK", "申购单 · 商品"},
        {"non-BMP", "\xF0\x9F\x98\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
        {"lone continuation bytes", "a\x80\xBF" "b"},
        {"sequence cut off before ASCII", "a\xE2\x82" "b"},
        {"sequence cut off at the end", "tail\xF0\x9F\x98"},
        {"lead byte at the end", "tail\xC3"},
        {"overlong forms", "\xC0\xAF \xC1\xBF \xE0\x80\xAF \xF0\x80\x80\xAF"},
        {"surrogates", "\xED\xA0\x80 \xED\xBF\xBF \xED\x9F\xBF"},
        {"past U+10FFFF", "\xF4\x90\x80\x80 \xF5\x80 \xFF\xFE"},
        {"valid next to invalid", "\xE4\xB8\x80\x80\xE4\xB8"},
        {"invalid then quote", "\xE2\x82\"\xC3\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rtTextOf(c.text), rtLibraryDump(c.text)) << c.name << ": " << rtHex(c.text);
    }

    // Random strings over the bytes that matter: ASCII, escapes, lead and
    // continuation bytes of every length, and bytes that are never valid.
    const unsigned char alphabet[] = {'a',  '"',  '\\', '\n', 0x00, 0x1f, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                      0xc0, 0xc2, 0xdf, 0xe0, 0xe4, 0xed, 0xef, 0xf0, 0xf3, 0xf4, 0xf5, 0xff};
    std::mt19937 random(20261218);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1), length(0, 12);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (size_t n = length(random); n > 0; --n) text += static_cast<char>(alphabet[pick(random)]);
        ASSERT_EQ(rtTextOf(text), rtLibraryDump(text)) << rtHex(text);
    }
}

TEST(JSONText, NumbersAreWrittenAsTheLibraryWritesThem) {
    const double cases[] = {0.0, 1.0, 1766047439123.0, 999999999999999.0, 1e15, 1e16, -1.0, -0.0, 0.5, 1e-7,
                            1766047439123.5, 123456789.125, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (double value : cases) {
        std::string out;
        ovs_appendJSONNumber(out, value);
        EXPECT_EQ(out, nlohmann::json(value).dump()) << value;
    }
}

// Every field an archive can hold, with awkward strings: the record line is
// the document-based line byte for byte, and reads back as that archive.
TEST(JSONText, EventRecordLineIsTheDocumentLine) {
    const std::string awkward = "q\"b\\c\n\x01\xF0\x9F\x98\x80\xC3(\xED\xA0\x80";
    auto page = OVSPageScheme::create("zuderezado://home");
    page->setPagename(std::string("home"));
    auto node = [&](const char* name, std::optional<std::string> pageName) {
        auto made = std::make_shared<OVSJqPositionModel>(OVSPositionClick, "c_1_" + awkward);
        made->event_name = name;
        made->page_name = std::move(pageName);
        made->pageScheme = page;
        made->abtest_dis = awkward;
        made->parameters = {{"k" + awkward, awkward}};
        return made;
    };

    OVSEventModel bare;
    bare.event_id = "only-an-id";

    OVSEventModel full;
    full.event_id = OVSEventModel::makeEventId();
    for (auto* text : {&full.frompage, &full.fromview, &full.locpage, &full.event_name, &full.event_action,
                       &full.page_name, &full.sequence, &full.is_return, &full.click_type, &full.topage,
                       &full.log_source, &full.sessionid, &full.app_v, &full.abtest_info, &full.abtest_dis,
                       &full.mi}) {
        *text = awkward;
    }
    full.timestamp_a = 1766047439123;
    full.parameters = {{"itemid", awkward}, {"n", 3}, {"x", 0.25}, {"list", {1, "two", nullptr}}, {awkward, true}};
    full.mark = std::make_shared<OVSMark>(awkward);
    full.mark->module = std::make_shared<OVSMarkModule>();
    full.mark->module->name = awkward;
    full.mark->module->parameters = {{"p", awkward}};
    full.mark->module->sequence = "c_2_1";
    full.jpmTmp = node("click_home_banner", std::nullopt);
    full.jpm_listTmp = std::make_shared<std::vector<OVSJqPositionModelPtr>>(
        std::vector<OVSJqPositionModelPtr>{node("view_x", std::string("default")), node("nounderscore", std::nullopt)});

    OVSEventModel emptyStrings = full;
    for (auto* text : {&emptyStrings.frompage, &emptyStrings.mi, &emptyStrings.topage}) *text = std::string();
    emptyStrings.parameters = nullptr;
    emptyStrings.mark = std::make_shared<OVSMark>();
    emptyStrings.jpm_listTmp = nullptr;

    const auto decoded = OVSEventModel::fromArchive(full.archive());
    ASSERT_TRUE(decoded);

    struct Case {
        const char* name;
        const OVSEventModel& event;
    } cases[] = {{"bare", bare}, {"full", full}, {"empty strings and no chain", emptyStrings}, {"decoded", *decoded}};
    kvtest::TempDir dir("ovs-record-text");
    for (const auto& c : cases) {
        std::string line;
        OVSEventPersistency::appendRecordLine(line, c.event);
        const nlohmann::json archive = c.event.archive();
        EXPECT_EQ(line, OVSEventJournal::encodeRecord({{"t", "E"}, {"e", archive}})) << c.name;
        // The journal's reader takes the line whole.
        const std::string path = (dir.path() / "q.dat").string();
        kvtest::writeFile(path, line);
        OVSEventJournal reader(path);
        const auto contents = reader.open();
        EXPECT_EQ(contents.damagedRecords, 0u) << c.name;
        ASSERT_EQ(contents.events.size(), 1u) << c.name;
        EXPECT_EQ(contents.events[0], nlohmann::json::parse(rtLibraryDump(archive))) << c.name;
    }
}

// A node named "default" takes its page's name once the page has one, and
// keeps the first name it resolved to.
TEST(JSONText, PositionNodeResolvesDefaultOnceThePageHasAName) {
    auto page = OVSPageScheme::create("zuderezado://home");
    auto node = std::make_shared<OVSJqPositionModel>(OVSPositionView, "v_1_1");
    node->page_name = "default";
    node->pageScheme = page;
    EXPECT_EQ(node->resolvedPageName(), "default");
    page->setPagename(std::string("home"));
    EXPECT_EQ(node->dictionaryRepresentation()["page_name"], "home");
    page->setPagename(std::string("other"));
    std::string text;
    node->appendDictionaryText(text);
    EXPECT_EQ(nlohmann::json::parse(text)["page_name"], "home");
}

// Eight threads record at once while the file is rewritten and batches go
// out: the file read back holds every event not yet accepted, once, and the
// host got the rest.
TEST_F(StatisticsTest, ThreadsRecordingAtOnceLoseNoEventAcrossRewritesAndSends) {
    constexpr int kThreads = 8, kEach = 400;
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://home");
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([engine, t, &finished] {
            for (int i = 0; i < kEach; ++i) {
                engine->recordEvent("click_t" + std::to_string(t) + "_" + std::to_string(i), {{"i", i}});
            }
            ++finished;
        });
    }
    // Rewrites all along, a send now and then, one round at a time through
    // the statistics queue; and a last rewrite once every event is recorded,
    // with most of them neither sent nor accepted.
    for (int round = 0; finished < kThreads; ++round) {
        OVSEventPersistency::sharedInstance().saveToFile();
        if (round % 5 == 4) OVSConnectionManager::sharedInstance().sendEvents();
        ASSERT_TRUE(engine->flush());
    }
    for (auto& thread : threads) thread.join();
    OVSEventPersistency::sharedInstance().saveToFile();
    ASSERT_TRUE(engine->flush());
    settle();

    std::multiset<std::string> names;
    for (const auto& name : delegate->uploadedNames()) names.insert(name);
    std::set<std::string> ids;
    const auto stored = eventsInFile();
    for (const auto& event : stored) {
        names.insert(event.value("event_name", ""));
        ids.insert(event.value("event_id", ""));
    }
    EXPECT_EQ(ids.size(), stored.size());
    ASSERT_EQ(names.size(), static_cast<size_t>(kThreads * kEach));
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "click_t" + std::to_string(t) + "_" + std::to_string(i);
            ASSERT_EQ(names.count(name), 1u) << name;
        }
    }
}
