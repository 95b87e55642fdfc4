// The URL cache as an HTTP cache: sequences of requests and answers through a
// real session, a real cache folder and the local server, one row a rule;
// and the header grammar the rules read.
#include <cmath>
#include <future>

#include "LocalServer/KVHTTPCacheServer.h"
#include "Net/KVHTTPCachePolicy.h"
#include "NetTestSupport.h"

using namespace nettest;
using KVHTTPCache::Answer;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One request of a row, and what must come of it. The server's bodies count
// the full answers of their case, whatever the method.
struct Step {
    std::optional<Answer> answer;  // what the server answers from now on (for this step's method)
    // The server keeps answers by case name and method, so a POST or PUT step sets its own answer
    // and leaves the one for GET in force.
    std::string method = "GET";
    Fields headers;
    NSURLRequestCachePolicy policy = NSURLRequestUseProtocolCachePolicy;
    double advance = 0;              // seconds the clock moves first
    // Applied after advance, so both can be used in one step: time passes on the clock as a whole,
    // then the wall time alone goes back.
    std::optional<double> wallBack;  // seconds the wall clock alone is set back first
    bool relaunch = false;           // a new cache over the same folder (and a new session) first
    // When set, the answer, the request count and the expected body all go by this name and not by
    // the row's.
    std::string target;              // another case's name to ask for ("": the row's own)
    // Expected:
    bool reaches = true;  // the request reaches the server
    long status = 200;
    // A number already seen means the stored body came back, from the cache or after a 304; a new
    // number means that the server sent a full answer again.
    int served = 0;   // the body is the target's n-th full answer (0: not checked)
    Fields sent;      // fields the server must have seen ("" value: only present)
    Fields absent;    // fields the server must not have seen
    Fields answered;  // fields of the answer ("" value: must be absent; "!v": any value but v)
    // When set, runCase compares the request count and this code only, then goes on to the next
    // step.
    long error = 0;   // the URL-loading error expected instead of an answer
};

// The steps run in order against one cache folder, and what an earlier step stored or how far it
// moved the clock carries over. The name is the last part of the URL and also the start of the
// expected body, so it must be unique among the rows.
struct Case {
    const char* rule;
    std::string name;
    std::vector<Step> steps;
};

Answer ok(Fields headers) {
    Answer a;
    a.headers = std::move(headers);
    return a;
}

Answer with(int status, Fields headers) {
    Answer a = ok(std::move(headers));
    a.status = status;
    return a;
}

// The tag must stay the same as the one in the test's expected If-None-Match field. The second
// list holds what the server adds when it answers 304, so a row can tell the stored fields from
// the renewed ones.
Answer etagged(Fields headers, Fields notModified = {}) {
    Answer a = ok(std::move(headers));
    a.etag = "\"e1\"";
    a.notModifiedHeaders = std::move(notModified);
    return a;
}

// Opens most rows: it sets the server's answer and expects the full answer number 1, so the body
// for the row "age" must read "age 1".
Step first(Answer a) {
    Step s;
    s.answer = std::move(a);
    s.served = 1;
    return s;
}

// The request count must not change, and served names the earlier full answer that was stored. The
// advance is counted from the step before, not from the start of the row.
Step fromCache(int served, double advance = 0) {
    Step s;
    s.advance = advance;
    s.reaches = false;
    s.served = served;
    return s;
}

// Covers both a new load and a validation: fromServer(2) expects a second full answer, while
// fromServer(1, 11) expects a request that ends in the stored first body.
Step fromServer(int served, double advance = 0) {
    Step s;
    s.advance = advance;
    s.served = served;
    return s;
}

// For rows where the request's own fields decide whether the cache may answer. It moves no clock,
// so a step that needs time to pass sets advance afterwards.
Step asking(Fields headers, bool reaches, int served) {
    Step s;
    s.headers = std::move(headers);
    s.reaches = reaches;
    s.served = served;
    return s;
}

