/*
 * Picks a route and turns its path pattern into a URL. PXRouteSet keeps routes in the order they
 * were added and finds one by name, or by object class, method and relationship; PXRouter then
 * fills the pattern from the object's JSON form and builds the URL relative to its base. A null
 * URL can mean that no route was found or that a value was missing. pathMatchesPattern goes the
 * other way, from a path back to the values in it.
 */
#include "LWNetworking/Network/PXRouter.h"

#include <cctype>

#include "LWNetworking/Network/PXRequestProvider.h"

PXRoute PXRoute::routeWithName(std::string name, std::string pathPattern, PXRequestMethod method) {
    PXRoute route;
    route.name = std::move(name);
    route.pathPattern = std::move(pathPattern);
    route.method = method;
    return route;
}

bool PXRouteSet::addRoute(PXRoute route) {
    for (const PXRoute& existing : routes_) {
        // A name is unique whatever the method; an unnamed route is compared with unnamed ones
        // only, by class, relationship and method. Methods must be equal to clash, so a mask and
        // one of its single methods can stand side by side, and bestRoute() chooses between them.
        if (route.name && existing.name == route.name) return false;
        if (!route.name && !existing.name && existing.objectClass.name == route.objectClass.name &&
            existing.relationshipName == route.relationshipName && existing.method == route.method)
            return false;
    }
    routes_.push_back(std::move(route));
    return true;
}

// Duplicates are dropped without a word: the route added first stays.
void PXRouteSet::addRoutes(std::vector<PXRoute> routes) {
    for (auto& route : routes) addRoute(std::move(route));
}

void PXRouteSet::removeRoutesNamed(const std::string& name) {
    std::erase_if(routes_, [&](const PXRoute& r) { return r.name == name; });
}

// The pointer leads into routes_, so adding or removing routes can invalidate it; the same holds
// for the other lookups.
const PXRoute* PXRouteSet::routeForName(const std::string& name) const {
    for (const PXRoute& route : routes_)
        if (route.name == name) return &route;
    return nullptr;
}

