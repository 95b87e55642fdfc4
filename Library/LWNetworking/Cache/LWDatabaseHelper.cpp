/*
 * Owns one SQLite connection and runs statements on it for the cache. Queries and updates follow
 * one path: take threadLock_, lease a prepared statement, bind the arguments, step, and give the
 * statement back. setupDB makes the file ready by switching it to WAL, remaking it when it is
 * damaged, and creating or upgrading the schema. threadLock_ is taken again by the thread that
 * already holds it, for example when setupDB calls open() or a transaction's work calls
 * executeUpdate, so it has to allow that.
 */
#include "LWNetworking/Cache/LWDatabaseHelper.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSPathUtilities.h"
#include "LWCommonUtility/LWCommonUtility.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"

namespace {

// Derives from std::exception so that beginTransactionBlockTry catches it and rolls back.
class StatementFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Texts and blobs are bound without a copy: the arguments outlive the run,
// and a run ends with its bindings cleared (StatementLease).
bool bindAll(sqlite3_stmt* statement, const std::vector<LWDatabaseValue>& arguments) {
    // SQLite numbers parameters from 1. The lengths are passed explicitly, so a text may contain
    // zero bytes.
    int index = 1;
    for (const LWDatabaseValue& value : arguments) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(value)) {
            rc = sqlite3_bind_null(statement, index);
        } else if (const auto* number = std::get_if<int64_t>(&value)) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(statement, index, *real);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            rc = sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        } else if (const auto* data = std::get_if<NSData>(&value)) {
            rc = sqlite3_bind_blob(statement, index, data->data(), static_cast<int>(data->size()), SQLITE_STATIC);
        }
        // An argument too many fails here with a range error. One too few is not noticed: the
        // parameter stays unbound and SQLite reads it as NULL.
        if (rc != SQLITE_OK) return false;
        ++index;
    }
    return true;
}

// More distinct statements than this are prepared for one use each.
constexpr size_t kStatementCacheLimit = 32;

}  // namespace

// A statement for one run: a kept one is reset and its bindings cleared when
// the run ends (so it holds no read snapshot), a one-off one is finalized.
class LWDatabaseHelper::StatementLease {
public:
    // An empty lease stands for a statement that could not be prepared; callers test get() for
    // null.
    StatementLease() = default;
    StatementLease(sqlite3_stmt* statement, std::shared_ptr<CachedStatement> kept)
        : statement_(statement), kept_(std::move(kept)) {}
    // The source gives up its pointer, or both destructors would reset or finalize the same
    // statement.
    StatementLease(StatementLease&& other) noexcept
        : statement_(std::exchange(other.statement_, nullptr)), kept_(std::move(other.kept_)) {}
    StatementLease& operator=(StatementLease&&) = delete;
    ~StatementLease() {
        if (!statement_) return;
        // A detached statement has been dropped from the map by closeLocked, so this lease is its
        // last user and must finalize it.
        if (kept_ && !kept_->detached) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
            kept_->inUse = false;
        } else {
            sqlite3_finalize(statement_);
        }
    }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
    // Null for a one-off statement. Shared ownership keeps the entry, and its detached flag,
    // readable after closeLocked has cleared the map.
    std::shared_ptr<CachedStatement> kept_;
};