// The manual clock starts at the whole second the test begins; the server's
// own Date fields (where a row sets none) follow the real clock, so a row's
// lifetimes leave a few seconds of room for them.
class HTTPCacheTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        KVHTTPCache::install(server());
        // HTTP dates carry whole seconds, so the start is rounded down; otherwise date(0) would
        // differ from the clock by a fraction and the ages computed from it would be off. The real
        // time must be read before the manual clock takes over.
        t0_ = std::floor(KVClock::wallNow());
        KVClock::useManualClock(t0_);
    }

    // The offset counts from the start of the test and not from the current manual time, so
    // date(11) is the present only after the clock has moved 11 seconds.
    std::string date(double offset) const { return KVFormatHTTPDate(t0_ + offset); }

    std::shared_ptr<NSURL> caseURL(const std::string& name) {
        return url(KVServerHost::CDN, std::string(KVHTTPCache::kPrefix) + name, false);
    }

    // Runs one row from an empty cache. The ASSERT checks leave only this function when they fail,
    // so the rest of the row is skipped but the caller still goes on to the next row.
    void runCase(const Case& c, int index) {
        const std::string folder = "HTTPCache-" + std::to_string(index);
        auto config = pinnedConfiguration();
        auto cache = std::make_shared<NSURLCache>(1024 * 1024, 10 * 1024 * 1024, folder);
        // The folder name depends only on the index, so entries of an earlier run could still be
        // on disk and would answer a step that must reach the server.
        cache->removeAllCachedResponses();
        config->setURLCache(cache);
        auto session = mainQueueSession(config);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            const std::string where = std::string(c.rule) + " (" + c.name + "), step " + std::to_string(i + 1);
            const std::string name = s.target.empty() ? c.name : s.target;
            // The answer is set before the request is made and stays until another step replaces
            // it, so later steps can leave it out.
            if (s.answer) KVHTTPCache::setAnswer(server(), name, s.method, *s.answer);
            if (s.advance > 0) KVClock::advance(s.advance);
            // Reads the wall time after advance has moved it: with advance 61 and wallBack 3600
            // the wall ends 3539 seconds before where the step began, while 61 seconds have really
            // passed.
            if (s.wallBack) KVClock::setWall(KVClock::wallNow() - *s.wallBack);
            if (s.relaunch) {
                cache.reset();
                cache = std::make_shared<NSURLCache>(1024 * 1024, 10 * 1024 * 1024, folder);
                // The configuration gets the new cache before the session is made from it, so the
                // new session works with what the folder holds and not with the old cache's
                // memory.
                config->setURLCache(cache);
                session = mainQueueSession(config);
            }
            NSMutableURLRequest request(caseURL(name));
            request.setHTTPMethod(s.method);
            request.setCachePolicy(s.policy);
            for (const auto& [field, value] : s.headers) request.setValue(value, field);
            // The server's log grows over the whole row, so a step is judged by the difference:
            // exactly one more request if it reaches the server, and none if it does not.
            const size_t before = KVHTTPCache::requests(server(), name).size();
            Outcome out = run(session, request);
            const auto seen = KVHTTPCache::requests(server(), name);
            ASSERT_EQ(seen.size(), before + (s.reaches ? 1 : 0)) << where << ": reaches the server";
            if (s.error) {
                EXPECT_EQ(out.errorCode(), s.error) << where;
                continue;
            }
            // The status and body checks below need a real answer, so an unexpected error ends the
            // row here.
            ASSERT_EQ(out.error, nullptr) << where << ": " << out.describe();
            EXPECT_EQ(out.status(), s.status) << where;
            // The body is the case name, a space and the count, as in "vary 2", so it shows which
            // full answer was delivered.
            if (s.served) EXPECT_EQ(text(out.data), name + " " + std::to_string(s.served)) << where;
            if (s.reaches) {
                // The log cannot be empty here, because the count above has just proved that this
                // step added a request.
                const KVHTTPCache::Seen& last = seen.back();
                for (const auto& [field, value] : s.sent) {
                    EXPECT_TRUE(last.has(field)) << where << ": sent " << field;
                    if (!value.empty()) EXPECT_EQ(last.header(field), value) << where << ": sent " << field;
                }
                // Only the field's name counts here; the value beside it is a filler.
                for (const auto& [field, value] : s.absent)
                    EXPECT_FALSE(last.has(field)) << where << ": sent " << field;
            }
            for (const auto& [field, value] : s.answered) {
                auto got = out.response ? out.response->valueForHTTPHeaderField(field) : std::nullopt;
                if (value.empty()) {
                    EXPECT_FALSE(got.has_value()) << where << ": answered " << field << ": " << got.value_or("");
                } else if (value[0] == '!') {
                    // The mark is cut off before comparing, so "!0" forbids the value "0". A
                    // missing field reads as empty text and passes too.
                    EXPECT_NE(got.value_or(""), value.substr(1)) << where << ": answered " << field;
                } else {
                    // The text "(none)" stands in for a missing field, so the comparison fails
                    // with a readable message.
                    EXPECT_EQ(got.value_or("(none)"), value) << where << ": answered " << field;
                }
            }
        }
    }

    double t0_ = 0;
};

