// Models mapped from and to JSON through their field tables.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "Foundation/NSLog.h"
#include "Foundation/NSString.h"
#include "LWNetworking/Core/LWHTTPModel.h"
#include "LWNetworking/Core/LWModelMappingHandler.h"
#include "LWNetworking/Core/LWObjectHelper.h"
#include "Runtime/NSObject.h"

namespace {

struct Shop : LWHTTPModel {
    // Optional, so a missing name differs from an empty one and is written as null; id is a plain
    // integer and is written as 0 when nothing set it.
    std::optional<std::string> name;
    int64_t id = 0;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable().field("name", &Shop::name).field("id", &Shop::id);
        return table;
    }
};

struct Item : LWHTTPModel {
    std::optional<std::string> title;
    double price = 0;
    bool onSale = false;
    std::shared_ptr<Shop> shop;
    std::vector<std::shared_ptr<Shop>> branches;
    // Optional, so that unknown stock can be told from a stock of 0.
    std::optional<int64_t> stock;
    // Static, so a derived class can name this table as its parent without an instance; the
    // virtual fieldTable below only forwards to it.
    static const LWModelFieldTable& table() {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("title", &Item::title)
                                                   .field("price", &Item::price)
                                                   .field("onSale", &Item::onSale)
                                                   .field("shop", &Item::shop)
                                                   .field("branches", &Item::branches)
                                                   .field("stock", &Item::stock);
        return table;
    }
    const LWModelFieldTable& fieldTable() const override { return table(); }
};

// Redeclares "price" as text: its own declaration must win over the base's.
struct QuotedItem : Item {
    std::optional<std::string> quotedPrice;
    const LWModelFieldTable& fieldTable() const override {
        // The pointer links this table to Item's. A name declared here hides the parent's entry,
        // and other names still resolve through the parent. The parent table is a function-local
        // static, so the pointer stays valid.
        static const LWModelFieldTable table =
            LWModelFieldTable(&Item::table()).field("price", &QuotedItem::quotedPrice);
        return table;
    }
};

struct Quiet : Shop {
    bool includeMissingAttributesInJSON() const override { return false; }
    // A veto by key, asked before a value is stored: name passes, id is dropped whatever its
    // value.
    bool shouldSetValueFromJson(const nlohmann::json&, const std::string& key) const override { return key != "id"; }
};

// Covers both directions on one object. On the way in, the number 1 turns into true, the text for
// stock is skipped, and the 42 among the branches is dropped, leaving two shops.
TEST(HTTPModel, MapsNestedModelsArraysAndSkipsWrongTypes) {
    NSErrorPtr error;
    auto item = LWHTTPModel::modelWithJSON<Item>(R"({
        "title": "Cup", "price": 12.5, "onSale": 1, "stock": "many", "lwVersion": 9,
        "shop": {"name": "North", "id": 3},
        "branches": [{"name": "A", "id": 1}, 42, {"name": "B", "id": 2}]})",
                                                 &error);
    ASSERT_TRUE(item) << (error ? error->localizedDescription() : "");
    EXPECT_EQ(item->title, "Cup");
    EXPECT_EQ(item->price, 12.5);
    EXPECT_TRUE(item->onSale);
    EXPECT_FALSE(item->stock) << "a value of another type is skipped";
    EXPECT_EQ(item->lwVersion, 0) << "lwVersion is never mapped";
    ASSERT_TRUE(item->shop);
    EXPECT_EQ(item->shop->name, "North");
    ASSERT_EQ(item->branches.size(), 2u);
    EXPECT_EQ(item->branches[1]->name, "B");

    const nlohmann::json out = item->modelToJSONObject();
    EXPECT_EQ(out["shop"]["id"], 3);
    // A field without a value is written as null by default; Quiet shows how a class turns that
    // off.
    EXPECT_TRUE(out["stock"].is_null());
    EXPECT_FALSE(out.contains("lwVersion"));
    // The incoming 1 is written as true, because output follows the field's type and not the form
    // that was read.
    EXPECT_EQ(out["onSale"], true);
}

TEST(HTTPModel, InvalidJsonIsAnErrorNotADefaultModel) {
    // The array and the quoted text are valid JSON, but a model needs an object at the top, so
    // they fail like the unreadable and the empty text.
    for (const char* text : {"not json", "[1,2]", "\"text\"", ""}) {
        NSErrorPtr error;
        EXPECT_FALSE(LWHTTPModel::modelWithJSON<Item>(text, &error)) << text;
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->domain, LWHTTPModelErrorDomain) << text;
    }
}

