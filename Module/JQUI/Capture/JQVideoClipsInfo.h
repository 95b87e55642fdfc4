// One recorded clip of a segmented video recording: its movie file, its
// recorded length (zero until its recording has stopped) and the two blocks
// through which the capture agent reports the end of its recording: the
// pause handler, set when the user ends a press, and the end handler, set
// when the recording starts and run when it ends by itself (maximum length
// reached, or stopped or failed without a pause having been asked). The
// record never runs them; the agent does, on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Media/CMTime.h"
#include "Runtime/Runtime.h"

class JQVideoClipsInfo : public NSObject {
    OBJC_CLASS(JQVideoClipsInfo, NSObject)
public:
    using Handler = std::function<void(const std::shared_ptr<JQVideoClipsInfo>& clip, const NSErrorPtr& error)>;

    // initWithFilePath:duration:
    JQVideoClipsInfo(const std::string& path, CMTime duration)
        : fileURL_(NSURL::fileURLWithPath(path)), duration_(duration) {}

    const std::shared_ptr<NSURL>& fileURL() const { return fileURL_; }
    void setFileURL(std::shared_ptr<NSURL> url) { fileURL_ = std::move(url); }
    CMTime duration() const { return duration_; }
    void setDuration(CMTime duration) { duration_ = duration; }
    const Handler& pauseRecordHanlder() const { return pauseRecordHanlder_; }
    void setPauseRecordHanlder(Handler handler) { pauseRecordHanlder_ = std::move(handler); }
    const Handler& endRecordHanlder() const { return endRecordHanlder_; }
    void setEndRecordHanlder(Handler handler) { endRecordHanlder_ = std::move(handler); }

    // "JQVideoClipsInfo: <file URL>"
    std::string description() const override;

private:
    std::shared_ptr<NSURL> fileURL_;
    CMTime duration_;
    Handler pauseRecordHanlder_;
    Handler endRecordHanlder_;
};