// The caller holds threadLock_ and must still hold it when the lease ends, because the lease
// changes the kept entry and the statement.
LWDatabaseHelper::StatementLease LWDatabaseHelper::prepareLocked(const std::string& sql) {
    auto found = statements_.find(sql);
    // A row block may run the same SQL again while the outer query is still stepping. The inner
    // run then gets a statement of its own; sharing one would disturb the outer query's position
    // and bindings.
    if (found != statements_.end() && !found->second->inUse) {
        found->second->inUse = true;
        return StatementLease(found->second->statement, found->second);
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(usingdb_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return {};
    }
    if (!statement) return {};  // text without a statement (a comment)
    // Reaching this with `found` set means that the kept statement is busy and its key is taken.
    // With 32 texts kept, a 33rd distinct one is prepared and finalized at each use.
    if (found != statements_.end() || statements_.size() >= kStatementCacheLimit)
        return StatementLease(statement, nullptr);
    auto kept = std::make_shared<CachedStatement>(CachedStatement{statement, true, false});
    statements_.emplace(sql, kept);
    return StatementLease(statement, std::move(kept));
}

// --- rows

int LWDatabaseRow::indexOf(std::string_view name) const {
    // A negative count means that the names have not been read yet. They are fetched once per row
    // object and kept as views into SQLite's memory; the inline array serves up to kInlineColumns
    // names, the vector more.
    if (columnCount_ < 0) {
        columnCount_ = sqlite3_column_count(statement_);
        if (columnCount_ > kInlineColumns) names_.resize(static_cast<size_t>(columnCount_));
        std::string_view* names = columnCount_ > kInlineColumns ? names_.data() : inlineNames_.data();
        for (int i = 0; i < columnCount_; ++i) {
            const char* text = sqlite3_column_name(statement_, i);
            // SQLite may give no name when memory runs out. The null view is skipped by the search
            // below, so it does not match an empty name.
            names[i] = text ? std::string_view(text) : std::string_view();
        }
    }
    const std::string_view* names = columnCount_ > kInlineColumns ? names_.data() : inlineNames_.data();
    for (int i = 0; i < columnCount_; ++i)
        if (names[i].data() && names[i] == name) return i;
    return -1;
}

int64_t LWDatabaseRow::int64ForColumn(std::string_view name) const {
    const int i = indexOf(name);
    // An unknown column reads as 0, the same as a NULL value.
    return i < 0 ? 0 : sqlite3_column_int64(statement_, i);
}

int32_t LWDatabaseRow::intForColumn(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? 0 : sqlite3_column_int(statement_, i);
}

std::string LWDatabaseRow::stringForColumn(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return "";
    // The text is fetched before its length: the first call may convert the value, and the second
    // then gives the size of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, i));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, i))) : std::string();
}

// The pointer belongs to SQLite and ends with the next step or reset; dataForColumn gives a copy
// that lasts. A blob of length zero comes back as a null pointer with size 0.
std::pair<const uint8_t*, size_t> LWDatabaseRow::bytesForColumn(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return {nullptr, 0};
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, i));
    return {bytes, bytes ? static_cast<size_t>(sqlite3_column_bytes(statement_, i)) : 0};
}

NSData LWDatabaseRow::dataForColumn(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return {};
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, i));
    const int size = sqlite3_column_bytes(statement_, i);
    return bytes ? NSData(bytes, bytes + size) : NSData();
}

// --- helper

LWDatabaseHelper::~LWDatabaseHelper() {
    closeDatabase();
}

LWDatabaseHelper& LWDatabaseHelper::sharedInstance() {
    // The language runs this initializer once even if several threads arrive together, so none of
    // them gets the helper before open() has run.
    static LWDatabaseHelper* instance = [] {
        auto* helper = new LWDatabaseHelper();
        helper->open();
        return helper;
    }();
    return *instance;
}

std::string LWDatabaseHelper::cacheFolder() const {
    const auto folders = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    return folders.empty() ? std::string() : folders.front();
}

