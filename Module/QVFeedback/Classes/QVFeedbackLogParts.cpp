/*
 * Plans the log attachments of an upload, then reads them one at a time. Planning only looks at
 * file attributes and hands out a shared byte budget in list order, so the caller must pass the
 * most important files first. Reading happens later and copes with files that changed in between.
 */
#include "QVFeedback/Classes/QVFeedbackLogParts.h"

#include <fstream>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

std::vector<QVFeedbackLogPart> QVFeedbackPlanLogParts(const std::vector<std::string>& paths, uint64_t limit,
                                                      size_t maxFiles) {
    std::vector<QVFeedbackLogPart> parts;
    auto fileManager = NSFileManager::defaultManager();
    uint64_t left = limit;
    for (size_t i = 0; i < paths.size() && left > 0 && parts.size() < maxFiles; ++i) {
        const auto attributes = fileManager->attributesOfItemAtPath(paths[i]);
        // Skipped entries use up neither bytes nor a place under maxFiles.
        if (!attributes || attributes->fileType != NSFileTypeRegular) continue;
        QVFeedbackLogPart part{"log" + std::to_string(i), paths[i], NSStringLastPathComponent(paths[i])};
        const uint64_t size = attributes->fileSize;
        part.length = std::min(size, left);
        // With 10 bytes left, files of 6 and 7 bytes give 6 from offset 0, then the last 4 from
        // offset 3.
        part.offset = size - part.length;
        part.cut = part.length < size;
        left -= part.length;
        parts.push_back(std::move(part));
    }
    return parts;
}

bool QVFeedbackReadLogPart(const QVFeedbackLogPart& part, NSData& bytes) {
    std::ifstream in(part.path, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(part.offset));
    bytes.resize(static_cast<size_t>(part.length));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(part.length));
    // A file cut shorter since it was measured gives what it still has.
    bytes.resize(static_cast<size_t>(in.gcount()));
    // An empty result counts as success only if the plan asked for zero bytes.
    return !bytes.empty() || part.length == 0;
}
