// The shell services of the local brand server: the push service's token
// binding, pushes it hands to the device, and the app configuration file.
//
//   POST /push/client/entry.do            {"appid", "token", "uid", "func",
//        "deviceID", "deviceType", "osmanu", "appVer", "osVer"} (API host).
//        "func" "adduser" binds the token to the uid, "removeuser" takes the
//        binding back. 4010 with a message for an unknown appid or func, an
//        empty uid, or a token that is not lower-case hex of even length;
//        2000 {} otherwise. Every call is kept (bindings()).
//   POST /xhr/local/push/deliver          {"userInfo": {...}, "tap": bool}:
//        hands the payload to the device (setPushSink), for scripts.
//   GET  /webresource/qvappconfig.json    (CDN host) the app configuration
//        file: {"config": {"key", "common", "ios"}}, "key" the key text
//        RSA-encrypted (PKCS#1 v1.5) for the app's public key, "common" and
//        "ios" the groups' JSON texts AES-256-CBC encrypted under the key text
//        followed by the key tail, with the IV (Base64, one line).
//
// State lives under "services" (reset() forgets it).
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

struct KVBrandServicesOptions {
    // The public key (PEM) the configuration's key text is encrypted for;
    // empty: the file route answers 404.
    std::string appConfigPublicKeyPEM;
    // The key text (RSA-encrypted in the file) and the app's key tail and IV;
    // key text and tail together are at most 32 bytes.
    std::string appConfigKeyText = "kv-local-appcfg!";
    std::string appConfigKeyTail;
    std::string appConfigIV;
    nlohmann::json appConfigCommon = nlohmann::json::object();
    nlohmann::json appConfigIOS = nlohmann::json::object();
};

namespace KVBrandServices {

inline constexpr const char* kAppConfigPath = "/webresource/qvappconfig.json";

void install(KVLocalServer& server, KVBrandServicesOptions options = {});

// Every binding call so far, in order: the request's fields plus "member"
// (the QV-Token header) and "answered" (the code it got).
nlohmann::json bindings(KVLocalServer& server);
// The next `count` binding calls answer 5000 "push service unavailable".
void failBindings(KVLocalServer& server, int count);

// Where pushes go: (userInfo, tapped). Tests hand them to the device's push
// stand-in; unset, a delivered push is dropped.
using PushSink = std::function<void(const nlohmann::json& userInfo, bool tapped)>;
void setPushSink(KVLocalServer& server, PushSink sink);
// Delivers a push (also what the deliver route does).
void deliverPush(KVLocalServer& server, const nlohmann::json& userInfo, bool tapped);

// true: the file's two parts are encrypted so that they cannot be decrypted
// (a cipher text cut short of a whole block).
void setAppConfigUndecryptable(KVLocalServer& server, bool undecryptable);
// The file the route serves now ("" without a public key).
std::string appConfigFile(KVLocalServer& server);
// The same file made from options alone ("" when the key is unusable).
std::string makeAppConfigFile(const KVBrandServicesOptions& options, bool undecryptable = false);
// The public key (PEM) of an RSA private key given as PEM or as the Base64
// of its DER form (PKCS#8 or PKCS#1), as the app keeps its keys; "" when
// the text is no such key.
std::string publicKeyOfPrivateKey(const std::string& privateKeyText);

}  // namespace KVBrandServices
