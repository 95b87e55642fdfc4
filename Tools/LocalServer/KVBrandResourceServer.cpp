/*
 * Serves the offline-resource manifest, the package zips and images from the CDN host, and lets a
 * test choose how a package goes wrong. publish stores a package's bytes, digest and fault in the
 * shared "resource" state and registers a route for its version; the manifest and package handlers
 * read that state on each request, so later steering shows up without new routes. Two things lie
 * outside that state: images, whose bytes sit in their route's handler, and the dropped
 * connection, which is a fault set on the server itself. The manifest needs install, while publish
 * and publishImage register their own routes.
 */
#include "LocalServer/KVBrandResourceServer.h"

#include "LocalServer/KVServerSupport.h"

namespace KVBrandResource {

namespace {

const std::string kResourceStateKey = "resource";

// Works on its own copy: the parts filled in here are not written back, so readers can index both
// maps even before the first publish.
nlohmann::json resourceState(KVLocalServer& server) {
    nlohmann::json state = server.state(kResourceStateKey);
    if (!state.is_object()) state = nlohmann::json::object();
    if (!state.contains("packages")) state["packages"] = nlohmann::json::object();
    if (!state.contains("downloads")) state["downloads"] = nlohmann::json::object();
    return state;
}

// Changes to the state go through here as one read-modify-write inside updateState, with both maps
// in place before update runs.
void updateResourceState(KVLocalServer& server, const std::function<void(nlohmann::json&)>& update) {
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& state = all[kResourceStateKey];
        if (!state.is_object()) state = nlohmann::json::object();
        if (!state.contains("packages")) state["packages"] = nlohmann::json::object();
        if (!state.contains("downloads")) state["downloads"] = nlohmann::json::object();
        update(state);
    });
}

std::string asBytes(const nlohmann::json& binary) {
    const auto& b = binary.get_binary();
    return std::string(b.begin(), b.end());
}

