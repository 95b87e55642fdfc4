// Path matching throughput of the pattern tree, next to two references that
// need no tree: an exact-match hash table of the concrete paths (the ceiling for
// literal lookups) and a list of anchored expressions tried in order (what a
// router without a tree does).
//
// Three sets, each matched path by path in a cycle (every path is a hit):
//   app     48 routes of the app: single-segment hosts and a few nested
//           routes with placeholders
//   static  1,000 literal paths of two to four segments
//   slugs   1,000 patterns, half ".../{id}", half ".../{id:\d+}/<word>"
// Counters are matches per second (items_per_second); BM_RouterAgainstHashTable
// prints the tree and the whole URL call beside the hash table and the ratios.
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LWR3/LWR3.h"
#include "LWR3/LWR3PathMatcher.h"

namespace {

struct Route {
    std::string pattern;
    std::string path;  // a concrete path that belongs to the pattern
};

// ------------------------------------------------------------------- the sets

std::vector<Route> appRoutes() {
    const char* hosts[] = {
        "about",
        "addresseditor",
        "addressmanagement",
        "certification",
        "faceauth",
        "idcardauth",
        "shoppingcart",
        "testCommodity",
        "feedback",
        "homepage",
        "invoice",
        "login",
        "categorymall",
        "mall",
        "mine",
        "placeorder",
        "ordercancelprg",
        "pickupcity",
        "orderdetail",
        "orderlist",
        "composeorder",
        "payresult",
        "orderqrcode",
        "qvpaysdk",
        "reservationChoose",
        "reservationdetail",
        "reservationentrance",
        "reservationIndexentrance",
        "reservationlist",
        "reserve",
        "search",
        "accountmanage",
        "protocol",
        "setting",
        "permissionmanage",
        "personalinfo",
        "changeshop",
        "nearbyshops",
        "selectshop",
        "tabgame",
        "tabstore",
        "onlineshops",
    };
    std::vector<Route> routes;
    for (const char* host : hosts) routes.push_back({std::string("/") + host, std::string("/") + host});
    routes.push_back({"/order/detail/{id}", "/order/detail/A20240117"});
    routes.push_back({"/order/{orderId:\\d+}/invoice", "/order/88120/invoice"});
    routes.push_back({"/shop/{shopId}/goods/{goodsId:\\d+}", "/shop/sh-301/goods/7781"});
    routes.push_back({"/video/{vid:[a-z0-9]+}", "/video/v9x2k"});
    routes.push_back({"/reservation/{id:\\d+}", "/reservation/4410"});
    routes.push_back({"/user/{uid}/address/{aid:\\d+}", "/user/u77/address/3"});
    return routes;
}

const std::vector<std::string>& words() {
    static const std::vector<std::string> list = {
        "account",  "activity", "address",  "album",  "api",      "apply",   "banner",  "brand",   "cart",
        "catalog",  "category", "channel",  "city",   "comment",  "config",  "coupon",  "detail",  "device",
        "discount", "edit",     "entrance", "event",  "favorite", "feed",    "goods",   "history", "home",
        "image",    "index",    "invoice",  "item",   "list",     "mall",    "member",  "message", "notice",
        "order",    "page",     "pay",      "points", "price",    "profile", "promo",   "rank",    "refund",
        "region",   "reserve",  "review",   "search", "service",  "setting", "share",   "shop",    "sku",
        "store",    "tag",      "ticket",   "topic",  "user",     "video",   "voucher", "wallet",
    };
    return list;
}

std::vector<Route> staticRoutes(size_t count) {
    std::mt19937 random(20240117);
    const auto& w = words();
    std::uniform_int_distribution<size_t> pick(0, w.size() - 1), depth(2, 4);
    std::set<std::string> seen;
    std::vector<Route> routes;
    while (routes.size() < count) {
        std::string path;
        for (size_t i = depth(random); i > 0; --i) path += "/" + w[pick(random)];
        if (seen.insert(path).second) routes.push_back({path, path});
    }
    return routes;
}

std::vector<Route> slugRoutes(size_t count) {
    std::mt19937 random(42);
    const auto& w = words();
    std::uniform_int_distribution<size_t> pick(0, w.size() - 1);
    std::set<std::string> seen;
    std::vector<Route> routes;
    while (routes.size() < count) {
        const std::string prefix = "/" + w[pick(random)] + "/" + w[pick(random)] + "/";
        if (!seen.insert(prefix).second) continue;
        if (routes.size() % 2 == 0) {
            routes.push_back({prefix + "{id}", prefix + "ab12cd"});
        } else {
            const std::string tail = w[pick(random)];
            routes.push_back({prefix + "{id:\\d+}/" + tail, prefix + "1234567/" + tail});
        }
    }
    return routes;
}

// ----------------------------------------------------------------- the tree

class TreeSet {
public:
    explicit TreeSet(const std::vector<Route>& routes) : routes_(routes), root_(LWR3NodeCreate(10)) {
        std::string error;
        for (const Route& route : routes_) {
            if (!LWR3TreeInsertPath(root_.get(), route.pattern.data(), route.pattern.size(), nullptr,
                                    const_cast<Route*>(&route), &error)) {
                std::fprintf(stderr, "insert %s: %s\n", route.pattern.c_str(), error.c_str());
                std::abort();
            }
        }
        if (LWR3TreeCompile(root_.get(), &error) != 0) {
            std::fprintf(stderr, "compile: %s\n", error.c_str());
            std::abort();
        }
        for (const Route& route : routes_) {
            const LWR3Node* found = LWR3TreeMatch(root_.get(), route.path.data(), route.path.size(), nullptr, nullptr);
            if (!found || found->data != &route) {
                std::fprintf(stderr, "tree: %s does not find %s\n", route.path.c_str(), route.pattern.c_str());
                std::abort();
            }
        }
    }
    const LWR3Node* root() const { return root_.get(); }
    const std::vector<Route>& routes() const { return routes_; }

private:
    std::vector<Route> routes_;
    LWR3NodePtr root_;
};

// ------------------------------------------------------------ the references

// Every pattern as its own anchored expression, tried in registration order.
class ExpressionList {
public:
    explicit ExpressionList(const std::vector<Route>& routes) : routes_(routes) {
        for (const Route& route : routes_) {
            // {name} -> ([^/]+), {name:pattern} -> (pattern); the sets hold no nested braces.
            std::string source;
            size_t at = 0;
            for (size_t open; (open = route.pattern.find('{', at)) != std::string::npos;) {
                const size_t close = route.pattern.find('}', open);
                const size_t colon = route.pattern.find(':', open);
                source += route.pattern.substr(at, open - at);
                if (colon < close) {
                    source.push_back('(');
                    source.append(route.pattern, colon + 1, close - colon - 1);
                    source.push_back(')');
                } else {
                    source += "([^/]+)";
                }
                at = close + 1;
            }
            source += route.pattern.substr(at);
            int code = 0;
            PCRE2_SIZE offset = 0;
            pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                           PCRE2_ANCHORED | PCRE2_ENDANCHORED, &code, &offset, nullptr);
            if (!re) std::abort();
            pcre2_jit_compile(re, PCRE2_JIT_COMPLETE);
            expressions_.emplace_back(re);
        }
        data_.reset(pcre2_match_data_create(16, nullptr));
        for (const Route& route : routes_) {
            if (match(route.path) != &route) {
                std::fprintf(stderr, "list: %s does not find %s\n", route.path.c_str(), route.pattern.c_str());
                std::abort();
            }
        }
    }

