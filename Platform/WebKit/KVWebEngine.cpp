#include "WebKit/KVWebEngine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Net/NSURLError.h"
#include "Foundation/KVJSONReading.h"

namespace kv::webkit {

namespace {

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "WebKit: %s\n", message.c_str());
    std::abort();
}

pid_t gXServer = 0;

void stopXServer() {
    if (gXServer <= 0) return;
    ::kill(gXServer, SIGTERM);
    int status = 0;
    ::waitpid(gXServer, &status, 0);
    gXServer = 0;
}

// A private X server for processes started without a display (tests, CI,
// the headless app): it picks a free display number itself and writes it to
// the pipe once it accepts clients, so nothing races another server for a
// number. It listens on its local socket only and dies with this process.
void startXServer() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) die("cannot make a pipe for the X server");
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) die("cannot start Xvfb");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    gXServer = pid;
    std::atexit(stopXServer);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) die("Xvfb did not start within 20 s");
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die("Xvfb exited before it was ready (is the xvfb package installed?)");
        number.append(buffer, static_cast<size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    number.erase(number.find('\n'));
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
}

// Delivers the engine's events (GLib's default main context) from the main
// run loop.
class GLibEventSource final : public RunLoopEventSource {
    static constexpr double kLongestTimedWait = 24 * 3600.0;

public:
    bool dispatchPending() override {
        int n = 0;
        // Bounded: a source that is always ready must not starve the loop.
        while (n < 100 && g_main_context_iteration(nullptr, FALSE)) ++n;
        return n > 0;
    }
    void wait(double seconds) override {
        // No deadline worth a timer (the application's loop waits without
        // one): the engine's own sources and the loop's wake end the wait.
        if (!(seconds < kLongestTimedWait)) {
            g_main_context_iteration(nullptr, TRUE);
            return;
        }
        const guint ms = static_cast<guint>(std::ceil(std::max(0.0, seconds) * 1000.0));
        GSource* timeout = g_timeout_source_new(ms);
        g_source_set_callback(timeout, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(timeout, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        g_source_destroy(timeout);
        g_source_unref(timeout);
    }
    void wake() override { g_main_context_wakeup(nullptr); }
};

}  // namespace

namespace {
bool started = false;
}  // namespace

bool isStarted() { return started; }

void ensureStarted() {
    if (started) return;
    if (!KVIsMainThread()) die("web views must be made on the main thread");
    started = true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) startXServer();
    // The process keeps the C locale for its own formatting and parsing.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) die("GTK cannot open the display");
    RunLoop::main().setEventSource(std::make_shared<GLibEventSource>());
}

std::optional<nlohmann::json> jsonFromValue(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) return nlohmann::json(nullptr);
    if (jsc_value_is_function(value)) return std::nullopt;
    char* text = jsc_value_to_json(value, 0);
    if (!text) return std::nullopt;
    auto parsed = KVJSONParse(text);
    g_free(text);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

NSErrorPtr errorFromGError(const GError* error, const std::string& failingURL) {
    const std::string message = error && error->message ? error->message : "";
    auto url = NSURL::URLWithString(failingURL);
    UserInfo info{{NSURLErrorFailingURLStringErrorKey, failingURL}};
    if (url) info[NSURLErrorFailingURLErrorKey] = url;
    if (!message.empty()) info[NSLocalizedDescriptionKey] = message;
    if (error && error->domain == WEBKIT_POLICY_ERROR) {
        return NSError::errorWithDomain("WebKitErrorDomain", error->code, std::move(info));
    }
    long code = NSURLErrorUnknown;
    if (!error) {
    } else if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
            case WEBKIT_NETWORK_ERROR_CANCELLED: code = NSURLErrorCancelled; break;
            case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: code = NSURLErrorUnsupportedURL; break;
            case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: code = NSURLErrorResourceUnavailable; break;
            default: break;
        }
    } else if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE: code = NSURLErrorCannotConnectToHost; break;
            case G_IO_ERROR_TIMED_OUT: code = NSURLErrorTimedOut; break;
            case G_IO_ERROR_CANCELLED: code = NSURLErrorCancelled; break;
            case G_IO_ERROR_BROKEN_PIPE: code = NSURLErrorNetworkConnectionLost; break;
            default: break;
        }
    } else if (error->domain == G_RESOLVER_ERROR) {
        code = NSURLErrorCannotFindHost;
    } else if (error->domain == G_TLS_ERROR) {
        code = NSURLErrorSecureConnectionFailed;
    }
    if (message.empty()) {
        if (auto standard = KVURLError(code, url)) info[NSLocalizedDescriptionKey] = standard->localizedDescription();
    }
    return NSError::errorWithDomain(NSURLErrorDomain, code, std::move(info));
}