// Package bytes are kept as JSON's binary type, because nlohmann strings are expected to hold
// UTF-8 and zip data does not.
nlohmann::json asBinary(const std::string& bytes) {
    return nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

std::string md5Hex(const std::string& bytes) { return kvserver::md5Hex(bytes); }

std::string packagePath(const std::string& key, long version) {
    return "/qv-backend/resource/" + key + "/" + std::to_string(version) + ".zip";
}

void install(KVLocalServer& server) {
    server.route(KVServerHost::CDN, "GET", kManifestPath, [&server](const KVServerRequest&) {
        const nlohmann::json state = resourceState(server);
        if (state.value("manifestNotJSON", false))
            return KVServerResponse::text("<html><body>resource manifest unavailable</body></html>", "text/html");
        nlohmann::json data = nlohmann::json::object();
        for (const auto& [key, package] : state["packages"].items()) {
            std::string md5 = package["md5"];
            // Only the answer gets the foreign digest; the stored one stays right, so setting None
            // brings it back.
            if (package.value("fault", "") == "WrongMD5") md5 = md5Hex("another file");
            data[key] = {{"version", package["version"]}, {"url", package["url"]}, {"md5", md5}};
        }
        return KVServerResponse::envelope(data);
    });
}

std::string publish(KVLocalServer& server, const std::string& key, long version, const std::string& zipBytes,
                    bool https) {
    const std::string path = packagePath(key, version);
    const std::string url = server.baseURL(KVServerHost::CDN, https) + path;
    updateResourceState(server, [&](nlohmann::json& state) {
        // The whole record is replaced, so a fault recorded for the key's earlier package ends
        // here.
        state["packages"][key] = {{"version", version}, {"url", url}, {"md5", md5Hex(zipBytes)},
                                  {"bytes", asBinary(zipBytes)}, {"fault", "None"}};
    });
    server.route(KVServerHost::CDN, "GET", path, [&server, key, version](const KVServerRequest&) {
        nlohmann::json package;
        updateResourceState(server, [&](nlohmann::json& state) {
            // Counted before the checks below, so requests that this handler answers with 404
            // count as well.
            state["downloads"][key] = state["downloads"].value(key, 0) + 1;
            if (state["packages"].contains(key)) package = state["packages"][key];
        });
        // The route of an older version stays registered after a newer publish. Once version 2 has
        // replaced version 1, a request for 1.zip finds version 2 in the state and gets 404.
        if (!package.is_object() || package["version"] != version)
            return KVServerResponse::text("no such package", "text/plain", 404);
        const std::string fault = package.value("fault", "None");
        std::string bytes = asBytes(package["bytes"]);
        if (fault == "Missing") return KVServerResponse::text("no such package", "text/plain", 404);
        // 1001 bytes become 500; the stored bytes stay whole.
        if (fault == "Truncated") bytes.resize(bytes.size() / 2);
        KVServerResponse response;
        response.body = std::move(bytes);
        response.contentType = "application/zip";
        // A suggested file name the client must never use as a path.
        response.headers.emplace_back("Content-Disposition", "attachment; filename=\"../../escape.zip\"");
        return response;
    });
    return url;
}

// The routes and the download count stay; the routes answer 404 once the record is gone.
void unpublish(KVLocalServer& server, const std::string& key) {
    updateResourceState(server, [&](nlohmann::json& state) { state["packages"].erase(key); });
}

void setPackageFault(KVLocalServer& server, const std::string& key, PackageFault fault) {
    // Indexed by the enum's value, so the order must follow PackageFault, and the words must match
    // those the handlers compare with.
    static const char* const names[] = {"None", "WrongMD5", "Corrupt", "Truncated", "Missing", "DropConnection"};
    long version = -1;
    updateResourceState(server, [&](nlohmann::json& state) {
        if (!state["packages"].contains(key)) return;
        nlohmann::json& package = state["packages"][key];
        version = package["version"].get<long>();
        package["fault"] = names[static_cast<int>(fault)];
        if (fault == PackageFault::Corrupt) {
            // Damage the compressed data, then publish the digest of what is
            // served: the download checks out, the archive does not.
            std::string bytes = asBytes(package["bytes"]);
            // Flips up to 64 bytes from the first quarter on: of 1000 bytes, those at 250 to 313.
            // The result replaces the stored bytes, so choosing None later does not restore them;
            // publishing again does.
            for (size_t i = bytes.size() / 4; i < bytes.size() / 4 + 64 && i < bytes.size(); ++i) bytes[i] ^= 0x5a;
            package["bytes"] = asBinary(bytes);
            package["md5"] = md5Hex(bytes);
        }
    });
    // Still -1 when the key is not published: then no route fault is set or cleared.
    if (version < 0) return;
    // The server's own fault: headers promise a body, then the connection
    // drops, so the client sees a transfer cut short.
    if (fault == PackageFault::DropConnection) {
        KVServerFault drop;
        drop.closeConnection = true;
        server.setFault(KVServerHost::CDN, "GET", packagePath(key, version), drop);
    } else {
        // Choices other than DropConnection clear the route's fault, so an earlier drop does not
        // outlast the switch.
        server.clearFault(KVServerHost::CDN, "GET", packagePath(key, version));
    }
}

void setManifestNotJSON(KVLocalServer& server, bool notJSON) {
    updateResourceState(server, [&](nlohmann::json& state) { state["manifestNotJSON"] = notJSON; });
}

// Counts by key across its versions; neither publish nor unpublish sets it back, and a key never
// asked for gives 0.
int downloadCount(KVLocalServer& server, const std::string& key) {
    return resourceState(server)["downloads"].value(key, 0);
}

// The bytes and type are copied into the handler, so the image does not depend on the "resource"
// state.
std::string publishImage(KVLocalServer& server, const std::string& name, const std::string& bytes,
                         const std::string& contentType, bool https) {
    const std::string path = "/qv-backend/images/" + name;
    server.route(KVServerHost::CDN, "GET", path, [bytes, contentType](const KVServerRequest&) {
        KVServerResponse response;
        response.body = bytes;
        response.contentType = contentType;
        response.headers.emplace_back("Cache-Control", "max-age=3600");
        return response;
    });
    return server.baseURL(KVServerHost::CDN, https) + path;
}

}  // namespace KVBrandResource