TEST(HTTPModel, NearestDeclarationWins) {
    // The price is text here, which lands in quotedPrice because QuotedItem's own entry for the
    // key is found ahead of Item's numeric one.
    auto quoted = LWHTTPModel::modelWithJSON<QuotedItem>(R"({"price": "12.50", "title": "Cup"})");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->quotedPrice, "12.50");
    EXPECT_EQ(quoted->title, "Cup") << "inherited fields still map";
    // The key is written from the same entry that read it, so the text returns as it came, with
    // its trailing zero.
    EXPECT_EQ(quoted->modelToJSONObject()["price"], "12.50");
}

TEST(HTTPModel, HooksAndValueSemantics) {
    Quiet quiet;
    // Vetoing a key is not a failure: the mapping still succeeds and id keeps its default.
    ASSERT_TRUE(quiet.modelSetWithJSON(std::string(R"({"id": 5})")));
    EXPECT_EQ(quiet.id, 0) << "the model vetoed id";
    EXPECT_FALSE(quiet.modelToJSONObject().contains("name")) << "missing values are left out when asked";

    // The first two differ only in the order of keys, which must affect neither equality nor the
    // hash; the third differs in a value.
    auto a = LWHTTPModel::modelWithJSON<Shop>(R"({"name": "N", "id": 1})");
    auto b = LWHTTPModel::modelWithJSON<Shop>(R"({"id": 1, "name": "N"})");
    auto c = LWHTTPModel::modelWithJSON<Shop>(R"({"id": 2, "name": "N"})");
    EXPECT_TRUE(a->isEqual(*b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(*c));
    // Elements that are no objects are dropped, null included, so four elements give two models
    // and id 2 ends up at index 1.
    auto array = LWHTTPModel::modelArrayWithClass<Shop>(nlohmann::json::parse(R"([{"id":1}, "x", null, {"id":2}])"));
    ASSERT_TRUE(array);
    ASSERT_EQ(array->size(), 2u);
    EXPECT_EQ((*array)[1]->id, 2);
    // Null, text and a number give no collection at all, so callers can tell a wrong top-level
    // value from a collection that is merely empty.
    for (const nlohmann::json& notACollection : {nlohmann::json(), nlohmann::json("x"), nlohmann::json(3)}) {
        EXPECT_FALSE(LWHTTPModel::modelArrayWithClass<Shop>(notACollection)) << notACollection;
        EXPECT_FALSE(LWHTTPModel::modelDictionaryWithClass<Shop>(notACollection)) << notACollection;
    }
    // Even an empty object is no array and an empty array is no dictionary: the kind at the top
    // decides before any element is looked at.
    EXPECT_FALSE(LWHTTPModel::modelArrayWithClass<Shop>(nlohmann::json::object()));
    EXPECT_FALSE(LWHTTPModel::modelDictionaryWithClass<Shop>(nlohmann::json::array()));
}

// A class without fields has nothing to compare: each instance is only
// itself. The console names a field without a value and its class by the
// class's own name.
struct Marker : LWHTTPModel {};
struct Note : LWHTTPModel {
    std::optional<std::string> text;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable().field("text", &Note::text);
        return table;
    }
};

TEST(ModelValues, FieldlessModelsAreEqualOnlyToThemselvesAndLogLinesNameTheClass) {
    Marker a, b;
    EXPECT_TRUE(a.isEqual(a));
    EXPECT_FALSE(a.isEqual(b));
    EXPECT_NE(a.hash(), b.hash());

    std::vector<std::string> lines;
    // Installing a sink returns the previous one. The lambda refers to lines, so the old sink has
    // to be put back before that vector goes out of scope.
    auto previous = KVSetLogSink([&](const std::string& line) { lines.push_back(line); });
    Note note;
    // An unset field is only reported to the log; validation still passes.
    EXPECT_TRUE(note.validate());
    KVSetLogSink(previous);
    // Compares the whole list, so a second line or a differently spelled class name would fail as
    // well.
    EXPECT_EQ(lines, std::vector<std::string>{
                         "property key: text is not set, please check your model: (anonymous namespace)::Note"});
}

