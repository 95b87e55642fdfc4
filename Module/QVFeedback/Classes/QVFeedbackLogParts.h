// Which log files the feedback upload carries, and how much of each.
//
// The files come newest first; file i becomes the part "log<i>", so a file
// that has gone since it was listed is skipped and its number stays unused.
// The whole upload is held in memory while it is sent, and a log folder can
// grow without bound (a logger stuck in a loop, files the app never rolled),
// so the parts together carry at most `limit` bytes: a file that no longer
// fits whole gives the end of its text (its newest lines) up to what is
// left, and the files after it are left out. The newest logs are the ones
// a report is about. The report endpoint also takes a bounded number of
// parts, so at most `maxFiles` files go (the newest that exist), however
// many the folder holds: an upload it would refuse every time would keep
// the logs and fail every retry the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/NSData.h"

struct QVFeedbackLogPart {
    std::string name;      // "log0", "log1", …
    std::string path;
    std::string fileName;  // the file's own name
    uint64_t offset = 0;   // where the attached bytes start
    uint64_t length = 0;   // how many are attached
    bool cut = false;      // only the end of the file fits
};

// 8 MiB in all.
inline constexpr uint64_t kQVFeedbackLogUploadLimit = 8ull * 1024 * 1024;
// The endpoint takes 64 parts; one of them is the form field.
inline constexpr size_t kQVFeedbackLogUploadMaxFiles = 63;

std::vector<QVFeedbackLogPart> QVFeedbackPlanLogParts(const std::vector<std::string>& paths,
                                                      uint64_t limit = kQVFeedbackLogUploadLimit,
                                                      size_t maxFiles = kQVFeedbackLogUploadMaxFiles);

// The planned bytes of one part; false when the file can no longer be read.
bool QVFeedbackReadLogPart(const QVFeedbackLogPart& part, NSData& bytes);
