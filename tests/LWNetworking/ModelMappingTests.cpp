// Model mapping under hostile answers: numbers a field cannot hold and values
// nested thousands deep, through the mapping itself and through a real
// request.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <limits>
#include <memory>
#include <mutex>

#include "Foundation/KVJSONReading.h"
#include "LWNetworking/Core/LWHTTPModel.h"
#include "ManagerTestSupport.h"

namespace {

using nlohmann::json;

// One field of each numeric kind, and children holding them.
struct Counter : LWHTTPModel {
    // The default 7 appears in no refused record, so a check for 7 afterwards can tell an
    // untouched field from one that was overwritten or reset to zero.
    int64_t id = 7;
    double ratio = 0;
    bool on = false;
    std::optional<NSDecimalNumber> amount;
    double at = 0;
    std::vector<int64_t> codes;
    // Children of the struct's own class let one table produce nested key paths: "next.id" through
    // a single child, "more.1.codes.0" through an element of an array of children.
    std::shared_ptr<Counter> next;
    std::vector<std::shared_ptr<Counter>> more;
    const LWModelFieldTable& fieldTable() const override {
        // Built once, on the first call, and kept for the life of the process, so the returned
        // reference stays valid. ratio and at are both doubles; only dateField makes at read and
        // write as a date.
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("id", &Counter::id)
                                                   .field("ratio", &Counter::ratio)
                                                   .field("on", &Counter::on)
                                                   .field("amount", &Counter::amount)
                                                   .dateField("at", &Counter::at)
                                                   .field("codes", &Counter::codes)
                                                   .field("next", &Counter::next)
                                                   .field("more", &Counter::more);
        return table;
    }
};

// Runs body on a thread with a worker-sized stack, so that recursion once
// per level of a deep value overflows here as it would on a worker.
void onSmallStack(const std::function<void()>& body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 1 << 20 is 1 MiB. Spread over the 5000 levels used below, that leaves about 209 bytes a
    // level, less than a recursive call that handles json values is likely to need.
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    // pthread_create passes a single void*, so the callable travels as a heap copy whose ownership
    // goes to the new thread.
    auto* task = new std::function<void()>(body);
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      // Takes ownership first, so the copy is deleted when the thread function
                      // ends.
                      std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(argument));
                      (*run)();
                      return nullptr;
                  },
                  task),
              0);
    // Waiting here keeps the caller's locals alive while body runs; the lambda passed in below
    // captures by reference.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// depth arrays, one inside the other, built without recursion.
