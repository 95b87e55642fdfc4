#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSURL.h"

struct NSURLQueryItem {
    std::string name;
    std::optional<std::string> value;  // nullopt: "name" without "="
    bool operator==(const NSURLQueryItem&) const = default;
};

// Builds and takes apart URLs component by component. Plain accessors are
// percent-decoded; setters of the plain forms encode with the component's
// allowed set. Absent components are nullopt.
class NSURLComponents {
public:
    NSURLComponents() = default;
    // nullopt when the string is not a valid URL (as NSURL::URLWithString).
    static std::optional<NSURLComponents> componentsWithString(const std::string& string);
    static NSURLComponents componentsWithURL(const NSURL& url);

    std::shared_ptr<NSURL> URL() const;     // nullptr when the parts do not form a URL
    std::optional<std::string> string() const;

    std::optional<std::string> scheme() const { return parts_.scheme; }
    void setScheme(std::optional<std::string> scheme) { parts_.scheme = std::move(scheme); }
    std::optional<std::string> user() const;
    void setUser(const std::optional<std::string>& user);
    std::optional<std::string> password() const;
    void setPassword(const std::optional<std::string>& password);
    std::optional<std::string> host() const;
    void setHost(const std::optional<std::string>& host);
    std::optional<int> port() const;
    void setPort(std::optional<int> port);
    std::string path() const;
    void setPath(const std::string& path);
    std::string percentEncodedPath() const { return parts_.path; }
    void setPercentEncodedPath(std::string path) { parts_.path = std::move(path); }
    std::optional<std::string> query() const;
    void setQuery(const std::optional<std::string>& query);
    std::optional<std::string> percentEncodedQuery() const { return parts_.query; }
    void setPercentEncodedQuery(std::optional<std::string> query) { parts_.query = std::move(query); }
    std::optional<std::string> fragment() const;
    void setFragment(const std::optional<std::string>& fragment);

    // The query split at "&" and at the first "=" of each piece, names and
    // values percent-decoded ("+" stays "+"); nullopt when there is no query.
    std::optional<std::vector<NSURLQueryItem>> queryItems() const;
    // Builds the query from items in order. Names and values are encoded
    // with the query set minus "&", "#" and "+" (and "=" in names), so each
    // item reads back unchanged. nullopt removes the query.
    void setQueryItems(const std::optional<std::vector<NSURLQueryItem>>& items);

private:
    NSURL::Parts parts_;
};
