#include "Foundation/KVJSONReading.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;

// Builds the value from the parser's events, as the library's own builder
// does, and stops the parse at the first container past the depth limit.
class BoundedBuilder final : public nlohmann::json_sax<json> {
public:
    BoundedBuilder(json& root, size_t maxDepth) : root_(root), maxDepth_(maxDepth) {}

    bool tooDeep() const { return tooDeep_; }

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(std::move(value)); }
    bool binary(binary_t& value) override { return put(json::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(json::value_t::object); }
    bool start_array(std::size_t) override { return open(json::value_t::array); }
    bool key(string_t& name) override {
        // A repeated key keeps the last value, as the library's parse does.
        member_ = &(*open_.back())[name];
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Places a finished value: the root, the next element of the innermost
    // array, or the member whose key came last. Answers where it went.
    json* place(json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *member_ = std::move(value);
        return member_;
    }
    bool put(json&& value) {
        place(std::move(value));
        return true;
    }
    bool open(json::value_t type) {
        if (open_.size() >= maxDepth_) {
            tooDeep_ = true;
            return false;
        }
        // Only the innermost open container grows, so pointers to the
        // enclosing ones stay valid.
        open_.push_back(place(json(type)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    json& root_;
    size_t maxDepth_;
    std::vector<json*> open_;
    json* member_ = nullptr;
    bool tooDeep_ = false;
};

template <class Iterator>
json parseBounded(Iterator first, Iterator last, size_t maxDepth, bool* tooDeep) {
    // The library's lexer takes a NUL byte for the end of the input, so
    // "123" followed by a NUL and anything at all would parse as 123. JSON
    // has no place for a raw NUL (inside strings it must be escaped), so a
    // text holding one is refused before it is parsed.
    if (std::find(first, last, '\0') != last) {
        if (tooDeep) *tooDeep = false;
        return json(json::value_t::discarded);
    }
    json root;
    BoundedBuilder builder(root, maxDepth);
    const bool parsed = json::sax_parse(first, last, &builder);
    if (tooDeep) *tooDeep = builder.tooDeep();
    if (!parsed) return json(json::value_t::discarded);
    return root;
}

}  // namespace

nlohmann::json KVJSONParse(std::string_view text, size_t maxDepth, bool* tooDeep) {
    return parseBounded(text.begin(), text.end(), maxDepth, tooDeep);
}

nlohmann::json KVJSONParse(const NSData& bytes, size_t maxDepth, bool* tooDeep) {
    return parseBounded(bytes.begin(), bytes.end(), maxDepth, tooDeep);
}
