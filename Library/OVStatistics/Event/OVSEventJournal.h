// The queue file: an append-only journal of checksummed records, one a line
// ("%08x <json>\n", the CRC-32 of the JSON text first):
//
//   {"t":"E","e":{archive}}   an event joins the queue (or is updated in place)
//   {"t":"A","ids":[...]}     the tracking host accepted these events
//   {"t":"R","ids":[...]}     these events go back to the tail of the queue
//
// Appends are group-committed by a writer thread: a record reaches the file
// (write and fdatasync) at most commitWindow seconds after it was appended,
// without blocking the appender. Records arrive encoded (the appender turns
// them into lines before it takes the lock, see beginLine/endLine), so the
// writer thread only writes bytes. A line that fails its checksum is skipped;
// a last line cut short by a crash is dropped. rewrite() replaces the file
// through a temporary file and a rename, so a crash in the middle leaves the
// old file whole; open() does so only for a file with damaged or cut-off
// records, or one mostly made of records of events no longer queued. A write that fails (a full disk) is undone
// (the file is cut back to its last whole record), logged once per run of
// failures and tried again with back-off; nothing appended is dropped.
//
// Before each write the journal checks that its descriptor still names the
// file at the path (device and inode). When another writer renamed a file
// over it or deleted it, the journal's queued events are read back from the
// file it holds and written, ahead of the new records, into the file now at
// the path. (One app process per container is the rule, see
// KVAppContainer::claimForProcess; this keeps a second writer from silently
// losing events all the same.)
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

class OVSEventJournal {
public:
    explicit OVSEventJournal(std::string path);
    ~OVSEventJournal();
    OVSEventJournal(const OVSEventJournal&) = delete;
    OVSEventJournal& operator=(const OVSEventJournal&) = delete;

    struct Contents {
        std::vector<nlohmann::json> events;  // archives of the queued events, queue order
        size_t damagedRecords = 0;           // lines that failed their checksum or did not parse
        bool tornTail = false;               // the last line was cut short
        bool rewritten = false;              // open() replaced the file
    };
    // Reads the file. It is rewritten holding only the queued events when a
    // record was damaged or cut off, or when more than
    // max(queued events, kSupersededRecordsKept) records are superseded.
    Contents open();
    static constexpr size_t kSupersededRecordsKept = 256;

    void appendEvent(const nlohmann::json& archive);
    void appendAccepted(const std::vector<std::string>& ids);
    void appendRequeued(const std::vector<std::string>& ids);
    // Whole record lines (beginLine/endLine), in order. `lines` is left
    // empty; its buffer (or one of the journal's) is kept for reuse.
    void appendLines(std::string& lines);
    // Replaces the file with exactly these events (records not yet written
    // are superseded). False, leaving the file and the pending records as
    // they were, when the new file cannot be written.
    bool rewrite(const std::vector<nlohmann::json>& archives);
    // The same with the events' record lines.
    bool rewriteLines(const std::string& lines);
    // Waits (real time, up to timeoutSeconds) until every record appended
    // before the call is on disk. False on time-out (writes failing).
    bool flush(double timeoutSeconds = 5);

    void setCommitWindow(double seconds);
    const std::string& path() const { return path_; }
    uint64_t bytesOnDisk() const;
    uint64_t failedWrites() const;

    static std::string encodeRecord(const nlohmann::json& payload);
    // A record line written in place: beginLine leaves room for the checksum
    // and answers where the line starts; the caller appends the record's
    // JSON text; endLine fills in its checksum and ends the line.
    static size_t beginLine(std::string& out);
    static void endLine(std::string& out, size_t start);
    // The line of an event record around its archive text, which
    // writeArchive appends.
    template <class Writer>
    static void appendEventLine(std::string& out, Writer&& writeArchive) {
        const size_t start = beginLine(out);
        out += "{\"e\":";
        writeArchive(out);
        out += ",\"t\":\"E\"}";
        endLine(out, start);
    }

private:
    void appendRecord(const nlohmann::json& payload);
    void writerLoop();
    bool openForAppend();
    // The queued events of a file's records; answers the whole records read.
    static size_t replay(const std::string& all, Contents& contents);
    // Under ioMutex_ with an open descriptor.
    bool fileStillAtPath() const;
    // Closes the descriptor of a replaced file; answers the records of its
    // queued events.
    std::string takeOverReplacedFile();
    // Under ioMutex_: whether the file the journal holds is synced and reads
    // back as the same queue as `bytes`, so that a rewrite would change
    // nothing a later launch reads.
    bool holdsOnDisk(const std::string& bytes);

    const std::string path_;
    mutable std::mutex mutex_;  // state below
    std::condition_variable wake_;
    std::condition_variable written_;
    // Record lines not yet handed to the writer thread.
    std::string pending_;
    uint64_t appendedSeq_ = 0;
    uint64_t writtenSeq_ = 0;
    uint64_t generation_ = 0;
    uint64_t failedWrites_ = 0;
    bool flushRequested_ = false;
    bool stop_ = false;
    double commitWindow_ = 0.01;
    std::mutex ioMutex_;  // the descriptor and the file
    int fd_ = -1;
    uint64_t committed_ = 0;
    bool nameSynced_ = true;  // the file's directory entry is on disk
    std::thread writer_;
};