TEST_F(HTTPCacheTest, RequestAndAnswerSequencesFollowThePrivateCacheRules) {
    const Fields inm{{"If-None-Match", "\"e1\""}};
    // Eleven seconds pass a lifetime of 10, so the entry is stale and must be validated. The
    // expected status stays 200 and the body stays number 1: the caller sees the stored answer,
    // not the server's 304.
    Step notModified = fromServer(1, 11);
    notModified.sent = inm;

    // No ETag is set, so the date is the only thing the cache can validate with.
    Answer lastModified = ok({{"Cache-Control", "max-age=10"}});
    lastModified.lastModified = date(-3600);
    Step byDate = fromServer(1, 11);
    byDate.sent = {{"If-Modified-Since", date(-3600)}};
    byDate.absent = {{"If-None-Match", ""}};

    // The 304 brings a lifetime of 100 in place of 10. The row's last step comes 80 seconds after
    // the validation and must be served from the cache, which works only if the new max-age was
    // stored. The Content-Length of 0 belongs to the empty 304 and must not replace that of the
    // stored body.
    Answer merged = etagged({{"Cache-Control", "max-age=10"}, {"X-Version", "old"}},
                            {{"Cache-Control", "max-age=100"}, {"X-Version", "new"}, {"Content-Length", "0"}});
    Step mergedStep = notModified;
    mergedStep.answered = {{"X-Version", "new"}, {"Content-Length", "!0"}, {"Cache-Control", "max-age=100"}};

    Step revalidated = notModified;
    // No time passes and max-age=3600 still holds, so only no-cache can be what sends these
    // requests to the server.
    revalidated.advance = 0;

    // The POSTs count among the full answers of their case: in the row "unsafe" the GET is 1, the
    // failed POST 2 and the successful POST 3, so the next GET to reach the server must get body
    // 4.
    Step postOk;
    postOk.method = "POST";
    postOk.answer = ok({});
    postOk.served = 0;
    Step postFails = postOk;
    postFails.answer = with(500, {});
    postFails.status = 500;
    // The PUT goes to another case's URL, so it does not raise the count of "unsafe-target". Its
    // Location names that row's stored URL on the same server, and the following GET must
    // therefore load full answer 2.
    Step putElsewhere = postOk;
    putElsewhere.method = "PUT";
    putElsewhere.target = "unsafe-writer";
    putElsewhere.answer = with(201, {{"Location", "/httpcache/unsafe-target"}});
    putElsewhere.status = 201;
    // The path is the same as the stored one but host and port differ, so this answer must leave
    // the stored entry alone. It runs before putElsewhere, while the entry is still there to be
    // served.
    Step putCrossOrigin = putElsewhere;
    putCrossOrigin.answer = with(201, {{"Content-Location", "http://127.0.0.2:9/httpcache/unsafe-target"}});

    // The server has a good answer ready, yet the request must not reach it: the 504 is made on
    // the client's side.
    Step onlyIfCachedEmpty;
    onlyIfCachedEmpty.answer = ok({{"Cache-Control", "max-age=60"}});
    onlyIfCachedEmpty.headers = {{"Cache-Control", "only-if-cached"}};
    onlyIfCachedEmpty.reaches = false;
    onlyIfCachedEmpty.status = 504;
    // At 61 seconds the entry with max-age=60 is stale, and since the request may not go out to
    // validate it, the result is 504 and not the old body.
    Step onlyIfCachedStale = asking({{"Cache-Control", "only-if-cached"}}, false, 0);
    onlyIfCachedStale.advance = 61;
    onlyIfCachedStale.status = 504;

    // The entry is still fresh, so only the policy sends this to the server. The new answer
    // replaces the stored one, which is why the later cache-only steps of the row expect body 2.
    Step reload = fromServer(2);
    reload.policy = NSURLRequestReloadIgnoringLocalCacheData;
    Step dontLoadNothing;
    dontLoadNothing.answer = ok({});
    dontLoadNothing.policy = NSURLRequestReturnCacheDataDontLoad;
    dontLoadNothing.reaches = false;
    dontLoadNothing.error = NSURLErrorResourceUnavailable;
    // The server answers 304 to the tag, so the body stays number 2, the one the reload stored.
    Step revalidatingPolicy = fromServer(2);
    revalidatingPolicy.policy = NSURLRequestReloadRevalidatingCacheData;
    revalidatingPolicy.sent = inm;

    // Gives the redirect's target an answer before the 301 is set up, so that following the
    // Location ends in a 200.
    Step movedTarget = first(ok({}));
    movedTarget.target = "moved-target";

    // The body "range 1" is seven bytes long, which fits the range 0-6 exactly, so the body check
    // works on the partial answer too.
    Step range = first(with(206, {{"Content-Range", "bytes 0-6/100"}, {"Cache-Control", "max-age=60"}}));
    range.headers = {{"Range", "bytes=0-6"}};
    range.status = 206;
    Step sameRange = fromCache(1);
    sameRange.headers = range.headers;
    sameRange.status = 206;
    Step otherRange = fromServer(0);  // the server cuts its range out of "range 2"
    otherRange.headers = {{"Range", "bytes=2-4"}};
    otherRange.status = 206;
    // A request without Range must not be given the stored part. The other range took count 2, so
    // this full load is number 3.
    Step plainAfterRange = fromServer(3);
    plainAfterRange.answer = ok({});
    plainAfterRange.served = 3;

    // Connection names X-Connection-Only, which makes that field, like Keep-Alive, valid for this
    // one connection. The replay must drop both and keep X-End-To-End.
    Step hopByHop = first(ok({{"Cache-Control", "max-age=60"},
                              {"Connection", "X-Connection-Only"},
                              {"X-Connection-Only", "1"},
                              {"Keep-Alive", "timeout=5"},
                              {"X-End-To-End", "kept"}}));
    Step hopByHopReplayed = fromCache(1);
    hopByHopReplayed.answered = {{"X-Connection-Only", ""}, {"Keep-Alive", ""}, {"X-End-To-End", "kept"}};

    // Uncompressed: the local server would otherwise compress the body too.
    Step unknownCoding = first(ok({{"Transfer-Encoding", "x-unknown"}}));
    unknownCoding.headers = {{"Accept-Encoding", "identity"}};

    // The wall clock now stands an hour before the entry was stored, and the new cache has only
    // the folder to go by. The age cannot be told, so the entry must not be served despite its
    // hour of lifetime.
    Step relaunchedBehind = fromServer(2);
    relaunchedBehind.relaunch = true;
    relaunchedBehind.wallBack = 3600;
    Step relaunchedOnTime = fromCache(1, 30);
    relaunchedOnTime.relaunch = true;
    // Sixty-one seconds have passed for a lifetime of 60. By the wall clock alone the entry would
    // seem to come from the future, so the expected reload shows that the elapsed time is counted
    // apart from it.
    Step wallBackInProcess = fromServer(2, 61);
    wallBackInProcess.wallBack = 3600;

    // A stored answer served goes out with its current age, in whole
    // seconds: its age on arrival and the time it has been kept since.
    Step agedHalfway = fromCache(1, 30.7);
    // The 30.7 seconds are cut down to 30, not rounded up to 31.
    agedHalfway.answered = {{"Age", "30"}};
    // The two steps add up to 70.7 seconds, past the lifetime of 60. This policy serves the stale
    // entry all the same, and its Age must show the true 70.
    Step agedCacheFirst = fromCache(1, 40);
    agedCacheFirst.policy = NSURLRequestReturnCacheDataElseLoad;
    agedCacheFirst.answered = {{"Age", "70"}};
    Step loadedHasNoAge = first(ok({{"Cache-Control", "max-age=60"}}));
    loadedHasNoAge.answered = {{"Age", ""}};
    Step agedFromUpstream = fromCache(1, 5);
    // The answer was already 100 seconds old when it came and was kept for 5 more.
    agedFromUpstream.answered = {{"Age", "105"}};
    Step agedByExpires = fromCache(1, 30);
    agedByExpires.answered = {{"Age", "30"}};
    // The row's 304 carries date(11), the manual time at which it is sent, so the age starts again
    // at 0. Counted from the first answer it would be 11.
    Step validatedAge = notModified;
    validatedAge.answered = {{"Age", "0"}};
    relaunchedOnTime.answered = {{"Age", "30"}};
    // An Expires read as strictly as every other date: two spaces where the
    // form has one make it invalid, so the answer is stale at once.
    std::string looseExpires = date(3600);
    // The first space follows the weekday's comma, so the text becomes "Sun,  06 Nov" and so on.
    // Read leniently, it would keep the entry fresh for an hour and the row's second step would
    // not reach the server.
    looseExpires.replace(looseExpires.find(' '), 1, "  ");

    // A validation that the server sends elsewhere, where a 304 answers a
    // request that asked nothing: the caller gets no 304 it never asked for.
    // A caller that validates on its own gets the 304 it asked for.
    const std::string elsewhere =
        server().baseURL(KVServerHost::H5, false) + KVHTTPCache::kPrefix + "validate-elsewhere-target";
    Answer bareNotModified = with(304, {});
    bareNotModified.body = "";  // a 304 has no body: none may be left on the connection
    // Set directly because no step asks for this name itself; it is reached only through the
    // redirects of the two rows below.
    KVHTTPCache::setAnswer(server(), "validate-elsewhere-target", "GET", bareNotModified);
    // The stale entry sends its tag, and the server now answers 302 in place of 304. The 304 then
    // comes from another URL, so it says nothing about the stored body and the load must fail.
    Step validationSentAway = fromServer(0, 11);
    validationSentAway.answer = with(302, {{"Location", elsewhere}});
    validationSentAway.sent = inm;
    validationSentAway.error = NSURLErrorBadServerResponse;
    // Nothing is stored for this row, so the tag comes from the caller alone and the 304 is passed
    // on as it is.
    Step ownValidationSentAway = asking(inm, true, 0);
    ownValidationSentAway.answer = with(302, {{"Location", elsewhere}});
    ownValidationSentAway.status = 304;

    // Advances add up within a row: in the first one the cache answers at 30 seconds, and 31 more
    // make 61, past max-age=60. Bodies are numbered per case, so a reordered or inserted step that
    // reaches the server changes the numbers expected after it.
    const Case cases[] = {
        {"max-age: fresh, then stale",
         "max-age",
         {first(ok({{"Cache-Control", "max-age=60"}})), fromCache(1, 30), fromServer(2, 31)}},
        {"s-maxage is for shared caches",
         "s-maxage",
         {first(ok({{"Cache-Control", "s-maxage=3600"}})), fromServer(2, 1)}},
        {"s-maxage does not lengthen max-age",
         "s-maxage-max-age",
         {first(ok({{"Cache-Control", "max-age=1, s-maxage=3600"}})), fromServer(2, 2)}},
        {"Expires minus Date",
         "expires",
         {first(ok({{"Date", date(0)}, {"Expires", date(60)}})), fromCache(1, 30), fromServer(2, 31)}},
        {"an invalid Expires is in the past", "expires-invalid", {first(ok({{"Expires", "0"}})), fromServer(2)}},
        {"max-age wins over Expires",
         "expires-max-age",
         {first(ok({{"Date", date(0)}, {"Expires", date(3600)}, {"Cache-Control", "max-age=5"}})), fromServer(2, 6)}},
        {"Date enters the age",
         "date-age",
         {first(ok({{"Date", date(-7200)}, {"Cache-Control", "max-age=3600"}})), fromServer(2)}},
        {"Age enters the age",
         "age",
         {first(ok({{"Age", "3590"}, {"Cache-Control", "max-age=3600"}})), fromCache(1, 5), fromServer(2, 6)}},
        {"a quoted max-age inside another directive is not one",
         "quoted",
         {first(ok({{"Cache-Control", "ext=\"max-age=3600\", max-age=1"}})), fromServer(2, 2)}},
        {"an invalid max-age is stale",
         "max-age-invalid",
         {first(ok({{"Cache-Control", "max-age=abc"}})), fromServer(2, 1)}},
        {"repeated max-age: the smallest",
         "max-age-repeated",
         {first(ok({{"Cache-Control", "max-age=3600"}, {"Cache-Control", "max-age=2"}})), fromServer(2, 3)}},
        {"heuristic: a tenth of Date minus Last-Modified",
         "heuristic",
         {[&] {
              // Date minus Last-Modified is 864000 seconds, and a tenth of that gives a lifetime
              // of 86400. The next step, at 86000 seconds, is therefore still answered from the
              // cache.
              Answer a = ok({{"Date", date(0)}});
              a.lastModified = date(-10 * 86400);
              return first(a);
          }(),
          fromCache(1, 86000),
          [&] {
              // 86000 and 401 make 86401 seconds, one past the heuristic lifetime, so the entry is
              // validated by its date and keeps body 1.
              Step s = fromServer(1, 401);
              s.sent = {{"If-Modified-Since", date(-10 * 86400)}};
              return s;
          }()}},
        {"no heuristic beside an explicit lifetime",
         "heuristic-explicit",
         {[&] {
              // The dates alone would give a lifetime of 86400 seconds, but max-age=1 must win, so
              // the entry is stale after 2 seconds.
              Answer a = ok({{"Date", date(0)}, {"Cache-Control", "max-age=1"}});
              a.body = "heuristic-explicit 1";
              a.lastModified = date(-10 * 86400);
              return first(a);
          }(),
          [&] {
              Step s = fromServer(1, 2);
              s.sent = {{"If-Modified-Since", date(-10 * 86400)}};
              return s;
          }()}},
        {"no heuristic for a status not cacheable by default",
         "heuristic-status",
         {[&] {
              // The dates are the same as in the heuristic row, so only the status 201 can be what
              // keeps the answer from being reused.
              Answer a = with(201, {{"Date", date(0)}});
              a.lastModified = date(-10 * 86400);
              Step s = first(a);
              s.status = 201;
              return s;
          }(),
          [] {
              Step s = fromServer(2, 1);
              s.status = 201;
              return s;
          }()}},
        {"a stale entry is validated with its ETag; 304 gives the stored body as 200",
         "validate-etag",
         {first(etagged({{"Cache-Control", "max-age=10"}})), notModified}},
        {"a stale entry is validated with its Last-Modified", "validate-date", {first(lastModified), byDate}},
        {"a 304 merges its fields (not the framing) and renews the entry",
         "validate-merge",
         {first(merged), mergedStep, fromCache(1, 80)}},
        {"no-cache answers are validated every time",
         "no-cache",
         {first(etagged({{"Cache-Control", "no-cache, max-age=3600"}})), revalidated, revalidated}},
        {"must-revalidate outweighs max-stale",
         "must-revalidate",
         {first(etagged({{"Cache-Control", "max-age=10, must-revalidate"}})),
          [&] {
              // At 11 seconds the entry is one second stale, which max-stale would accept;
              // must-revalidate forces the validation anyway.
              Step s = notModified;
              s.headers = {{"Cache-Control", "max-stale"}};
              return s;
          }()}},
        {"Vary: the same normalised value matches, another misses",
         "vary",
         {[] {
              // The stored value is compared without regard to the spaces around its commas, so
              // the second step matches. "de" misses and loads body 2, and a request without the
              // field misses too and loads body 3.
              Step s = first(ok({{"Cache-Control", "max-age=60"}, {"Vary", "accept-language"}}));
              s.headers = {{"Accept-Language", "en, fr"}};
              return s;
          }(),
          asking({{"Accept-Language", " en ,  fr "}}, false, 1), asking({{"Accept-Language", "de"}}, true, 2),
          asking({}, true, 3)}},
        {"Vary: * never matches",
         "vary-star",
         {first(ok({{"Cache-Control", "max-age=60"}, {"Vary", "*"}})), fromServer(2)}},
        {"a successful POST invalidates the stored GET; a failed one does not",
         "unsafe",
         {first(ok({{"Cache-Control", "max-age=60"}})), postFails, fromCache(1), postOk, fromServer(4)}},
        {"an unsafe method invalidates its same-origin Location only",
         "unsafe-target",
         {first(ok({{"Cache-Control", "max-age=60"}})), putCrossOrigin, fromCache(1), putElsewhere, fromServer(2)}},
        {"request max-age=0 validates",
         "req-max-age-0",
         {first(etagged({{"Cache-Control", "max-age=60"}})),
          [&] {
              // The entry is fresh and no time has passed, so the request's own limit alone causes
              // the validation, which ends in the stored body 1.
              Step s = asking({{"Cache-Control", "max-age=0"}}, true, 1);
              s.sent = inm;
              return s;
          }()}},
        {"request max-age bounds the age",
         "req-max-age",
         {first(ok({{"Cache-Control", "max-age=600"}})),
          [] {
              Step s = asking({{"Cache-Control", "max-age=100"}}, false, 1);
              s.advance = 50;
              return s;
          }(),
          [] {
              // 50 and 51 make an age of 101, over the 100 the request allows, although the answer
              // itself allows 600.
              Step s = asking({{"Cache-Control", "max-age=100"}}, true, 2);
              s.advance = 51;
              return s;
          }()}},
        {"request no-cache goes to the server",
         "req-no-cache",
         {first(ok({{"Cache-Control", "max-age=60"}})), asking({{"Cache-Control", "no-cache"}}, true, 2)}},
        {"Pragma: no-cache counts only without Cache-Control",
         "pragma",
         {first(ok({{"Cache-Control", "max-age=60"}})), asking({{"Pragma", "no-cache"}}, true, 2),
          asking({{"Pragma", "no-cache"}, {"Cache-Control", "max-stale"}}, false, 2)}},
        {"request no-store keeps nothing",
         "req-no-store",
         {[] {
              // The answer would be kept for a minute on its own, so body 2 in the next step shows
              // that the request's no-store kept it out.
              Step s = first(ok({{"Cache-Control", "max-age=60"}}));
              s.headers = {{"Cache-Control", "no-store"}};
              return s;
          }(),
          fromServer(2)}},
        {"min-fresh asks for time left",
         "min-fresh",
         {first(ok({{"Cache-Control", "max-age=60"}})),
          [] {
              // At 30 seconds there are 30 left of the 60, enough for min-fresh=20 but not for the
              // 40 asked for in the next step.
              Step s = asking({{"Cache-Control", "min-fresh=20"}}, false, 1);
              s.advance = 30;
              return s;
          }(),
          asking({{"Cache-Control", "min-fresh=40"}}, true, 2)}},
        {"max-stale with and without a bound",
         "max-stale",
         {first(ok({{"Cache-Control", "max-age=10"}})),
          [] {
              // At 20 seconds the entry is 10 past its lifetime. A bare max-stale takes it, and so
              // does a bound of 15, while a bound of 5 sends the request to the server.
              Step s = asking({{"Cache-Control", "max-stale"}}, false, 1);
              s.advance = 20;
              return s;
          }(),
          asking({{"Cache-Control", "max-stale=15"}}, false, 1), asking({{"Cache-Control", "max-stale=5"}}, true, 2)}},
        {"only-if-cached: 504 when nothing fits",
         "only-if-cached",
         {onlyIfCachedEmpty, first(ok({{"Cache-Control", "max-age=60"}})),
          asking({{"Cache-Control", "only-if-cached"}}, false, 1), onlyIfCachedStale}},
        {"cache policies: reload, cache first, cache only, revalidate",
         "policies",
         {first(etagged({{"Cache-Control", "max-age=60"}})), reload,
          [] {
              // At 120 seconds the entry is well past its 60, but this policy takes whatever is
              // stored, whatever its age.
              Step s = fromCache(2, 120);
              s.policy = NSURLRequestReturnCacheDataElseLoad;
              return s;
          }(),
          [] {
              Step s = fromCache(2);
              s.policy = NSURLRequestReturnCacheDataDontLoad;
              return s;
          }(),
          revalidatingPolicy}},
        {"cache only with nothing stored fails", "policy-dont-load", {dontLoadNothing}},
        {"404 and 410 with a lifetime are kept",
         "status-404",
         {[] {
              Step s = first(with(404, {{"Cache-Control", "max-age=60"}}));
              s.status = 404;
              return s;
          }(),
          [] {
              Step s = fromCache(1);
              s.status = 404;
              return s;
          }()}},
        {"a 301 with a lifetime is followed from the cache",
         "moved",
         {movedTarget,
          [] {
              Step s = first(with(301, {{"Cache-Control", "max-age=60"}, {"Location", "/httpcache/moved-target"}}));
              // The 301 is followed, so the body delivered belongs to the target and cannot match
              // this row's name; the status expected is the target's 200.
              s.served = 0;
              return s;
          }(),
          fromCache(0)}},
        {"a 500 without a lifetime is not kept",
         "status-500",
         {[] {
              Step s = first(with(500, {}));
              s.status = 500;
              return s;
          }(),
          [] {
              Step s = fromServer(2);
              s.status = 500;
              // This policy would serve even a stale entry, so reaching the server proves that
              // nothing was stored at all.
              s.policy = NSURLRequestReturnCacheDataElseLoad;
              return s;
          }()}},
        {"no-store answers are never kept",
         "no-store",
         {first(ok({{"Cache-Control", "no-store, max-age=600"}})), fromServer(2)}},
        {"a part answers its own range only", "range", {range, sameRange, otherRange, plainAfterRange}},
        {"fields of one connection are not replayed", "hop-by-hop", {hopByHop, hopByHopReplayed}},
        {"an unknown transfer coding still loads", "transfer-coding", {unknownCoding}},
        {"after a relaunch a clock set back serves nothing stale",
         "relaunch-clock",
         {first(ok({{"Cache-Control", "max-age=3600"}})), relaunchedBehind}},
        {"after a relaunch a fresh entry still answers",
         "relaunch-fresh",
         {first(ok({{"Cache-Control", "max-age=3600"}})), relaunchedOnTime}},
        {"a stored answer carries its current age", "age-sent", {loadedHasNoAge, agedHalfway, agedCacheFirst}},
        {"the age sent counts the Age the answer came with",
         "age-sent-upstream",
         {first(ok({{"Age", "100"}, {"Cache-Control", "max-age=3600"}})), agedFromUpstream}},
        {"the age sent after Expires",
         "age-sent-expires",
         {first(ok({{"Date", date(0)}, {"Expires", date(60)}})), agedByExpires}},
        {"a validated answer is as old as its 304",
         "age-sent-validated",
         {first(etagged({{"Cache-Control", "max-age=10"}}, {{"Date", date(11)}})), validatedAge}},
        {"an Expires with two spaces between its parts is in the past",
         "expires-loose",
         {first(ok({{"Date", date(0)}, {"Expires", looseExpires}})), fromServer(2)}},
        {"a validation redirected elsewhere that answers 304 fails",
         "validate-elsewhere",
         {first(etagged({{"Cache-Control", "max-age=10"}})), validationSentAway}},
        {"a caller's own validation redirected elsewhere gets its 304",
         "validate-elsewhere-own",
         {ownValidationSentAway}},
        {"a wall clock set back does not make an entry young again",
         "wall-back",
         {first(ok({{"Cache-Control", "max-age=60"}})), wallBackInProcess}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        runCase(c, index++);
        // The dates in the rows were worked out from t0_ before the loop began, so the clock must
        // go back there after a row has moved it.
        KVClock::useManualClock(t0_);
    }
}

TEST(HTTPCacheGrammarTest, CacheControlReadsLikeTheGrammarAndConservatively) {
    using kvhttpcache::kDeltaSecondsInfinity;
    // An empty maxAge means the directive is absent, while 0 means it is there but unusable, which
    // makes the answer stale. Repeats resolve to the stricter reading: the smallest max-age and
    // max-stale, the largest min-fresh. A max-stale with a bound outweighs a bare one, and an
    // invalid bound grants nothing.
    struct Case {
        const char* field;
        // Values up to 2147483647 are kept as they are; from 2147483648 on they become the
        // infinity constant, even when they would not fit in 64 bits.
        std::optional<int64_t> maxAge;
        bool noCache, noStore, maxStaleAny;
        std::optional<int64_t> maxStale, minFresh;
    } cases[] = {
        {"max-age=60", 60, false, false, false, {}, {}},
        {"MAX-AGE=60, No-Store", 60, false, true, false, {}, {}},
        {R"(ext="max-age=3600", max-age=1)", 1, false, false, false, {}, {}},
        {R"(ext="a, no-store, b\"", max-age=5)", 5, false, false, false, {}, {}},
        {R"(max-age="7")", 7, false, false, false, {}, {}},
        {"max-age=10, max-age=3", 3, false, false, false, {}, {}},
        {"max-age=-1", 0, false, false, false, {}, {}},
        {"max-age=1.5", 0, false, false, false, {}, {}},
        {"max-age=", 0, false, false, false, {}, {}},
        {"max-age", 0, false, false, false, {}, {}},
        {"max-age=99999999999999999999", kDeltaSecondsInfinity, false, false, false, {}, {}},
        {"max-age=2147483648", kDeltaSecondsInfinity, false, false, false, {}, {}},
        {"max-age=2147483647", 2147483647, false, false, false, {}, {}},
        {"no-cache=\"Set-Cookie\"", {}, true, false, false, {}, {}},
        {" ,, no-cache ,", {}, true, false, false, {}, {}},
        {"max-stale", {}, false, false, true, {}, {}},
        {"max-stale, max-stale=20, max-stale=10", {}, false, false, false, 10, {}},
        {"max-stale=abc", {}, false, false, false, {}, {}},
        {"min-fresh=5, min-fresh=9", {}, false, false, false, {}, 9},
        {"s-maxage=60", {}, false, false, false, {}, {}},
    };
    for (const auto& c : cases) {
        // The parser takes a list of field lines, and each text here is passed as a single line.
        auto cc = kvhttpcache::parseCacheControl({c.field});
        EXPECT_EQ(cc.maxAge, c.maxAge) << c.field;
        EXPECT_EQ(cc.noCache, c.noCache) << c.field;
        EXPECT_EQ(cc.noStore, c.noStore) << c.field;
        EXPECT_EQ(cc.maxStaleAny, c.maxStaleAny) << c.field;
        EXPECT_EQ(cc.maxStale, c.maxStale) << c.field;
        EXPECT_EQ(cc.minFresh, c.minFresh) << c.field;
    }
}

TEST(HTTPCacheGrammarTest, DatesAgesAndMergesFollowHTTP) {
    struct DateCase {
        const char* text;
        // Empty means the text must be rejected. The first three texts are the three HTTP date
        // forms of one moment. The last form pads the day to two places, so "Nov  6" needs two
        // spaces and "Nov 16" only one.
        std::optional<double> seconds;
    } dates[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"Sun, 06 Nov 1994", std::nullopt},
        {"Sun,  06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994  08:49:37 GMT", std::nullopt},
        {"Sunday,  06-Nov-94 08:49:37 GMT", std::nullopt},
        {"Sun Nov 6 08:49:37 1994", std::nullopt},
        {"Sun Nov   6 08:49:37 1994", std::nullopt},
        {"Sun  Nov 16 08:49:37 1994", std::nullopt},
        {"Wed Nov 16 08:49:37 1994", 784975777},
    };
    for (const auto& d : dates) EXPECT_EQ(kvhttpcache::parseHTTPDate(d.text), d.seconds) << d.text;

    // Age on arrival: the larger of the apparent age (by Date) and the Age
    // field plus the time the answer took to come.
    const double sent = 1000000, arrived = 1000010;
    struct AgeCase {
        NSHTTPURLResponse::HeaderLines lines;
        // The answer took 10 seconds to come, so an Age of 100 gives 110. A Date 300 seconds back
        // gives 300, which beats that 110. A Date in the future counts as an apparent age of 0 and
        // an unreadable Age is ignored, which leaves the 10 seconds.
        double age;
    } ages[] = {
        {{}, 10},
        {{{"Age", "100"}}, 110},
        {{{"Date", KVFormatHTTPDate(arrived - 300)}, {"Age", "100"}}, 300},
        {{{"Date", KVFormatHTTPDate(arrived + 300)}}, 10},
        {{{"Age", "abc"}}, 10},
    };
    for (const auto& a : ages) {
        NSHTTPURLResponse r(NSURL::URLWithString("http://h/"), 200, "HTTP/1.1", a.lines);
        EXPECT_EQ(kvhttpcache::correctedInitialAge(r, sent, arrived), a.age) << a.lines.size();
    }

    // The single X-A of the 304 replaces both stored ones. Connection and the X-Hop it names are
    // dropped, Content-Length keeps the stored value, and ETag stays because the 304 does not
    // mention it.
    auto merged = kvhttpcache::mergeNotModified(
        {{"Content-Length", "5"}, {"ETag", "\"a\""}, {"X-A", "1"}, {"X-A", "2"}, {"Cache-Control", "max-age=1"}},
        {{"Content-Length", "0"},
         {"X-A", "3"},
         {"Connection", "X-Hop"},
         {"X-Hop", "x"},
         {"Cache-Control", "max-age=9"}});
    const NSHTTPURLResponse::HeaderLines expected = {
        {"Content-Length", "5"}, {"ETag", "\"a\""}, {"X-A", "3"}, {"Cache-Control", "max-age=9"}};
    EXPECT_EQ(merged, expected);

    HTTPHeaderFields request{{"Accept-Language", "en ,fr"}, {"X-Other", "1"}};
    NSHTTPURLResponse varying(NSURL::URLWithString("http://h/"), 200, "HTTP/1.1",
                              {{"Vary", "accept-language, X-Missing"}, {"Vary", "ACCEPT-LANGUAGE"}});
    auto fields = kvhttpcache::varyFields(varying, request);
    ASSERT_TRUE(fields.has_value());
    // The two Vary lines name Accept-Language twice in different case, which counts once;
    // X-Missing is kept although the request did not have it.
    EXPECT_EQ(fields->size(), 2u);
    // X-Missing is absent from both requests, and that counts as a match.
    EXPECT_TRUE(kvhttpcache::varyMatches(*fields, {{"accept-language", "en,  fr"}}));
    EXPECT_FALSE(kvhttpcache::varyMatches(*fields, {{"accept-language", "en"}}));
    // An empty X-Missing is not the same as an absent one, so this request misses although the
    // language matches.
    EXPECT_FALSE(kvhttpcache::varyMatches(*fields, {{"Accept-Language", "en,fr"}, {"X-Missing", ""}}));
    NSHTTPURLResponse star(NSURL::URLWithString("http://h/"), 200, "HTTP/1.1", {{"Vary", "Accept, *"}});
    // A star anywhere in the list means that no later request can match, so there is no set of
    // fields to keep.
    EXPECT_FALSE(kvhttpcache::varyFields(star, request).has_value());
}