// "lwVersion" is left out by LWHTTPModel's blacklist, like any listed name:
// a class that declares such a field and lists nothing maps it, and a
// left-out list given in place of the blacklist decides alone.
struct Revision : LWModelProtocol {
    // The class derives from LWModelProtocol directly and so inherits no blacklist; the name by
    // itself has no special treatment.
    int64_t lwVersion = 0;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable().field("lwVersion", &Revision::lwVersion);
        return table;
    }
};
struct RevisedNote : LWHTTPModel {
    std::optional<std::string> text;
    // Reads the key lwVersion into a member with another name, which keeps it apart from the
    // lwVersion that LWHTTPModel itself holds.
    int64_t revision = 0;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table =
            LWModelFieldTable().field("text", &RevisedNote::text).field("lwVersion", &RevisedNote::revision);
        return table;
    }
};

TEST(ModelValues, LwVersionIsLeftOutByTheBlacklistOnly) {
    Revision revision;
    ASSERT_TRUE(revision.modelSetWithDictionary({{"lwVersion", 4}}));
    EXPECT_EQ(revision.lwVersion, 4) << "no blacklist";
    RevisedNote note;
    ASSERT_TRUE(note.modelSetWithDictionary({{"lwVersion", 4}, {"text", "t"}}));
    EXPECT_EQ(note.revision, 0) << "LWHTTPModel's blacklist";
    // Set by hand because the blacklist kept the mapping from filling it. A nonzero value shows
    // that the key is missing from the output because of the list, not for lack of a value.
    note.revision = 5;
    EXPECT_FALSE(note.modelToJSONObject().contains("lwVersion"));
    // The argument replaces the blacklist instead of adding to it: text is left out although it
    // holds "t", and lwVersion, no longer listed, is written.
    EXPECT_EQ(note.modelToJSONObject({"text"}), (nlohmann::json{{"lwVersion", 5}})) << "the given list alone";
}

// One field of each further value kind.
struct Order : LWHTTPModel {
    std::optional<NSDecimalNumber> amount;
    // Seconds since 1970. Without optional there is no unset state, so an unreadable date leaves 0
    // and is written as 1970-01-01T00:00:00Z, while paidAt can be empty and writes null.
    double createdAt = 0;
    std::optional<double> paidAt;
    // A set drops repeats and sorts: "new", "hot", "new" is written as "hot", "new". The notes
    // vector keeps order and repeats.
    std::set<std::string> tags;
    std::set<int64_t> codes;
    std::vector<std::string> notes;
    std::shared_ptr<NSURL> link;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("amount", &Order::amount)
                                                   .dateField("createdAt", &Order::createdAt)
                                                   .dateField("paidAt", &Order::paidAt)
                                                   .field("tags", &Order::tags)
                                                   .field("codes", &Order::codes)
                                                   .field("notes", &Order::notes)
                                                   .field("link", &Order::link);
        return table;
    }
};

