#include "OVStatistics/Util/OVSJSONText.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The bytes copied as they are without a second look: printable ASCII other
// than the quote and the backslash.
bool jsonPlain(unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; }

void jsonEscapeControl(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        default: break;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u00";
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

// The length of the well-formed UTF-8 sequence that starts at text[at] (a
// byte of 0x80 or above), or 0 when it is not one; then `accepted` is how
// many of its bytes were fine before the one that broke it (they are
// replaced together, and the breaking byte is looked at again on its own).
size_t utf8Sequence(std::string_view text, size_t at, size_t& accepted) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        accepted = 0;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
        return 0;
    }
    accepted = 1;
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) return 0;
        const auto byte = static_cast<unsigned char>(text[at + i]);
        const bool fits = i == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
        if (!fits) return 0;
        ++accepted;
    }
    return length;
}

}  // namespace

void ovs_appendJSONString(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        size_t run = i;
        while (run < text.size() && jsonPlain(static_cast<unsigned char>(text[run]))) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            jsonEscapeControl(out, byte);
            ++i;
            continue;
        }
        size_t accepted = 0;
        if (const size_t length = utf8Sequence(text, i, accepted)) {
            out.append(text.data() + i, length);
            i += length;
        } else {
            out += kReplacement;
            i += accepted > 0 ? accepted : 1;
        }
    }
    out += '"';
}

void ovs_appendJSONNumber(std::string& out, double value) {
    // Whole numbers below 10^15 (timestamps in milliseconds) are what the
    // library writes as digits and ".0"; everything else goes through it.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15 && !std::signbit(value)) {
        out += std::to_string(static_cast<int64_t>(value));
        out += ".0";
        return;
    }
    ovs_appendJSONValue(out, value);
}

void ovs_appendJSONValue(std::string& out, const nlohmann::json& value) {
    out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string& OVSJSONObjectText::member(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
    return out_;
}
