// The CDN endpoints of the local brand server: the offline-resource manifest,
// the resource packages, and web images.
//
//   GET /qv-backend/xhr/front/mall/resource/get
//        2000 with {key: {"version", "url", "md5"}} for every published
//        package (the md5 of the package bytes as published).
//   GET /qv-backend/resource/<key>/<version>.zip
//        the package bytes (application/zip).
//   GET /qv-backend/images/<name>
//        an image's bytes with its content type.
//
// Steering, for tests that must see each failure the app meets: a manifest
// that is not JSON, a package the manifest names but the server does not
// have (404), a digest that does not match, damaged bytes (the digest then
// matches the damaged bytes, so only unpacking can tell), a body cut off
// halfway, and a connection dropped before the body. HTTP statuses such as
// 500 go through KVLocalServer::setFault on packagePath().
//
// The CDN's content is the same for every member, so the state under
// "resource" is not split by member. reset() forgets it; install again.
#pragma once

#include <string>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandResource {

inline const std::string kManifestPath = "/qv-backend/xhr/front/mall/resource/get";

// Installs the manifest route on the CDN host.
void install(KVLocalServer& server);

// Publishes a package for key at version (replacing the key's earlier one in
// the manifest); answers its URL. Package URLs use the CDN's HTTPS listener
// unless https is false.
std::string publish(KVLocalServer& server, const std::string& key, long version, const std::string& zipBytes,
                    bool https = true);
// Takes a key out of the manifest.
void unpublish(KVLocalServer& server, const std::string& key);
// The path of a published package's route (for KVLocalServer::setFault).
std::string packagePath(const std::string& key, long version);

enum class PackageFault {
    None,
    WrongMD5,      // the manifest's digest is another file's
    Corrupt,       // bytes in the middle overwritten; the digest is of the damaged bytes
    Truncated,     // only the first half is sent; the digest is of the whole
    Missing,       // the manifest names it, the server answers 404
    DropConnection // headers promise a body, the connection drops
};
void setPackageFault(KVLocalServer& server, const std::string& key, PackageFault fault);

// true: the manifest route answers a body that is not JSON.
void setManifestNotJSON(KVLocalServer& server, bool notJSON);

// How often a key's package was asked for.
int downloadCount(KVLocalServer& server, const std::string& key);

// Publishes an image at /qv-backend/images/<name>; answers its URL.
std::string publishImage(KVLocalServer& server, const std::string& name, const std::string& bytes,
                         const std::string& contentType, bool https = true);
// The MD5 of bytes as 32 lower-case hex digits.
std::string md5Hex(const std::string& bytes);

}  // namespace KVBrandResource
