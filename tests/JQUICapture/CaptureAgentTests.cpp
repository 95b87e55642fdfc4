/*
 * Records clips from a simulated camera, merges them, and takes photos, then checks the callbacks,
 * the files on disk and the pictures inside them. Work started on an agent finishes on other
 * threads and reports through the main run loop, so the tests alternate between a request and a
 * wait: runFor moves recording time on, while runUntilIdle and awaitEvents let pending reports
 * arrive. Each camera frame carries a number that can be read back from the picture, which proves
 * the order and timing of merged clips. The merge agent is also tested alone, and the last test
 * covers reading a picker route.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

#include "CaptureSupport.h"
#include "Foundation/NSFileManager.h"
#include "JQLog/JQLog.h"
#include "JQUI/Capture/JQImagePicking.h"
#include "JQUI/Capture/JQMediaCaptureAgent.h"
#include "JQUI/Capture/JQVideoClipsMergeAgent.h"
#include "Media/AVAssetExportSession.h"
#include "Media/AVError.h"
#include "Media/KVCameraFrames.h"
#include "Media/KVMediaProbe.h"
#include "support/RecordingLogger.h"

namespace {

using kvtest::CaptureTest;

// Collects the reports of several recordings in arrival order, each labelled with the handler that
// received it. Handlers keep a pointer to this object, so it must outlive any recording they were
// given to.
struct ClipEvents {
    std::vector<std::string> events;
    // Waits for the clip reports: a pause finishes the clip's file on the
    // writer's thread, which a loaded machine can hold past an idle wait's
    // default, and only then reports. Then runs what the report queued.
    void awaitEvents(size_t count) {
        KVTestDriver::runUntil([&] { return events.size() >= count; }, 120);
        RunLoop::main().runUntilIdle();
    }
    // A report reads as name, seconds, result, for example "pause1 7.000000 ok". A dash stands for
    // a report without a clip, and an error shows as its code. The name reveals which of the
    // competing handlers was called.
    JQVideoClipsInfo::Handler handler(const std::string& name) {
        return [this, name](const std::shared_ptr<JQVideoClipsInfo>& clip, const NSErrorPtr& error) {
            EXPECT_TRUE(KVIsMainThread());
            events.push_back(name + " " + (clip ? std::to_string(CMTimeGetSeconds(clip->duration())) : "-") + " " +
                             (error ? std::to_string(error->code) : "ok"));
        };
    }
};

// Returns only after the asynchronous session start has settled, so callers can record or take a
// photo straight away.
std::shared_ptr<JQMediaCaptureAgent> startedAgent(std::shared_ptr<JQMediaCaptureConfiguration> config) {
    auto agent = std::make_shared<JQMediaCaptureAgent>(std::move(config));
    agent->runSessionAsynchronously();
    RunLoop::main().runUntilIdle();
    return agent;
}

// The 10-second limit covers the sum of the clips, not each one. The output's own limit is set
// anew at every start to what is left: 10 s for the first clip, then 10 - 7 = 3 s.
TEST_F(CaptureTest, ClipsRecordWithinTheTotalLimitAndMergeInRecordingOrder) {
    auto agent = startedAgent(JQMediaCaptureConfiguration::defaultVideoConfiguration());
    ASSERT_TRUE(agent->captureSession()->isRunning());
    ClipEvents clips;

    agent->startRecordingWithRecordingDidEndHandler(clips.handler("end1"));
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(agent->movieFileOutput()->maxRecordedDuration()), 10);
    RunLoop::main().runFor(7);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(agent->totalRecordingDuration()), 7) << "the running clip counts";
    agent->pauseRecordingWithCompletionHandler(clips.handler("pause1"));
    clips.awaitEvents(1);
    // Only the pause handler reports. The end handler given at the start stays silent when a pause
    // finishes the clip.
    EXPECT_EQ(clips.events, std::vector<std::string>{"pause1 7.000000 ok"});

    // The next clip may take what is left of the 10 s and ends by itself.
    agent->startRecordingWithRecordingDidEndHandler(clips.handler("end2"));
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(agent->movieFileOutput()->maxRecordedDuration()), 3);
    // Five seconds are more than the 3 left, so the output stops the clip itself. No pause was
    // asked for, so the report goes to the end handler, and reaching the limit counts as success.
    RunLoop::main().runFor(5);
    clips.awaitEvents(2);
    EXPECT_EQ(clips.events, (std::vector<std::string>{"pause1 7.000000 ok", "end2 3.000000 ok"}));
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(agent->totalRecordingDuration()), 10);
    ASSERT_EQ(agent->videoClipInfoArray().size(), 2u);

    // Nothing is left: a third clip does not start (a zero limit would be none).
    agent->startRecordingWithRecordingDidEndHandler(clips.handler("end3"));
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(agent->movieFileOutput()->isRecording());
    EXPECT_EQ(agent->videoClipInfoArray().size(), 2u);
    // The refused start still answers its end handler, with no clip and the maximum-duration
    // error, so a caller is not left waiting.
    EXPECT_EQ(clips.events.back(), "end3 - " + std::to_string(AVErrorMaximumDurationReached));

    for (const auto& clip : agent->videoClipInfoArray()) {
        auto info = KVProbeMedia(clip->fileURL()->path());
        ASSERT_TRUE(info) << clip->description();
        // The written file is probed as well, because the clip's own duration could be right while
        // the file is cut short. The tolerance allows for the length being a whole number of
        // frames.
        EXPECT_NEAR(info->duration, CMTimeGetSeconds(clip->duration()), 0.1) << clip->description();
        ASSERT_TRUE(info->videoTrack());
        EXPECT_EQ(info->videoTrack()->width, 480);
        EXPECT_EQ(info->videoTrack()->height, 640);
    }

    std::shared_ptr<NSURL> merged;
    NSErrorPtr mergeError;
    // Counting the calls catches a handler that runs twice, which checking the result alone would
    // miss.
    int calls = 0;
    agent->finishRecordingWithCompletionHandler([&](const std::shared_ptr<NSURL>& url, const NSErrorPtr& error) {
        ++calls;
        merged = url;
        mergeError = error;
    });
    // Merging re-encodes both clips: a loaded machine can take longer than an idle wait's default.
    KVTestDriver::runUntil([&] { return calls > 0; }, 120);
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(merged) << (mergeError ? mergeError->localizedDescription() : "");
    EXPECT_EQ(merged->path(), agent->constructExportVideoFileName());
    auto info = KVProbeMedia(merged->path());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 10, 0.1);
    EXPECT_EQ(info->videoTrack()->width, 480);
    // The merge is written at 30 frames a second although the camera delivers 15, so each camera
    // frame appears about twice.
    EXPECT_NEAR(info->videoTrack()->frameRate, 30, 0.5);
    // The camera numbers its frames from the session's start: the first clip
    // holds frames 0-104, the second 105-149. Clip order shows in the merge.
    struct Case {
        // At 15 camera frames a second, each time falls in the middle of a frame: 0.5 x 15 = 7.5
        // lies in frame 7, and 8.5 x 15 = 127.5 in frame 127. The last one belongs to the second
        // clip, so swapped clips would give a clearly different number.
        double at;
        int64_t frame;
    } cases[] = {{0.5, 7}, {6.5, 97}, {8.5, 127}};
    for (const auto& c : cases) {
        auto number = frameNumberAt(merged, c.at);
        ASSERT_TRUE(number) << c.at;
        EXPECT_NEAR(static_cast<double>(*number), static_cast<double>(c.frame), 1.0) << "at " << c.at << " s";
    }
    EXPECT_EQ(agent->videoClipInfoArray().size(), 2u) << "a merge keeps the clips";
}

// A start is accepted only when no clip is running and the previous clip has been reported.
// Refused starts here add no clip and leave their handlers uncalled, which is why the event list
// holds nothing but the pauses.
TEST_F(CaptureTest, ARecordingInProgressOrNotYetReportedKeepsNewStartsOut) {
    auto agent = startedAgent(JQMediaCaptureConfiguration::defaultVideoConfiguration());
    ClipEvents clips;
    agent->startRecordingWithRecordingDidEndHandler(clips.handler("first"));
    RunLoop::main().runFor(2);
    agent->startRecordingWithRecordingDidEndHandler(clips.handler("ignored"));
    EXPECT_EQ(agent->videoClipInfoArray().size(), 1u);

    agent->pauseRecordingWithCompletionHandler(clips.handler("pause"));
    // The output has stopped but its report is still on the way: a press now
    // would take the report for its own clip.
    agent->startRecordingWithRecordingDidEndHandler(clips.handler("too early"));
    clips.awaitEvents(1);
    // An exact comparison of the whole list also rules out a report to "first", "ignored" or "too
    // early".
    EXPECT_EQ(clips.events, std::vector<std::string>{"pause 2.000000 ok"});
    EXPECT_EQ(agent->videoClipInfoArray().size(), 1u);

    // Right after the report the next clip starts, in a file of its own even
    // within the same millisecond.
    agent->startRecordingWithRecordingDidEndHandler(clips.handler("second"));
    EXPECT_EQ(agent->videoClipInfoArray().size(), 2u);
    EXPECT_NE(agent->videoClipInfoArray()[0]->fileURL()->path(), agent->videoClipInfoArray()[1]->fileURL()->path());
    RunLoop::main().runFor(1);
    agent->pauseRecordingWithCompletionHandler(clips.handler("pause2"));
    clips.awaitEvents(2);
    EXPECT_EQ(clips.events.back(), "pause2 1.000000 ok");
    EXPECT_EQ(temporaryFiles("video_clip-").size(), 2u);
}

// Deleting takes away the newest clip, its file and its share of the total: after clips of 2 s and
// 3 s, the total falls back to 2 s and that time can be recorded again. With no clips the call
// does nothing.
TEST_F(CaptureTest, DeletingTheLastClipRemovesItsFileAndItsLength) {
    auto agent = startedAgent(JQMediaCaptureConfiguration::defaultVideoConfiguration());
    agent->deleteLastVideoClip();  // nothing to delete
    EXPECT_TRUE(agent->videoClipInfoArray().empty());

    ClipEvents clips;
    for (double seconds : {2.0, 3.0}) {
        agent->startRecordingWithRecordingDidEndHandler(clips.handler("end"));
        RunLoop::main().runFor(seconds);
        agent->pauseRecordingWithCompletionHandler(clips.handler("pause"));
        RunLoop::main().runUntilIdle();
    }
    ASSERT_EQ(temporaryFiles("video_clip-").size(), 2u);
    // The path has to be copied before the deletion, since the clip that knows it is gone
    // afterwards.
    const std::string lastFile = agent->videoClipInfoArray().back()->fileURL()->path();
    agent->deleteLastVideoClip();
    RunLoop::main().runUntilIdle();
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(agent->totalRecordingDuration()), 2);
    EXPECT_FALSE(std::filesystem::exists(lastFile));
    EXPECT_EQ(temporaryFiles("video_clip-").size(), 1u);

    // The agent going away takes its clips with it; the merged file stays.
    agent->mergeVideoClipsToFileWithCompletionHandler([](const std::shared_ptr<NSURL>&, const NSErrorPtr&) {});
    // The merge must be complete before the agent is released, because the clips it reads from are
    // removed together with the agent.
    RunLoop::main().runUntilIdle();
    agent.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(temporaryFiles("video_clip-").empty());
    EXPECT_EQ(temporaryFiles("video_captured"), std::vector<std::string>{"video_captured.mp4"});
}

// Stopping the session finishes a running clip as if it had ended by itself: the end handler gets
// the 1.2 s recorded so far, without an error.
TEST_F(CaptureTest, StoppingTheSessionEndsTheRecordingThroughTheEndPath) {
    auto agent = startedAgent(JQMediaCaptureConfiguration::defaultVideoConfiguration());
    ClipEvents clips;
    agent->startRecordingWithRecordingDidEndHandler(clips.handler("end"));
    RunLoop::main().runFor(1.2);
    bool stopped = false;
    agent->stopRunningSessionWithCompletionBlock([&] { stopped = true; });
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(clips.events, std::vector<std::string>{"end 1.200000 ok"});

    // Stopping a stopped session, or resuming a running one, does nothing.
    int blocks = 0;
    agent->stopRunningSessionWithCompletionBlock([&] { ++blocks; });
    RunLoop::main().runUntilIdle();
    // The completion block runs only when the session really changes state, so a caller cannot
    // rely on it being called after a redundant stop or resume.
    EXPECT_EQ(blocks, 0);
    agent->resumeRunningSessionWithCompletionBlock([&] { ++blocks; });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(blocks, 1);
    EXPECT_TRUE(agent->captureSession()->isRunning());
    agent->resumeRunningSessionWithCompletionBlock([&] { ++blocks; });
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(blocks, 1);
}

TEST_F(CaptureTest, TorchFlashAndCameraChangesReachObserversOnTheSessionQueue) {
    // The session is not started yet, so that the observers are in place before set-up and see the
    // changes it makes.
    auto agent = std::make_shared<JQMediaCaptureAgent>(JQMediaCaptureConfiguration::defaultVideoConfiguration());
    std::vector<std::string> changes;
    std::mutex mutex;
    for (const char* key : {"currentTorchMode", "currentFlashMode", "currentCameraDevice"}) {
        agent->addObserverForKeyPath(key, [&](NSObject&, const objc::KeyValueChange& change) {
            // Observers run off the main thread, while the test reads the list on the main thread,
            // which it does only after an idle wait.
            std::lock_guard lk(mutex);
            EXPECT_FALSE(KVIsMainThread());
            std::string value;
            // The pointer form of any_cast gives null for another type instead of throwing, so one
            // observer can serve the numeric modes and the camera device alike.
            if (auto* mode = std::any_cast<long>(&change.newValue)) value = std::to_string(*mode);
            if (auto* device = std::any_cast<std::shared_ptr<AVCaptureDevice>>(&change.newValue))
                value = *device ? (*device)->uniqueID() : "none";
            changes.push_back(change.keyPath + "=" + value);
        });
    }
    agent->runSessionAsynchronously();
    RunLoop::main().runUntilIdle();
    // The set-up's choice of the back camera is no change; its off modes are.
    EXPECT_EQ(changes, (std::vector<std::string>{"currentTorchMode=0", "currentFlashMode=0"}));
    EXPECT_EQ(agent->currentCameraType(), 1u);

    changes.clear();
    agent->switchOnTorch();
    agent->enableFlash();
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(changes, (std::vector<std::string>{"currentTorchMode=1", "currentFlashMode=1"}));
    EXPECT_EQ(agent->backCameraDevice()->torchMode(), AVCaptureTorchMode::On);

    // A mode the camera does not offer changes nothing and leaves it unlocked.
    changes.clear();
    // Mode 2 is automatic. Support is withdrawn on the device first, so the request has to be
    // turned down after the agent looks at the device; the earlier mode 1 must survive.
    agent->backCameraDevice()->kvSetTorchModeSupported(AVCaptureTorchMode::Auto, false);
    agent->setTorchMode(2);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(agent->currentTorchMode(), 1);
    // Changing a capture device needs its configuration lock. A refused request that kept the lock
    // would block later changes to the camera.
    EXPECT_FALSE(agent->backCameraDevice()->kvIsLockedForConfiguration());

    // The front camera has neither torch nor flash: the switch reports its
    // modes, and torch requests there change nothing.
    agent->switchCamera(0);
    RunLoop::main().runUntilIdle();
    // The order matters to observers: the new camera is announced first, and then the modes that
    // apply to it, which are both 0 here.
    EXPECT_EQ(changes, (std::vector<std::string>{"currentCameraDevice=" + agent->frontCameraDevice()->uniqueID(),
                                                 "currentTorchMode=0", "currentFlashMode=0"}));
    EXPECT_EQ(agent->currentCameraType(), 0u);
    // The agent's idea of the current camera is not enough; the session itself must be fed by the
    // front camera.
    EXPECT_EQ(agent->captureSession()->kvCamera(), agent->frontCameraDevice());
    changes.clear();
    agent->switchOnTorch();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(changes.empty());

    // Back again: the back camera's torch is still on.
    agent->switchCamera(1);
    RunLoop::main().runUntilIdle();
    // Each device keeps its own torch mode, so the agent reads it back from the camera it returns
    // to instead of carrying over the front camera's 0.
    EXPECT_EQ(agent->currentTorchMode(), 1);
    // A switch replaces the camera input. Two switches that only added inputs would leave more
    // than two.
    EXPECT_EQ(agent->captureSession()->inputs().size(), 2u) << "one camera and the microphone";
}

// A photo agent has no movie output and a video agent has no still-image output, so each kind of
// request works only with the matching configuration. The number in the picture tells which camera
// took it and when.
TEST_F(CaptureTest, PhotosAreTheCamerasJpegOfTheFrameShownAtTheRequest) {
    auto agent = startedAgent(JQMediaCaptureConfiguration::defaultPhotoConfiguration());
    EXPECT_FALSE(agent->movieFileOutput());
    EXPECT_TRUE(agent->videoClipInfoArray().empty());
    struct Shot {
        std::shared_ptr<UIImage> image;
        std::optional<NSData> jpeg;
        NSErrorPtr error;
    };
    auto take = [&] {
        // The handler shares ownership of the result, so the result stays valid for as long as the
        // handler is kept.
        auto shot = std::make_shared<Shot>();
        agent->capturePhotoWithCompletionHandler(
            [shot](const std::shared_ptr<UIImage>& image, const std::optional<NSData>& jpeg, const NSErrorPtr& error) {
                shot->image = image;
                shot->jpeg = jpeg;
                shot->error = error;
            });
        RunLoop::main().runUntilIdle();
        return shot;
    };
    // The clock stands still after this: 2 s at 15 frames a second is frame 30, and the later
    // photo from the front camera shows the same moment, shifted by that camera's offset.
    RunLoop::main().runFor(2);  // frame 30 of the back camera
    auto back = take();
    ASSERT_TRUE(back->image) << (back->error ? back->error->localizedDescription() : "");
    ASSERT_TRUE(back->jpeg);
    // FF D8 is the marker that opens a JPEG file, so these bytes are encoded data and not raw
    // pixels.
    EXPECT_EQ((*back->jpeg)[0], 0xFF);
    EXPECT_EQ((*back->jpeg)[1], 0xD8);
    EXPECT_EQ(back->image->size(), CGSizeMake(960, 1280));
    EXPECT_EQ(KVTestPatternFrameNumber(back->image->CGImage()), 30);

    agent->switchCamera(0);
    RunLoop::main().runUntilIdle();
    auto front = take();
    ASSERT_TRUE(front->image);
    EXPECT_EQ(KVTestPatternFrameNumber(front->image->CGImage()), KVCameraFrontFrameOffset + 30);

    // A video agent has no still-image output: error 106 before returning.
    auto video = startedAgent(JQMediaCaptureConfiguration::defaultVideoConfiguration());
    NSErrorPtr error;
    bool called = false;
    video->capturePhotoWithCompletionHandler(
        [&](const std::shared_ptr<UIImage>& image, const std::optional<NSData>& jpeg, const NSErrorPtr& e) {
            called = true;
            EXPECT_FALSE(image);
            EXPECT_FALSE(jpeg);
            error = e;
        });
    // There was no wait in between, so this proves the failure is reported before the call
    // returns. That is also why the handler may write to locals by reference.
    ASSERT_TRUE(called);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, JQMediaCaptureAgentErrorDomain);
    EXPECT_EQ(error->code, 106);
    EXPECT_EQ(error->localizedDescription(), "Cannot capture photo due to connection error.");
}

// The render size is the preset turned to portrait: 640x480 becomes 480 wide and 640 high. The
// default and photo configurations have a zero size, while the 10 s limit and the export preset
// are the same in each of the three.
TEST_F(CaptureTest, ConfigurationsDeriveTheirRenderSizeFromTheSessionPreset) {
    struct Case {
        const char* name;
        std::shared_ptr<JQMediaCaptureConfiguration> config;
        unsigned long type;
        std::string preset;
        CGSize render;
    } cases[] = {
        {"default", JQMediaCaptureConfiguration::defaultConfiguration(), 0, "", CGSizeZero},
        {"video", JQMediaCaptureConfiguration::defaultVideoConfiguration(), 1, AVCaptureSessionPreset640x480,
         CGSizeMake(480, 640)},
        {"photo", JQMediaCaptureConfiguration::defaultPhotoConfiguration(), 0, AVCaptureSessionPresetPhoto, CGSizeZero},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.config->captureType(), c.type) << c.name;
        EXPECT_EQ(c.config->captureSessionPreset(), c.preset) << c.name;
        EXPECT_EQ(c.config->renderSize(), c.render) << c.name;
        EXPECT_DOUBLE_EQ(CMTimeGetSeconds(c.config->maxCapturededDuration()), 10) << c.name;
        EXPECT_EQ(c.config->exportPreset(), AVAssetExportPreset640x480) << c.name;
    }
}

// The merge agent on its own, over test-pattern clips.
class MergeAgentTest : public CaptureTest {
protected:
    // Writes a numbered test-pattern movie of the given length into the temporary directory.
    // Because the numbering starts again at 0 in each clip, a frame number identifies a place
    // within a clip, not within the merge.
    std::shared_ptr<NSURL> clip(const std::string& name, double seconds) {
        const auto path = std::filesystem::path(NSTemporaryDirectory()) / name;
        KVTestPatternMovie movie;
        movie.duration = seconds;
        EXPECT_TRUE(KVWriteTestPatternMovie(path.string(), movie));
        return NSURL::fileURLWithPath(path.string());
    }
    // Each call names the same file, so the path given to the merge agent and the path probed
    // afterwards always agree.
    std::shared_ptr<NSURL> output() { return NSURL::fileURLWithPath(NSTemporaryDirectory() + "merged.mp4"); }
};

// The instructions must cover the 10 s without gaps or overlaps: 0 to 5, 5 to 8, 8 to 10. Their
// lengths follow the clips in reverse list order, yet the finished movie plays the clips in list
// order, so the two are checked separately.
TEST_F(MergeAgentTest, InstructionsTileTheTimelineAndTheMovieKeepsListOrder) {
    auto merge = std::make_shared<JQVideoClipsMergeAgent>();
    merge->setExportFileURL(output());
    merge->setAssetExportPreset(AVAssetExportPreset640x480);
    merge->setRenderSize(CGSizeMake(192, 108));
    merge->addAssetsFromFiles({clip("a.mp4", 2), clip("b.mp4", 3), clip("c.mp4", 5)});
    struct Range {
        double start, length;
    } expected[] = {{0, 5}, {5, 3}, {8, 2}};  // appended last clip first
    // Stops the test here if the count is wrong, since the loop below indexes three entries.
    ASSERT_EQ(merge->instructions().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const auto range = merge->instructions()[i]->timeRange();
        EXPECT_NEAR(CMTimeGetSeconds(range.start), expected[i].start, 0.01) << i;
        EXPECT_NEAR(CMTimeGetSeconds(range.duration), expected[i].length, 0.01) << i;
        ASSERT_EQ(merge->instructions()[i]->layerInstructions().size(), 1u);
        // The clips share one composition track, so each instruction has a single layer and each
        // layer refers to that same track.
        EXPECT_EQ(merge->instructions()[i]->layerInstructions()[0]->trackID(), merge->videoCompositionTrack()->trackID());
    }
    EXPECT_NEAR(CMTimeGetSeconds(merge->composition()->duration()), 10, 0.01);

    // A leftover from an earlier merge is replaced.
    kvtest::writeFile(output()->path(), std::string("old merge"));
    // The count and the error are kept apart because a null error alone cannot tell success from a
    // handler that was never called.
    int calls = 0;
    NSErrorPtr error;
    merge->exportVideoWithCompletionHanlder([&](const NSErrorPtr& e) {
        ++calls;
        error = e;
    });
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(calls, 1);
    ASSERT_FALSE(error) << error->localizedDescription();
    auto info = KVProbeMedia(output()->path());
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->duration, 10, 0.1);
    // The width comes from the render size set above, not from the 640x480 export preset.
    EXPECT_EQ(info->videoTrack()->width, 192);
    // Each clip numbers its frames from 0 at 10 a second.
    struct Case {
        // In the movie the clips start at 0, 2 and 5 s. So 2.5 s is 0.5 s into the second clip,
        // frame 5, and 9.5 s is 4.5 s into the third, frame 45.
        double at;
        int64_t frame;
    } cases[] = {{1.0, 10}, {2.5, 5}, {5.5, 5}, {9.5, 45}};
    for (const auto& c : cases) {
        auto number = frameNumberAt(output(), c.at);
        ASSERT_TRUE(number) << c.at;
        EXPECT_NEAR(static_cast<double>(*number), static_cast<double>(c.frame), 1.0) << "at " << c.at << " s";
    }
}

// Feeds the agent a text file in place of a movie. The clip is accepted when added, and the
// failure appears only at export, where it must reach the handler once and the log once.
TEST_F(MergeAgentTest, AFailedExportReportsTheSessionsErrorOnceAndLogsIt) {
    auto logger = std::make_shared<kvtest::RecordingLogger>();
    // The logger joins a process-wide list, so it is removed again at the end of the test.
    KVLog::add(logger);
    JQLogConfig::sharedInstance()->setCommenLogLevel(1 | 2 | 4);
    const auto notAMovie = std::filesystem::path(NSTemporaryDirectory()) / "broken.mov";
    kvtest::writeFile(notAMovie, std::string("no movie here"));

    auto merge = std::make_shared<JQVideoClipsMergeAgent>();
    merge->setExportFileURL(output());
    merge->setAssetExportPreset(AVAssetExportPreset640x480);
    merge->addAssetsFromFiles({NSURL::fileURLWithPath(notAMovie.string())});
    ASSERT_EQ(merge->instructions().size(), 1u) << "a clip that adds nothing still gets its instruction";
    EXPECT_EQ(merge->instructions()[0]->layerInstructions()[0]->kvTransform().a, 0) << "all-zero transform";
    std::vector<NSErrorPtr> errors;
    // Collecting the errors in a list shows both how often the handler ran and what it was given.
    merge->exportVideoWithCompletionHanlder([&](const NSErrorPtr& e) { errors.push_back(e); });
    // The weak pointer watches the agent after the test drops its own reference. If the pending
    // export did not hold the agent, the handler could be lost; if it never let go, the agent
    // would leak, which the check after the wait would show.
    std::weak_ptr<JQVideoClipsMergeAgent> weak = merge;
    merge.reset();  // the export keeps the agent until it has answered
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_TRUE(errors[0]);
    EXPECT_EQ(errors[0]->domain, AVFoundationErrorDomain);
    // A failed export must not leave a partial file that could pass for a finished merge.
    EXPECT_FALSE(std::filesystem::exists(output()->path()));
    EXPECT_FALSE(weak.lock());

    // The records are read only after a flush, so that lines still on their way to the logger are
    // counted.
    KVLog::flushAll();
    int lines = 0;
    for (const auto& r : logger->records())
        if (r.message.rfind("Media capture: JQVideoClipsMergeAgent:exportVideoWithCompletionHanlder:: Export error", 0) == 0)
            ++lines;
    EXPECT_EQ(lines, 1);
    KVLog::remove(logger);
}

// A plain route's "maxCount" is a number from outside: one no integer holds
// saturates, a fraction is cut.
TEST(ImagePickingRoute, ACountNoIntegerHoldsSaturates) {
    // 2.5 becomes 2, and numbers beyond the range stop at the nearest limit, because converting
    // such a floating-point value straight to an integer is undefined in C++. The long literal is
    // one more than a 64-bit unsigned integer can hold, so the JSON parser stores it as floating
    // point. A count given as text is not converted and leaves maxCount unset.
    constexpr long kMost = std::numeric_limits<long>::max(), kLeast = std::numeric_limits<long>::min();
    const std::pair<nlohmann::json, std::optional<long>> cases[] = {
        {3, 3},
        {2.5, 2},
        {1e300, kMost},
        {-1e300, kLeast},
        {nlohmann::json::parse("18446744073709551616"), kMost},
        {"4", std::nullopt}};
    for (const auto& [count, expected] : cases) {
        // Adds the JSON value to a failure message, since the cases share one check.
        SCOPED_TRACE(count.dump());
        LWControllerRouteParam param;
        param.params = nlohmann::json{{"maxCount", count}};
        EXPECT_EQ(JQImagePickingReadRoute(param).maxCount, expected);
    }
}

}  // namespace
