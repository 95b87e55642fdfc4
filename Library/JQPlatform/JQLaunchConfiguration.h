// Reading the encrypted launch configuration: OpenSSL's salted enc format
// around a YAML list of one-key mappings (module name -> settings).
#pragma once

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

// Parses the first YAML document. Scalars are strings unless tagged !!bool,
// !!int (0x for hexadecimal), !!float or !!null; mappings become objects and
// sequences arrays. On failure answers nullopt and sets *error.
std::optional<nlohmann::json> parseYAML(const std::string& text, std::string* error = nullptr);

}  // namespace JQLaunchConfiguration