    const Route* match(const std::string& path) const {
        for (size_t i = 0; i < expressions_.size(); ++i) {
            if (pcre2_match(expressions_[i].get(), reinterpret_cast<PCRE2_SPTR>(path.data()), path.size(), 0, 0,
                            data_.get(), nullptr) > 0) {
                return &routes_[i];
            }
        }
        return nullptr;
    }

private:
    struct CodeFree {
        void operator()(pcre2_code* c) const { pcre2_code_free(c); }
    };
    struct DataFree {
        void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
    };
    std::vector<Route> routes_;
    std::vector<std::unique_ptr<pcre2_code, CodeFree>> expressions_;
    std::unique_ptr<pcre2_match_data, DataFree> data_;
};

// ------------------------------------------------------------------ runners

const std::vector<Route>& setNamed(int set) {
    static const std::vector<Route> app = appRoutes();
    static const std::vector<Route> literal = staticRoutes(1000);
    static const std::vector<Route> slugs = slugRoutes(1000);
    return set == 0 ? app : set == 1 ? literal : slugs;
}

const char* const kSetNames[] = {"app48", "static1000", "slugs1000"};

void BM_LWR3Tree(benchmark::State& state) {
    const TreeSet tree(setNamed(static_cast<int>(state.range(0))));
    const auto& routes = tree.routes();
    size_t i = 0;
    for (auto _ : state) {
        const Route& r = routes[i];
        if (++i == routes.size()) i = 0;
        benchmark::DoNotOptimize(LWR3TreeMatch(tree.root(), r.path.data(), r.path.size(), nullptr, nullptr));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(kSetNames[state.range(0)]);
}

void BM_LWR3TreeWithCaptures(benchmark::State& state) {
    const TreeSet tree(setNamed(static_cast<int>(state.range(0))));
    const auto& routes = tree.routes();
    LWR3CaptureDictionary captures;
    size_t i = 0;
    for (auto _ : state) {
        const Route& r = routes[i];
        if (++i == routes.size()) i = 0;
        captures.clear();
        benchmark::DoNotOptimize(LWR3TreeMatch(tree.root(), r.path.data(), r.path.size(), nullptr, &captures));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(kSetNames[state.range(0)]);
}

// The whole matcher as the router calls it: URL parse, scheme tree, captures
// (as views into the URL, which the router copies only for the route it shows).
class BenchRegistration : public NSObject {
public:
    explicit BenchRegistration(std::string url) : urls_{std::move(url)} {}
    const std::vector<std::string>& urls() const { return urls_; }

private:
    std::vector<std::string> urls_;
};

void BM_LWR3PathMatcherURL(benchmark::State& state) {
    const auto& routes = setNamed(static_cast<int>(state.range(0)));
    LWR3PathMatcher matcher;
    std::vector<std::string> urls;
    for (const Route& route : routes) {
        matcher.addLWControllerRouterConfig(std::make_shared<BenchRegistration>("zuderezado:/" + route.pattern));
        urls.push_back("zuderezado:/" + route.path);
    }
    matcher.compile();
    LWR3Captures params;
    size_t i = 0;
    for (auto _ : state) {
        const std::string& url = urls[i];
        if (++i == urls.size()) i = 0;
        benchmark::DoNotOptimize(matcher.matchURLMatchedParams(std::string_view(url), params));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(kSetNames[state.range(0)]);
}

// The hash-table reference: every concrete path of the set as a key.
void BM_HashTable(benchmark::State& state) {
    const auto& routes = setNamed(static_cast<int>(state.range(0)));
    std::unordered_map<std::string_view, const Route*> table;
    for (const Route& route : routes) table.emplace(route.path, &route);
    size_t i = 0;
    for (auto _ : state) {
        const Route& r = routes[i];
        if (++i == routes.size()) i = 0;
        benchmark::DoNotOptimize(table.find(r.path));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(kSetNames[state.range(0)]);
}

// Processor time of this thread: the machine may be shared, and time spent
// waiting for a processor is nobody's lookup.
std::chrono::nanoseconds threadTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The whole call's hash-table reference does the same work as the call: the
// key is the whole URL, and a hit gives the placeholder values (as views into
// the URL, where the route's pattern puts them) beside the route.
class URLHashTable {
public:
    struct Hit {
        const Route* route;
        std::vector<std::pair<std::string_view, std::pair<size_t, size_t>>> captures;  // name, offset and length
    };

    URLHashTable(const std::vector<Route>& routes, const std::vector<std::string>& urls, const TreeSet& tree) {
        hits_.reserve(routes.size());
        for (size_t i = 0; i < routes.size(); ++i) {
            Hit& hit = hits_.emplace_back(Hit{&routes[i], {}});
            LWR3Captures views;
            LWR3TreeMatch(tree.root(), routes[i].path, &views);
            const size_t base = urls[i].size() - routes[i].path.size();
            for (const LWR3Capture& c : views)
                hit.captures.push_back({c.name, {base + static_cast<size_t>(c.value.data() - routes[i].path.data()),
                                                 c.value.size()}});
            table_.emplace(urls[i], &hit);
        }
    }

    const Route* find(std::string_view url, LWR3Captures& captures) const {
        captures.clear();
        const auto found = table_.find(url);
        if (found == table_.end()) return nullptr;
        for (const auto& [name, at] : found->second->captures) captures.add(name, url.substr(at.first, at.second));
        return found->second->route;
    }

private:
    std::vector<Hit> hits_;
    std::unordered_map<std::string_view, const Hit*> table_;
};

// The three side by side on one set, so a single run shows the ratios: each
// iteration looks every path of the set up in the hash table, in the tree
// alone, and through the matcher's whole URL call (each pass over at least
// 2,048 lookups, so the clock's cost vanishes), timing each pass in thread
// time. The counters are nanoseconds per lookup and the ratios:
//   tree/hash      the tree against the table of paths, neither taking the
//                  placeholder values
//   url/hash       the whole call (URL, scheme, tree, values as views)
//                  against that same table of paths
//   url/hash_url   the whole call against a table of whole URLs that also
//                  gives the values (URLHashTable): the same work on both sides
void BM_RouterAgainstHashTable(benchmark::State& state) {
    const auto& routes = setNamed(static_cast<int>(state.range(0)));
    std::unordered_map<std::string_view, const Route*> table;
    for (const Route& route : routes) table.emplace(route.path, &route);
    const TreeSet tree(routes);
    LWR3PathMatcher matcher;
    std::vector<std::string> urls;
    for (const Route& route : routes) {
        matcher.addLWControllerRouterConfig(std::make_shared<BenchRegistration>("zuderezado:/" + route.pattern));
        urls.push_back("zuderezado:/" + route.path);
    }
    matcher.compile();
    const URLHashTable urlTable(routes, urls, tree);
    LWR3Captures params;
    const size_t rounds = std::max<size_t>(1, 2048 / routes.size());

    std::chrono::nanoseconds hash{}, treeOnly{}, url{}, hashURL{};
    for (auto _ : state) {
        const auto t0 = threadTime();
        for (size_t k = 0; k < rounds; ++k)
            for (const Route& r : routes) benchmark::DoNotOptimize(table.find(r.path));
        const auto t1 = threadTime();
        for (size_t k = 0; k < rounds; ++k)
            for (const Route& r : routes)
                benchmark::DoNotOptimize(LWR3TreeMatch(tree.root(), r.path.data(), r.path.size(), nullptr, nullptr));
        const auto t2 = threadTime();
        for (size_t k = 0; k < rounds; ++k)
            for (const std::string& u : urls)
                benchmark::DoNotOptimize(matcher.matchURLMatchedParams(std::string_view(u), params));
        const auto t3 = threadTime();
        for (size_t k = 0; k < rounds; ++k)
            for (const std::string& u : urls) benchmark::DoNotOptimize(urlTable.find(u, params));
        const auto t4 = threadTime();
        hash += t1 - t0;
        treeOnly += t2 - t1;
        url += t3 - t2;
        hashURL += t4 - t3;
    }
    const double lookups =
        static_cast<double>(state.iterations()) * static_cast<double>(rounds) * static_cast<double>(routes.size());
    const auto perLookup = [lookups](std::chrono::nanoseconds d) { return static_cast<double>(d.count()) / lookups; };
    state.counters["hash_ns"] = perLookup(hash);
    state.counters["tree_ns"] = perLookup(treeOnly);
    state.counters["url_ns"] = perLookup(url);
    state.counters["tree/hash"] = perLookup(treeOnly) / perLookup(hash);
    state.counters["url/hash"] = perLookup(url) / perLookup(hash);
    state.counters["hash_url_ns"] = perLookup(hashURL);
    state.counters["url/hash_url"] = perLookup(url) / perLookup(hashURL);
    state.SetItemsProcessed(static_cast<int64_t>(lookups));
    state.SetLabel(kSetNames[state.range(0)]);
}

void BM_ExpressionList(benchmark::State& state) {
    const ExpressionList list(setNamed(static_cast<int>(state.range(0))));
    const auto& routes = setNamed(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        const Route& r = routes[i];
        if (++i == routes.size()) i = 0;
        benchmark::DoNotOptimize(list.match(r.path));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(kSetNames[state.range(0)]);
}

}  // namespace

BENCHMARK(BM_LWR3Tree)->DenseRange(0, 2);
BENCHMARK(BM_LWR3TreeWithCaptures)->DenseRange(0, 2);
BENCHMARK(BM_LWR3PathMatcherURL)->DenseRange(0, 2);
BENCHMARK(BM_HashTable)->DenseRange(0, 2);
BENCHMARK(BM_RouterAgainstHashTable)->DenseRange(0, 2);
BENCHMARK(BM_ExpressionList)->DenseRange(0, 2);
