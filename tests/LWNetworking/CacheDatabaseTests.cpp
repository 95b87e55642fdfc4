// The response cache's SQLite file: creation, records, and files that are
// damaged, half made, newer, or held by another connection.
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "CacheTestSupport.h"
#include "LWNetworking/Cache/LWCachedResponse.h"

namespace {

using namespace lwtest;

class CacheDatabaseTest : public CacheContainer {
protected:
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
                              if (r.updateFromCursor(row)) found = r;
                          });
        return found;
    }
    int rowCount() {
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
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string version;
    db().executeQuery("SELECT propertyvalue FROM TBL_LW_CACHE_PROFILE WHERE propertyname = 'db_version'",
                      [&](const LWDatabaseRow& row, bool*) { version = row.stringForColumn("propertyvalue"); });
    EXPECT_EQ(version, "1010000");
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(CacheDatabaseTest, RecordsRoundTripAcrossRelaunch) {
    ASSERT_TRUE(record("k1", "first").save());
    ASSERT_TRUE(record("k1", "second", 3'000'000'000LL).save());  // past 32 bits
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
    EXPECT_FALSE(LWCachedResponse::hasRecordWithRequestKey(""));
}

TEST_F(CacheDatabaseTest, DatesOfRecords) {
    LWCachedResponse r = record("k", "b");
    r.createDate.reset();
    r.expireDate.reset();
    ASSERT_TRUE(r.save());
    auto loaded = load("k");
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->createDate);
    EXPECT_FALSE(loaded->expireDate);
    KVClock::advance(10 * 365 * 86400.0);
    EXPECT_FALSE(loaded->isExpired());

    LWCachedResponse timed = record("t", "b");
    timed.expireDate = KVClock::wallNow();
    EXPECT_TRUE(timed.isExpired()) << "expiry at now counts as expired";
    timed.expireDate = timed.createDate;
    EXPECT_TRUE(timed.isDateInvalid());
}

TEST_F(CacheDatabaseTest, UnreadableArchiveIsAMissNotACrash) {
    ASSERT_TRUE(db().executeUpdate(
        "INSERT INTO TBL_LW_CACHE_RESPONSE (requestkey, response, version) VALUES (?, ?, 0)",
        {std::string("bad"), NSData{0xde, 0xad, 0xbe, 0xef}}));
    EXPECT_FALSE(load("bad"));
    LWURLRequest request(NSURL::URLWithString("https://api.test/x"));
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
             sqlite3_exec(raw, "CREATE TABLE TBL_LW_CACHE_PROFILE (id INTEGER PRIMARY KEY, propertyname, propertyvalue)",
                          nullptr, nullptr, nullptr);
             sqlite3_close(raw);
         }},
    };
    for (const Case& c : cases) {
        manager->waitForPendingWrites();
        db().closeDatabase();
        const std::string path = dbPath();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        c.damage(path);
        relaunch();
        ASSERT_TRUE(record("k", "after").save()) << c.record;
        auto loaded = load("k");
        ASSERT_TRUE(loaded) << c.record;
        EXPECT_EQ(text(loaded->response->data()), "after") << c.record;
    }
}

TEST_F(CacheDatabaseTest, NewerSchemaIsLeftAloneAndCacheStaysOff) {
    ASSERT_TRUE(record("mine", "v1").save());
    ASSERT_TRUE(db().executeUpdate("UPDATE TBL_LW_CACHE_PROFILE SET propertyvalue = '2000000'"));
    relaunch();
    EXPECT_FALSE(db().isUsable());
    EXPECT_FALSE(record("k", "x").save());
    LWURLRequest request(NSURL::URLWithString("https://api.test/x"));
    request.setLw_cacheKey("mine");
    EXPECT_FALSE(manager->cachedResponseForRequest(request));

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &raw), SQLITE_OK);
    int rows = 0;
    sqlite3_exec(raw, "SELECT COUNT(*) FROM TBL_LW_CACHE_RESPONSE",
                 [](void* out, int, char** values, char**) {
                     *static_cast<int*>(out) = std::atoi(values[0]);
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
            ASSERT_TRUE(record("a", "1").save());
            throw std::runtime_error("work failed");
        },
        [&] { ++caught; });
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(rowCount(), 0);

    ASSERT_TRUE(record("a", "1").save());
    ASSERT_TRUE(record("b", "2").save());
    int seen = 0;
    db().executeQuery("SELECT * FROM TBL_LW_CACHE_RESPONSE", [&](const LWDatabaseRow&, bool* stop) {
        ++seen;
        *stop = true;
    });
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(db().executeUpdate(""));
    EXPECT_FALSE(db().executeUpdate("INSERT INTO no_such_table VALUES (1)"));
}

TEST_F(CacheDatabaseTest, SecondConnectionWritingMeanwhileCorruptsNothing) {
    // Another process holding the file: its own connection writes and holds
    // the write lock for a while, as the cache keeps writing.
    std::thread other([path = dbPath()] {
        sqlite3* raw = nullptr;
        sqlite3_open(path.c_str(), &raw);
        sqlite3_busy_timeout(raw, 5000);
        for (int i = 0; i < 20; ++i) {
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const std::string sql = "INSERT OR REPLACE INTO TBL_LW_CACHE_PROFILE (propertyname, propertyvalue) "
                                    "VALUES ('other" + std::to_string(i) + "', 'x')";
            sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(raw);
    });
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(record("k" + std::to_string(i), "body" + std::to_string(i)).save());
    other.join();
    std::string check;
    db().executeQuery("PRAGMA integrity_check", [&](const LWDatabaseRow& row, bool*) {
        check = row.stringForColumn("integrity_check");
    });
    EXPECT_EQ(check, "ok");
    EXPECT_EQ(rowCount(), 40);
    EXPECT_EQ(text(load("k17")->response->data()), "body17");
}

TEST_F(CacheDatabaseTest, SecondProcessWritingMeanwhileCorruptsNothing) {
    CacheChild child(container_.str(), kStartTime, "write", "40");
    ASSERT_TRUE(child.started());
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(record("k" + std::to_string(i), "body" + std::to_string(i)).save());
    EXPECT_EQ(child.finish().first, 0) << "the other process could not write";
    std::string check;
    db().executeQuery("PRAGMA integrity_check", [&](const LWDatabaseRow& row, bool*) {
        check = row.stringForColumn("integrity_check");
    });
    EXPECT_EQ(check, "ok");
    EXPECT_EQ(rowCount(), 80);
    EXPECT_EQ(text(load("k17")->response->data()), "body17");
    EXPECT_EQ(text(load("child-17")->response->data()), "child body 17");
    // And a later launch reads what this one wrote.
    EXPECT_EQ(CacheChild(container_.str(), kStartTime, "read", "k39").finish(), std::make_pair(0, std::string("body39")));
}

}  // namespace
