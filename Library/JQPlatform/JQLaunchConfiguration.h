// Reading the encrypted launch configuration: OpenSSL's salted enc format
// around a YAML list of one-key mappings (module name -> settings).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace JQLaunchConfiguration {

// "Salted__" + 8-byte salt + AES-256-CBC (PKCS#7), key and IV from
// EVP_BytesToKey with MD5 and one round. nullopt when the data is not in
// that format or does not decrypt with the password.
std::optional<std::string> decrypt(const std::vector<uint8_t>& data, const std::string& password);

// The inverse, with the given salt (8 bytes) or a random one.
std::vector<uint8_t> encrypt(const std::string& plaintext, const std::string& password,
                             std::optional<std::vector<uint8_t>> salt = std::nullopt);

// Bounds on what the reader accepts. A real configuration is a few hundred
// bytes, a list of mappings two or three levels deep; the bounds are far
// above that and keep a damaged or hostile file from costing the launch
// more than a moment.
inline constexpr size_t kMaxFileSize = 1024 * 1024;  // bytes of the encrypted file
inline constexpr size_t kMaxNesting = 64;            // sequences and mappings inside one another

// Why parseYAML answered nothing.
enum class YAMLProblem {
    None,
    Syntax,   // not YAML, or no document
    Alias,    // an alias: refused, since expanding aliases can grow without bound
    TooDeep,  // sequences and mappings nested deeper than kMaxNesting
};

// Parses the first YAML document. Scalars are strings unless tagged !!bool,
// !!int (0x for hexadecimal), !!float or !!null; mappings become objects and
// sequences arrays. Anchors are ignored and aliases refused. On failure
// answers nullopt and sets *error (with the line) and *problem.
std::optional<nlohmann::json> parseYAML(const std::string& text, std::string* error = nullptr,
                                        YAMLProblem* problem = nullptr);

}  // namespace JQLaunchConfiguration
