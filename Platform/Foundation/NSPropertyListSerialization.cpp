/*
 * Reads an XML property list into a JSON value or reports why it could not. expat drives the
 * callbacks, which forward to a Reader holding a stack of open containers. An opening tag checks
 * the nesting, then pushes a container or starts collecting text; a closing tag turns the text or
 * finished container into a value, and add() puts it into the container around it or makes it the
 * root. The first failure stops the parser and becomes the error.
 */
#include "Foundation/NSPropertyListSerialization.h"

#include <expat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Foundation/NSData+Base64.h"

namespace {

// One open container: its value and, inside a dict, the key read last.
struct Frame {
    nlohmann::json value;
    // Set by </key> and cleared when the value is stored. While that value is itself an open
    // container, the key waits here in the outer frame.
    std::optional<std::string> key;
};

struct Reader {
    XML_Parser parser = nullptr;
    std::vector<Frame> stack;
    std::optional<nlohmann::json> root;
    std::string text;
    bool collecting = false;
    bool inPlist = false;
    bool scalarOpen = false;  // a scalar element is open (no child elements allowed)
    std::string failure;

    void fail(std::string why) {
        // Only the first reason is kept, as later ones would merely follow from it. Stopping with
        // XML_FALSE is final, so XML_Parse then reports an error.
        if (failure.empty()) failure = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }

    void add(nlohmann::json value) {
        if (stack.empty()) {
            if (root) return fail("more than one root value");
            root = std::move(value);
            return;
        }
        Frame& top = stack.back();
        if (top.value.is_array()) {
            top.value.push_back(std::move(value));
            return;
        }
        // Only arrays and dicts are ever pushed, so the top is a dict from here on. A repeated key
        // replaces the earlier value.
        if (!top.key) return fail("a dict value without its key");
        top.value[*top.key] = std::move(value);
        top.key.reset();
    }

    void start(const std::string& name) {
        if (scalarOpen) return fail("element <" + name + "> inside a value");
        if (name == "plist") {
            // The wrapper is optional, as a bare <dict> is read too, but it may only be the
            // outermost element.
            if (inPlist || root || !stack.empty()) return fail("a nested <plist>");
            inPlist = true;
            return;
        }
        // Applies to scalars and keys as well: once kMaxDepth containers are open, no element may
        // open inside the innermost one.
        if (stack.size() >= static_cast<size_t>(NSPropertyListSerialization::kMaxDepth))
            return fail("nesting deeper than " + std::to_string(NSPropertyListSerialization::kMaxDepth));
        // Refuses the value at its opening tag, before a container for it is pushed.
        if (!stack.empty() && stack.back().value.is_object() && name != "key" && !stack.back().key)
            return fail("a dict value without its key");
        if (name == "dict") {
            stack.push_back({nlohmann::json::object(), std::nullopt});
        } else if (name == "array") {
            stack.push_back({nlohmann::json::array(), std::nullopt});
        } else if (name == "key" || name == "string" || name == "integer" || name == "real" || name == "date" ||
                   name == "data" || name == "true" || name == "false") {
            // With this check, </key> can rely on the top of the stack being a dict that has no
            // key waiting.
            if (name == "key" && (stack.empty() || !stack.back().value.is_object() || stack.back().key))
                return fail("a <key> outside a dict or after another key");
            scalarOpen = true;
            collecting = true;
            text.clear();
        } else {
            fail("unknown element <" + name + ">");
        }
    }

    void end(const std::string& name) {
        // expat can still report the end of an empty element after it was stopped. For a lone
        // <key/>, start() fails and the end would otherwise reach stack.back() on an empty stack.
        if (failure.size()) return;
        if (name == "plist") return;
        if (name == "dict" || name == "array") {
            if (stack.empty()) return fail("an unbalanced </" + name + ">");
            // Taken off the stack before add() runs, so that add() finds the parent on top, or an
            // empty stack for the root.
            Frame frame = std::move(stack.back());
            stack.pop_back();
            if (frame.key) return fail("a dict key without its value");
            return add(std::move(frame.value));
        }
        scalarOpen = false;
        collecting = false;
        if (name == "key") {
            // Keys and strings keep their white space, whereas numbers and dates are trimmed.
            stack.back().key = text;
        } else if (name == "string") {
            add(text);
        } else if (name == "true" || name == "false") {
            add(name == "true");
        } else if (name == "integer") {
            readInteger();
        } else if (name == "real") {
            const std::string trimmed = trim(text);
            char* stop = nullptr;
            errno = 0;
            const double value = std::strtod(trimmed.c_str(), &stop);
            // All the text must be used up, so "1.5x" fails at the x. Empty text needs its own
            // test, since strtod then stops at the terminator as if all were read.
            if (trimmed.empty() || *stop != '\0') return fail("a bad <real> \"" + trimmed + "\"");
            add(value);
        } else if (name == "data") {
            // Line breaks and indentation are allowed between the quads; any
            // other character outside the alphabet is an error.
            std::string compact;
            for (char c : text)
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
            auto bytes = NSDataFromBase64EncodedString(compact);
            if (!bytes) return fail("a <data> that is not Base64");
            // Stored as JSON's binary type, so data stays distinct from a string or an array of
            // numbers.
            add(nlohmann::json::binary(std::move(*bytes)));
        } else if (name == "date") {
            readDate();
        }
    }