namespace {

// Exact class before base class, exact method before a mask holding it.
const PXRoute* bestRoute(const std::vector<PXRoute>& routes, const LWHTTPModel& object, PXRequestMethod method,
                         const std::optional<std::string>& relationship) {
    // Passes 0 and 1 take the object's own class, 2 and 3 also its base classes; even passes want
    // the same method, odd ones any shared method bit. An own-class route with a mask (pass 1)
    // therefore beats a base-class route with the exact method (pass 2). Within a pass the route
    // added first wins.
    for (int pass = 0; pass < 4; ++pass) {
        const bool exactClass = pass < 2;
        const bool exactMethod = pass % 2 == 0;
        for (const PXRoute& route : routes) {
            // Named routes are never chosen by class. A class lookup passes nullopt as
            // relationship, which keeps relationship routes out of it.
            if (route.name || !route.objectClass || route.relationshipName != relationship) continue;
            if (exactClass ? !route.objectClass.isMemberOf(object) : !route.objectClass.isKindOf(object)) continue;
            if (exactMethod ? route.method != method : !(route.method & method)) continue;
            return &route;
        }
    }
    return nullptr;
}

// Walks one object level per dot: "shop.id" reads "shop", then "id" inside it. A missing key, or a
// step into something that is not an object, gives nullptr. The result points into root and lives
// no longer than it does.
const nlohmann::json* routedValueAtKeyPath(const nlohmann::json& root, const std::string& keyPath) {
    const nlohmann::json* node = &root;
    size_t start = 0;
    for (;;) {
        const size_t dot = keyPath.find('.', start);
        const std::string key = keyPath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object() || !node->contains(key)) return nullptr;
        node = &(*node)[key];
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
}

bool isKeyCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::vector<std::string> pathSegments(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

const PXRoute* PXRouteSet::routeForObject(const LWHTTPModel& object, PXRequestMethod method) const {
    return bestRoute(routes_, object, method, std::nullopt);
}

const PXRoute* PXRouteSet::routeForRelationship(const std::string& relationship, const LWHTTPModel& object,
                                                PXRequestMethod method) const {
    return bestRoute(routes_, object, method, relationship);
}

std::optional<std::string> PXRouter::interpolate(const std::string& pattern, const nlohmann::json& object,
                                                 bool escape, nlohmann::json* values) {
    std::string out;
    nlohmann::json used = nlohmann::json::object();
    for (size_t i = 0; i < pattern.size();) {
        if (pattern[i] != ':' || i + 1 >= pattern.size() || !isKeyCharacter(pattern[i + 1])) {
            out += pattern[i++];
            continue;
        }
        size_t end = i + 1;
        while (end < pattern.size() && isKeyCharacter(pattern[end])) ++end;
        std::string key = pattern.substr(i + 1, end - i - 1);
        // With "/shops/:id." and id 7 the scan takes "id." as the key; the dot is given back, end
        // moves from 11 to 10, and the result is "/shops/7.".
        while (!key.empty() && key.back() == '.') {  // a sentence's full stop is not part of the key
            key.pop_back();
            --end;
        }
        const nlohmann::json* value = routedValueAtKeyPath(object, key);
        if (!value || value->is_null()) return std::nullopt;
        // dump() would put quotes around a string, so strings are taken raw; a number or boolean
        // becomes its JSON text.
        const std::string text = value->is_string() ? value->get<std::string>() : value->dump();
        // Stored under the whole key path, so ":shop.id" yields a flat entry "shop.id" and no
        // nested object.
        used[key] = *value;
        out += escape ? PXRequestProvider::percentEncode(text) : text;
        i = end;
    }
    if (values) *values = std::move(used);
    return out;
}

// Compares segment by segment after dropping one leading slash from each side. "/shops/7?x=1"
// against "shops/:id" matches with id "7", while "/shops/7/" fails because its trailing slash adds
// an empty third segment. The values are strings exactly as they stand in the path, percent
// escapes included.
bool PXRouter::pathMatchesPattern(const std::string& path, const std::string& pattern, nlohmann::json* arguments) {
    std::string subject = path;
    if (pattern.find('?') == std::string::npos) subject = subject.substr(0, subject.find('?'));
    auto trim = [](std::string text) {
        if (!text.empty() && text.front() == '/') text.erase(0, 1);
        return text;
    };
    const auto given = pathSegments(trim(subject));
    const auto wanted = pathSegments(trim(pattern));
    if (given.size() != wanted.size()) return false;
    nlohmann::json matched = nlohmann::json::object();
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& want = wanted[i];
        if (want.size() > 1 && want[0] == ':') {
            if (given[i].empty()) return false;
            matched[want.substr(1)] = given[i];
        } else if (want != given[i]) {
            return false;
        }
    }
    if (arguments) *arguments = std::move(matched);
    return true;
}

std::shared_ptr<NSURL> PXRouter::URLWithRoute(const PXRoute& route, const LWHTTPModel* object,
                                              nlohmann::json* values) const {
    std::string path = route.pathPattern;
    if (object) {
        // When a value is missing, `values` is left as the caller had it.
        auto filled = interpolate(route.pathPattern, object->modelToJSONObject(), route.shouldEscapePath, values);
        if (!filled) return nullptr;
        path = *filled;
    } else if (values) {
        *values = nullptr;
    }
    return NSURL::URLWithString(path, baseURL_);
}

std::shared_ptr<NSURL> PXRouter::URLForRouteNamed(const std::string& name, PXRequestMethod* method,
                                                  const std::shared_ptr<LWHTTPModel>& object) const {
    const PXRoute* route = routeSet_.routeForName(name);
    if (!route) return nullptr;
    // Set before the URL is built, so the caller gets the method even when a missing value makes
    // the result null.
    if (method) *method = route->method;
    return URLWithRoute(*route, object.get());
}

std::shared_ptr<NSURL> PXRouter::URLForObject(const LWHTTPModel& object, PXRequestMethod method) const {
    const PXRoute* route = routeSet_.routeForObject(object, method);
    return route ? URLWithRoute(*route, &object) : nullptr;
}

std::shared_ptr<NSURL> PXRouter::URLForRelationship(const std::string& relationship, const LWHTTPModel& object,
                                                    PXRequestMethod method) const {
    const PXRoute* route = routeSet_.routeForRelationship(relationship, object, method);
    return route ? URLWithRoute(*route, &object) : nullptr;
}