// Each record maps one field, compares what the model then writes, and maps that output into a
// second model. Offsets are converted to UTC: 06:13:20+08:00 becomes 22:13:20Z on the day before,
// and 22:13:20-0130 becomes 23:43:20Z.
TEST(HTTPModel, DecimalsDatesSetsArraysAndURLs) {
    using nlohmann::json;
    struct Case {
        const char* record;
        const char* field;
        // Given as json and not as text, so a record can choose the kind of value: 0.1 as a number
        // must come out as "0.1", without the digits of its binary approximation.
        json in;
        json out;  // what the field writes afterwards (its default when the value did not fit)
    } cases[] = {
        {"decimal from text", "amount", "12.50", "12.5"},
        {"decimal from a number, as written", "amount", 0.1, "0.1"},
        {"decimal from an integer", "amount", 1999, "1999"},
        {"decimal from a price", "amount", 19.99, "19.99"},
        {"decimal from text that is none", "amount", "12,5", nullptr},
        {"decimal from a boolean", "amount", true, nullptr},
        {"date in UTC", "createdAt", "2023-11-14T22:13:20Z", "2023-11-14T22:13:20Z"},
        {"date with an offset", "createdAt", "2023-11-15T06:13:20+08:00", "2023-11-14T22:13:20Z"},
        {"date with milliseconds", "createdAt", "2023-11-14T22:13:20.25Z", "2023-11-14T22:13:20.250Z"},
        {"date from seconds since 1970", "createdAt", 1700000000, "2023-11-14T22:13:20Z"},
        {"date without a zone", "createdAt", "2023-11-14T22:13:20", "1970-01-01T00:00:00Z"},
        {"date that is no date", "createdAt", "yesterday", "1970-01-01T00:00:00Z"},
        {"optional date", "paidAt", "2023-11-14T22:13:20-0130", "2023-11-14T23:43:20Z"},
        {"optional date cleared", "paidAt", nullptr, nullptr},
        {"set of text", "tags", {"new", "hot", "new", 3}, {"hot", "new"}},
        {"set of numbers", "codes", {3, 1, "x", 1}, {1, 3}},
        {"set from a non-array", "codes", "1,3", json::array()},
        {"array keeps order and repeats", "notes", {"b", nullptr, "a", "b", 2}, {"b", "a", "b"}},
        {"URL", "link", "https://shop.test/a%20b?c=1", "https://shop.test/a%20b?c=1"},
        {"URL from a number", "link", 5, nullptr},
    };
    for (const Case& c : cases) {
        Order order;
        // Succeeds for the values that do not fit as well, since a skipped value is no error; the
        // comparison below shows the default in its place.
        ASSERT_TRUE(order.modelSetWithDictionary({{c.field, c.in}})) << c.record;
        const json out = order.modelToJSONObject();
        // Checked first because out is const, and indexing a const json with a missing key is
        // undefined. It also shows that an empty field is written as null and not left out.
        ASSERT_TRUE(out.contains(c.field)) << c.record;
        EXPECT_EQ(out[c.field], c.out) << c.record;
        // What a field writes reads back as the same value.
        Order again;
        // The output holds all fields of the order, with nulls and empty arrays for the untouched
        // ones, so this also checks that those read back as unset.
        ASSERT_TRUE(again.modelSetWithDictionary(out)) << c.record;
        EXPECT_TRUE(again.isEqual(order)) << c.record << ": " << again.modelToJSONString().value_or("");
    }

    auto order = LWHTTPModel::modelWithJSON<Order>(
        R"({"amount": "0.30", "createdAt": "2023-11-14T22:13:20.5Z", "tags": ["a"], "link": "https://shop.test/"})");
    ASSERT_TRUE(order);
    EXPECT_EQ(order->amount, NSDecimalNumber::decimalNumberWithString("0.3"));
    // One half is exact in binary, so the seconds can be compared without a tolerance.
    EXPECT_EQ(order->createdAt, 1700000000.5);
    EXPECT_FALSE(order->paidAt);
    EXPECT_EQ(order->link->host(), "shop.test");
    // The same order in other forms: a number for the decimal, seconds for the date and a repeated
    // tag. After mapping, nothing of the incoming form is left to tell the two apart.
    auto sameAmount = LWHTTPModel::modelWithJSON<Order>(
        R"({"amount": 0.3, "createdAt": 1700000000.5, "tags": ["a", "a"], "link": "https://shop.test/"})");
    // Equal models must also have equal hashes, or they would be lost in hashed collections; the
    // next check covers that.
    EXPECT_TRUE(sameAmount->isEqual(*order)) << "values compare by what they are worth";
    EXPECT_EQ(sameAmount->hash(), order->hash());
}

// Checks its fields: a negative id is refused, a name is trimmed, a name
// "boom" throws.
struct CheckedShop : Shop {
    // Three outcomes: true accepts the value, with any change made to it through the reference;
    // false refuses it and fills the error; an exception is turned into an error by validate.
    bool validateValueForKey(nlohmann::json& value, const std::string& key, NSErrorPtr* error) override {
        if (key == "id" && value.get<int64_t>() < 0) {
            NSErrorSet(error, NSError::errorWithDomain("Shop", 7, {{NSLocalizedDescriptionKey, "negative id"}}));
            return false;
        }
        if (key == "name" && value.is_string()) {
            if (value == "boom") throw std::runtime_error("name check failed");
            std::string text = value.get<std::string>();
            // Trims both ends: "  Mall  " loses two characters in front, then everything after
            // index 3. A name of spaces only is emptied here, and the next line then erases from
            // npos + 1, which is 0, on an empty string.
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            // Writing to the reference is what carries the correction back into the model.
            value = text;
        }
        return true;
    }
};

TEST(LWHTTPModelTest, ValidationRefusesCorrectsAndCatches) {
    struct Case {
        const char* record;
        nlohmann::json json;
        bool valid;
        // 0 stands for no error, 7 is the code CheckedShop sets itself, and 1 is the code validate
        // gives to a caught exception.
        long errorCode;
        std::optional<std::string> name;
    } cases[] = {
        {"nothing set", nlohmann::json::object(), true, 0, std::nullopt},
        {"value corrected", {{"name", "  Mall  "}, {"id", 3}}, true, 0, "Mall"},
        {"value refused", {{"name", "Mall"}, {"id", -1}}, false, 7, "Mall"},
        {"check throws", {{"name", "boom"}, {"id", 1}}, false, 1, "boom"},
    };
    for (const Case& c : cases) {
        auto shop = std::make_shared<CheckedShop>();
        // Mapping does not run the checks: id -1 and the name "boom" are stored without complaint,
        // and only validate looks at them.
        ASSERT_TRUE(shop->modelSetWithDictionary(c.json)) << c.record;
        NSErrorPtr error;
        EXPECT_EQ(shop->validate(&error), c.valid) << c.record;
        EXPECT_EQ(error ? error->code : 0, c.errorCode) << c.record;
        // A refused or throwing check does not clear anything: "boom" stays in the model, and
        // "Mall" stays next to the refused id.
        EXPECT_EQ(shop->name, c.name) << c.record;
        if (c.errorCode == 1) {
            // The text of the exception becomes the description of the error, under the model
            // domain and not the class's own "Shop".
            EXPECT_EQ(error->domain, LWHTTPModelErrorDomain);
            EXPECT_EQ(error->localizedDescription(), "name check failed");
        }
    }
}

TEST(LWHTTPModelTest, ArchiveKeepsEveryFieldWithAValue) {
    Item item;
    item.title = "Tea";
    item.price = 12.5;
    item.onSale = true;
    // Left out of JSON, but kept by the archive, as the check after decoding shows.
    item.lwVersion = 4;
    item.shop = std::make_shared<Shop>();
    item.shop->name = "Mall";
    item.branches = {std::make_shared<Shop>()};
    const NSData data = NSKeyedArchiver::archivedDataWithRootObject(item);
    auto coder = NSKeyedUnarchiver::unarchiveRootCoderWithData(data);
    ASSERT_TRUE(coder);
    auto back = LWHTTPModel::modelWithCoder<Item>(*coder);
    EXPECT_TRUE(back->isEqual(item));
    EXPECT_EQ(back->lwVersion, 4);
    EXPECT_FALSE(back->stock) << "a field without a value stays without one";
    ASSERT_TRUE(back->shop);
    EXPECT_EQ(back->shop->name, "Mall");

    // Half an archive must give no coder at all instead of one that yields part of the fields.
    NSData broken = data;
    broken.resize(broken.size() / 2);
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveRootCoderWithData(broken));
    // These two bytes are a complete, empty JSON object, yet not an archive, so the unarchiver
    // refuses them too.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveRootCoderWithData(NSData{'{', '}'}));

    Item copy = item;  // models are values
    copy.title = "Coffee";
    EXPECT_EQ(item.title, "Tea");
    // Compares the pointers: the title was copied, but a change made through copy.shop would also
    // show in item.
    EXPECT_EQ(copy.shop, item.shop) << "a shallow copy shares child models";
}

TEST(LWHTTPModelTest, CollectionBuildersKeepOnlyModels) {
    auto array = LWHTTPModel::modelArrayWithClassJSON<Shop>(R"([{"name":"a"}, 3, "x", {"name":"b"}])");
    ASSERT_TRUE(array);
    ASSERT_EQ(array->size(), 2u);
    EXPECT_EQ((*array)[1]->name, "b");
    // A single object is not treated as an array of one.
    EXPECT_FALSE(LWHTTPModel::modelArrayWithClassJSON<Shop>(R"({"name":"a"})"));
    EXPECT_FALSE(LWHTTPModel::modelArrayWithClassJSON<Shop>("not json"));

    auto dictionary =
        LWHTTPModel::modelDictionaryWithClassJSON<Shop>(R"({"north":{"id":1}, "south":[1], "east":{"id":3}})");
    ASSERT_TRUE(dictionary);
    ASSERT_EQ(dictionary->size(), 2u);
    EXPECT_EQ(dictionary->at("east")->id, 3);
    EXPECT_FALSE(dictionary->count("south"));
    EXPECT_FALSE(LWHTTPModel::modelDictionaryWithClassJSON<Shop>("[]"));
}

// Money travels as one text, "12.5 CNY": a model that takes over both whole
// conversions, and keeps its field table for objects.
struct Money : LWHTTPModel {
    NSDecimalNumber amount;
    std::string currency = "CNY";
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table =
            LWModelFieldTable().field("amount", &Money::amount).field("currency", &Money::currency);
        return table;
    }
    // Returning a value replaces the output of the field table entirely, so a parent model writes
    // this child as one text and not as an object.
    std::optional<nlohmann::json> customModelToJSONObject() const override {
        return amount.stringValue() + " " + currency;
    }
    // The optional has three answers: nullopt leaves the value to the field table, true means the
    // hook has filled the model, and false refuses the value.
    std::optional<bool> customModelSetWithDictionary(const nlohmann::json& value) override {
        if (value.is_object()) return std::nullopt;
        if (!value.is_string()) return false;
        const std::string text = value.get<std::string>();
        const size_t space = text.find(' ');
        // For "12.50 CNY" the space is at 5, so this parses "12.50". Without a space, substr takes
        // the whole text and the next line refuses it.
        auto number = NSDecimalNumber::decimalNumberWithString(text.substr(0, space));
        // Both checks come before either assignment, so refused text leaves the model as it was.
        // The npos check also protects the substr below, where npos + 1 wraps to 0 and would take
        // the whole text as the currency.
        if (!number || space == std::string::npos) return false;
        amount = *number;
        currency = text.substr(space + 1);
        return true;
    }
};