// ------------------------------------------------------------ trust

namespace {

struct TrustList {
    std::vector<std::string> hosts;
    std::vector<GTlsCertificate*> certificates;
    std::vector<NSData> der;  // as given, to tell an unchanged list
};

// The lists by owner.
std::map<std::string, TrustList>& trust() {
    static auto* t = new std::map<std::string, TrustList>;  // used until exit, by contexts that outlive statics
    return *t;
}

GTlsCertificate* certificateFromDER(const NSData& der) {
    gchar* base64 = g_base64_encode(der.data(), der.size());
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    const std::string body = base64;
    g_free(base64);
    for (size_t i = 0; i < body.size(); i += 64) pem += body.substr(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
    return g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), nullptr);
}

std::vector<WebKitWebContext*>& contexts() {
    static auto* list = new std::vector<WebKitWebContext*>;
    return *list;
}

bool isTrustedBy(const TrustList& t, const std::string& host, GTlsCertificate* certificate) {
    for (GTlsCertificate* pinned : t.certificates) {
        if (g_tls_certificate_is_same(pinned, certificate)) return true;
        // A chain the pinned certificate signed: checked against it alone,
        // without the system's roots, and for the host's name.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GSocketConnectable* identity = g_network_address_new(host.c_str(), 443);
        const GTlsCertificateFlags flags = g_tls_certificate_verify(certificate, identity, pinned);
        G_GNUC_END_IGNORE_DEPRECATIONS
        g_object_unref(identity);
        if (flags == 0) return true;
    }
    return false;
}

}  // namespace

bool isTrustedCertificate(const std::string& host, GTlsCertificate* certificate) {
    if (!certificate) return false;
    for (const auto& [owner, t] : trust()) {
        if (std::find(t.hosts.begin(), t.hosts.end(), host) == t.hosts.end()) continue;
        if (isTrustedBy(t, host, certificate)) return true;
    }
    return false;
}

void applyTrust(WebKitWebContext* context) {
    for (const auto& [owner, t] : trust()) {
        for (const auto& host : t.hosts) {
            for (GTlsCertificate* certificate : t.certificates) {
                webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
            }
        }
    }
}

WKWebView* webViewFor(WebKitWebView* view) {
    return view ? static_cast<WKWebView*>(g_object_get_data(G_OBJECT(view), "kv-web-view")) : nullptr;
}

void registerContext(WebKitWebContext* context) {
    contexts().push_back(context);
    applyTrust(context);
}

void unregisterContext(WebKitWebContext* context) {
    auto& list = contexts();
    list.erase(std::remove(list.begin(), list.end(), context), list.end());
}

}  // namespace kv::webkit

void WKWebsiteDataStore::kvSetTrustedCertificates(const std::vector<std::string>& hosts,
                                                  const std::vector<NSData>& certificates, const std::string& owner) {
    auto& lists = kv::webkit::trust();
    auto& t = lists[owner];
    // Screens set the same list each time they open: nothing to decode again.
    if (t.hosts == hosts && t.der == certificates) {
        if (hosts.empty()) lists.erase(owner);
        return;
    }
    for (GTlsCertificate* c : t.certificates) g_object_unref(c);
    t.certificates.clear();
    t.hosts.clear();
    t.der.clear();
    if (hosts.empty()) {
        lists.erase(owner);
        return;
    }
    t.hosts = hosts;
    t.der = certificates;
    for (const auto& der : certificates) {
        if (GTlsCertificate* c = kv::webkit::certificateFromDER(der)) t.certificates.push_back(c);
    }
    // Contexts keep what they were allowed; a later list adds to it. The
    // error handler asks the current list, so withdrawn hosts are refused on
    // chains, but an exact certificate once allowed for a host stays allowed
    // in that context.
    for (WebKitWebContext* context : kv::webkit::contexts()) kv::webkit::applyTrust(context);
}
