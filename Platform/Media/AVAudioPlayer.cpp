/*
 * Models playback as two flags per player and one log shared by the process. A player made through
 * the factory holds the path of a file that was present and not empty at that moment; play() then
 * marks it playing and logs the file name. Playing lasts until stop(), as no end of the sound is
 * tracked.
 */
#include "Media/AVAudioPlayer.h"

#include <filesystem>
#include <mutex>

OBJC_REGISTER(AVAudioPlayer);

namespace {

// Allocated once and not destroyed, like the log, so both outlive static destruction at exit.
std::mutex& logMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::vector<std::string>& playLog() {
    static auto* log = new std::vector<std::string>;
    return *log;
}

}  // namespace

std::shared_ptr<AVAudioPlayer> AVAudioPlayer::initWithContentsOfURL(const std::shared_ptr<NSURL>& url,
                                                                    NSErrorPtr* error) {
    std::error_code ec;
    const std::string path = url ? url->path() : "";
    // The error_code overloads report file system failures without throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0) {
        if (error) *error = NSError::errorWithDomain("NSOSStatusErrorDomain", 2003334207);
        return nullptr;
    }
    auto player = std::make_shared<AVAudioPlayer>();
    player->path_ = path;
    return player;
}

bool AVAudioPlayer::prepareToPlay() {
    prepared_ = true;
    return true;
}

bool AVAudioPlayer::play() {
    prepared_ = true;
    playing_ = true;
    std::lock_guard lk(logMutex());
    // Repeated calls add repeated entries; "/a/b/ding.wav" is logged as "ding.wav".
    playLog().push_back(std::filesystem::path(path_).filename().string());
    return true;
}

void AVAudioPlayer::stop() { playing_ = false; }

std::vector<std::string> AVAudioPlayer::kvPlayedFiles() {
    std::lock_guard lk(logMutex());
    return playLog();
}

void AVAudioPlayer::kvResetPlayLog() {
    std::lock_guard lk(logMutex());
    playLog().clear();
}