bool LWDatabaseHelper::isDBExist(const std::string& name) const {
    const std::string path = dbFilePath(name);
    // With an error code, exists() does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

std::string LWDatabaseHelper::dbFilePath(const std::string& name) const {
    if (name.empty()) return "";
    return NSStringByAppendingPathComponent(cacheFolder(), name);
}

void LWDatabaseHelper::open() {
    setDBName(defaultDBFileName());
}

void LWDatabaseHelper::setDBName(const std::string& name) {
    std::string full = name;
    // "cache" becomes "cache.db" and "cache.db" stays. The length test comes first because size()
    // - 3 would wrap round for a shorter name: "db" becomes "db.db".
    if (full.size() < 3 || full.compare(full.size() - 3, 3, ".db") != 0) full += ".db";
    std::lock_guard lock(threadLock_);
    // Naming the open database again keeps its connection and its prepared statements.
    if (full == dbname_ && usingdb_) return;
    dbname_ = full;
    // The old connection is closed first, because openLocked overwrites usingdb_.
    closeLocked();
    const std::string path = dbFilePath(dbname_);
    LWN_LOG(3, "database file path : %s", path.c_str());
    openLocked(path);
}

bool LWDatabaseHelper::openLocked(const std::string& path) {
    unusable_ = false;
    dbpath_ = path;
    // usingdb_ stays null, and queries and updates then return without doing anything.
    if (path.empty()) return false;
    std::error_code error;
    kvCreatePrivateDirectories(NSStringByDeletingLastPathComponent(path), &error);
    // Has to be asked before the open below, which creates a missing file. setupDB uses the answer
    // to mark only a new file as excluded from backup.
    existedAtOpen_ = std::filesystem::exists(path, error);
    kvPreparePrivateFile(path);  // 0600 before the engine opens it; journals follow the file's mode
    // NOMUTEX turns off SQLite's own locking of the connection, so threadLock_ alone keeps threads
    // from using it at once.
    if (sqlite3_open_v2(path.c_str(), &usingdb_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails, and it still has to be closed.
        sqlite3_close(usingdb_);
        usingdb_ = nullptr;
        return false;
    }
    // The timeout belongs to the connection, so it is set again at every open.
    sqlite3_busy_timeout(usingdb_, busyTimeoutMilliseconds_);
    return true;
}

void LWDatabaseHelper::setBusyTimeoutMilliseconds(int milliseconds) {
    std::lock_guard lock(threadLock_);
    busyTimeoutMilliseconds_ = std::max(0, milliseconds);
    if (usingdb_) sqlite3_busy_timeout(usingdb_, busyTimeoutMilliseconds_);
}

void LWDatabaseHelper::closeLocked() {
    for (auto& [sql, kept] : statements_) {
        // A row block can close the database during its own query. Finalizing the statement here
        // would leave that query stepping freed memory, so it is only marked.
        if (kept->inUse)
            kept->detached = true;  // its run finalizes it
        else
            sqlite3_finalize(kept->statement);
    }
    statements_.clear();
    // A statement still running keeps the connection until it is finalized.
    if (usingdb_) sqlite3_close_v2(usingdb_);
    usingdb_ = nullptr;
}

// Returns with the lock held, even when the result is null. The same thread must call finish()
// exactly once for each call.
sqlite3* LWDatabaseHelper::getDatabase() {
    threadLock_.lock();
    return usingdb_;
}

void LWDatabaseHelper::finish() {
    threadLock_.unlock();
}

void LWDatabaseHelper::closeDatabase() {
    std::lock_guard lock(threadLock_);
    closeLocked();
}

bool LWDatabaseHelper::isUsable() const {
    std::lock_guard lock(threadLock_);
    return usingdb_ && !unusable_;
}

bool LWDatabaseHelper::setupDB() {
    const std::string folder = cacheFolder();
    std::error_code error;
    if (!folder.empty()) kvCreatePrivateDirectories(folder, &error);
    const std::string path = dbFilePath(defaultDBFileName());

    // Held until the end, so no other thread runs a statement on a half-made schema.
    std::lock_guard lock(threadLock_);
    // A new container (another user, a test's fresh folder) means another file.
    if (!usingdb_ || dbname_ != defaultDBFileName() || dbpath_ != path) {
        closeLocked();
        dbname_.clear();
        open();
    }
    unusable_ = false;
    bool ok = false;
    // The first pass may find a damaged file and remake it; the second then sets up the new one.
    // If that is damaged too, the loop ends with ok false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // WAL lets another connection read while this one writes; it is also
        // the first statement that finds a file that is not a database.
        char* message = nullptr;
        // Without a connection SQLITE_CANTOPEN stands in as the result, and the check below ends
        // the loop with ok false.
        const int rc =
            usingdb_ ? sqlite3_exec(usingdb_, "PRAGMA journal_mode=WAL", nullptr, nullptr, &message) : SQLITE_CANTOPEN;
        sqlite3_free(message);
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
            LWN_LOG(4, "cache database is damaged, making it again: %s", path.c_str());
            closeLocked();
            // The side files go with the database: SQLite could otherwise apply an old log or
            // journal to the new file. The connection was closed just before, so none of them is
            // still in use by it.
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
            openLocked(path);
            continue;
        }
        // BUSY means that another connection kept the journal mode from being changed. The file
        // can still be used in its present mode, so setup goes on.
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) break;
        switch (checkSchema()) {
            case SchemaState::Usable:
                ok = upgradeDB(usingdb_);
                break;
            case SchemaState::Missing:
                ok = setupDatabase(usingdb_);
                break;
            case SchemaState::Newer:
                LWN_LOG(4, "cache database was written by a newer version; the cache stays off");
                // The connection stays open, but executeQuery and executeUpdate refuse to work
                // while this is set, which leaves the newer file's contents alone.
                unusable_ = true;
                ok = false;
                break;
        }
        break;
    }
    LWN_LOG(3, "dbfile path is %s", path.c_str());
    // A file made again above counts as new.
    const bool existed = existedAtOpen_;
    // Later calls on the same connection then do not mark the file again.
    existedAtOpen_ = true;
    if (!existed && !isAllowBackup() && isDBExist(defaultDBFileName())) LWCommonUtility::addDoNotBackupAttribute(path);
    return ok;
}

