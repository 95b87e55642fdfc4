#include "OVStatistics/Event/OVSEventJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>
#include <sstream>
#include <unordered_map>

#include "Foundation/KVJSONReading.h"
#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSPathUtilities.h"
#include "OVStatistics/OVSAdditionalLogger.h"

namespace {

// A write buffer larger than this is let go of after its write rather than
// kept for the next batch.
constexpr size_t kJournalBufferKept = 4 << 20;

// A rewrite compares the file with the new queue only up to this size.
constexpr uint64_t kKeptFileCheckedUpTo = 64 << 10;

// Appends the whole file behind `fd` from its start; false on a read error.
bool readWhole(int fd, std::string& out) {
    char chunk[65536];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(chunk, static_cast<size_t>(n));
        offset += n;
    }
}

uint32_t journalChecksum(std::string_view text) {
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

bool journalWriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string journalEventId(const nlohmann::json& archive) {
    auto it = archive.find("event_id");
    return it != archive.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Writes the whole file beside the target, syncs it and renames it over.
bool journalReplaceFile(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    int fd = kvOpenPrivateFile(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    bool ok = journalWriteAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    int dir = ::open(NSStringByDeletingLastPathComponent(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

std::string OVSEventJournal::encodeRecord(const nlohmann::json& payload) {
    std::string line;
    const size_t start = beginLine(line);
    line += payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    endLine(line, start);
    return line;
}

size_t OVSEventJournal::beginLine(std::string& out) {
    const size_t start = out.size();
    out.append("00000000 ");
    return start;
}

void OVSEventJournal::endLine(std::string& out, size_t start) {
    const size_t text = start + 9;
    char head[9];
    std::snprintf(head, sizeof head, "%08x", journalChecksum(std::string_view(out).substr(text)));
    out.replace(start, 8, head, 8);
    out += '\n';
}

OVSEventJournal::OVSEventJournal(std::string path) : path_(std::move(path)) {
    writer_ = std::thread([this] { writerLoop(); });
}

OVSEventJournal::~OVSEventJournal() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
    if (fd_ >= 0) ::close(fd_);
}

size_t OVSEventJournal::replay(const std::string& all, Contents& contents) {
    size_t wholeRecords = 0;  // records that read back whole, superseded ones included
    std::list<nlohmann::json> queue;
    std::unordered_map<std::string, std::list<nlohmann::json>::iterator> byId;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            contents.tornTail = true;
            break;
        }
        std::string_view line(all.data() + start, end - start);
        start = end + 1;
        nlohmann::json record;
        if (line.size() > 9 && line[8] == ' ') {
            std::string_view text = line.substr(9);
            char head[9] = {};
            std::memcpy(head, line.data(), 8);
            if (std::strtoul(head, nullptr, 16) == journalChecksum(text)) record = KVJSONParse(text);
        }
        if (!record.is_object() || !record.contains("t") || !record["t"].is_string()) {
            ++contents.damagedRecords;
            continue;
        }
        ++wholeRecords;
        const std::string type = record["t"];
        if (type == "E" && record.contains("e") && record["e"].is_object()) {
            const std::string id = journalEventId(record["e"]);
            if (id.empty()) continue;
            if (auto it = byId.find(id); it != byId.end()) {
                *it->second = record["e"];
            } else {
                byId[id] = queue.insert(queue.end(), record["e"]);
            }
        } else if ((type == "A" || type == "R") && record.contains("ids") && record["ids"].is_array()) {
            for (const auto& id : record["ids"]) {
                if (!id.is_string()) continue;
                auto it = byId.find(id.get<std::string>());
                if (it == byId.end()) continue;
                if (type == "A") {
                    queue.erase(it->second);
                    byId.erase(it);
                } else {
                    queue.splice(queue.end(), queue, it->second);
                }
            }
        } else {
            --wholeRecords;
            ++contents.damagedRecords;
        }
    }
    contents.events.assign(queue.begin(), queue.end());
    return wholeRecords;
}

OVSEventJournal::Contents OVSEventJournal::open() {
    Contents contents;
    size_t wholeRecords = 0;
    std::ifstream in(path_, std::ios::binary);
    if (in) {
        std::stringstream buffer;
        buffer << in.rdbuf();
        wholeRecords = replay(buffer.str(), contents);
    }
    if (contents.damagedRecords > 0 || contents.tornTail) {
        OVSLog(5, "[OVStatistics] queue file %s: %zu damaged record(s)%s skipped", path_.c_str(),
               contents.damagedRecords, contents.tornTail ? " and a cut-off last record" : "");
    }
    // A whole file is appended to as it is. It is rewritten only when a record
    // was damaged or cut off (so that appends start on a whole line again), or
    // when records of events already accepted or moved outweigh the queued
    // ones (so that the file does not grow from launch to launch).
    const size_t superseded = wholeRecords - contents.events.size();
    if (contents.damagedRecords > 0 || contents.tornTail ||
        superseded > std::max(contents.events.size(), kSupersededRecordsKept)) {
        contents.rewritten = rewrite(contents.events);
    }
    return contents;
}

bool OVSEventJournal::openForAppend() {
    if (fd_ >= 0) return true;
    kvCreatePrivateDirectories(NSStringByDeletingLastPathComponent(path_));
    // A file this call creates has its name synced only by a later rewrite.
    struct stat before {};
    const bool existed = ::stat(path_.c_str(), &before) == 0;
    // Readable too: a file replaced under the journal is read back through it.
    fd_ = kvOpenPrivateFile(path_, O_RDWR | O_CREAT | O_APPEND);
    if (fd_ < 0) return false;
    if (!existed) nameSynced_ = false;
    struct stat info {};
    committed_ = ::fstat(fd_, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return true;
}

void OVSEventJournal::appendLines(std::string& lines) {
    if (lines.empty()) return;
    bool first;
    {
        std::lock_guard lock(mutex_);
        first = pending_.empty();
        // A large hand-off changes hands without a copy (the caller gets the
        // emptied buffer the writer gave back); smaller ones fill that buffer.
        if (first && lines.size() > pending_.capacity()) {
            pending_.swap(lines);
        } else {
            pending_ += lines;
        }
        ++appendedSeq_;
    }
    lines.clear();
    if (first) wake_.notify_one();
}

void OVSEventJournal::appendRecord(const nlohmann::json& payload) {
    std::string line = encodeRecord(payload);
    appendLines(line);
}

void OVSEventJournal::appendEvent(const nlohmann::json& archive) {
    std::string line;
    appendEventLine(line, [&](std::string& out) {
        out += archive.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    });
    appendLines(line);
}

void OVSEventJournal::appendAccepted(const std::vector<std::string>& ids) {
    if (!ids.empty()) appendRecord({{"t", "A"}, {"ids", ids}});
}

void OVSEventJournal::appendRequeued(const std::vector<std::string>& ids) {
    if (!ids.empty()) appendRecord({{"t", "R"}, {"ids", ids}});
}

bool OVSEventJournal::fileStillAtPath() const {
    struct stat open {}, at {};
    return ::fstat(fd_, &open) == 0 && ::stat(path_.c_str(), &at) == 0 && open.st_dev == at.st_dev &&
           open.st_ino == at.st_ino;
}

std::string OVSEventJournal::takeOverReplacedFile() {
    // What this journal wrote is only in the file it still holds: its queued
    // events go again into the file now at the path (an event already there
    // is updated in place, so nothing is doubled).
    std::string old;
    readWhole(fd_, old);  // a read error keeps what came before it
    ::close(fd_);
    fd_ = -1;
    Contents contents;
    replay(old, contents);
    std::string bytes;
    for (const auto& archive : contents.events) bytes += encodeRecord({{"t", "E"}, {"e", archive}});
    OVSLog(4, "[OVStatistics] queue file %s was replaced by another writer; %zu queued event(s) written to the new file",
           path_.c_str(), contents.events.size());
    return bytes;
}

bool OVSEventJournal::rewrite(const std::vector<nlohmann::json>& archives) {
    std::string bytes;
    for (const auto& archive : archives) bytes += encodeRecord({{"t", "E"}, {"e", archive}});
    return rewriteLines(bytes);
}

bool OVSEventJournal::holdsOnDisk(const std::string& bytes) {
    // Reading both back costs a parse of each, which only a small queue makes
    // cheaper than writing it again; a larger one is simply rewritten.
    if (bytes.size() > kKeptFileCheckedUpTo || !openForAppend() || committed_ > kKeptFileCheckedUpTo) return false;
    if (!nameSynced_ || !fileStillAtPath()) return false;
    std::string all;
    if (!readWhole(fd_, all)) return false;
    // Only what the writer synced counts: a record still on its way may be
    // in the file but not yet on disk.
    if (all.size() != committed_) return false;
    if (all == bytes) return true;
    Contents onDisk, wanted;
    const size_t wholeRecords = replay(all, onDisk);
    replay(bytes, wanted);
    const size_t superseded = wholeRecords - onDisk.events.size();
    return onDisk.damagedRecords == 0 && !onDisk.tornTail && onDisk.events == wanted.events &&
           superseded <= std::max(onDisk.events.size(), kSupersededRecordsKept);
}

bool OVSEventJournal::rewriteLines(const std::string& bytes) {
    std::lock_guard io(ioMutex_);
    // A file on disk that already reads back as exactly these events (and
    // carries no more superseded records than a launch keeps) stays: writing
    // it again would sync the same queue twice more, on the way out of the
    // foreground, where the app waits for it.
    if (!holdsOnDisk(bytes)) {
        kvCreatePrivateDirectories(NSStringByDeletingLastPathComponent(path_));
        if (!journalReplaceFile(path_, bytes)) {
            OVSLog(5, "[OVStatistics] queue file %s could not be rewritten: %s", path_.c_str(), std::strerror(errno));
            return false;
        }
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        openForAppend();
        nameSynced_ = true;
    }
    std::lock_guard lock(mutex_);
    pending_.clear();
    ++generation_;
    writtenSeq_ = appendedSeq_;
    written_.notify_all();
    return true;
}

bool OVSEventJournal::flush(double timeoutSeconds) {
    std::unique_lock lock(mutex_);
    const uint64_t target = appendedSeq_;
    flushRequested_ = true;
    wake_.notify_one();
    return written_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                             [&] { return writtenSeq_ >= target; });
}

void OVSEventJournal::setCommitWindow(double seconds) {
    std::lock_guard lock(mutex_);
    commitWindow_ = seconds;
}

uint64_t OVSEventJournal::bytesOnDisk() const {
    std::lock_guard io(const_cast<std::mutex&>(ioMutex_));
    return committed_;
}

uint64_t OVSEventJournal::failedWrites() const {
    std::lock_guard lock(mutex_);
    return failedWrites_;
}

void OVSEventJournal::writerLoop() {
    double backoff = 0;
    std::string batch;
    while (true) {
        uint64_t seq = 0, generation = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !pending_.empty() || !batch.empty(); });
            if (pending_.empty() && batch.empty() && stop_) return;
            // Gather what else comes within the window (or until a flush asks).
            const double wait = backoff > 0 ? backoff : commitWindow_;
            wake_.wait_for(lock, std::chrono::duration<double>(wait), [&] { return stop_ || flushRequested_; });
            flushRequested_ = false;
            // The lines change hands without a copy when none wait from a
            // failed write; the writer's emptied buffer goes back for reuse.
            if (batch.empty()) {
                batch.swap(pending_);
            } else {
                batch += pending_;
            }
            pending_.clear();
            seq = appendedSeq_;
            generation = generation_;
        }
        if (batch.empty()) continue;
        bool ok = false;
        int error = 0;
        {
            std::lock_guard io(ioMutex_);
            std::unique_lock lock(mutex_);
            if (generation != generation_) {  // a rewrite superseded these records
                batch.clear();
                continue;
            }
            lock.unlock();
            // Never append to a file that is no longer at the path (another
            // process renamed its rewrite over it, or deleted it): records
            // written there would be lost with it.
            if (fd_ >= 0 && !fileStillAtPath()) batch.insert(0, takeOverReplacedFile());
            if (openForAppend() && journalWriteAll(fd_, batch) && ::fdatasync(fd_) == 0) {
                committed_ += batch.size();
                ok = true;
            } else {
                error = errno;
                // Cut a partly written record off, so the next write starts a
                // whole line.
                if (fd_ >= 0 && ::ftruncate(fd_, static_cast<off_t>(committed_)) != 0) {
                    ::close(fd_);
                    fd_ = -1;
                }
            }
        }
        std::lock_guard lock(mutex_);
        if (ok) {
            batch.clear();
            if (batch.capacity() > kJournalBufferKept) std::string().swap(batch);
            backoff = 0;
            if (generation == generation_) writtenSeq_ = std::max(writtenSeq_, seq);
            written_.notify_all();
        } else {
            if (failedWrites_++ == 0 || backoff == 0) {
                OVSLog(5, "[OVStatistics] queue file %s could not be written (%s); kept in memory and tried again",
                       path_.c_str(), std::strerror(error));
            }
            // The encoded records wait in `batch`; later ones join them.
            backoff = backoff == 0 ? 0.1 : std::min(backoff * 2, 2.0);
            if (stop_) return;
        }
    }
}