// A stock-keeping unit: its code alone is its compact form, written when
// names are left out.
struct Sku : LWHTTPModel {
    std::string code;
    std::optional<std::string> title, internalNote;
    std::shared_ptr<Money> price;
    static const LWModelFieldTable& table() {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("code", &Sku::code)
                                                   .field("title", &Sku::title)
                                                   .field("internalNote", &Sku::internalNote)
                                                   .field("price", &Sku::price);
        return table;
    }
    const LWModelFieldTable& fieldTable() const override { return table(); }
    // Overriding replaces the inherited list, so lwVersion is repeated here beside the class's own
    // entry.
    std::vector<std::string> modelPropertyBlacklist() const override { return {"lwVersion", "internalNote"}; }
};
struct CompactSku : Sku {
    // This form of the hook receives the list given to modelToJSONObject. An empty list returns
    // nullopt and so falls back to the field table; any name in it gives the code alone.
    std::optional<nlohmann::json> customModelToJSONObject(const std::vector<std::string>& leftOut) const override {
        if (leftOut.empty()) return std::nullopt;
        return code;
    }
};

TEST(ModelAuthorHooks, WholeConversionsTakenOver) {
    auto sku = LWHTTPModel::modelWithJSON<Sku>(R"({"code": "T1", "title": "Tea", "price": "12.50 CNY"})");
    ASSERT_TRUE(sku);
    ASSERT_TRUE(sku->price) << "a child model filled from text by its own hook";
    EXPECT_EQ(sku->price->amount, NSDecimalNumber::decimalNumberWithString("12.5"));
    // internalNote is missing because it is blacklisted, not because it is unset: title and price
    // would be written as null in that case.
    EXPECT_EQ(sku->modelToJSONObject(), (nlohmann::json{{"code", "T1"}, {"title", "Tea"}, {"price", "12.5 CNY"}}))
        << "a child writes its own whole form";

    // Money writes itself as a bare text, and the string and data forms need an object or array at
    // the top, so both come back empty.
    EXPECT_FALSE(sku->price->modelToJSONString()) << "text alone is no JSON document";
    EXPECT_FALSE(sku->price->modelToJSONData());
    EXPECT_EQ(sku->modelToJSONString(), sku->modelToJSONObject().dump());

    Money money;
    NSErrorPtr error;
    // The text has no space, so the hook answers false. That answer is final: the field table is
    // not tried afterwards.
    EXPECT_FALSE(money.modelSetWithDictionary("twelve", &error)) << "the hook's answer is the result";
    EXPECT_FALSE(error) << "and it comes without an error of the mapping's";
    // An object makes the hook return nullopt, so amount and currency are filled through the table
    // like ordinary fields.
    ASSERT_TRUE(money.modelSetWithDictionary({{"amount", "3"}, {"currency", "USD"}})) << "the table, for objects";
    EXPECT_EQ(*money.customModelToJSONObject(), "3 USD");

    Sku refused;
    // The refusal stays with the child: the parent still maps, price remains null and the other
    // fields are stored.
    ASSERT_TRUE(refused.modelSetWithDictionary({{"code", "T2"}, {"price", "twelve"}}));
    EXPECT_FALSE(refused.price) << "a child whose hook refuses is skipped like a value of another kind";
    EXPECT_EQ(refused.code, "T2");
}

