// The emoji store over bag folders the tests write, and the emoji label that
// shows its pictures in place of quick symbols.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NSLog.h"
#include "LWUI/Emoji/LWEmojiManager.h"
#include "LWUI/RichLabel/LWDetectorLabels.h"
#include "LWUI/RichLabel/LWEmojiAttachment.h"
#include "LWUI/RichLabel/LWTextProcessors.h"
#include "RichTestSupport.h"
#include "UIKit/KVTestDriver.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Waits for a new manager of that root to finish loading.
std::shared_ptr<LWEmojiManager> loaded(const std::string& root) {
    // The flag is shared with the callback by value, so a load that ends after the ten-second wait
    // has given up still writes to live memory.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto manager = LWEmojiManager::emojiManagerWithDirectory(root, [done] { *done = true; });
    // No manager means no load to wait for, so the function answers at once instead of sitting out
    // the timeout.
    if (!manager) return nullptr;
    KVTestDriver::runUntil([&] { return done->load(); }, 10);
    return manager;
}

// Two entries, smile and wink, name pictures that exist inside the bag. The others each fail in
// their own way: no such file, a parent path, an absolute path, a link leading outside, and a
// number where an object belongs. ABSOLUTE is a placeholder that SetUp fills in.
const std::string kPictureBag = R"({"name": "faces", "version": "1", "type": "png", "size": "24,30",
  "icon": "icon.png", "userinfo": {"k": 1},
  "content": {"smile": {"emojiQuickSymbol": "[smile]", "emojiContent": "smile.png"},
              "wink": {"emojiQuickSymbol": "[wink]", "emojiContent": "wink.png"},
              "gone": {"emojiQuickSymbol": "[gone]", "emojiContent": "missing.png"},
              "escape": {"emojiQuickSymbol": "[escape]", "emojiContent": "../secret.png"},
              "absolute": {"emojiQuickSymbol": "[absolute]", "emojiContent": "ABSOLUTE"},
              "linked": {"emojiQuickSymbol": "[linked]", "emojiContent": "out.png"},
              "bad": 5}})";

// Writes a root folder with two loadable bags, faces and words, surrounded by entries that the
// loader has to pass over. Tests that go through the label or the processor also change a static
// directory setting, and put it back to empty at their end.
class EmojiStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        const fs::path faces = root.path() / "faces";
        std::string config = kPictureBag;
        // The absolute path is known only once the temporary root exists. The search is
        // case-sensitive, so it skips the lower-case "absolute" key and symbol and replaces the 8
        // letters of the placeholder.
        config.replace(config.find("ABSOLUTE"), 8, (root.path() / "secret.png").string());
        kvtest::writeFile(faces / "faces.json", config);
        // A link inside the bag that leads out of it.
        fs::create_symlink(root.path() / "secret.png", faces / "out.png");
        richtest::writePNG(faces / "smile.png", 48);
        richtest::writePNG(faces / "wink.png", 48);
        richtest::writePNG(faces / "icon.png", 16);
        // The file outside the bag is a real picture, so when an entry pointing at it has no
        // image, the cause is its location and not a decoding failure.
        richtest::writePNG(root.path() / "secret.png", 48);
        // This configuration lies two folders below the root, while another JSON file sits one
        // level above it, so the loader has to choose between them.
        kvtest::writeFile(root.path() / "text" / "deeper" / "bag.json",
                          R"json({"name": "words", "type": "GIF", "size": "24",
                              "content": {"ok": {"emojiQuickSymbol": "[ok]", "emojiContent": "OK!"},
                                          "grin": {"emojiQuickSymbol": "[grin]", "emojiContent": ":)"}}})json");
        kvtest::writeFile(root.path() / "text" / "ignored.json", R"({"name": "shadowed"})");
        // None of these three may become a bag: a folder with no JSON, a folder whose JSON does
        // not parse, and a JSON file lying directly in the root. The last one also serves as a
        // path that exists but is no directory.
        kvtest::writeFile(root.path() / "nothing" / "readme.txt", "no configuration here");
        kvtest::writeFile(root.path() / "broken" / "b.json", "{not json");
        kvtest::writeFile(root.path() / "stray.json", "{}");
    }
    kvtest::TempDir root{"emoji-root"};
};

