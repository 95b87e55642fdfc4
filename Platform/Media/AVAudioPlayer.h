// A player of one short sound file. Nothing reaches a speaker here: the
// player reads the file (a player cannot be made for a missing or empty one)
// and keeps whether it is playing; a process-wide log records each play()
// so tests can hear what would have sounded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"

class AVAudioPlayer : public NSObject {
    OBJC_CLASS(AVAudioPlayer, NSObject)
public:
    // initWithContentsOfURL:error: nil (and the error) when the file cannot be read.
    static std::shared_ptr<AVAudioPlayer> initWithContentsOfURL(const std::shared_ptr<NSURL>& url,
                                                                NSErrorPtr* error = nullptr);

    bool prepareToPlay();
    bool play();
    void stop();
    bool isPlaying() const { return playing_; }
    bool isPrepared() const { return prepared_; }
    const std::string& path() const { return path_; }

    // File names (last path component) of every play() so far.
    static std::vector<std::string> kvPlayedFiles();
    static void kvResetPlayLog();

    AVAudioPlayer() = default;

private:
    std::string path_;
    bool prepared_ = false;
    bool playing_ = false;
};
