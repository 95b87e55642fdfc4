// The resolver guard of every test program (ResolverGuard.h).
//
// The definitions below are the executable's own, so the dynamic linker binds
// every caller to them, libcurl's resolver thread included, ahead of the C
// library (and ahead of AddressSanitizer's interceptors, which come next in
// the search order and are reached through RTLD_NEXT like the C library).
#include "support/ResolverGuard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>

namespace {

struct GuardState {
    std::mutex mutex;
    std::vector<std::string> refused;
    std::set<std::string> expected;
};

GuardState& state() {
    static GuardState* s = new GuardState;  // never destroyed: lookups may come during exit
    return *s;
}

std::string lowered(const char* name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The loopback name the hosts file answers, and addresses on this machine.
// Nothing looser: "localhost." or "ip6-localhost" fall through to the name
// server wherever the hosts file does not list them exactly.
bool isLocal(const char* node) {
    if (!node) return true;  // a service of this machine (passive or loopback)
    const std::string name = lowered(node);
    if (name == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        const uint32_t a = ntohl(v4.s_addr);
        return (a >> 24) == 127 || a == INADDR_ANY;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6);
    return false;
}

// True when the lookup may go on; otherwise the name is kept.
bool admit(const char* node) {
    if (isLocal(node)) return true;
    std::lock_guard lock(state().mutex);
    state().refused.emplace_back(node);
    return false;
}

template <class F>
F next(const char* symbol) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, symbol));
}

class ResolverGuardCheck : public ::testing::Environment {
public:
    void TearDown() override {
        std::vector<std::string> faults;
        {
            std::lock_guard lock(state().mutex);
            for (const std::string& name : state().refused) {
                if (!state().expected.count(lowered(name.c_str()))) faults.push_back(name);
            }
        }
        for (const std::string& name : faults) {
            ADD_FAILURE() << "resolver guard: the name \"" << name
                          << "\" was looked up; tests may only reach this machine";
        }
    }
};

[[maybe_unused]] const auto* const kCheck = ::testing::AddGlobalTestEnvironment(new ResolverGuardCheck);

}  // namespace

namespace kvtest {

void expectRefusedLookup(const std::string& name) {
    std::lock_guard lock(state().mutex);
    state().expected.insert(lowered(name.c_str()));
}

std::vector<std::string> refusedLookups() {
    std::lock_guard lock(state().mutex);
    return state().refused;
}

}  // namespace kvtest

extern "C" {

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
    // A numeric-only lookup never asks a name server.
    const bool numericOnly = hints && (hints->ai_flags & AI_NUMERICHOST);
    if (!numericOnly && !admit(node)) return EAI_FAIL;
    using Fn = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Fn real = next<Fn>("getaddrinfo");
    return real(node, service, hints, res);
}

struct hostent* gethostbyname(const char* name) {
    if (!admit(name)) {
        h_errno = NO_RECOVERY;
        return nullptr;
    }
    using Fn = struct hostent* (*)(const char*);
    static const Fn real = next<Fn>("gethostbyname");
    return real(name);
}

int gethostbyname_r(const char* name, struct hostent* ret, char* buf, size_t buflen, struct hostent** result,
                    int* h_errnop) {
    if (!admit(name)) {
        *result = nullptr;
        if (h_errnop) *h_errnop = NO_RECOVERY;
        return 0;
    }
    using Fn = int (*)(const char*, struct hostent*, char*, size_t, struct hostent**, int*);
    static const Fn real = next<Fn>("gethostbyname_r");
    return real(name, ret, buf, buflen, result, h_errnop);
}

}  // extern "C"
