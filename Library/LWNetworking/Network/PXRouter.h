// Routes of an object manager: named paths, paths of a model class per
// method, and paths of a class's relationships. A path pattern names object
// values with ":key" (a key path such as ":shop.id" reaches into child
// models); building a URL fills them from the object's JSON form, relative
// to the router's base URL.
//
// A value that is missing makes no URL (never a path with a hole in it).
// Routes escape the values they fill in unless told not to, so a value such
// as "1/../admin" or "a?b=c" stays one path segment.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LWNetworking/Network/PXRequestDescriptor.h"

struct PXRoute {
    std::optional<std::string> name;
    PXObjectClass objectClass;
    std::optional<std::string> relationshipName;
    PXRequestMethod method = PXRequestMethodAny;
    std::string pathPattern;
    bool shouldEscapePath = true;

    static PXRoute routeWithName(std::string name, std::string pathPattern, PXRequestMethod method);
    template <class M>
    static PXRoute routeWithClass(std::string pathPattern, PXRequestMethod method) {
        PXRoute route;
        route.objectClass = PXObjectClass::of<M>();
        route.pathPattern = std::move(pathPattern);
        route.method = method;
        return route;
    }
    template <class M>
    static PXRoute routeWithRelationshipName(std::string relationship, std::string pathPattern,
                                             PXRequestMethod method) {
        PXRoute route = routeWithClass<M>(std::move(pathPattern), method);
        route.relationshipName = std::move(relationship);
        return route;
    }
    bool isNamedRoute() const { return name.has_value(); }
    bool isClassRoute() const { return objectClass && !relationshipName; }
    bool isRelationshipRoute() const { return objectClass && relationshipName.has_value(); }
};

class PXRouteSet {
public:
    // False when a route of the same name, or of the same class (and
    // relationship) and method, is already there.
    bool addRoute(PXRoute route);
    void addRoutes(std::vector<PXRoute> routes);
    void removeRoutesNamed(const std::string& name);
    const std::vector<PXRoute>& allRoutes() const { return routes_; }

    const PXRoute* routeForName(const std::string& name) const;
    // The object's own class before its base classes; within one class the
    // exact method before a mask that holds it.
    const PXRoute* routeForObject(const LWHTTPModel& object, PXRequestMethod method) const;
    const PXRoute* routeForRelationship(const std::string& relationship, const LWHTTPModel& object,
                                        PXRequestMethod method) const;

private:
    std::vector<PXRoute> routes_;
};

class PXRouter {
public:
    explicit PXRouter(std::shared_ptr<NSURL> baseURL) : baseURL_(std::move(baseURL)) {}

    const std::shared_ptr<NSURL>& baseURL() const { return baseURL_; }
    PXRouteSet& routeSet() { return routeSet_; }
    const PXRouteSet& routeSet() const { return routeSet_; }

    // The named route's URL (its method through `method` when asked), filled
    // from the object when one is given.
    std::shared_ptr<NSURL> URLForRouteNamed(const std::string& name, PXRequestMethod* method,
                                            const std::shared_ptr<LWHTTPModel>& object) const;
    std::shared_ptr<NSURL> URLForObject(const LWHTTPModel& object, PXRequestMethod method) const;
    std::shared_ptr<NSURL> URLForRelationship(const std::string& relationship, const LWHTTPModel& object,
                                              PXRequestMethod method) const;

    // The route's URL: with an object, the pattern filled from it (the values
    // used in `values`); without one, the pattern as it stands.
    std::shared_ptr<NSURL> URLWithRoute(const PXRoute& route, const LWHTTPModel* object,
                                        nlohmann::json* values = nullptr) const;

    // The pattern filled from a JSON object; nullopt when a named value is
    // missing or null.
    static std::optional<std::string> interpolate(const std::string& pattern, const nlohmann::json& object,
                                                  bool escape, nlohmann::json* values = nullptr);
    // Whether a path (query left out unless the pattern has one) matches a
    // pattern; ":key" stands for one segment. `arguments` gets the matched
    // values.
    static bool pathMatchesPattern(const std::string& path, const std::string& pattern,
                                   nlohmann::json* arguments = nullptr);

private:
    std::shared_ptr<NSURL> baseURL_;
    PXRouteSet routeSet_;
};