TEST(ModelAuthorHooks, LeftOutNamesReplaceTheBlacklist) {
    CompactSku sku;
    sku.code = "T1";
    sku.title = "Tea";
    sku.internalNote = "reorder";
    sku.lwVersion = 3;
    // A call without a list uses the class's blacklist and does not ask the compact form, so
    // internalNote is left out and the unset price is written as null.
    EXPECT_EQ(sku.modelToJSONObject(), (nlohmann::json{{"code", "T1"}, {"title", "Tea"}, {"price", nullptr}}));

    // Copying into the base type drops the derived override, so the calls on plain go through the
    // field table with the same values.
    Sku plain = sku;  // the same values, without the compact form
    // With title and price named, internalNote is no longer protected by the blacklist and is
    // written. A caller that passes its own list has to repeat the names it still wants hidden.
    EXPECT_EQ(plain.modelToJSONObject({"title", "price"}),
              (nlohmann::json{{"code", "T1"}, {"internalNote", "reorder"}}))
        << "the given names, not the class's list, are left out; lwVersion never appears";
    EXPECT_EQ(sku.modelToJSONObject({"title"}), "T1") << "the class's own form for a left-out list";
    // The four keys are code, title, internalNote and price: an empty list also replaces the
    // blacklist, and CompactSku returns nullopt for it.
    EXPECT_EQ(sku.modelToJSONObject(std::vector<std::string>{}).size(), 4u) << "an empty list leaves out nothing";
}

