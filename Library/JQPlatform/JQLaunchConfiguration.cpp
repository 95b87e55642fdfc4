/*
 * Turns encrypted bytes into JSON in two steps that the caller chains. decrypt checks the header,
 * derives key and IV from password and salt and runs the cipher; parseYAML then goes over the text
 * twice, first as events to refuse aliases and deep nesting, then as a loaded document that is
 * copied into JSON. encrypt shares key derivation and cipher with decrypt, so a change to either
 * helper affects both directions. Failure is an empty optional, or an empty vector from encrypt.
 */
#include "JQPlatform/JQLaunchConfiguration.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <yaml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace JQLaunchConfiguration {
namespace {

// The array has nine bytes with its terminator, so comparisons and copies use kMagicLen and not
// sizeof.
constexpr char kMagic[] = "Salted__";
constexpr size_t kMagicLen = 8, kSaltLen = 8;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// MD5 gives 16 bytes a digest, so three chained digests fill the 48 bytes needed, 32 for the key
// and 16 for the IV. The call returns the key length, hence the test against 32; salt must point
// to 8 readable bytes.
bool deriveKeyIV(const std::string& password, const uint8_t* salt, uint8_t key[32], uint8_t iv[16]) {
    return EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(), salt, reinterpret_cast<const unsigned char*>(password.data()),
                          static_cast<int>(password.size()), 1, key, iv) == 32;
}

std::optional<std::vector<uint8_t>> runCipher(bool encrypt, const uint8_t* in, size_t len, const uint8_t* key,
                                              const uint8_t* iv) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes when encrypting, so the output can be one block longer than the
    // input: 32 bytes in give 48 out.
    std::vector<uint8_t> out(len + 16);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, in, static_cast<int>(len)) != 1) return std::nullopt;
    // When decrypting, this step checks and strips the padding, and a wrong password normally
    // fails here.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1) return std::nullopt;
    // Cuts the buffer to what was written. Decrypting 32 bytes that hold 20 bytes of text starts
    // with a buffer of 48; the update writes 16, the final step 4, and 20 remain.
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

std::string lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

nlohmann::json scalarValue(const yaml_node_t* node) {
    std::string value(reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length);
    const std::string tag = node->tag ? reinterpret_cast<const char*>(node->tag) : "";
    // Plain scalars carry the resolver's default tag (str); only an explicit
    // tag in the document changes the type.
    if (tag == YAML_BOOL_TAG) {
        const std::string v = lower(value);
        // Any other text under a bool tag counts as false; it is not reported as an error.
        return v == "yes" || v == "true" || v == "y" || v == "on";
    }
    if (tag == YAML_INT_TAG) {
        // Base 10 is named explicitly, so a leading zero does not mean octal: 010 gives 10, while
        // 0x1F gives 31.
        const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
        // strtoll sets errno on overflow but never clears it, so an old value would make a good
        // number look unreadable. A number too large for long long stays text.
        errno = 0;
        char* end = nullptr;
        long long n = std::strtoll(value.c_str(), &end, hex ? 16 : 10);
        if (errno == 0 && end && *end == '\0' && !value.empty()) return n;
        return value;  // an unreadable number stays the text it was
    }
    if (tag == YAML_FLOAT_TAG) {
        char* end = nullptr;
        double d = std::strtod(value.c_str(), &end);
        // The whole text must be consumed: 1.5 becomes a number, 1.5s stops at the s and stays
        // text.
        if (end && *end == '\0' && !value.empty()) return d;
        return value;
    }
    if (tag == YAML_NULL_TAG) return nullptr;
    return value;
}

// The node tree is checked by scanFirstDocument before it is converted, so
// the depth here stays within kMaxNesting; the test is a backstop.
nlohmann::json convert(yaml_document_t* doc, yaml_node_t* node, size_t depth) {
    if (!node || depth > kMaxNesting) return nullptr;
    switch (node->type) {
        case YAML_SCALAR_NODE:
            return scalarValue(node);
        case YAML_SEQUENCE_NODE: {
            nlohmann::json arr = nlohmann::json::array();
            // Items are node numbers and not pointers, so each is looked up in the document; top
            // lies one past the last item.
            for (yaml_node_item_t* it = node->data.sequence.items.start; it < node->data.sequence.items.top; ++it) {
                arr.push_back(convert(doc, yaml_document_get_node(doc, *it), depth + 1));
            }
            return arr;
        }
        case YAML_MAPPING_NODE: {
            nlohmann::json obj = nlohmann::json::object();
            for (yaml_node_pair_t* p = node->data.mapping.pairs.start; p < node->data.mapping.pairs.top; ++p) {
                yaml_node_t* k = yaml_document_get_node(doc, p->key);
                if (!k || k->type != YAML_SCALAR_NODE) continue;  // only text keys name settings
                std::string key(reinterpret_cast<const char*>(k->data.scalar.value), k->data.scalar.length);
                // A repeated key keeps its first value: the first key wins, as
                // for module items.
                if (!obj.contains(key)) obj[key] = convert(doc, yaml_document_get_node(doc, p->value), depth + 1);
            }
            return obj;
        }
        default:
            return nullptr;
    }
}

// libyaml counts lines from 0, people from 1.
std::string lineOf(const yaml_mark_t& mark) { return "line " + std::to_string(mark.line + 1); }

// Frees what the event holds, not the struct itself, which is a local variable of the scan loop.
struct EventFree {
    void operator()(yaml_event_t* e) const { yaml_event_delete(e); }
};