bool LWDatabaseHelper::setupDatabase(sqlite3* database) {
    if (!database) return false;
    const std::vector<std::string> statements = setupSqls();
    bool ok = true;
    beginTransactionBlockTry(
        [&] {
            // Another process may have made the schema while this one waited
            // for the write lock: check again before dropping anything.
            if (checkSchema() == SchemaState::Usable) return;
            // Throwing is what causes the rollback; a plain return would commit the part of the
            // script that had already run.
            if (!executeSqlGroup(statements)) throw StatementFailed("creation script failed");
        },
        [&] { ok = false; });
    return ok;
}

// Stops at the first failure and opens no transaction of its own, so undoing earlier statements is
// up to the caller. Empty entries are skipped because executeUpdate reports them as failures.
bool LWDatabaseHelper::executeSqlGroup(const std::vector<std::string>& statements) {
    for (const std::string& statement : statements) {
        if (statement.empty()) continue;
        if (!executeUpdate(statement)) return false;
    }
    return true;
}

void LWDatabaseHelper::executeQuery(const std::string& sql, const std::vector<LWDatabaseValue>& arguments,
                                    const RowBlock& result) {
    if (sql.empty()) return;
    std::lock_guard lock(threadLock_);
    if (!usingdb_ || unusable_) return;
    // Declared after the lock guard, so it is destroyed first and the statement goes back while
    // the lock is still held.
    StatementLease lease = prepareLocked(sql);
    if (!lease.get() || !bindAll(lease.get(), arguments)) return;
    bool stop = false;
    // The block can end the query early through `stop`, which is looked at before the next step.
    // The row object reads from the live statement, so it must not be kept after the block
    // returns.
    while (!stop && sqlite3_step(lease.get()) == SQLITE_ROW) {
        if (result) result(LWDatabaseRow(lease.get()), &stop);
    }
}

bool LWDatabaseHelper::executeUpdate(const std::string& sql, const std::vector<LWDatabaseValue>& arguments) {
    if (sql.empty()) return false;
    std::lock_guard lock(threadLock_);
    if (!usingdb_ || unusable_) return false;
    StatementLease lease = prepareLocked(sql);
    if (!lease.get() || !bindAll(lease.get(), arguments)) return false;
    int rc;
    while ((rc = sqlite3_step(lease.get())) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

void LWDatabaseHelper::beginTransactionBlockTry(const std::function<void()>& work,
                                                const std::function<void()>& blockCatch) {
    if (!work) return;
    // The lock is held for the whole transaction, so statements of other threads cannot slip into
    // it.
    sqlite3* database = getDatabase();
    struct Finish {
        LWDatabaseHelper* helper;
        // A destructor does the unlocking, so it also happens when blockCatch throws.
        ~Finish() { helper->finish(); }
    } finishGuard{this};
    bool opened = false;
    // Autocommit is off while this connection is inside a transaction. A nested call then joins
    // the outer one: `opened` stays false, and commit and rollback are left to the call that began
    // it. IMMEDIATE takes the write lock at the start, not at the first write.
    if (database && sqlite3_get_autocommit(database))
        opened = sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    try {
        work();
        if (opened && sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // A COMMIT that fails, for example because the database is busy, can leave the
            // transaction open, and later calls would then join it as if nested.
            sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
            if (blockCatch) blockCatch();
        }
    } catch (const std::exception&) {
        // Rolls back before calling blockCatch, so the handler does not see half-done work.
        if (opened) sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        if (blockCatch) blockCatch();
    }
}
