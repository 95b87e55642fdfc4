// The response cache's SQLite file: creation, records, and files that are
// damaged, half made, newer, or held by another connection.
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "CacheTestSupport.h"
#include "JQFoundation/NSFileManager+JQUtil.h"
#include "LWNetworking/Cache/LWCachedResponse.h"

namespace {

using namespace lwtest;

// Tests the cache at two levels: through record(), save() and the shared manager as a program
// would use it, and through raw SQL or a separate sqlite3 connection to bring the file into states
// the cache does not write itself. load() reads a row back by way of updateFromCursor(), so what
// it finds has passed the cache's own decoding. Tests that alter or replace the file call
// relaunch() to have it opened afresh. The file's path follows the container root, so a test that
// moves the root must set it back. Dates are counted from kStartTime and move with the test clock.
class CacheDatabaseTest : public CacheContainer {
protected:
    // This is the shared helper that the cache also works with, so closing it or changing rows
    // through it affects the cache itself.
    LWDatabaseHelper& db() { return LWCacheDBHelper::sharedInstance(); }

    static LWCachedResponse record(const std::string& key, const std::string& body, int64_t version = 0) {
        LWCachedResponse r;
        r.requestKey = key;
        r.version = version;
        r.createDate = kStartTime;
        r.expireDate = kStartTime + 60;
        r.response = std::make_shared<NSCachedURLResponse>(
            httpResponse("https://api.test/" + key + "?q=1", 200, {{"ETag", "\"e\""}, {"Set-Cookie", "a=1"}}),
            bytes(body));
        return r;
    }
    std::optional<LWCachedResponse> load(const std::string& key) {
        std::optional<LWCachedResponse> found;
        db().executeQuery("SELECT * FROM TBL_LW_CACHE_RESPONSE WHERE requestkey = ?", {key},
                          [&](const LWDatabaseRow& row, bool*) {
                              LWCachedResponse r;
                              // A row that cannot be decoded is left out, so an empty result means
                              // either that there is no such row or that its archive is
                              // unreadable.
                              if (r.updateFromCursor(row)) found = r;
                          });
        return found;
    }
    int rowCount() {
        // COUNT(*) always gives a row, so -1 is left only when the query itself did not run. A
        // failed query thus cannot pass for an empty table.
        int count = -1;
        db().executeQuery("SELECT COUNT(*) AS n FROM TBL_LW_CACHE_RESPONSE",
                          [&](const LWDatabaseRow& row, bool*) { count = row.intForColumn("n"); });
        return count;
    }
};

TEST_F(CacheDatabaseTest, FirstLaunchCreatesPrivateFileWithProfile) {
    const std::string path = dbPath();
    EXPECT_EQ(path, NSStringByAppendingPathComponent(
                        NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true)[0],
                        "LWHTTPCache/LWHTTPCache.db"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type bits from st_mode. What remains, 0600, lets the owner read
    // and write and gives group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string version;
    db().executeQuery("SELECT propertyvalue FROM TBL_LW_CACHE_PROFILE WHERE propertyname = 'db_version'",
                      [&](const LWDatabaseRow& row, bool*) { version = row.stringForColumn("propertyvalue"); });
    EXPECT_EQ(version, "1010000");
    EXPECT_EQ(rowCount(), 0);
}

// The file holds what can be fetched again: a file the cache makes is kept
// out of device backups, also by the first launch of a process (whose shared
// connection opens, and so makes, the file before the set-up looks); a file
// that was there already is left as it is.
TEST_F(CacheDatabaseTest, NewFileIsKeptOutOfBackupsAnExistingOneLeftAsItIs) {
    EXPECT_TRUE(KVIsItemExcludedFromBackup(dbPath())) << "made by this process";

    kvtest::TempDir fresh{"lwnetworking-fresh"};
    // The child gets an empty container of its own and writes 0 records, so opening the cache is
    // what makes the file there.
    EXPECT_EQ(CacheChild(fresh.str(), kStartTime, "write", "0").finish().first, 0);
    // dbPath() depends on the root, which is moved only to ask for the child's path and then set
    // back at once, so that the rest of the test works on the fixture's own file.
    KVAppContainer::setRoot(fresh.str());
    const std::string freshPath = dbPath();
    KVAppContainer::setRoot(container_.str());
    EXPECT_TRUE(KVIsItemExcludedFromBackup(freshPath)) << "made by the first launch of another process";

    // With the mark turned off by hand, a relaunch that marked every file it opens would turn it
    // on again and be noticed.
    ASSERT_TRUE(KVSetItemExcludedFromBackup(dbPath(), false));
    relaunch();
    EXPECT_FALSE(KVIsItemExcludedFromBackup(dbPath())) << "a file that existed";
}

TEST_F(CacheDatabaseTest, RecordsRoundTripAcrossRelaunch) {
    ASSERT_TRUE(record("k1", "first").save());
    // The second save under k1 replaces the first row, so one row is left. The version lies above
    // 2,147,483,647, and a signed 32-bit integer anywhere on its way through the database would
    // change it.
    ASSERT_TRUE(record("k1", "second", 3'000'000'000LL).save());  // past 32 bits
    // Opening the file again makes sure that the values below come from the disk.
    relaunch();
    EXPECT_EQ(rowCount(), 1);
    auto loaded = load("k1");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(text(loaded->response->data()), "second");
    EXPECT_EQ(loaded->version, 3'000'000'000LL);
    EXPECT_EQ(loaded->createDate, kStartTime);
    EXPECT_EQ(loaded->expireDate, kStartTime + 60);
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(loaded->response->response());
    ASSERT_TRUE(http);
    EXPECT_EQ(http->statusCode(), 200);
    EXPECT_EQ(http->URL()->absoluteString(), "https://api.test/k1?q=1");
    EXPECT_EQ(etagStr(*http), "\"e\"");
    EXPECT_TRUE(LWCachedResponse::hasRecordWithRequestKey("k1"));
    // An empty key is answered with false and never matches a record.
    EXPECT_FALSE(LWCachedResponse::hasRecordWithRequestKey(""));
}

TEST_F(CacheDatabaseTest, DatesOfRecords) {
    LWCachedResponse r = record("k", "b");
    // Missing dates must come back as missing. If they were read as 0, the record would look as if
    // it had expired long ago.
    r.createDate.reset();
    r.expireDate.reset();
    ASSERT_TRUE(r.save());
    auto loaded = load("k");
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->createDate);
    EXPECT_FALSE(loaded->expireDate);
    // Moves the test clock on by 3650 days, or 315,360,000 seconds. A record without an expiry
    // date does not expire, however old it is.
    KVClock::advance(10 * 365 * 86400.0);
    EXPECT_FALSE(loaded->isExpired());

    LWCachedResponse timed = record("t", "b");
    timed.expireDate = KVClock::wallNow();
    EXPECT_TRUE(timed.isExpired()) << "expiry at now counts as expired";
    // An expiry equal to the creation date leaves no lifetime at all, and such a pair of dates is
    // reported as invalid.
    timed.expireDate = timed.createDate;
    EXPECT_TRUE(timed.isDateInvalid());
}

TEST_F(CacheDatabaseTest, UnreadableArchiveIsAMissNotACrash) {
    // The row is written with SQL because save() encodes a real response and would not produce
    // these four bytes.
    ASSERT_TRUE(db().executeUpdate("INSERT INTO TBL_LW_CACHE_RESPONSE (requestkey, response, version) VALUES (?, ?, 0)",
                                   {std::string("bad"), NSData{0xde, 0xad, 0xbe, 0xef}}));
    EXPECT_FALSE(load("bad"));
    LWURLRequest request(NSURL::URLWithString("https://api.test/x"));
    // The custom key leads the lookup to the damaged row, whatever the request's URL is.
    request.setLw_cacheKey("bad");
    EXPECT_FALSE(manager->cachedResponseForRequest(request));
    EXPECT_FALSE(LWCachedResponse::hasRecordWithRequestKey("bad")) << "the unreadable row is removed";
}

TEST_F(CacheDatabaseTest, DamagedOrHalfMadeFileIsMadeAgain) {
    struct Case {
        const char* record;
        std::function<void(const std::string& path)> damage;
    } cases[] = {
        {"not a database", [](const std::string& p) { kvtest::writeFile(p, std::string(4096, 'x')); }},
        {"empty file", [](const std::string& p) { kvtest::writeFile(p, std::string()); }},
        {"creation stopped halfway",
         [](const std::string& p) {
             sqlite3* raw = nullptr;
             sqlite3_open(p.c_str(), &raw);
             // Only the profile table is made, with no version row and no response table, as if
             // the process had ended between two steps of the set-up.
             sqlite3_exec(raw,
                          "CREATE TABLE TBL_LW_CACHE_PROFILE (id INTEGER PRIMARY KEY, propertyname, propertyvalue)",
                          nullptr, nullptr, nullptr);
             sqlite3_close(raw);
         }},
    };
    for (const Case& c : cases) {
        // Writes still waiting and the open connection must be finished with before the file is
        // replaced. A connection left open would go on using the removed file.
        manager->waitForPendingWrites();
        db().closeDatabase();
        const std::string path = dbPath();
        // The -wal and -shm files are SQLite's write-ahead log and its index. They have to go with
        // the database, as a log left behind could be applied to the new file.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        c.damage(path);
        relaunch();
        // Saving and loading a record needs the response table as well as a working connection, so
        // it shows that the file was made again and not merely opened.
        ASSERT_TRUE(record("k", "after").save()) << c.record;
        auto loaded = load("k");
        ASSERT_TRUE(loaded) << c.record;
        EXPECT_EQ(text(loaded->response->data()), "after") << c.record;
    }
}

TEST_F(CacheDatabaseTest, NewerSchemaIsLeftAloneAndCacheStaysOff) {
    ASSERT_TRUE(record("mine", "v1").save());
    // The first launch writes 1010000, so 2000000 makes the file look like the work of a later
    // version.
    ASSERT_TRUE(db().executeUpdate("UPDATE TBL_LW_CACHE_PROFILE SET propertyvalue = '2000000'"));
    relaunch();
    EXPECT_FALSE(db().isUsable());
    EXPECT_FALSE(record("k", "x").save());
    LWURLRequest request(NSURL::URLWithString("https://api.test/x"));
    request.setLw_cacheKey("mine");
    // The row for "mine" is still in the file, but an unusable database makes the lookup a plain
    // miss.
    EXPECT_FALSE(manager->cachedResponseForRequest(request));

    // The helper does not use this file any more, so the rows are counted over a connection of the
    // test's own.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &raw), SQLITE_OK);
    int rows = 0;
    sqlite3_exec(
        raw, "SELECT COUNT(*) FROM TBL_LW_CACHE_RESPONSE",
        [](void* out, int, char** values, char**) {
            *static_cast<int*>(out) = std::atoi(values[0]);
            // Returning 0 tells sqlite3_exec to go on. Any other value would end the query with
            // SQLITE_ABORT.
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(rows, 1) << "the newer version's rows are kept";
}

TEST_F(CacheDatabaseTest, TransactionRollsBackOnThrowAndQueriesStop) {
    int caught = 0;
    db().beginTransactionBlockTry(
        [&] {
            // A failing ASSERT leaves only this lambda. The throw would then be skipped, and the
            // test would fail further down because caught is still 0.
            ASSERT_TRUE(record("a", "1").save());
            throw std::runtime_error("work failed");
        },
        [&] { ++caught; });
    EXPECT_EQ(caught, 1);
    // The save had succeeded inside the transaction, so a count of 0 shows that it was rolled back
    // and not merely that nothing was written.
    EXPECT_EQ(rowCount(), 0);

    ASSERT_TRUE(record("a", "1").save());
    ASSERT_TRUE(record("b", "2").save());
    int seen = 0;
    // Two rows match. Setting stop in the first call ends the query after that row, so seen is 1
    // and not 2.
    db().executeQuery("SELECT * FROM TBL_LW_CACHE_RESPONSE", [&](const LWDatabaseRow&, bool* stop) {
        ++seen;
        *stop = true;
    });
    EXPECT_EQ(seen, 1);
    // Empty SQL counts as a failure, as does a statement that SQLite cannot prepare. Both are
    // reported by the result and not by an exception.
    EXPECT_FALSE(db().executeUpdate(""));
    EXPECT_FALSE(db().executeUpdate("INSERT INTO no_such_table VALUES (1)"));
}

TEST_F(CacheDatabaseTest, SecondConnectionWritingMeanwhileCorruptsNothing) {
    // Another process holding the file: its own connection writes and holds
    // the write lock for a while, as the cache keeps writing.
    std::thread other([path = dbPath()] {
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        // Lets this connection wait up to five seconds for a lock where it would otherwise fail at
        // once with SQLITE_BUSY.
        sqlite3_busy_timeout(raw, 5000);
        for (int i = 0; i < 20; ++i) {
            // BEGIN IMMEDIATE takes the write lock straight away. A plain BEGIN would wait until
            // the first write, and the two connections would contend for less of the time.
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            // These rows go into the profile table, so they add nothing to the 40 response rows
            // counted at the end.
            const std::string sql =
                "INSERT OR REPLACE INTO TBL_LW_CACHE_PROFILE (propertyname, propertyvalue) "
                "VALUES ('other" +
                std::to_string(i) + "', 'x')";
            sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(raw);
    });
    // Each save has to succeed even if the other connection holds the lock at that moment, so
    // waiting for it must not be reported as a failure.
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(record("k" + std::to_string(i), "body" + std::to_string(i)).save());
    // The join comes before the checks, so that they see the file after both writers are done.
    other.join();
    std::string check;
    db().executeQuery("PRAGMA integrity_check",
                      [&](const LWDatabaseRow& row, bool*) { check = row.stringForColumn("integrity_check"); });
    EXPECT_EQ(check, "ok");
    EXPECT_EQ(rowCount(), 40);
    EXPECT_EQ(text(load("k17")->response->data()), "body17");
}

// Rows store the answer as CBOR. The usual form is read by a compact reader,
// any other by the general decoder: both must keep the same rules, so an odd
// but complete archive still loads and a damaged one is a miss.
TEST_F(CacheDatabaseTest, ArchivesInEveryFormReadBackByTheSameRules) {
    // Header lines as arrays (a brace list of pairs would make an object).
    auto lines = [](std::initializer_list<std::vector<nlohmann::json>> items) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& line : items) list.push_back(nlohmann::json(line));
        return list;
    };
    // This is the reference archive. The variants below mostly change a single field of it, so a
    // refusal can be traced to that field.
    const nlohmann::json usual = {
        {"format", 1},
        {"url", "https://api.test/item?q=1"},
        {"status", 203},
        {"httpVersion", "HTTP/1.1"},
        {"headers", lines({{"ETag", "\"e\""}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}})},
        {"body", nlohmann::json::binary({'b', 'o', 'd', 'y'})},
    };
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json changed = usual;
        // Assigning to a key replaces its value or adds it. "later" is not in the reference
        // archive, so it becomes an extra entry.
        changed[key] = std::move(value);
        return nlohmann::json::to_cbor(changed);
    };
    auto without = [&](const char* key) {
        nlohmann::json changed = usual;
        changed.erase(key);
        return nlohmann::json::to_cbor(changed);
    };
    NSData cutShort = nlohmann::json::to_cbor(usual);
    // The JSON library writes an object's keys in sorted order, which puts url last. Dropping two
    // bytes leaves its text shorter than the length stated in front of it.
    cutShort.resize(cutShort.size() - 2);
    NSData trailing = nlohmann::json::to_cbor(usual);
    // The map before this byte is complete, and 0x00 is itself a valid CBOR item, the integer 0. A
    // reader that stopped after the first item would accept the archive, so the end of the data
    // has to be checked too.
    trailing.push_back(0x00);
    // 70000 is above 65535, so CBOR states the length in four bytes where two would do for a
    // smaller body. This covers the wider length field.
    NSData bigBody = with("body", nlohmann::json::binary(std::vector<uint8_t>(70000, 0x5a)));

    // The rows draw the line between odd and damaged. Unknown keys and surplus items in a header
    // line are passed over. A missing body or URL, a field of the wrong type, a format other than
    // 1, or bytes too few or too many make the whole archive unreadable.
    struct Case {
        const char* record;
        NSData archive;
        bool readable;
    } cases[] = {
        {"as the cache writes it", nlohmann::json::to_cbor(usual), true},
        {"a body past 64 KiB", bigBody, true},
        {"a key this build does not know", with("later", {{"nested", {1, "two"}}}), true},
        {"a header line with a third item", with("headers", lines({{"ETag", "\"e\"", "x"}})), true},
        {"another format", with("format", 2), false},
        {"format as text", with("format", "1"), false},
        {"format past the integers", with("format", 1e300), false},
        {"no body", without("body"), false},
        {"no URL", without("url"), false},
        {"body as text", with("body", "body"), false},
        {"status as text", with("status", "203"), false},
        {"header line as text", with("headers", nlohmann::json::array({"ETag: x"})), false},
        {"header line of one item", with("headers", lines({{"ETag"}})), false},
        {"header name a number", with("headers", lines({{1, "x"}})), false},
        {"not a map", nlohmann::json::to_cbor(nlohmann::json::array({1, 2})), false},
        {"cut short", cutShort, false},
        {"a byte after the map", trailing, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The keys follow the order of the cases, so "k0" is the reference archive, which is
        // loaded again after the loop.
        const std::string key = "k" + std::to_string(n++);
        // Only the key and the archive are given, so a row must load without a version or dates.
        ASSERT_TRUE(db().executeUpdate("INSERT INTO TBL_LW_CACHE_RESPONSE (requestkey, response) VALUES (?, ?)",
                                       {key, c.archive}));
        auto loaded = load(key);
        // ASSERT guards the lines below, which use the loaded record without looking at the
        // optional again.
        ASSERT_EQ(loaded.has_value(), c.readable) << c.record;
        if (!c.readable) continue;
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(loaded->response->response());
        ASSERT_TRUE(http) << c.record;
        EXPECT_EQ(http->URL()->absoluteString(), "https://api.test/item?q=1") << c.record;
        EXPECT_EQ(http->statusCode(), 203) << c.record;
        EXPECT_EQ(http->HTTPVersion(), "HTTP/1.1") << c.record;
        EXPECT_EQ(etagStr(*http), "\"e\"") << c.record;
        // The large body is the one case with different content, so it is picked out by comparing
        // the archive itself.
        if (c.archive == bigBody) {
            EXPECT_EQ(loaded->response->data(), NSData(70000, 0x5a)) << c.record;
        } else {
            EXPECT_EQ(text(loaded->response->data()), "body") << c.record;
        }
    }
    // Repeated fields stay apart, in order.
    auto loaded = load("k0");
    ASSERT_TRUE(loaded);
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(loaded->response->response());
    EXPECT_EQ(http->valuesForHTTPHeaderField("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));

    // A status no integer holds saturates instead of overflowing.
    ASSERT_TRUE(db().executeUpdate("INSERT INTO TBL_LW_CACHE_RESPONSE (requestkey, response) VALUES (?, ?)",
                                   {std::string("huge"), NSData(with("status", 1e300))}));
    loaded = load("huge");
    ASSERT_TRUE(loaded);
    http = std::dynamic_pointer_cast<NSHTTPURLResponse>(loaded->response->response());
    ASSERT_TRUE(http);
    // The same 1e300 as the format makes an archive unreadable. As the status it is only brought
    // down to the largest long, and the rest of the answer is kept.
    EXPECT_EQ(http->statusCode(), std::numeric_limits<long>::max());
}

// A lookup under a shared custom key answers the stored answer's own URL,
// never the asking request's.
TEST_F(CacheDatabaseTest, AnswerKeepsItsStoredURLUnderASharedKey) {
    LWURLRequest first(NSURL::URLWithString("https://api.test/first?page=1"));
    first.setLw_cacheKey("shared");
    auto record = std::make_shared<LWCachedResponse>();
    record->response =
        std::make_shared<NSCachedURLResponse>(httpResponse("https://api.test/first?page=1", 200), bytes("1"));
    // The record has no requestKey of its own. It is found as "shared" below because the key is
    // taken from the request passed along with it.
    manager->storeCachedResponse(record, first);
    // The row must be in the file before the loop clears the memory cache, or the first lookup
    // could find the answer in neither place.
    manager->waitForPendingWrites();
    for (const char* url : {"https://api.test/first?page=1", "https://api.test/second"}) {
        // Clearing in each round sends both lookups to the database. Otherwise the second could be
        // answered from what the first one left in memory.
        manager->clearMemoryCache();
        LWURLRequest asking(NSURL::URLWithString(url));
        asking.setLw_cacheKey("shared");
        auto found = manager->cachedResponseForRequest(asking);
        ASSERT_TRUE(found) << url;
        EXPECT_EQ(found->response->response()->URL()->absoluteString(), "https://api.test/first?page=1") << url;
    }
}

// Statements are kept and reused: a row block may run the same text again,
// another connection's writes and schema changes are seen by the next run,
// and a new container's file never gets the old file's statements.
TEST_F(CacheDatabaseTest, KeptStatementsNestAndFollowTheFile) {
    // Both nested queries use this same text, so the statement kept for it is asked for again
    // while its first run is still going on.
    const std::string all = "SELECT * FROM TBL_LW_CACHE_RESPONSE ORDER BY requestkey";
    ASSERT_TRUE(record("a", "1").save());
    ASSERT_TRUE(record("b", "2").save());
    std::vector<std::string> pairs;
    db().executeQuery(all, [&](const LWDatabaseRow& outer, bool*) {
        const std::string first = outer.stringForColumn("requestkey");
        db().executeQuery(all, [&](const LWDatabaseRow& inner, bool*) {
            // For outer row a the inner query gives aa and ab, for b it gives ba and bb. If the
            // inner run took over or reset the outer statement, pairs would be missing or
            // repeated.
            pairs.push_back(first + inner.stringForColumn("requestkey"));
        });
    });
    EXPECT_EQ(pairs, (std::vector<std::string>{"aa", "ab", "ba", "bb"}));

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &raw), SQLITE_OK);
    sqlite3_busy_timeout(raw, 5000);
    // From here on, SELECT * has one column more than when the kept statement was prepared, so the
    // next run must not rely on the former column list.
    ASSERT_EQ(sqlite3_exec(raw, "ALTER TABLE TBL_LW_CACHE_RESPONSE ADD COLUMN note TEXT", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DELETE FROM TBL_LW_CACHE_RESPONSE WHERE requestkey = 'a'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    std::vector<std::string> keys;
    db().executeQuery(all, [&](const LWDatabaseRow& row, bool*) { keys.push_back(row.stringForColumn("requestkey")); });
    // The row deleted over the other connection is gone from the result, so reusing a statement
    // does not bring back earlier rows.
    EXPECT_EQ(keys, (std::vector<std::string>{"b"}));
    ASSERT_TRUE(load("b"));
    EXPECT_EQ(text(load("b")->response->data()), "2");

    kvtest::TempDir other{"lwnetworking-other"};
    // Moving the root only changes the path. The relaunch after it is what makes the helper leave
    // the old file and open the one in the new container.
    KVAppContainer::setRoot(other.str());
    relaunch();
    EXPECT_FALSE(load("b")) << "the new container's file is empty";
    ASSERT_TRUE(record("c", "3").save());
    EXPECT_EQ(text(load("c")->response->data()), "3");
    // Writes still waiting are finished while the root points at the container they belong to.
    manager->waitForPendingWrites();
    KVAppContainer::setRoot(container_.str());
    relaunch();
    // Back in the first container, b is found and c is not: c was written to the other file only,
    // and nothing passed between the two.
    EXPECT_TRUE(load("b"));
    EXPECT_FALSE(load("c"));
}

TEST_F(CacheDatabaseTest, SecondProcessWritingMeanwhileCorruptsNothing) {
    CacheChild child(container_.str(), kStartTime, "write", "40");
    // Without a running child the test would have one writer and would show nothing about sharing
    // the file.
    ASSERT_TRUE(child.started());
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(record("k" + std::to_string(i), "body" + std::to_string(i)).save());
    // finish() gives the child's exit code and output, so both processes are done writing before
    // the checks begin.
    EXPECT_EQ(child.finish().first, 0) << "the other process could not write";
    std::string check;
    db().executeQuery("PRAGMA integrity_check",
                      [&](const LWDatabaseRow& row, bool*) { check = row.stringForColumn("integrity_check"); });
    EXPECT_EQ(check, "ok");
    // The keys k0 to k39 from here and the child's 40 keys, such as child-17, do not overlap. No
    // row replaces another, which makes 80.
    EXPECT_EQ(rowCount(), 80);
    EXPECT_EQ(text(load("k17")->response->data()), "body17");
    EXPECT_EQ(text(load("child-17")->response->data()), "child body 17");
    // And a later launch reads what this one wrote.
    EXPECT_EQ(CacheChild(container_.str(), kStartTime, "read", "k39").finish(),
              std::make_pair(0, std::string("body39")));
}

}  // namespace