// The disk queue's work holds what it needs: a cache released while its
// writes are still queued (here by the last block that held it, on the disk
// queue itself) neither waits for itself nor leaves the write to freed state.
TEST(NSURLCacheTest, ACacheReleasedWithDiskWorkQueuedLeavesTheWorkSound) {
    kvtest::TempDir dir("kv-urlcache-life");
    auto cache = std::make_shared<NSURLCache>(1024 * 1024, 10 * 1024 * 1024, dir.str());
    dispatch_queue_t queue = cache->diskQueue();
    std::promise<void> go;
    // A shared future can be copied, so the block below can hold it by value.
    std::shared_future<void> released = go.get_future().share();
    // Holds the queue until the test lets it go, then drops the cache there.
    dispatch_async(queue, [released, held = cache]() mutable {
        // Keeps the block at the head of the queue, so the write that storeLoadedResponse adds has
        // to wait behind it.
        released.wait();
        // The cache is destroyed here, on its own disk queue. If its destructor waited for that
        // queue, it would never return.
        held.reset();
    });
    NSURLRequest request(NSURL::URLWithString("http://cache.test/kept"));
    auto response = std::make_shared<NSHTTPURLResponse>(
        request.URL(), 200, "HTTP/1.1", NSHTTPURLResponse::HeaderLines{{"Cache-Control", "max-age=60"}});
    cache->storeLoadedResponse(response, bytes("kept body"), request);
    cache.reset();  // the block above now holds the only reference
    // The block may go on only after the test has given up its own reference; otherwise the
    // block's would not be the last and the cache would be destroyed on the test's thread.
    go.set_value();
    dispatch_sync(queue, [] {});  // the queued write has run by now

    // A new cache on the same folder starts with nothing in memory, so the body can only come from
    // the write that ran after the first cache was gone.
    NSURLCache reread(1024 * 1024, 10 * 1024 * 1024, dir.str());
    auto cached = reread.cachedResponseForRequest(request);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(text(cached->data()), "kept body");
}

}  // namespace