json nestedArrays(size_t depth) {
    // The innermost array counts as level one, so the loop starts at 1: depth 1 gives [], depth 3
    // gives [[[]]].
    json value = json::array();
    for (size_t i = 1; i < depth; ++i) {
        json outer = json::array();
        // Moved, not copied: copying a json value walks through everything nested in it, which
        // would recurse deeper with each round and make the whole build quadratic.
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

// Each refused record is mapped into a fresh Counter and must fail with the key path of the
// offending value. The accepted records then mark the other side of the same limits, and the last
// part shows what a failure leaves behind.
TEST(ModelMapping, NumbersAFieldCannotHoldFailTheMapping) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Refused, with the key path the error names.
    struct Refused {
        const char* record;
        const char* text;     // the answer as text, or nullptr for value
        // A braced pair whose first element is text becomes an object, so {{"id", nan}} stands for
        // an object with the one key id.
        json value;           // an answer built in the process (JSON text cannot carry NaN)
        const char* keyPath;  // nullptr: the reader refuses the text
    } refused[] = {
        {"1e300 for an integer", R"({"id": 1e300})", nullptr, "id"},
        {"-1e300 for an integer", R"({"id": -1e300})", nullptr, "id"},
        {"2^64 for an integer", R"({"id": 18446744073709551616})", nullptr, "id"},
        {"the largest unsigned", R"({"id": 18446744073709551615})", nullptr, "id"},
        {"2^63 for an integer", R"({"id": 9223372036854775808})", nullptr, "id"},
        {"2^63 as a double", R"({"id": 9.2233720368547758e18})", nullptr, "id"},
        {"a fraction for an integer", R"({"id": 1.5})", nullptr, "id"},
        {"a number too large to read", R"({"id": 1e400})", nullptr, nullptr},
        {"NaN for an integer", nullptr, {{"id", nan}}, "id"},
        {"infinity for an integer", nullptr, {{"id", -inf}}, "id"},
        {"NaN for a double", nullptr, {{"ratio", nan}}, "ratio"},
        {"NaN for a boolean", nullptr, {{"on", nan}}, "on"},
        {"NaN for a decimal", nullptr, {{"amount", nan}}, "amount"},
        {"a power of ten past a decimal's", R"({"amount": 1e300})", nullptr, "amount"},
        {"a date 1e300 seconds away", R"({"at": 1e300})", nullptr, "at"},
        {"infinity for a date", nullptr, {{"at", inf}}, "at"},
        {"an element of an array", R"({"codes": [1, 2.5]})", nullptr, "codes.1"},
        {"a child's field", R"({"next": {"id": 1e300}})", nullptr, "next.id"},
        {"an element of a child's array", R"({"more": [{"id": 1}, {"codes": [-1e300]}]})", nullptr, "more.1.codes.0"},
    };
    // The limit for id is half open when the number comes as a double: 2^63 is exactly
    // representable but one more than INT64_MAX, so it is refused, while -2^63 equals INT64_MIN
    // and is accepted in the second table.
    for (const Refused& c : refused) {
        Counter counter;
        NSErrorPtr error;
        EXPECT_FALSE(c.text ? counter.modelSetWithJSON(std::string(c.text), &error)
                            : counter.modelSetWithDictionary(c.value, &error))
            << c.record;
        ASSERT_TRUE(error) << c.record;
        EXPECT_EQ(error->domain, LWHTTPModelErrorDomain) << c.record;
        // The quotes are part of the search, so the path must match as a whole: "id" in quotes is
        // not found inside "next.id" in quotes. The number 1e400 has no path, since it exceeds the
        // range of a double and fails before there is a field to name.
        if (c.keyPath)
            EXPECT_NE(error->localizedDescription().find(std::string("\"") + c.keyPath + "\""), std::string::npos)
                << c.record << ": " << error->localizedDescription();
        else
            EXPECT_EQ(error->localizedDescription(), "text is not JSON") << c.record;
        EXPECT_EQ(counter.id, 7) << c.record << ": the refused value is not stored";
    }

    // What fits still maps: the field then writes this.
    struct Mapped {
        const char* record;
        const char* text;
        const char* field;
        // The expected value is compared in its JSON form, so one table can cover integers,
        // doubles, decimals (written as text) and dates (written as UTC text).
        json written;
    } mapped[] = {
        {"the largest integer", R"({"id": 9223372036854775807})", "id", INT64_MAX},
        {"the smallest integer", R"({"id": -9223372036854775808})", "id", INT64_MIN},
        {"-2^63 as a double", R"({"id": -9.223372036854775808e18})", "id", INT64_MIN},
        {"a whole double", R"({"id": 3.0})", "id", 3},
        {"text is another kind: skipped", R"({"id": "1e300"})", "id", 7},
        {"1e300 for a double", R"({"ratio": 1e300})", "ratio", 1e300},
        {"a large decimal", R"({"amount": 1e20})", "amount", "100000000000000000000"},
        {"a date in 2100", R"({"at": 4102444800})", "at", "2100-01-01T00:00:00Z"},
    };
    for (const Mapped& c : mapped) {
        Counter counter;
        NSErrorPtr error;
        ASSERT_TRUE(counter.modelSetWithJSON(std::string(c.text), &error))
            << c.record << ": " << (error ? error->localizedDescription() : "");
        // A skipped value shows up here as the default: the text "1e300" for id leaves 7 and still
        // counts as a successful mapping, unlike the number 1e300.
        EXPECT_EQ(counter.modelToJSONObject()[c.field], c.written) << c.record;
    }

    // Fields mapped before the refused one keep their values; the
    // collection builders, which have no error to give, skip such models.
    Counter counter;
    // The table lists ratio ahead of next, so 0.5 is already stored when the child's id is
    // refused. A failed mapping is not rolled back, and a caller should not expect the model to be
    // unchanged.
    EXPECT_FALSE(counter.modelSetWithJSON(std::string(R"({"ratio": 0.5, "next": {"id": 1e300}})")));
    EXPECT_EQ(counter.ratio, 0.5);
    auto models = LWHTTPModel::modelArrayWithClassJSON<Counter>(R"([{"id": 1}, {"id": 1e300}, {"id": 3}])");
    ASSERT_TRUE(models);
    ASSERT_EQ(models->size(), 2u);
    // Only the middle record is dropped, so the model with id 3 moves up to index 1.
    EXPECT_EQ((*models)[1]->id, 3);
}

// A tree node: a model that contains its own class.
struct Node : LWHTTPModel {
    std::optional<std::string> title;
    // A pointer, because a struct cannot hold itself by value; null marks the end of the chain,
    // which the counting loop below relies on.
    std::shared_ptr<Node> child;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table =
            LWModelFieldTable().field("title", &Node::title).field("child", &Node::child);
        return table;
    }
};

