// The AES-256-CBC text cipher of the protected requests and of the remote
// app configuration.
//
// Encryption takes UTF-8 text and answers standard Base64 on one line;
// decryption takes Base64 (characters outside the alphabet are skipped) and
// answers the UTF-8 text. The key is the UTF-8 bytes of a text of at most 32
// bytes, zero-padded to 32; the IV is the first 16 bytes of the IV text's
// UTF-8 form, zero-padded when shorter. Padding is PKCS#7.
//
// Nothing here throws or logs: a nil content or key, a key longer than 32
// bytes, a cipher failure (a wrong key nearly always fails the padding
// check) or a decrypted text that is not UTF-8 all answer nil.
#pragma once

#include <optional>
#include <string>

enum : int {
    kQVAESOperationEncrypt = 0,
    kQVAESOperationDecrypt = 1,
};

// operation 0 encrypts, 1 decrypts; any other value answers nil. A nil IV is
// the empty IV (16 zero bytes).
std::optional<std::string> QVAESCryptString(int operation, const std::optional<std::string>& content,
                                            const std::optional<std::string>& key,
                                            const std::optional<std::string>& iv);
std::optional<std::string> QVAESEncryptString(const std::optional<std::string>& content,
                                              const std::optional<std::string>& key,
                                              const std::optional<std::string>& iv);
std::optional<std::string> QVAESDecryptString(const std::optional<std::string>& content,
                                              const std::optional<std::string>& key,
                                              const std::optional<std::string>& iv);

// Encrypts the JSON text of a protected request's parameters with the
// request key (QVSafeObj's safeKey) and the request IV of QVSafeSettings.
std::optional<std::string> QVEncryptRequestParams(const std::optional<std::string>& key,
                                                  const std::optional<std::string>& plainText);
