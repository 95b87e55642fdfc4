/*
 * Follows the lifecycle manager from a list of module names to objects that receive the app's
 * events. Fake modules registered with the runtime write to one shared events() list, while the
 * fixture gathers the log lines; a test loads a list, directly as JSON or through an encrypted
 * file named * in a bundle, and compares the records. The manager, the configurations it keeps,
 * the log sink and the bundle path belong to the process, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include "JQPlatform/JQLaunchConfiguration.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQPlatform/JQLifecycleSecurity.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSLog.h"
#include "support/TestSupport.h"

// This program's own password section: the manager finds it the way the
// app finds the executable's.
JQ_LIFECYCLE_PASSWORD("TestPw0123456789");

using nlohmann::json;

namespace {

std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

// A module that records its creation and every event it is sent.
class RecorderBase : public NSObject {
    OBJC_CLASS(RecorderBase, NSObject)
public:
    // Two keys steer a recorder: id tells several objects of one class apart in the records, and
    // takesURLs decides its answer to a URL or an activity.
    json config;
    std::string tag() const { return className() + "(" + (config.contains("id") ? config["id"].get<std::string>() : "") + ")"; }
    id initWithConfig(const json& c) {
        config = c;
        // The configuration is recorded before the module is made.
        auto own = JQLifecycleManager::configurationForModuleNamed(className().substr(strlen("JQLifecycle")));
        // The lookup cuts 11 characters off the class name. JQLifecycleAlpha leaves Alpha and
        // finds its entry; JQAppLifecycleBeta leaves cleBeta, under which nothing is recorded,
        // hence the expected "sees nothing" for Beta.
        events().push_back("init " + tag() + (own ? " sees " + own->dump() : " sees nothing"));
        return shared_from_this();
    }
    bool didFinish(UIApplication*, const UIApplicationLaunchOptions&) {
        events().push_back("didFinish " + tag());
        return false;  // answers are ignored
    }
    void background(UIApplication*) { events().push_back("background " + tag()); }
    bool openURL(UIApplication*, const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions&) {
        events().push_back("openURL " + tag());
        return config.value("takesURLs", false);
    }
    bool continueActivity(UIApplication*, const std::shared_ptr<NSUserActivity>&,
                          const std::function<void(const std::vector<id>&)>&) {
        events().push_back("continue " + tag());
        return config.value("takesURLs", false);
    }
    void fetch(UIApplication*, const std::function<void(UIBackgroundFetchResult)>& done) {
        events().push_back("fetch " + tag());
        // Calls the handler before returning, so a caller can count the answers as soon as the
        // event has been delivered.
        done(UIBackgroundFetchResult::NoData);
    }
};

class JQLifecycleAlpha : public RecorderBase {
    OBJC_CLASS(JQLifecycleAlpha, RecorderBase)
};
// There is no JQLifecycleBeta, so the entry Beta is found only under the second prefix,
// JQAppLifecycle.
class JQAppLifecycleBeta : public RecorderBase {
    OBJC_CLASS(JQAppLifecycleBeta, RecorderBase)
};
// Has only the initialiser: created, never called.
class JQLifecycleQuiet : public NSObject {
    OBJC_CLASS(JQLifecycleQuiet, NSObject)
public:
    id initWithConfig(const json&) {
        events().push_back("init Quiet");
        return shared_from_this();
    }
};
// Declines in its initialiser.
class JQLifecycleDecliner : public NSObject {
    OBJC_CLASS(JQLifecycleDecliner, NSObject)
public:
    id initWithConfig(const json&) {
        events().push_back("init Decliner");
        return nullptr;
    }
};
// Exists but does not adopt the protocol.
class JQLifecycleStranger : public RecorderBase {
    OBJC_CLASS(JQLifecycleStranger, RecorderBase)
};

// Applied to Alpha and Beta at registration. The method pointers name RecorderBase, which suits
// both classes because they derive from it and override nothing.
void addRecorderMethods(objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &RecorderBase::initWithConfig);
    c->addMethod(UIAppEvent::didFinishLaunching, &RecorderBase::didFinish);
    c->addMethod(UIAppEvent::didEnterBackground, &RecorderBase::background);
    c->addMethod(UIAppEvent::openURLOptions, &RecorderBase::openURL);
    c->addMethod(UIAppEvent::continueUserActivity, &RecorderBase::continueActivity);
    c->addMethod(UIAppEvent::performFetch, &RecorderBase::fetch);
}

// Registered without protocol or methods, so that Stranger, which derives from it, gains no
// protocol this way.
OBJC_REGISTER(RecorderBase);
OBJC_REGISTER(JQLifecycleAlpha, addRecorderMethods);
OBJC_REGISTER(JQAppLifecycleBeta, addRecorderMethods);
OBJC_REGISTER(JQLifecycleQuiet, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleQuiet::initWithConfig);
});
OBJC_REGISTER(JQLifecycleDecliner, [](objc::Class* c) {
    c->addProtocol(JQAppLifecycleProtocol);
    c->addMethod(JQAppLifecycleInitWithConfig, &JQLifecycleDecliner::initWithConfig);
});
// The stranger has the methods, but not the protocol.
OBJC_REGISTER(JQLifecycleStranger, [](objc::Class* c) {
    c->addMethod(JQAppLifecycleInitWithConfig, &RecorderBase::initWithConfig);
});

class LifecycleManager : public ::testing::Test {
protected:
    void SetUp() override {
        events().clear();
        JQLifecycleManager::resetForTesting();
        // The sink captures this and must not outlive the fixture, so TearDown puts the previous
        // one back first.
        previousSink_ = KVSetLogSink([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        KVSetLogSink(previousSink_);
        JQLifecycleManager::resetForTesting();
        NSBundle::setMainBundlePath("");
    }
    std::shared_ptr<JQLifecycleManager> manager() { return JQLifecycleManager::instance(); }

    // A bundle whose "*" holds the given bytes.
    void useBundleWithLaunchFile(const std::optional<std::vector<uint8_t>>& bytes) {
        if (bytes) kvtest::writeFile(bundle_.path() / "*", *bytes);
        NSBundle::setMainBundlePath(bundle_.str());
    }

    std::vector<std::string> logs;
    kvtest::TempDir bundle_{"kv-bundle"};
    KVLogSink previousSink_;
};

TEST_F(LifecycleManager, TheSectionReachesThisProgramsPassword) {
    EXPECT_EQ(JQLifecycleSecurity::readEncryptorPwd(), "TestPw0123456789");
}

TEST_F(LifecycleManager, ModulesAreMadeInListOrderWithTheirConfigurations) {
    // Nine entries: five name classes that can be created, though one of these declines, and four
    // are skipped. The log counts entries from 1, so Missing is entry 5, the bare string entry 8
    // and the empty mapping entry 9.
    manager()->loadAllAppLifecycle(json::parse(R"([
        {"Alpha": {"id": "1"}},
        {"Quiet": ""},
        {"Beta": {"id": "2"}},
        {"Alpha": {"id": "3"}},
        {"Missing": {"id": "x"}},
        {"Stranger": {"id": "s"}},
        {"Decliner": {"id": "d"}},
        "not a mapping",
        {}
    ])"));

    // Each entry's configuration is stored just before its module is made, not in one pass over
    // the whole list: the first Alpha sees id 1, although the later entry ends up replacing it
    // with 3.
    EXPECT_EQ(events(), (std::vector<std::string>{
                            R"(init JQLifecycleAlpha(1) sees {"id":"1"})",
                            "init Quiet",
                            R"(init JQAppLifecycleBeta(2) sees nothing)",  // found by the second name format
                            R"(init JQLifecycleAlpha(3) sees {"id":"3"})",
                            "init Decliner",
                        }));
    // Two Alphas are two modules; a declining one is not kept.
    ASSERT_EQ(manager()->allModules().size(), 4u);
    EXPECT_EQ(manager()->allModules()[0]->className(), "JQLifecycleAlpha");
    EXPECT_EQ(manager()->allModules()[3]->className(), "JQLifecycleAlpha");

    // The later configuration of a name wins; an empty value is an empty
    // mapping; skipped items record nothing; a decliner's stays.
    EXPECT_EQ(JQLifecycleManager::configurationForModuleNamed("Alpha"), json({{"id", "3"}}));
    EXPECT_EQ(JQLifecycleManager::configurationForModuleNamed("Quiet"), json::object());
    EXPECT_EQ(JQLifecycleManager::configurationForModuleNamed("Beta"), json({{"id", "2"}}));
    EXPECT_FALSE(JQLifecycleManager::configurationForModuleNamed("Missing"));
    EXPECT_FALSE(JQLifecycleManager::configurationForModuleNamed("Stranger"));
    EXPECT_EQ(JQLifecycleManager::configurationForModuleNamed("Decliner"), json({{"id", "d"}}));

    // Every skipped entry is one line naming it; made and declining modules
    // log nothing.
    ASSERT_EQ(logs.size(), 4u);
    EXPECT_NE(logs[0].find("entry 5 names Missing, but no class JQLifecycleMissing or JQAppLifecycleMissing"),
              std::string::npos) << logs[0];
    EXPECT_NE(logs[1].find("entry 6 names Stranger, but JQLifecycleStranger does not adopt JQAppLifecycle"), std::string::npos)
        << logs[1];
    EXPECT_NE(logs[2].find("entry 8 names no module"), std::string::npos) << logs[2];
    EXPECT_NE(logs[3].find("entry 9 names no module"), std::string::npos) << logs[3];
}

TEST_F(LifecycleManager, EventsReachEveryModuleThatAnswersThemInOrder) {
    manager()->loadAllAppLifecycle(json::parse(R"([{"Alpha": {"id": "1"}}, {"Quiet": null}, {"Beta": {"id": "2"}}])"));
    events().clear();
    // Both recorders answer false, yet the manager answers YES: their answers do not count for
    // this event.
    EXPECT_TRUE(manager()->applicationDidFinishLaunchingWithOptions(nullptr, {}));
    manager()->applicationDidEnterBackground(nullptr);
    manager()->applicationWillTerminate(nullptr);  // nobody answers: nothing happens
    int fetched = 0;
    manager()->applicationPerformFetchWithCompletionHandler(nullptr, [&](UIBackgroundFetchResult) { ++fetched; });
    // Quiet adopts the protocol but has none of these methods, so the manager passes over it
    // without an entry here.
    EXPECT_EQ(events(), (std::vector<std::string>{"didFinish JQLifecycleAlpha(1)", "didFinish JQAppLifecycleBeta(2)",
                                                  "background JQLifecycleAlpha(1)", "background JQAppLifecycleBeta(2)",
                                                  "fetch JQLifecycleAlpha(1)", "fetch JQAppLifecycleBeta(2)"}));
    // The handler is passed on as it is: each module called it once.
    EXPECT_EQ(fetched, 2);
}

TEST_F(LifecycleManager, URLsStopAtTheFirstModuleThatTakesThem) {
    // Alpha 1 declines, Beta 2 accepts, and Alpha 3 would accept as well, so its absence from the
    // record shows that the round ended at Beta.
    manager()->loadAllAppLifecycle(json::parse(R"([
        {"Alpha": {"id": "1"}}, {"Beta": {"id": "2", "takesURLs": true}}, {"Alpha": {"id": "3", "takesURLs": true}}
    ])"));
    events().clear();
    auto url = NSURL::URLWithString("zuderezado://home");
    EXPECT_TRUE(manager()->applicationOpenURLOptions(nullptr, url, {}));
    auto activity = std::make_shared<NSUserActivity>(NSUserActivityTypeBrowsingWeb);
    EXPECT_TRUE(manager()->applicationContinueUserActivity(nullptr, activity, {}));
    EXPECT_EQ(events(), (std::vector<std::string>{"openURL JQLifecycleAlpha(1)", "openURL JQAppLifecycleBeta(2)",
                                                  "continue JQLifecycleAlpha(1)", "continue JQAppLifecycleBeta(2)"}));

    // Nobody takes it: open-URL still answers YES, the activity NO.
    JQLifecycleManager::resetForTesting();
    manager()->loadAllAppLifecycle(json::parse(R"([{"Alpha": {"id": "1"}}])"));
    EXPECT_TRUE(manager()->applicationOpenURLOptions(nullptr, url, {}));
    EXPECT_FALSE(manager()->applicationContinueUserActivity(nullptr, activity, {}));
}

TEST_F(LifecycleManager, ALaunchFileFromTheBundleMakesItsModules) {
    // Beta has no value in the file and still gets a module, with an empty mapping as its
    // configuration; a good file logs nothing.
    useBundleWithLaunchFile(JQLaunchConfiguration::encrypt("- Alpha:\n    id: a\n- Beta:\n", "TestPw0123456789"));
    JQLifecycleManager::loadLifecycles();
    ASSERT_EQ(manager()->allModules().size(), 2u);
    EXPECT_EQ(JQLifecycleManager::configurationForModuleNamed("Beta"), json::object());
    EXPECT_TRUE(logs.empty());
}

std::string aliasBomb() {
    std::string yaml = "- &a0 [x, x, x, x, x, x, x, x, x]\n";
    for (int i = 1; i < 10; ++i) {
        const std::string previous = "*a" + std::to_string(i - 1);
        yaml += "- &a" + std::to_string(i) + " [";
        for (int k = 0; k < 9; ++k) yaml += (k ? ", " : "") + previous;
        yaml += "]\n";
    }
    return yaml;
}

TEST_F(LifecycleManager, ALaunchFileAtTheSizeLimitIsRead) {
    // Encrypted, 1,048,544 bytes of text pad to exactly the limit.
    std::string text = "- Alpha:\n#";
    // The filler is a YAML comment, so the list still has one entry. 10 characters are there
    // already and 1 is kept for the newline, leaving 1,048,533 x.
    text += std::string(1048544 - text.size() - 1, 'x') + "\n";
    // The text is an exact multiple of 16 bytes, so padding adds a whole block: 1,048,544 + 16,
    // and 16 more for the header, make 1,048,576.
    auto bytes = JQLaunchConfiguration::encrypt(text, "TestPw0123456789");
    ASSERT_EQ(bytes.size(), JQLaunchConfiguration::kMaxFileSize);
    useBundleWithLaunchFile(bytes);
    JQLifecycleManager::loadLifecycles();
    EXPECT_EQ(manager()->allModules().size(), 1u);
    EXPECT_TRUE(logs.empty());
}

TEST_F(LifecycleManager, AnUnusableLaunchFileStartsWithoutModulesAndOneErrorLine) {
    const std::string pw = "TestPw0123456789";
    // Fixed salts keep every case the same from run to run.
    const std::vector<uint8_t> salt = {9, 8, 7, 6, 5, 4, 3, 2};
    // With a salt that changed from run to run, the wrong password could by chance end in valid
    // padding, and the log would then show a different message than the expected one.
    auto enc = [&](const std::string& text, const std::string& password) {
        return JQLaunchConfiguration::encrypt(text, password, salt);
    };
    // 9 bytes of text become one cipher block and a 32-byte file; cut by 3, it has 13 bytes of
    // ciphertext left, less than a block.
    auto good = enc("- Alpha:\n", pw);
    // The logged part tells at which step loading stopped. Broken and empty text both count as not
    // YAML, while aliases and excess depth are refused. The oversized case is plain x bytes, so
    // its message about size shows that the length is checked before decryption is tried.
    struct Case {
        const char* what;
        std::optional<std::vector<uint8_t>> bytes;
        const char* logged;
    } cases[] = {
        {"missing", std::nullopt, "missing"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3), "cannot be decrypted"},
        {"wrong password", enc("- Alpha:\n", "OtherPw012345678"), "cannot be decrypted"},
        {"not YAML", enc("- Alpha: [unclosed\n", pw), "not YAML"},
        {"not a list", enc("Alpha: {}\n", pw), "not a list"},
        {"empty text", enc("", pw), "not YAML"},
        // Each alias multiplies the one before: expanded, the list would
        // hold 9^9 entries.
        {"alias bomb", enc(aliasBomb(), pw), "refused (an alias at line 2; aliases are not allowed)"},
        {"deep list", enc(std::string(100000, '[') + std::string(100000, ']'), pw),
         "refused (nesting deeper than 64 levels at line 1)"},
        {"oversized", std::vector<uint8_t>(JQLaunchConfiguration::kMaxFileSize + 1, 'x'), "larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        JQLifecycleManager::resetForTesting();
        // Without this the missing case would depend on its place in the table, since a file
        // written by an earlier case would still be there.
        std::filesystem::remove(bundle_.path() / "*");
        logs.clear();
        useBundleWithLaunchFile(c.bytes);
        JQLifecycleManager::loadLifecycles();
        EXPECT_TRUE(manager()->allModules().empty()) << c.what;
        ASSERT_EQ(logs.size(), 1u) << c.what;
        EXPECT_NE(logs[0].find(c.logged), std::string::npos) << c.what << ": " << logs[0];
    }
}

}  // namespace