struct ShopBase : LWHTTPModel {
    std::optional<std::string> shopId, name;
    static const LWModelFieldTable& table() {
        static const LWModelFieldTable table =
            LWModelFieldTable().field("shopId", &ShopBase::shopId).field("name", &ShopBase::name);
        return table;
    }
    const LWModelFieldTable& fieldTable() const override { return table(); }
};
// Declares count and declares name again (as text shown on the sign).
struct Storefront : ShopBase {
    int64_t count = 0;
    // Mapped under the key name, which ShopBase also declares; the inherited member of that name
    // is a separate field.
    std::optional<std::string> signName;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable(&ShopBase::table())
                                                   .field("count", &Storefront::count)
                                                   .field("name", &Storefront::signName);
        return table;
    }
};

TEST(ModelAuthorHooks, PropertySnapshotHoldsOwnFieldsOfTheFirstCall) {
    Storefront shop;
    shop.shopId = "S1";
    shop.count = 2;
    const nlohmann::json first = shop.lw_property2Dic();
    // shopId holds "S1" but belongs to the parent table, and name is declared here but has no
    // value yet, so count is the only entry.
    EXPECT_EQ(first, (nlohmann::json{{"count", 2}})) << "own fields only, values without one left out";

    shop.signName = "North";
    shop.count = 5;
    // The snapshot is kept in the object, so changes made after the first call are not seen.
    // Whoever needs current values has to use modelToJSONObject.
    EXPECT_EQ(shop.lw_property2Dic(), first) << "later calls answer the first snapshot";

    // Copying carries the field values but not the stored snapshot, so the first call on the copy
    // reads count 5 and the new sign name.
    Storefront copy = shop;
    EXPECT_EQ(copy.lw_property2Dic(), (nlohmann::json{{"count", 5}, {"name", "North"}}))
        << "a copy takes its own snapshot; a field declared again is the class's own";
}

