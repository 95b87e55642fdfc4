// One SQLite connection behind a recursive lock: queries, updates with bound
// arguments, transactions, and a database made from a list of statements when
// its file is missing. The file is the app's own (0600, its folder 0700).
//
// Unlike a bare "create once, trust for ever" helper, setupDB checks an
// existing file before using it: a file that is not a database, or one whose
// schema is missing (a creation that failed halfway), is made again; a file
// whose schema is newer than this code knows is left untouched and the helper
// reports itself unusable, so an older build never writes into it. A creation
// script that fails rolls back and answers NO. Another process holding the
// file is waited for a bounded time (busy timeout), never for ever.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Foundation/NSData.h"

struct sqlite3;
struct sqlite3_stmt;

// A value bound to a "?" placeholder.
using LWDatabaseValue = std::variant<std::nullptr_t, int64_t, double, std::string, NSData>;

// The current row of a query, read by column name.
class LWDatabaseRow {
public:
    explicit LWDatabaseRow(sqlite3_stmt* statement) : statement_(statement) {}
    int64_t int64ForColumn(std::string_view name) const;
    int32_t intForColumn(std::string_view name) const;
    std::string stringForColumn(std::string_view name) const;
    NSData dataForColumn(std::string_view name) const;
    // The column's bytes without a copy; valid until the row block returns.
    std::pair<const uint8_t*, size_t> bytesForColumn(std::string_view name) const;

private:
    int indexOf(std::string_view name) const;
    sqlite3_stmt* statement_;
    // The column names, read once per row on the first lookup; a row of up to
    // kInlineColumns columns keeps them without an allocation.
    static constexpr int kInlineColumns = 8;
    mutable int columnCount_ = -1;
    mutable std::array<std::string_view, kInlineColumns> inlineNames_;
    mutable std::vector<std::string_view> names_;
};

class LWDatabaseHelper {
public:
    using RowBlock = std::function<void(const LWDatabaseRow& row, bool* stop)>;

    virtual ~LWDatabaseHelper();

    // The process's instance of the base class (its own file "LWCache.db").
    static LWDatabaseHelper& sharedInstance();

    // Settings a subclass overrides.
    virtual std::string defaultDBFileName() const { return "LWCache.db"; }
    virtual std::string cacheFolder() const;
    virtual bool isAllowBackup() const { return false; }
    virtual std::vector<std::string> setupSqls() const { return {}; }
    // Whether an existing file holds a usable schema; the base accepts any.
    enum class SchemaState { Usable, Missing, Newer };
    virtual SchemaState checkSchema() { return SchemaState::Usable; }
    virtual bool upgradeDB(sqlite3*) { return true; }

    // Prepares the file: makes the folder, opens, checks or creates the schema.
    bool setupDB();
    bool setupDatabase(sqlite3* database);
    bool executeSqlGroup(const std::vector<std::string>& statements);

    bool isDBExist(const std::string& name) const;
    std::string dbFilePath(const std::string& name) const;
    std::string defaultDBFilePath() const { return dbFilePath(defaultDBFileName()); }
    const std::string& dbname() const { return dbname_; }

    // Opens the file of the class's default name (the constructor cannot call
    // the subclass's settings).
    void open();
    void setDBName(const std::string& name);
    // Takes the lock; pair with finish() on the same thread. The connection
    // is used only under this lock, so it is opened without SQLite's own
    // per-call locking.
    sqlite3* getDatabase();
    void finish();
    void closeDatabase();
    // False when the file could not be opened or holds a newer schema: every
    // statement then fails and every query yields no row.
    bool isUsable() const;
    // How long a statement waits for another connection's lock before it
    // fails, for this connection and the ones it opens later.
    static constexpr int kDefaultBusyTimeoutMilliseconds = 2000;
    void setBusyTimeoutMilliseconds(int milliseconds);

    void executeQuery(const std::string& sql, const RowBlock& result) { executeQuery(sql, {}, result); }
    void executeQuery(const std::string& sql, const std::vector<LWDatabaseValue>& arguments, const RowBlock& result);
    bool executeUpdate(const std::string& sql) { return executeUpdate(sql, {}); }
    bool executeUpdate(const std::string& sql, const std::vector<LWDatabaseValue>& arguments);

    // Runs work inside a transaction (reusing one an outer caller opened). A
    // work block that throws rolls back the transaction this call opened and
    // calls blockCatch; the exception is consumed.
    void beginTransactionBlockTry(const std::function<void()>& work, const std::function<void()>& blockCatch = nullptr);

protected:
    LWDatabaseHelper() = default;

private:
    bool openLocked(const std::string& path);
    void closeLocked();
    // Prepared statements are kept by their text and reused (reset, bindings
    // cleared) while the connection stays open; one already running (a row
    // block that runs the same text again) gets a fresh statement instead.
    // A connection closed while one runs leaves it to its user to finalize.
    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
        bool detached = false;
    };
    class StatementLease;
    StatementLease prepareLocked(const std::string& sql);

    std::unordered_map<std::string, std::shared_ptr<CachedStatement>> statements_;

    mutable std::recursive_mutex threadLock_;
    sqlite3* usingdb_ = nullptr;
    std::string dbname_;
    std::string dbpath_;
    bool unusable_ = false;
    // Whether the file was there before this connection opened (and so made)
    // it: the shared instance opens before setupDB runs, so setupDB cannot
    // look for itself.
    bool existedAtOpen_ = true;
    int busyTimeoutMilliseconds_ = kDefaultBusyTimeoutMilliseconds;
};