// Walks the first document's events without building anything and stops at
// the first alias or at nesting past kMaxNesting. Loading a document expands
// nothing, but converting it copies an alias's node at every use, so a few
// bytes of aliases to aliases become an endless launch; and libyaml's own
// work grows faster than the depth, so a deep file must be stopped early.
YAMLProblem scanFirstDocument(const std::string& text, std::string* error) {
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) {
        if (error) *error = "cannot initialise the YAML parser";
        return YAMLProblem::Syntax;
    }
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    YAMLProblem problem = YAMLProblem::None;
    size_t depth = 0;
    // A break inside the switch leaves only the switch, so the cases end the loop through done;
    // the break after a failed parse stands outside the switch and leaves the loop directly.
    for (bool done = false; !done;) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            if (error) {
                *error = std::string(parser.problem ? parser.problem : "YAML error") + " at " +
                         lineOf(parser.problem_mark);
            }
            problem = YAMLProblem::Syntax;
            break;
        }
        std::unique_ptr<yaml_event_t, EventFree> owned(&event);
        switch (event.type) {
            case YAML_ALIAS_EVENT:
                if (error) *error = "an alias at " + lineOf(event.start_mark) + "; aliases are not allowed";
                problem = YAMLProblem::Alias;
                done = true;
                break;
            case YAML_SEQUENCE_START_EVENT:
            case YAML_MAPPING_START_EVENT:
                // Counts the collections open at this point: the 64th nested one passes, the 65th
                // is refused. Siblings do not add up, since each end event takes one off.
                if (++depth > kMaxNesting) {
                    if (error) {
                        *error = "nesting deeper than " + std::to_string(kMaxNesting) + " levels at " +
                                 lineOf(event.start_mark);
                    }
                    problem = YAMLProblem::TooDeep;
                    done = true;
                }
                break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                --depth;
                break;
            case YAML_DOCUMENT_END_EVENT:
            case YAML_STREAM_END_EVENT:
                // An empty text ends here too, with no problem found; parseYAML notices the lack
                // of a root node afterwards.
                done = true;  // only the first document is read
                break;
            default:
                break;
        }
    }
    yaml_parser_delete(&parser);
    return problem;
}

}  // namespace

std::optional<std::string> decrypt(const std::vector<uint8_t>& data, const std::string& password) {
    // The least size is 8 + 8 + 16 = 32 bytes, because even an empty text is encrypted to one
    // block of padding. The size is tested first so that memcmp has 8 bytes to read.
    if (data.size() < kMagicLen + kSaltLen + 16 || std::memcmp(data.data(), kMagic, kMagicLen) != 0) return std::nullopt;
    // CBC output consists of whole blocks, so 40 bytes in total, which leave 24 after the header,
    // are refused.
    if ((data.size() - kMagicLen - kSaltLen) % 16 != 0) return std::nullopt;
    uint8_t key[32], iv[16];
    if (!deriveKeyIV(password, data.data() + kMagicLen, key, iv)) return std::nullopt;
    auto plain = runCipher(false, data.data() + kMagicLen + kSaltLen, data.size() - kMagicLen - kSaltLen, key, iv);
    // Key and IV are wiped before the result is tested, so the failure path clears them as well.
    // An ordinary memset could be optimised away, as the buffers are not read again.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

std::vector<uint8_t> encrypt(const std::string& plaintext, const std::string& password,
                             std::optional<std::vector<uint8_t>> salt) {
    std::vector<uint8_t> s = salt.value_or(std::vector<uint8_t>(kSaltLen));
    if (!salt) RAND_bytes(s.data(), static_cast<int>(s.size()));
    // deriveKeyIV reads exactly 8 bytes, so a longer salt is cut and a shorter one filled up with
    // zeros.
    s.resize(kSaltLen);
    uint8_t key[32], iv[16];
    std::vector<uint8_t> out(kMagic, kMagic + kMagicLen);
    if (!deriveKeyIV(password, s.data(), key, iv)) return {};
    auto cipher = runCipher(true, reinterpret_cast<const uint8_t*>(plaintext.data()), plaintext.size(), key, iv);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
    if (!cipher) return {};
    // The salt is stored as it was used, since decrypt needs the same bytes to derive the key. A
    // text of 20 bytes gives 8 + 8 + 32 = 48 bytes.
    out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), cipher->begin(), cipher->end());
    return out;
}

std::optional<nlohmann::json> parseYAML(const std::string& text, std::string* error, YAMLProblem* problem) {
    if (problem) *problem = YAMLProblem::None;
    if (YAMLProblem found = scanFirstDocument(text, error); found != YAMLProblem::None) {
        if (problem) *problem = found;
        return std::nullopt;
    }
    if (problem) *problem = YAMLProblem::Syntax;  // until a document is made
    // The scan used up its own parser, so loading starts again from the beginning of the text with
    // a new one.
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser)) {
        if (error) *error = "cannot initialise the YAML parser";
        return std::nullopt;
    }
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    yaml_document_t doc;
    if (!yaml_parser_load(&parser, &doc)) {
        if (error) {
            *error = std::string(parser.problem ? parser.problem : "YAML error") + " at " + lineOf(parser.problem_mark);
        }
        yaml_parser_delete(&parser);
        return std::nullopt;
    }
    yaml_node_t* root = yaml_document_get_root_node(&doc);
    std::optional<nlohmann::json> result;
    // Without a root the result stays nullopt. A root tagged as null is different: it gives a
    // result that holds a JSON null.
    if (root) {
        result = convert(&doc, root, 0);
        if (problem) *problem = YAMLProblem::None;
    } else if (error) {
        *error = "empty YAML document";
    }
    // convert has copied every string and number, so the document can be freed before the result
    // is returned.
    yaml_document_delete(&doc);
    yaml_parser_delete(&parser);
    return result;
}

}  // namespace JQLaunchConfiguration
