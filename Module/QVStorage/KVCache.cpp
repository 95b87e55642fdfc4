/*
 * Keeps JSON values in a memory list with an index, over a SQLite table. Stores write the table
 * first and then memory; reads try memory first and copy a row found on disk back into it. One
 * mutex guards both layers: public methods take it and call the methods ending in Locked, which
 * expect it to be held. It is not recursive, so a Locked method must not call a public one. The
 * asynchronous forms run the synchronous ones on a global queue.
 */
#include "QVStorage/KVCache.h"

#include <sqlite3.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"

namespace {

// Guards sharedSlot(). Being a function's static, it is built on first use and does not depend on
// the order in which files initialise their globals.
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<KVCache>& sharedSlot() {
    static std::shared_ptr<KVCache> cache;
    return cache;
}

double now() {
    return KVClock::wallNow();
}

// An entry with an age limit is stale once its wall time has come, and also
// when its stamp has lived out the limit on the clock that does not go back
// (or its stored wall time lies in the future). Entries written before
// stamps were kept (no stored wall time) count by wall time alone.
bool expired(double expires, const KVClockStamp& stored, double at) {
    if (expires <= 0) return false;
    if (expires <= at) return true;
    // The age limit is worked out again from the two stored times: stored at 1000 with expiry 1060
    // gives 60 seconds to hold against the stamp's age.
    return stored.wall > 0 && stored.isOlderThan(expires - stored.wall);
}

// Zero doubles as the mark for "no limit": a limit of 60 at time 1000 gives 1060, while 0 or a
// negative limit gives 0, which expired() never treats as stale.
double expiryFor(double ageLimit, double at) {
    return ageLimit > 0 ? at + ageLimit : 0;
}

// A prepared statement, finalised when dropped.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        // With no database or a failed prepare the statement stays null and tests false. That is
        // how the methods below skip the disk layer when the cache runs in memory only.
        if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    // SQLite numbers parameters from 1 but result columns from 0, so the binding and column
    // methods of this class count differently.
    Statement& text(int i, const std::string& s) {
        sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& blob(int i, const std::vector<uint8_t>& b) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes while binding. storeLocked needs this: its
        // CBOR vector is a temporary, already destroyed when step() runs.
        sqlite3_bind_blob(stmt_, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& real(int i, double v) {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    Statement& integer(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::vector<uint8_t> columnBlob(int i) const {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, i));
        // The pointer belongs to the statement and dies with its next step or its end, so the
        // bytes are copied out. SQLite gives null for an empty blob as well as for NULL; both
        // become an empty vector.
        return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(stmt_, i)) : std::vector<uint8_t>();
    }
    double columnReal(int i) const { return sqlite3_column_double(stmt_, i); }
    int64_t columnInteger(int i) const { return sqlite3_column_int64(stmt_, i); }
    std::string columnText(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

std::shared_ptr<KVCache> KVCache::sharedCache() {
    // Held while the file is opened too, so two first callers cannot open it twice.
    std::lock_guard lk(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) {
        const std::string caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true)[0];
        slot = cacheWithPath(
            NSStringByAppendingPathComponent(NSStringByAppendingPathComponent(caches, "KVCache"), "shared.sqlite"));
    }
    return slot;
}

void KVCache::resetSharedCacheForTesting() {
    std::lock_guard lk(sharedMutex());
    // Drops only the slot's reference; code still holding the old cache goes on using it with its
    // own connection.
    sharedSlot().reset();
}

std::shared_ptr<KVCache> KVCache::cacheWithPath(const std::string& path) {
    // The private Token keeps outside code from calling the public constructor. Caches are thus
    // made here under a shared_ptr, which shared_from_this() in async() requires.
    auto cache = std::make_shared<KVCache>(Token{}, path);
    std::lock_guard lk(cache->mutex_);
    cache->openDiskLocked();
    return cache;
}

KVCache::KVCache(Token, std::string path) : path_(std::move(path)) {}

KVCache::~KVCache() {
    // Queued asynchronous work holds a shared_ptr to the cache, so the destructor cannot run while
    // such work is pending.
    std::lock_guard lk(mutex_);
    closeDatabaseLocked();
}

// ------------------------------------------------------------ disk

void KVCache::openDiskLocked() {
    NSFileManager::defaultManager()->createDirectoryAtPath(NSStringByDeletingLastPathComponent(path_), true);
    if (openDatabaseLocked()) return;
    // An unreadable database is kept for inspection and replaced.
    closeDatabaseLocked();
    NSLog("KVCache: the database at %s is corrupt; moved to %s.corrupt", path_.c_str(), path_.c_str());
    auto files = NSFileManager::defaultManager();
    // Clears the way for the move, so only the latest replaced database is kept.
    files->removeItemAtPath(path_ + ".corrupt");
    files->moveItemAtPath(path_, path_ + ".corrupt");
    // These side files belong to the database just moved away; left in place, SQLite could take
    // them for the new file's own.
    files->removeItemAtPath(path_ + "-wal");
    files->removeItemAtPath(path_ + "-shm");
    if (openDatabaseLocked()) return;
    // Closing also sets db_ to null, the mark of memory-only mode that hasDiskStore() reports and
    // the disk helpers test.
    closeDatabaseLocked();
    NSLog("KVCache: cannot open %s; keeping entries in memory only", path_.c_str());
}

// True only when the file opened and each setup statement succeeded; the chain stops at the first
// failure. sqlite3_open_v2 can leave a handle in db_ even when it fails, so after false the caller
// must run closeDatabaseLocked().
bool KVCache::openDatabaseLocked() {
    // SQLite makes its files 0644 less the umask, and its journals take the
    // main file's mode: a private main file first keeps them all private.
    kvPreparePrivateFile(path_);
    for (const char* side : {"-wal", "-shm"}) kvMakeTreePrivate(path_ + side);
    // NOMUTEX turns off SQLite's own locking of the connection, so db_ may be used only under
    // mutex_.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        return false;
    // Waits up to 2000 ms for a lock held by another connection to the same file before a
    // statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    // In WAL mode with synchronous=NORMAL a commit does not wait for a disk sync: a power cut may
    // lose the latest writes but leaves the database consistent.
    return diskExecLocked("PRAGMA journal_mode=WAL;") && diskExecLocked("PRAGMA synchronous=NORMAL;") &&
           diskExecLocked(
               "CREATE TABLE IF NOT EXISTS entries ("
               " key TEXT PRIMARY KEY NOT NULL,"
               " value BLOB NOT NULL,"
               " cost INTEGER NOT NULL DEFAULT 0,"
               " expires REAL NOT NULL DEFAULT 0,"
               " accessed REAL NOT NULL DEFAULT 0);") &&
           diskExecLocked("CREATE INDEX IF NOT EXISTS entries_accessed ON entries(accessed);") &&
           diskExecLocked("CREATE INDEX IF NOT EXISTS entries_expires ON entries(expires);") && addStampColumnsLocked();
}

bool KVCache::addStampColumnsLocked() {
    // A database made before the stamps were kept gains their columns; its
    // old entries keep a stored wall time of 0.
    Statement columns(db_, "SELECT COUNT(*) FROM pragma_table_info('entries') WHERE name = 'stored_wall';");
    if (!columns || columns.step() != SQLITE_ROW) return false;
    // A new database comes through here too: the CREATE TABLE above leaves the stamp columns out,
    // so the count is 0 and they are added. On the next open the count is 1 and nothing changes.
    if (columns.columnInteger(0) > 0) return true;
    // SQLite adds a NOT NULL column only with a non-null default. The 0 also marks old rows, for
    // which expired() goes by wall time alone.
    return diskExecLocked("ALTER TABLE entries ADD COLUMN stored_wall REAL NOT NULL DEFAULT 0;") &&
           diskExecLocked("ALTER TABLE entries ADD COLUMN stored_uptime REAL NOT NULL DEFAULT 0;") &&
           diskExecLocked("ALTER TABLE entries ADD COLUMN stored_boot TEXT NOT NULL DEFAULT '';");
}

void KVCache::closeDatabaseLocked() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool KVCache::diskExecLocked(const char* sql) {
    if (!db_) return false;
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        NSLog("KVCache: %s failed: %s", sql, message ? message : sqlite3_errstr(rc));
        // SQLite allocated the message, so SQLite must free it; a null message is allowed.
        sqlite3_free(message);
        return false;
    }
    return true;
}

void KVCache::diskTouchLocked(const std::string& key, double at) {
    // Keeps the row's access time in step with memory, since trimToDate() tests the two layers
    // separately. For a key without a row the update does nothing.
    Statement touch(db_, "UPDATE entries SET accessed = ?1 WHERE key = ?2;");
    if (touch) touch.real(1, at).text(2, key).step();
}

bool KVCache::hasDiskStore() const {
    std::lock_guard lk(mutex_);
    return db_ != nullptr;
}

// ------------------------------------------------------------ memory

void KVCache::memoryInsertLocked(MemoryEntry entry) {
    // An entry under the same key goes first. Otherwise its cost would be counted twice and its
    // list node would stay behind with no index pointing to it.
    memoryEraseLocked(entry.key);
    memoryCost_ += entry.cost;
    lru_.push_front(std::move(entry));
    // The key is read back from the list because the entry was moved from. List iterators stay
    // valid while other nodes come and go, so the index can hold them.
    index_[lru_.front().key] = lru_.begin();
    // This can evict the entry just added, when its own cost is over the limit.
    memoryTrimLocked();
}

void KVCache::memoryEraseLocked(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    memoryCost_ -= it->second->cost;
    // The list node must go first: its iterator is stored in the index entry erased on the next
    // line.
    lru_.erase(it->second);
    index_.erase(it);
}

void KVCache::memoryTrimLocked() {
    // Evicted entries stay on disk.
    while (!lru_.empty() && (lru_.size() > countLimit_ || memoryCost_ > costLimit_)) {
        // Cost and key are read from the last node before pop_back() destroys it. With a count
        // limit of 2 and three entries, the one at the back, least recently used, goes and the
        // loop ends.
        memoryCost_ -= lru_.back().cost;
        index_.erase(lru_.back().key);
        lru_.pop_back();
    }
}

void KVCache::setMemoryCountLimit(size_t count) {
    std::lock_guard lk(mutex_);
    countLimit_ = count;
    // A lowered limit takes effect at once; a limit of 0 empties the memory layer.
    memoryTrimLocked();
}

void KVCache::setMemoryCostLimit(size_t cost) {
    std::lock_guard lk(mutex_);
    costLimit_ = cost;
    memoryTrimLocked();
}

size_t KVCache::memoryCount() const {
    std::lock_guard lk(mutex_);
    // Counts stale entries too, until a lookup or a purge removes them.
    return lru_.size();
}

// ------------------------------------------------------------ operations

void KVCache::storeLocked(const std::string& key, const Object& value, size_t cost, double ageLimit) {
    // One stamp serves the expiry, the access time and the stored columns, so the stored expiry
    // minus the stored wall time gives back the age limit.
    const KVClockStamp stamp = KVClockStamp::now();
    const double at = stamp.wall;
    const double expires = expiryFor(ageLimit, at);
    if (db_) {
        // REPLACE swaps the whole row, so cost, expiry and stamp start afresh: storing a key again
        // without an age limit clears its earlier one.
        Statement put(db_,
                      "INSERT OR REPLACE INTO entries (key, value, cost, expires, accessed, stored_wall, "
                      "stored_uptime, stored_boot) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8);");
        if (put) {
            put.text(1, key)
                .blob(2, Object::to_cbor(value))
                .integer(3, static_cast<int64_t>(cost))
                .real(4, expires)
                .real(5, at)
                .real(6, stamp.wall)
                .real(7, stamp.monotonic)
                .text(8, stamp.boot);
            if (put.step() != SQLITE_DONE) NSLog("KVCache: storing an entry failed: %s", sqlite3_errmsg(db_));
        }
    }
    // Comes after the disk write because the trim inside may evict entries, which then have to be
    // found on disk.
    memoryInsertLocked(MemoryEntry{key, value, cost, expires, at, stamp});
}

void KVCache::removeLocked(const std::string& key) {
    memoryEraseLocked(key);
    Statement del(db_, "DELETE FROM entries WHERE key = ?1;");
    if (del) del.text(1, key).step();
}

// The shared lookup behind containsObjectForKey and objectForKey. Without `touch` it changes
// neither the order of use nor the access times, and does not bring a disk row into memory. A
// stale entry is removed from both layers either way.
std::optional<KVCache::Object> KVCache::readLocked(const std::string& key, bool touch) {
    const double at = now();
    if (auto it = index_.find(key); it != index_.end()) {
        if (expired(it->second->expires, it->second->stored, at)) {
            removeLocked(key);
            return std::nullopt;
        }
        if (touch) {
            it->second->accessed = at;
            // splice() moves the node to the front without copying it, so the iterator held in the
            // index stays good.
            lru_.splice(lru_.begin(), lru_, it->second);
            diskTouchLocked(key, at);
        }
        return it->second->value;
    }
    Statement get(db_,
                  "SELECT value, cost, expires, stored_wall, stored_uptime, stored_boot FROM entries WHERE key = ?1;");
    if (!get || get.text(1, key).step() != SQLITE_ROW) return std::nullopt;
    // The column numbers here follow the order of the SELECT list; change the two together.
    const std::vector<uint8_t> archived = get.columnBlob(0);
    const auto cost = static_cast<size_t>(get.columnInteger(1));
    const double expires = get.columnReal(2);
    const KVClockStamp stored{get.columnReal(3), get.columnReal(4), get.columnText(5)};
    if (expired(expires, stored, at)) {
        removeLocked(key);
        return std::nullopt;
    }
    // The strict flag refuses trailing bytes, and with exceptions off a bad archive comes back as
    // a discarded value. Its row is then deleted, so the next read is a plain miss.
    Object value = Object::from_cbor(archived, true, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        NSLog("KVCache: dropping an unreadable entry");
        removeLocked(key);
        return std::nullopt;
    }
    if (touch) {
        diskTouchLocked(key, at);
        // The expiry and stamp from the row are kept, so a reload from disk does not lengthen the
        // entry's life; only its access time is new.
        memoryInsertLocked(MemoryEntry{key, value, cost, expires, at, stored});
    }
    return value;
}

bool KVCache::containsObjectForKey(const std::string& key) {
    std::lock_guard lk(mutex_);
    // Does the whole read, decoding included, so a stale or unreadable entry answers false and is
    // deleted on the way. That is why this method is not const.
    return readLocked(key, false).has_value();
}

std::optional<KVCache::Object> KVCache::objectForKey(const std::string& key) {
    std::lock_guard lk(mutex_);
    return readLocked(key, true);
}

void KVCache::setObjectForKey(const std::optional<Object>& object, const std::string& key) {
    // A cost of 0 adds nothing towards the cost limit; such an entry counts only towards the
    // number of entries.
    setObjectForKeyWithCostAgeLimit(object, key, 0, 0);
}

void KVCache::setObjectForKeyWithAgeLimit(const std::optional<Object>& object, const std::string& key,
                                          double ageLimit) {
    setObjectForKeyWithCostAgeLimit(object, key, 0, ageLimit);
}

void KVCache::setObjectForKeyWithCost(const std::optional<Object>& object, const std::string& key, size_t cost) {
    setObjectForKeyWithCostAgeLimit(object, key, cost, 0);
}

void KVCache::setObjectForKeyWithCostAgeLimit(const std::optional<Object>& object, const std::string& key, size_t cost,
                                              double ageLimit) {
    std::lock_guard lk(mutex_);
    // Tests the optional, not the value: an absent object removes the key, while a JSON null
    // inside the optional is stored like other values.
    if (!object) {
        removeLocked(key);
        return;
    }
    storeLocked(key, *object, cost, ageLimit);
}

void KVCache::removeObjectForKey(const std::string& key) {
    std::lock_guard lk(mutex_);
    removeLocked(key);
}

void KVCache::trimToDate(double date) {
    std::lock_guard lk(mutex_);
    for (auto it = lru_.begin(); it != lru_.end();) {
        // Strictly earlier: for a date of 1000 an entry last used at 999 goes and one used at 1000
        // stays. The DELETE below draws the same line.
        if (it->accessed < date) {
            memoryCost_ -= it->cost;
            // The index entry must go while the node, and the key in it, still exists; erase()
            // then gives the next position.
            index_.erase(it->key);
            it = lru_.erase(it);
        } else {
            ++it;
        }
    }
    Statement trim(db_, "DELETE FROM entries WHERE accessed < ?1;");
    if (trim) trim.real(1, date).step();
}

void KVCache::removeExpiredObjects() {
    std::lock_guard lk(mutex_);
    const KVClockStamp current = KVClockStamp::now();
    const double at = current.wall;
    for (auto it = lru_.begin(); it != lru_.end();) {
        if (expired(it->expires, it->stored, at)) {
            memoryCost_ -= it->cost;
            index_.erase(it->key);
            it = lru_.erase(it);
        } else {
            ++it;
        }
    }
    // The same rule as expired(), over the stored stamps.
    Statement purge(db_,
                    "DELETE FROM entries WHERE expires > 0 AND (expires <= ?1 OR (stored_wall > 0 AND "
                    "(stored_wall > ?1 OR (stored_boot = ?2 AND stored_uptime <= ?3 AND "
                    "?3 - stored_uptime >= expires - stored_wall))));");
    // Stored at wall 1000 and uptime 50 with expiry 1060, a row goes at wall 1010 and uptime 115
    // of the same boot, since 115 - 50 = 65 reaches the limit of 60. At wall 900 it goes because
    // its stored time lies ahead. Uptimes of different boots cannot be compared, so across a
    // restart only the wall times decide.
    if (purge) purge.real(1, at).text(2, current.boot).real(3, current.monotonic).step();
}

void KVCache::removeAllObjects() {
    std::lock_guard lk(mutex_);
    lru_.clear();
    index_.clear();
    memoryCost_ = 0;
    // Without a database this and the two statements below return at once, and only memory is
    // emptied.
    diskExecLocked("DELETE FROM entries;");
    // Deleted rows stay readable in the database's free pages and in the
    // write-ahead log until they are overwritten; emptying the cache (what
    // logout does) must leave nothing of them in the files: the database is
    // rebuilt without free pages and the log is written back and cut to
    // nothing.
    diskExecLocked("VACUUM;");
    // Must come last: in WAL mode the rebuild itself writes to the log, which this folds into the
    // main file before cutting it to zero length.
    diskExecLocked("PRAGMA wal_checkpoint(TRUNCATE);");
}

// ------------------------------------------------------------ asynchronous forms

void KVCache::async(std::function<void(const std::shared_ptr<KVCache>&)> work) {
    // The captured shared_ptr keeps the cache alive until the work has run. The global queue is
    // concurrent, so two calls may run in either order; start a read that depends on a write from
    // the write's completion.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                   [self = shared_from_this(), work = std::move(work)] { work(self); });
}

void KVCache::containsObjectForKeyAsync(const std::string& key, ContainsBlock completion) {
    // The key is copied because the caller's string may be gone by the time the work runs.
    async([key, completion = std::move(completion)](const std::shared_ptr<KVCache>& self) {
        const bool contains = self->containsObjectForKey(key);
        if (completion) completion(contains);
    });
}

void KVCache::objectForKeyAsync(const std::string& key, ObjectBlock completion) {
    async([key, completion = std::move(completion)](const std::shared_ptr<KVCache>& self) {
        auto object = self->objectForKey(key);
        // Runs after objectForKey() has released the mutex, so the completion may call the cache
        // again without deadlock. A miss passes an empty optional.
        if (completion) completion(self, key, object);
    });
}

void KVCache::setObjectAsyncForKeyCompletion(const std::optional<Object>& object, const std::string& key,
                                             ObjectBlock completion) {
    setObjectAsyncForKeyWithCostAgeLimitCompletion(object, key, 0, 0, std::move(completion));
}

void KVCache::setObjectAsyncForKeyWithAgeLimitCompletion(const std::optional<Object>& object, const std::string& key,
                                                         double ageLimit, ObjectBlock completion) {
    setObjectAsyncForKeyWithCostAgeLimitCompletion(object, key, 0, ageLimit, std::move(completion));
}

void KVCache::setObjectAsyncForKeyWithCostCompletion(const std::optional<Object>& object, const std::string& key,
                                                     size_t cost, ObjectBlock completion) {
    setObjectAsyncForKeyWithCostAgeLimitCompletion(object, key, cost, 0, std::move(completion));
}

void KVCache::setObjectAsyncForKeyWithCostAgeLimitCompletion(const std::optional<Object>& object,
                                                             const std::string& key, size_t cost, double ageLimit,
                                                             ObjectBlock completion) {
    async([object, key, cost, ageLimit, completion = std::move(completion)](const std::shared_ptr<KVCache>& self) {
        self->setObjectForKeyWithCostAgeLimit(object, key, cost, ageLimit);
        // Hands back the object the caller gave, not one read again from the cache; it is empty
        // when the call removed the key.
        if (completion) completion(self, key, object);
    });
}

void KVCache::removeObjectForKeyAsync(const std::string& key, ObjectBlock completion) {
    async([key, completion = std::move(completion)](const std::shared_ptr<KVCache>& self) {
        self->removeObjectForKey(key);
        if (completion) completion(self, key, std::nullopt);
    });
}

void KVCache::trimToDateAsync(double date, CacheBlock completion) {
    async([date, completion = std::move(completion)](const std::shared_ptr<KVCache>& self) {
        self->trimToDate(date);
        if (completion) completion(self);
    });
}

void KVCache::removeExpiredObjectsAsync(CacheBlock completion) {
    async([completion = std::move(completion)](const std::shared_ptr<KVCache>& self) {
        self->removeExpiredObjects();
        if (completion) completion(self);
    });
}

void KVCache::removeAllObjectsAsync(CacheBlock completion) {
    async([completion = std::move(completion)](const std::shared_ptr<KVCache>& self) {
        self->removeAllObjects();
        // Called once the rebuild and the log truncation have been attempted; it carries no
        // result, and failures there are only logged.
        if (completion) completion(self);
    });
}