// Follows one manager from its creation through the end of its load, then checks look-ups by
// identifier, by quick symbol and by bag name. The log is captured during the load to see what is
// said about the broken folder.
TEST_F(EmojiStoreTest, LoadsBagsAndAnswersLookUps) {
    auto lines = std::make_shared<std::vector<std::string>>();
    auto linesMutex = std::make_shared<std::mutex>();
    // The sink owns shared references to the list and its mutex, because lines may be logged from
    // a loading thread while the test waits.
    const KVLogSink previousSink = KVSetLogSink([lines, linesMutex](const std::string& line) {
        std::lock_guard lock(*linesMutex);
        lines->push_back(line);
    });
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto manager = LWEmojiManager::emojiManagerWithDirectory(root.str(), [calls] { ++*calls; });
    ASSERT_TRUE(manager);
    // Until the first load ends every look-up answers nothing.
    if (!manager->emojiBagArray()) EXPECT_FALSE(manager->findEmojiByQuickSymbol("[smile]"));
    // The second callback adds 100 rather than 1, so a wrong call shows in the total: 1 is right,
    // while 100 or 101 would mean that this one ran too.
    auto again = LWEmojiManager::emojiManagerWithDirectory(root.str(), [calls] { *calls += 100; });
    EXPECT_EQ(again, manager) << "one manager per directory";
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return calls->load() > 0; }, 10));
    EXPECT_EQ(calls->load(), 1) << "only the first callback is kept";
    ASSERT_TRUE(manager->emojiBagArray());
    EXPECT_EQ(manager->emojiBagArray()->size(), 2u) << "folders without a readable configuration are skipped";
    KVSetLogSink(previousSink);
    {
        // The broken bag's line carries the error, not the file's path.
        std::lock_guard lock(*linesMutex);
        EXPECT_NE(std::find(lines->begin(), lines->end(), "can't find config file for:The data is not valid JSON."),
                  lines->end())
            << ::testing::PrintToString(*lines);
    }

    // The display size and the info come from the bag's "size" and "userinfo", not from the entry,
    // which holds just a symbol and a file name.
    auto faces = manager->findEmojiByIDEmojiBagName("smile", "faces");
    ASSERT_TRUE(faces);
    ASSERT_TRUE(faces->image());
    EXPECT_EQ(faces->size(), CGSizeMake(24, 30));
    EXPECT_EQ(faces->info(), nlohmann::json({{"k", 1}}));
    EXPECT_FALSE(manager->findEmojiByID("gone")->image()) << "a missing picture";
    // The entries are still found by identifier; only their picture is withheld. A caller
    // therefore has to check the image as well as the model.
    for (const char* outside : {"escape", "absolute", "linked"}) {
        ASSERT_TRUE(manager->findEmojiByID(outside)) << outside;
        EXPECT_FALSE(manager->findEmojiByID(outside)->image()) << outside << ": a file outside the bag was read";
    }
    EXPECT_FALSE(manager->findEmojiByID("bad"));

    // The subfolder's configuration wins; "GIF" is no picture type; "24" is no size.
    auto words = manager->emoticons("words");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->size(), 2u);
    // In this bag the content is the text itself and not a file name, so the model carries a text
    // and no size.
    auto ok = manager->findEmojiByQuickSymbolEmojiBagName("[ok]", "words");
    ASSERT_TRUE(ok && ok->text());
    EXPECT_EQ(*ok->text(), "OK!");
    EXPECT_EQ(ok->size(), CGSizeZero);
    EXPECT_FALSE(manager->emoticons("shadowed"));
    // Naming a bag confines the search to it: the symbol exists in words, so asking faces for it
    // finds nothing.
    EXPECT_FALSE(manager->findEmojiByQuickSymbolEmojiBagName("[ok]", "faces"));
    EXPECT_FALSE(LWEmojiManager::emojiManagerWithDirectory((root.path() / "stray.json").string(), nullptr));
    EXPECT_FALSE(LWEmojiManager::emojiManagerWithDirectory((root.path() / "absent").string(), nullptr));
}

