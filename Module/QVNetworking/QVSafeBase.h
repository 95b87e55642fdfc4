// The request-key provider of the protected requests.
//
// The key image (a bitmap resource, "qvinfo.bmp" in the app package, newer
// copies delivered as an offline web resource) carries 30 characters of the
// request key in the first three bytes of each of the last 10 pixels of its
// bottom row. getKey reads them, appends the 2-character key suffix of
// QVSafeSettings and reports the image file's MD5, which the protected
// requests send as the header "QV-Info".
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Foundation/NSData.h"
#include "Net/KVHTTPHeaders.h"

class UIImage;

// What getKey answers: the request key and the key image's digest, or the
// fallback filler of QVSafeSettings in both when no key image could be read.
struct QVSafeObj {
    std::optional<std::string> safeKey;  // 32 characters
    std::optional<std::string> fileMD5;  // 32 lower-case hex digits
};

// The key from a key image: 30 characters from the pixels (letters and digits
// as they are, any other byte as "?") and the key suffix. Nil unless the
// bitmap is at least 10 pixels wide and 1 high. The bytes of a pixel are its
// red, green and blue components in that order.
std::optional<std::string> QVSafeKeyFromImage(const std::shared_ptr<UIImage>& image);

class QVSafeBase {
public:
    QVSafeBase() = delete;

    // The key object for the key image resource of that name: from the
    // offline web resource when it gives a key without "?", else from the
    // app package's "<name>.bmp" (used as it is), else the fallback filler.
    // Never fails. Runs on the caller's thread.
    static QVSafeObj getKey(const std::optional<std::string>& resourceName);

    // The extra headers every protected request (login, reserve, order
    // compose and submit, the change-shop list) lays over the shared ones:
    // "QV-Info" with the digest of the "qvinfo" key image from getKey.
    static HTTPHeaderFields requestSecurityHeaders();

    // The file's MD5 as 32 lower-case hex digits, read in 256-byte chunks;
    // nil when the file cannot be opened or read.
    static std::optional<std::string> fileMD5ForPath(const std::string& path);

    // Where getKey finds the offline web resource of a name: the web-resource
    // store installs its lookup here (resource key -> file path or nil).
    // Without one, getKey goes straight to the app package.
    using ResourcePathProvider = std::function<std::optional<std::string>(const std::string& resourceKey)>;
    static void setResourcePathProvider(ResourcePathProvider provider);

    // The image decoded from a key image file's bytes: any format the
    // platform decodes, and Windows bitmaps (24 or 32 bits per pixel,
    // uncompressed or with 8-bit channel masks). nullptr when unreadable.
    static std::shared_ptr<UIImage> imageWithKeyImageData(const NSData& data);
};
