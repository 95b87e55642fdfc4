// What the statistics tests share: a fresh container and queue file per test,
// the engine's log lines, a delegate whose page and answers the test steers,
// and screens that carry a scheme text.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "OVStatistics/Event/OVSConnectionManager.h"
#include "OVStatistics/Event/OVSEventPersistency.h"
#include "OVStatistics/KVC/OVSPathPersistency.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/OVSCommon.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/UIViewController+OVStatistics.h"
#include "UIKit/UIViewController.h"
#include "support/TestSupport.h"

namespace ovstest {

// A screen whose "schemeUrl" answers what the test set.
class SchemeScreen : public UIViewController {
    OBJC_CLASS(SchemeScreen, UIViewController)
public:
    std::string scheme;
};

// The same, answering "statisticsViewLaunch" by recording "show_custom".
class LaunchingScreen : public SchemeScreen {
    OBJC_CLASS(LaunchingScreen, SchemeScreen)
};

// Answers: every batch the engine hands over is kept; the answer is given at
// once (accept), held until the test answers, or refused.
class TestDelegate : public OVStatisticsDelegate {
public:
    enum class Answer { Accept, Refuse, Hold };

    OVSPageSchemePtr top;
    Answer answer = Answer::Accept;
    std::optional<int> reachability;

    OVSPageSchemePtr ovsTopvcScheme() override { return top; }
    void ovsUploadData(const nlohmann::json& envelope, OVSUploadCompletion complete) override {
        take(envelope, "", std::move(complete));
    }
    void ovsUploadRealtimeData(const nlohmann::json& envelope, const std::string& tag,
                               OVSUploadCompletion complete) override {
        take(envelope, tag, std::move(complete));
    }
    std::optional<int> ovsNetworkReachabilityStatus() override { return reachability; }

    struct Upload {
        nlohmann::json envelope;
        std::string tag;
    };
    std::vector<Upload> uploads() {
        std::lock_guard lock(mutex);
        return uploads_;
    }
    // Answers the oldest held batch.
    bool answerHeld(bool accepted) {
        OVSUploadCompletion complete;
        {
            std::lock_guard lock(mutex);
            if (held_.empty()) return false;
            complete = std::move(held_.front());
            held_.pop_front();
        }
        complete(accepted);
        return true;
    }
    // Event names of every batch handed over, in order.
    std::vector<std::string> uploadedNames() {
        std::vector<std::string> names;
        for (const auto& upload : uploads()) {
            for (const auto& event : upload.envelope["events"]) names.push_back(event.value("event_name", ""));
        }
        return names;
    }

    std::mutex mutex;

private:
    void take(const nlohmann::json& envelope, const std::string& tag, OVSUploadCompletion complete) {
        Answer now;
        {
            std::lock_guard lock(mutex);
            uploads_.push_back({envelope, tag});
            now = answer;
            if (now == Answer::Hold) held_.push_back(complete);
        }
        if (now != Answer::Hold) complete(now == Answer::Accept);
    }
    std::vector<Upload> uploads_;
    std::deque<OVSUploadCompletion> held_;
};

// Every event of every batch handed to the delegate, in order.
inline std::vector<nlohmann::json> uploadedEvents(TestDelegate& delegate) {
    std::vector<nlohmann::json> events;
    for (const auto& upload : delegate.uploads()) {
        for (const auto& event : upload.envelope["events"]) events.push_back(event);
    }
    return events;
}

// A fresh engine state per test: container, queue file, session, settings
// and the delegate; log lines are kept.
class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVAppContainer::setRoot(dir_.str());
        OVSConfig& config = OVSConfig::sharedInstance();
        config.setUpdateSessionPeriod(-1);  // no timer: tests send themselves
        config.setEventUploadMax(100);
        config.setSkipMark({});
        config.setUploadAnchor({});
        config.setUniversalPage({});
        config.setSchemePagenameDic(std::nullopt);
        config.setUuid(std::string("device-1"));
        config.setAccount(std::nullopt);
        config.setUid(std::nullopt);
        config.setUploadTimeout(60);
        config.setRetryInitialDelay(1);
        config.setRetryMaxDelay(60);
        config.setEarlyEventsMax(500);
        OVSPathPersistency::sharedInstance().setHotfixConfigModel(nullptr);
        OVSEventPropertyPersistency::sharedInstance().setEventDic({});
        OVSAdditionalLogger::setBlock([this](int level, const char*, int, const char*, const std::string& message) {
            std::lock_guard lock(logMutex_);
            logs_.push_back(message);
        });
        auto engine = OVStatistics::sharedInstance();
        ASSERT_TRUE(engine->flush());
        OVSConnectionManager::sharedInstance().resetForTesting();
        OVSEventPersistency::reopenSharedInstance(queuePath());
        OVSCommon::sharedInstance().resetForTesting();
        delegate = std::make_shared<TestDelegate>();
        engine->setDelegate(delegate);
    }

    void TearDown() override {
        OVStatistics::sharedInstance()->flush();
        OVSAdditionalLogger::setBlock(nullptr);
    }

    std::string queuePath() const { return (dir_.path() / "OVStatistics.dat").string(); }

    // Makes a page the current one, as a screen's appearance would.
    OVSPageSchemePtr showPage(const std::string& scheme) {
        auto page = OVSPageScheme::create(scheme);
        delegate->top = page;
        OVStatistics::sharedInstance()->refreshPage();
        return page;
    }

    // Sends and waits until the engine has stored and handed out what it can.
    void sendAndSettle() {
        auto engine = OVStatistics::sharedInstance();
        ASSERT_TRUE(engine->flush());
        OVSConnectionManager::sharedInstance().sendEvents();
        settle();
    }

    // Flushes until answers stop producing new hand-outs.
    void settle() {
        auto engine = OVStatistics::sharedInstance();
        size_t seen = SIZE_MAX;
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(engine->flush());
            const size_t now = delegate->uploads().size();
            if (now == seen) return;
            seen = now;
        }
    }

    // The events stored so far (queue and recorded list), from the queue file.
    std::vector<nlohmann::json> eventsInFile() {
        EXPECT_TRUE(OVStatistics::sharedInstance()->flush());
        if (!std::filesystem::exists(queuePath())) return {};  // nothing stored yet
        OVSEventJournal reader(queuePath() + ".copy");
        std::filesystem::copy_file(queuePath(), queuePath() + ".copy", std::filesystem::copy_options::overwrite_existing);
        auto contents = reader.open();
        return contents.events;
    }

    std::vector<std::string> logs() {
        std::lock_guard lock(logMutex_);
        return logs_;
    }
    size_t logsContaining(const std::string& text) {
        size_t count = 0;
        for (const auto& line : logs()) count += line.find(text) != std::string::npos;
        return count;
    }

    std::shared_ptr<TestDelegate> delegate;

private:
    kvtest::TempDir dir_{"ovs-test"};
    std::mutex logMutex_;
    std::vector<std::string> logs_;
};

}  // namespace ovstest