// Labels processing on their queues and screens on the main thread reach the
// process-wide table at once: every caller of one folder gets the one manager.
TEST_F(EmojiStoreTest, ManagersAreSharedAcrossThreads) {
    // Each of the 16 folders is a new key in the shared table, which gives 16 separate chances for
    // two threads to create the same manager at once.
    std::vector<std::string> roots;
    for (int i = 0; i < 16; ++i) {
        roots.push_back((root.path() / ("threads-" + std::to_string(i))).string());
        fs::create_directories(roots.back());
    }
    constexpr int kThreads = 8;
    // The outer vector gets its full size before the threads start, and each thread appends only
    // to its own inner vector, so no lock is needed here.
    std::vector<std::vector<std::shared_ptr<LWEmojiManager>>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (const auto& r : roots) seen[t].push_back(LWEmojiManager::emojiManagerWithDirectory(r, nullptr));
        });
    }
    // The threads spin until this point so that they reach the first folder together, not one
    // after another as they are started.
    go = true;
    for (auto& th : threads) th.join();
    for (size_t i = 0; i < roots.size(); ++i) {
        ASSERT_TRUE(seen[0][i]) << roots[i];
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][i], seen[0][i]) << roots[i] << " thread " << t;
        EXPECT_EQ(LWEmojiManager::emojiManagerWithDirectory(roots[i], nullptr), seen[0][i]);
    }
    // Their loads end on the main queue.
    EXPECT_TRUE(KVTestDriver::runUntil(
        [&] {
            // A null array means the load has not ended. These folders are empty, and they still
            // finish with an array that is not null.
            return std::all_of(seen[0].begin(), seen[0].end(), [](const auto& m) { return m->emojiBagArray() != nullptr; });
        },
        10));
}

// A handler may answer more than one character: later symbols still land
// where they were, whatever the length of what replaced the earlier ones.
TEST_F(EmojiStoreTest, ReplacementsOfAnyLengthKeepLaterSymbolsInPlace) {
    // The load has to be over before the processor runs, since look-ups find nothing until then
    // and the symbols would stay as text.
    loaded(root.str());
    LWEmojiProcessor::kvSetEmojiDirectory(root.str());
    struct Case {
        const char* with;
        const char* expected;
    } cases[] = {{"", "a-b-c"}, {"1", "a1-b1-c"}, {"<pic>", "a<pic>-b<pic>-c"}};
    // The second symbol starts at 10 in the input, and the first one is 7 long. After the first
    // replacement it starts at 3, 4 or 8, for replacements of 0, 1 and 5 characters.
    for (const Case& c : cases) {
        LWEmojiProcessor p;
        p.quickSymbolReplaceHandler = [&](const std::shared_ptr<LWEmojiModel>&) { return NSAttributedString(c.with); };
        const auto out = p.processString(NSAttributedString("a[smile]-b[wink]-c"));
        ASSERT_TRUE(out) << c.with;
        EXPECT_EQ(out->string(), c.expected) << c.with;
    }
    // The directory is static state that outlives this test, so it is cleared before the next one
    // runs.
    LWEmojiProcessor::kvSetEmojiDirectory("");
}

TEST_F(EmojiStoreTest, SizesAreReadAsTheyAreWritten) {
    // A size needs exactly two parts around one comma. A part that is no number reads as 0 while
    // the other is kept, so "a,5" gives 0 by 5, but "1,2,3" gives zero for both.
    struct Case {
        const char* size;
        CGSize expected;
    } cases[] = {{"24,30", {24, 30}}, {"24", {0, 0}}, {"0,0", {0, 0}}, {"a,5", {0, 5}}, {"1,2,3", {0, 0}}, {",", {0, 0}}};
    // This manager is built directly, outside the shared table, because only its parsing method is
    // called.
    LWEmojiManager manager(root.str());
    for (const Case& c : cases) {
        auto bag = manager.readEmojiBagByConfigContentResourcePath({{"size", c.size}}, root.str());
        ASSERT_TRUE(bag) << c.size;
        EXPECT_EQ(bag->emojiSize, c.expected) << c.size;
    }
    // A configuration that is valid JSON but no object gives no bag at all, unlike a bad size,
    // which still gives one.
    EXPECT_FALSE(manager.readEmojiBagByConfigContentResourcePath(nlohmann::json::array(), root.str()));
}