    static std::string trim(const std::string& value) {
        const auto first = value.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) return {};
        // Both positions are inclusive, hence the one: in "  42 " they are 2 and 3, which gives a
        // length of 2.
        return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
    }

    void readInteger() {
        const std::string trimmed = trim(text);
        char* stop = nullptr;
        errno = 0;
        // strtoull would accept a minus sign and wrap the value round, so negative numbers go to
        // strtoll below. Base 0 lets both read a 0x prefix: "0x1F" gives 31.
        if (!trimmed.empty() && trimmed[0] != '-') {
            // Unsigned values above the signed range are kept as unsigned.
            const unsigned long long value = std::strtoull(trimmed.c_str(), &stop, 0);
            if (errno || *stop != '\0') return fail("a bad <integer> \"" + trimmed + "\"");
            // 9223372036854775807 is still added as signed, and 9223372036854775808 is the first
            // value added as unsigned.
            if (value <= static_cast<unsigned long long>(LLONG_MAX)) return add(static_cast<long long>(value));
            return add(value);
        }
        const long long value = std::strtoll(trimmed.c_str(), &stop, 0);
        // Empty text also comes this way and is refused here.
        if (trimmed.empty() || errno || *stop != '\0') return fail("a bad <integer> \"" + trimmed + "\"");
        add(value);
    }

    void readDate() {
        // The one form lists use: 2024-01-31T08:00:00Z, always UTC.
        const std::string trimmed = trim(text);
        std::tm tm{};
        int consumed = 0;
        // %n stores how many characters were read and does not count among the six. Text after the
        // Z makes that number differ from the length, and a missing Z leaves it 0, so both are
        // refused.
        if (std::sscanf(trimmed.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                        &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
            static_cast<size_t>(consumed) != trimmed.size())
            return fail("a bad <date> \"" + trimmed + "\"");
        // struct tm counts years from 1900 and months from 0, so 2024-01 becomes 124 and 0.
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        // timegm reads the fields as UTC whatever the local zone. The date becomes a plain number
        // of seconds since 1970: 1970-01-02T00:00:00Z gives 86400.
        add(static_cast<double>(timegm(&tm)));
    }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) { static_cast<Reader*>(data)->start(name); }
void XMLCALL onEnd(void* data, const XML_Char* name) { static_cast<Reader*>(data)->end(name); }
void XMLCALL onText(void* data, const XML_Char* chars, int length) {
    auto* reader = static_cast<Reader*>(data);
    // expat may deliver one run of text in several pieces, so they are appended. Text outside a
    // scalar, such as the indentation between elements, is dropped.
    if (reader->collecting) reader->text.append(chars, static_cast<size_t>(length));
}
// Any entity declaration ends the reading, so nested entities cannot expand into huge text. A
// document type line without such declarations passes.
void XMLCALL onEntity(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    static_cast<Reader*>(data)->fail(std::string("a document entity declaration (") + name + ")");
}

NSErrorPtr readError(const std::string& why) {
    return NSError::errorWithDomain(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
                                    {{NSLocalizedDescriptionKey, std::string("The property list could not be read: ") + why}});
}

}  // namespace

std::optional<nlohmann::json> NSPropertyListSerialization::propertyListWithData(const NSData& data, unsigned,
                                                                               NSErrorPtr* error) {
    static constexpr char kBinaryMagic[] = "bplist";
    // The size is tested first so that memcmp does not read past shorter data.
    if (data.size() >= 6 && std::memcmp(data.data(), kBinaryMagic, 6) == 0) {
        NSErrorSet(error, readError("binary property lists are not read"));
        return std::nullopt;
    }
    Reader reader;
    reader.parser = XML_ParserCreate("UTF-8");
    if (!reader.parser) {
        NSErrorSet(error, readError("no memory for the parser"));
        return std::nullopt;
    }
    // The callbacks get this address back as their data pointer, so reader must stay in place
    // until parsing ends.
    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, onStart, onEnd);
    XML_SetCharacterDataHandler(reader.parser, onText);
    XML_SetEntityDeclHandler(reader.parser, onEntity);
    // XML_TRUE marks this as the last piece of input, so an element left open is reported as an
    // error.
    const bool parsed = XML_Parse(reader.parser, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()),
                                  XML_TRUE) == XML_STATUS_OK;
    std::string why = reader.failure;
    // The reader's own reason goes first, as expat would only say that parsing was aborted. The
    // error text and line number must be fetched before the parser is freed.
    if (!parsed && why.empty()) {
        why = std::string(XML_ErrorString(XML_GetErrorCode(reader.parser))) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(reader.parser));
    }
    XML_ParserFree(reader.parser);
    // An empty <plist/> is well-formed and raises no failure, yet it holds nothing to answer.
    if (why.empty() && !reader.root) why = "no value";
    if (!why.empty()) {
        NSErrorSet(error, readError(why));
        return std::nullopt;
    }
    return std::move(reader.root);
}
