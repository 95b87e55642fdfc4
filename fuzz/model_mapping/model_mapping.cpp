// Answers as the request framework maps them into models: JSON text of any
// shape into a model with a field of every kind (integers, doubles,
// booleans, decimals, dates, URLs, sets, arrays, optional values), child
// models of its own class, a child that fills itself from text, and the
// collection builders. What a model accepted must write JSON that maps
// back into a fresh model without an error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Foundation/NSData.h"
#include "LWNetworking/Core/LWHTTPModel.h"

namespace {

// Written as "12.5 CNY" and read from that text or from an object.
struct Money : LWHTTPModel {
    NSDecimalNumber amount;
    std::string currency;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table =
            LWModelFieldTable().field("amount", &Money::amount).field("currency", &Money::currency);
        return table;
    }
    std::optional<nlohmann::json> customModelToJSONObject() const override {
        return nlohmann::json{{"amount", amount.stringValue()}, {"currency", currency}};
    }
    std::optional<bool> customModelSetWithDictionary(const nlohmann::json& value) override {
        if (!value.is_string()) return std::nullopt;
        const std::string text = value.get<std::string>();
        const size_t space = text.find(' ');
        if (space == std::string::npos) return false;
        auto number = NSDecimalNumber::decimalNumberWithString(text.substr(0, space));
        if (!number) return false;
        amount = *number;
        currency = text.substr(space + 1);
        return true;
    }
};

struct Everything : LWHTTPModel {
    int64_t id = 0;
    std::optional<int64_t> stock;
    double ratio = 0;
    bool onSale = false;
    std::optional<std::string> title;
    std::optional<NSDecimalNumber> amount;
    double createdAt = 0;
    std::optional<double> paidAt;
    std::shared_ptr<NSURL> link;
    std::set<std::string> tags;
    std::set<int64_t> codes;
    std::vector<double> scores;
    std::shared_ptr<Money> price;
    std::shared_ptr<Everything> child;
    std::vector<std::shared_ptr<Everything>> children;
    const LWModelFieldTable& fieldTable() const override {
        static const LWModelFieldTable table = LWModelFieldTable()
                                                   .field("id", &Everything::id)
                                                   .field("stock", &Everything::stock)
                                                   .field("ratio", &Everything::ratio)
                                                   .field("onSale", &Everything::onSale)
                                                   .field("title", &Everything::title)
                                                   .field("amount", &Everything::amount)
                                                   .dateField("createdAt", &Everything::createdAt)
                                                   .dateField("paidAt", &Everything::paidAt)
                                                   .field("link", &Everything::link)
                                                   .field("tags", &Everything::tags)
                                                   .field("codes", &Everything::codes)
                                                   .field("scores", &Everything::scores)
                                                   .field("price", &Everything::price)
                                                   .field("child", &Everything::child)
                                                   .field("children", &Everything::children);
        return table;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const NSData bytes(data, data + size);
    const std::string text(data, data + size);

    Everything model;
    NSErrorPtr error;
    if (model.modelSetWithJSON(bytes, &error)) {
        const nlohmann::json written = model.modelToJSONObject();
        (void)model.modelToJSONString();
        (void)model.lw_property2Dic();
        NSErrorPtr notSet;
        (void)model.validateCrashIfInvalid(&notSet, true);
        // What the model wrote is what it accepts.
        Everything again;
        NSErrorPtr againError;
        if (!again.modelSetWithDictionary(written, &againError)) __builtin_trap();
        (void)again.isEqual(model);
        (void)again.hash();
    } else if (!error) {
        __builtin_trap();  // a refusal always says why
    }

    (void)LWHTTPModel::modelArrayWithClassJSON<Everything>(text);
    (void)LWHTTPModel::modelDictionaryWithClassJSON<Money>(text);
    return 0;
}