TEST_F(EmojiStoreTest, EmojiLabelShowsPicturesForKnownSymbols) {
    loaded(root.str());
    LWEmojiProcessor::kvSetEmojiDirectory(root.str());
    auto label = LWLabel::create<LWEmojiLabel>(CGRectMake(0, 0, 300, 60));
    // With background detection off, the storage already holds the processed text when setText
    // returns, so the checks below need no waiting.
    label->setAsynDetectString(false);
    label->setAutoDetect(true);
    label->setEmojiAlignment(1);
    label->setText("hi[smile][nope][wink][ok][gone]!");
    // This is a reference to the label's own storage and not a copy, so the later checks through
    // it see what each setter changed.
    const NSTextStorage& s = *label->textStorage();
    // Two pictures become one attachment character each; the others stay text.
    EXPECT_EQ(s.string(), "hi\xEF\xBF\xBC[nope]\xEF\xBF\xBC[ok][gone]!");
    auto first = std::dynamic_pointer_cast<LWEmojiAttachment>(s.attributesAtIndex(2).attachment);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->emojiTag, "smile");
    EXPECT_EQ(first->emojiSize, 24);
    EXPECT_EQ(first->emojiAlign, 1);
    // The second picture is at 9: "hi" takes 0 and 1, the first picture 2, and "[nope]" 3 to 8.
    EXPECT_TRUE(s.attributesAtIndex(9).attachment);

    // Detection off: the text kept from before shows, with its symbols as text.
    label->setEmojiAutoDetected(false);
    EXPECT_EQ(s.string(), "hi[smile][nope][wink][ok][gone]!");
    label->setText("something new");
    // A text set while emoji detection is off does not replace the one shown.
    EXPECT_EQ(s.string(), "hi[smile][nope][wink][ok][gone]!");

    const auto pictures = kvtest::pictureDir("LWUIRichLabel");
    label->setEmojiAutoDetected(true);
    label->setBackgroundColor(UIColor::whiteColor());
    auto window = std::make_shared<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    label->setFrame(CGRectMake(20, 100, 300, 60));
    window->addSubview(label);
    KVTestDriver driver(window);
    driver.runUntilIdle();
    EXPECT_TRUE(driver.renderToPNG((pictures / "emoji-label.png").string()));
    LWEmojiProcessor::kvSetEmojiDirectory("");
    KVTestDriver::resetUIState();
}

// The app's bags as the build makes them: pictures drawn from the colour
// emoji font, shown by an emoji label through the main bundle's "Emoji".
TEST(AppEmojiBags, QuickSymbolsBecomeTheFontsPictures) {
    KVTestDriver::prepareEnvironment();
    // The bags are read from the build's output folder, so the app bundle has to be built before
    // this test can pass.
    const std::string root = std::string(KV_TEST_BUILD_DIR) + "/bin/korvane-mall.bundle/Emoji";
    auto manager = loaded(root);
    ASSERT_TRUE(manager && manager->emojiBagArray());
    auto smile = manager->findEmojiByQuickSymbol("[微笑]");
    ASSERT_TRUE(smile && smile->image());
    // The picture measures 48 by 48, while the emoji is shown at 24 by 24: the display size comes
    // from the bag and not from the picture.
    EXPECT_EQ(smile->image()->size(), CGSizeMake(48, 48));
    EXPECT_EQ(smile->size(), CGSizeMake(24, 24));
    auto fire = manager->findEmojiByQuickSymbol("[火]");
    ASSERT_TRUE(fire && fire->text());

    LWEmojiProcessor::kvSetEmojiDirectory(root);
    auto window = std::make_shared<UIWindow>();
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    auto label = LWLabel::create<LWEmojiLabel>(CGRectMake(20, 100, 335, 80));
    label->setNumberOfLines(0);
    label->setAsynDetectString(false);
    label->setAutoDetect(true);
    label->setEmojiAlignment(1);
    label->setText("今天很开心[微笑][大笑]，收到[礼物]了[爱心][点赞] [火] [未知]");
    window->addSubview(label);
    KVTestDriver driver(window);
    driver.runUntilIdle();
    size_t pictures = 0;
    const NSTextStorage& s = *label->textStorage();
    // A picture takes one character, so counting the indexes that carry an attachment counts the
    // pictures. Seven symbols were given; the text emoji and the unknown one add nothing, which
    // leaves 5.
    for (size_t i = 0; i < s.length(); ++i) pictures += s.attributesAtIndex(i).attachment ? 1 : 0;
    EXPECT_EQ(pictures, 5u);
    EXPECT_NE(s.string().find("[火]"), std::string::npos) << "a text emoji stays as its symbol";
    EXPECT_TRUE(driver.renderToPNG((kvtest::pictureDir("LWUIRichLabel") / "app-emoji-label.png").string()));
    LWEmojiProcessor::kvSetEmojiDirectory("");
    KVTestDriver::resetUIState();
}

}  // namespace