TEST(ModelMapping, DeepValuesAreRefusedWithoutRecursingThroughThem) {
    // Has to stay above kKVJSONMaxDepth, because the text and the chain of children built with it
    // are both expected to be refused.
    constexpr size_t kDeep = 5000;
    // The values are built, mapped and destroyed on the small stack, so recursion in any of these
    // steps would count. An ASSERT that fails in here leaves only this lambda.
    onSmallStack([&] {
        // As text, refused by the reader before a deep value exists.
        const std::string deepText = R"({"title": )" + std::string(kDeep, '[') + std::string(kDeep, ']') + "}";
        Node fromText;
        NSErrorPtr error;
        EXPECT_FALSE(fromText.modelSetWithJSON(deepText, &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->localizedDescription(), "JSON nests too deeply");
        // The array builder has no error to report, so an empty result is the only sign of the
        // refusal.
        EXPECT_FALSE(LWHTTPModel::modelArrayWithClassJSON<Node>("[" + deepText + "]"));

        // Built in the process, under a field of another kind: skipped,
        // never copied.
        json answer = {{"title", "kept"}};
        Node node;
        ASSERT_TRUE(node.modelSetWithDictionary(answer));
        answer["title"] = nestedArrays(kDeep);
        // A value of the wrong kind is skipped and not an error, so the call succeeds and title
        // keeps the text from the first mapping.
        EXPECT_TRUE(node.modelSetWithDictionary(answer));
        EXPECT_EQ(node.title, "kept");

        // Children nested past the reader's depth: an error, not a stack
        // overflow; within it they map.
        auto chain = [](size_t depth) {
            // The leaf is level one: chain(1) is the titled object alone, and chain(3) wraps it in
            // two objects with a child key. Moving keeps each step free of deep copies.
            json value = {{"title", "leaf"}};
            for (size_t i = 1; i < depth; ++i) {
                json outer = json::object();
                outer["child"] = std::move(value);
                value = std::move(outer);
            }
            return value;
        };
        Node tree;
        // Cleared because it still holds the reader's error from above, which would satisfy the
        // next ASSERT_TRUE even if this mapping set none.
        error.reset();
        EXPECT_FALSE(tree.modelSetWithDictionary(chain(kDeep), &error));
        ASSERT_TRUE(error);
        EXPECT_NE(error->localizedDescription().find("models nested too deeply"), std::string::npos);
        Node shallow;
        // The limit is inclusive: a chain of exactly kKVJSONMaxDepth models still maps.
        ASSERT_TRUE(shallow.modelSetWithDictionary(chain(kKVJSONMaxDepth)));
        // Starts at 1 for shallow itself and adds one for each child, so a chain of three models
        // counts 1, 2, 3. The loop proves that the whole chain was mapped, not just its top.
        size_t depth = 1;
        for (const Node* n = &shallow; n->child; n = n->child.get()) ++depth;
        EXPECT_EQ(depth, kKVJSONMaxDepth);
    });
}

// A request whose answer carries a hostile value: the failure callback
// receives the mapping error.
class HostileAnswerTest : public lwtest::ServedManagerTest {
protected:
    static constexpr const char* kPath = "/lw/model/answer";
    void SetUp() override {
        // Must come first: the base starts the server and creates manager_, and both are used
        // below.
        ServedManagerTest::SetUp();
        // The handler reads body_ when a request arrives, so this single route serves each case in
        // turn. The lock covers the handler running on another thread than the test.
        server.route(KVServerHost::API, "GET", kPath, [this](const KVServerRequest&) {
            std::lock_guard lock(bodyMutex_);
            return KVServerResponse::text(body_, "application/json");
        });
        manager_->addResponseDescriptor(PXResponseDescriptor::forModel<Counter>());
    }
    lwtest::MappedOutcome answer(std::string body) {
        {
            // Held only for the assignment. The handler takes the same mutex, so keeping it
            // through wait would leave the request and the test waiting for each other.
            std::lock_guard lock(bodyMutex_);
            body_ = std::move(body);
        }
        // The callbacks write into this local by reference, so the function waits for them before
        // it hands back the result.
        lwtest::MappedOutcome outcome;
        auto [success, failure] = lwtest::outcomeCallbacks(outcome);
        manager_->sendRequest("GET", kPath, nullptr, success, failure);
        wait(outcome);
        return outcome;
    }

    std::mutex bodyMutex_;
    std::string body_;
};

TEST_F(HostileAnswerTest, MappingErrorsReachTheFailureCallback) {
    struct Case {
        const char* record;
        std::string body;
        const char* domain;  // of the error; nullptr when the answer maps
    } cases[] = {
        {"an integer out of range", R"({"id": 1e300})", LWHTTPModelErrorDomain.c_str()},
        {"a fraction in a child", R"({"next": {"id": 0.5}})", LWHTTPModelErrorDomain.c_str()},
        {"one element of an array", R"([{"id": 1}, {"id": 18446744073709551616}])", LWHTTPModelErrorDomain.c_str()},
        {"nested 5000 deep", R"({"codes": )" + std::string(5000, '[') + std::string(5000, ']') + "}",
         LWNetworkingErrorDomain.c_str()},
        {"values that fit", R"([{"id": 1}, "not a model", {"id": -9223372036854775808}])", nullptr},
    };
    for (const Case& c : cases) {
        // One bad element fails the whole answer here: the array with 18446744073709551616 gives
        // an error and no result, whereas modelArrayWithClassJSON drops such a model and keeps the
        // others.
        const lwtest::MappedOutcome outcome = answer(c.body);
        ASSERT_TRUE(outcome.done) << c.record;
        if (c.domain) {
            EXPECT_FALSE(outcome.result) << c.record;
            ASSERT_TRUE(outcome.error) << c.record;
            // The answer nested 5000 deep fails under the networking domain, the other refused
            // ones under the model domain, so a caller can tell an unreadable answer from one with
            // a value that does not fit.
            EXPECT_EQ(outcome.error->domain, c.domain) << c.record << ": " << outcome.error->localizedDescription();
        } else {
            ASSERT_TRUE(outcome.result) << c.record << ": "
                                        << (outcome.error ? outcome.error->localizedDescription() : "");
            // The text between the two objects is skipped, not refused, so the third element of
            // the answer is at index 1.
            ASSERT_EQ(outcome.result->array.size(), 2u) << c.record;
            EXPECT_EQ(std::dynamic_pointer_cast<Counter>(outcome.result->array[1])->id, INT64_MIN) << c.record;
        }
    }
}

}  // namespace