// An account: a password may come from JSON but is never written to it; a
// nickname is trimmed as it comes in and masked as it goes out.
struct Account : LWHTTPModel {
    std::optional<std::string> nickname, password;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table =
            LWModelFieldTable().field("nickname", &Account::nickname).field("password", &Account::password);
        return table;
    }
    // Asked only when writing. Returning false removes the key altogether instead of writing it as
    // null.
    bool shouldSetValueToJson(const nlohmann::json&, const std::string& key) const override {
        return key != "password";
    }
    std::optional<nlohmann::json> customTransformedValueFromJson(const nlohmann::json& value,
                                                                 const std::string& key) const override {
        // Returning nullopt means no transformation, so passwords and values that are no text go
        // on unchanged.
        if (key != "nickname" || !value.is_string()) return std::nullopt;
        std::string text = value.get<std::string>();
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    std::optional<nlohmann::json> customTransformedValueToJson(const nlohmann::json& value,
                                                               const std::string& key) const override {
        if (key != "nickname" || !value.is_string()) return std::nullopt;
        // Keeps the first character and hides the length: "Ann" becomes "A***". An empty nickname
        // gives "***", since substr(0, 1) accepts an empty string.
        return value.get<std::string>().substr(0, 1) + "***";
    }
};

TEST(ModelAuthorHooks, MappingHandlerAsksTheHooksOfItsDirection) {
    Account account;
    ASSERT_TRUE(account.modelSetWithDictionary({{"nickname", "  Ann  "}, {"password", "p4ss"}}));
    EXPECT_EQ(account.nickname, "Ann");
    EXPECT_EQ(account.password, "p4ss");
    // One comparison covers both outgoing hooks: the nickname is masked from its trimmed form, and
    // the password is missing altogether.
    EXPECT_EQ(account.modelToJSONObject(), (nlohmann::json{{"nickname", "A***"}}));

    const LWModelMappingHandler& handler = LWModelMappingHandler::sharedInstance();
    EXPECT_EQ(&handler, &LWModelMappingHandler::sharedInstance());
    // The same key and value get opposite answers depending on the direction, so the handler must
    // pick the hook by direction and not only by key.
    EXPECT_FALSE(handler.shouldSetValue(account, LWModelMappingDirection::toJSON, "p4ss", "password"));
    EXPECT_TRUE(handler.shouldSetValue(account, LWModelMappingDirection::fromJSON, "p4ss", "password"));
    EXPECT_EQ(handler.transformedValue(account, LWModelMappingDirection::fromJSON, " Bo ", "nickname"), "Bo");
    EXPECT_EQ(handler.transformedValue(account, LWModelMappingDirection::toJSON, "Bo", "nickname"), "B***");
    // An empty result means that the hook changes nothing, which is different from a
    // transformation to null.
    EXPECT_FALSE(handler.transformedValue(account, LWModelMappingDirection::toJSON, "p4ss", "password"));
}

TEST(LWObjectHelperTest, ValueClassesAndTheirDescendantsAreBasic) {
    // Builds the chain from the root down: NSNumber under NSValue under NSObject. NSDecimalNumber
    // is added below it in the table, so NSValue is two steps up from there.
    objc::Class* number = objc::Class::named("NSNumber", objc::Class::named("NSValue", NSObject::class_()));
    struct Case {
        const char* record;
        const objc::Class* cls;
        bool basic;
    } cases[] = {
        {"NSString", NSStringClass(), true},
        {"a subclass of NSString", objc::Class::named("NSMutableString", NSStringClass()), true},
        {"a decimal number, two levels under NSValue", objc::Class::named("NSDecimalNumber", number), true},
        {"an app's own list of rows",
         objc::Class::named("LWTestRowList", objc::Class::named("NSArray", NSObject::class_())), true},
        {"a model class", objc::Class::named("LWTestShopModel", NSObject::class_()), false},
        {"the root class", NSObject::class_(), false},
        {"no class", nullptr, false},
    };
    // The answer follows the superclass chain: an app's own subclass of NSArray is basic although
    // its name is unknown, while NSObject, which all these classes share, does not count. A null
    // class gives false.
    for (const Case& c : cases) EXPECT_EQ(LWObjectHelper::isBasicNSClass(c.cls), c.basic) << c.record;

    // The template form answers the same question for C++ field types. The optional does not hide
    // the decimal inside it, and a vector counts as an array even when its elements are models,
    // while a pointer to a model does not count.
    EXPECT_TRUE(LWObjectHelper::isBasicNSClass<std::optional<NSDecimalNumber>>());
    EXPECT_TRUE(LWObjectHelper::isBasicNSClass<std::vector<std::shared_ptr<Shop>>>()) << "an array, whatever it holds";
    EXPECT_FALSE(LWObjectHelper::isBasicNSClass<std::shared_ptr<Shop>>());
}

}  // namespace
