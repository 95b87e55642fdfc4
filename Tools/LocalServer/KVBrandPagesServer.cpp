/*
 * Serves small fixed HTML documents on the H5 host that exercise a web view: script messages,
 * dialogs, links, error statuses and a load that never ends. The routes are registered through one
 * wrapper, which first adds to a visit count and then calls the page's own function to build the
 * answer. The counts live in the server state under "pages", by member and then by page name, and
 * visits reads them back from there. Call install before loading an address made by pageURL.
 */
#include "LocalServer/KVBrandPagesServer.h"

#include <chrono>
#include <thread>

#include "LocalServer/KVServerSupport.h"

namespace KVBrandPages {

namespace {

using kvserver::kHTMLType;

// Shared by the route registration and pageURL, so the address handed out and the one served
// cannot drift apart.
const std::string kPagesPrefix = "/h5/pages/";

// Title, body and style go in as markup without escaping, which is what lets a body carry a script
// element. Callers must pass text that is already valid HTML.
std::string document(const std::string& title, const std::string& body, const std::string& style = "") {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
           "<title>" + title + "</title>" + (style.empty() ? "" : "<style>" + style + "</style>") +
           "</head><body>" + body + "</body></html>\n";
}

// A request without the header is counted under whatever header() gives for it, the same key that
// visits looks up by its member argument.
void count(KVLocalServer& server, const std::string& page, const KVServerRequest& request) {
    const std::string member = request.header("QV-Token");
    server.updateState([&](nlohmann::json& all) {
        auto& pages = all["pages"];
        // The state has no "pages" entry until the first visit, so it is made an object here
        // before it is indexed.
        if (!pages.is_object()) pages = nlohmann::json::object();
        auto& visits = pages[member][page];
        // Indexing creates a missing entry as null, so the first visit writes 1 and the next one
        // 2.
        visits = visits.is_number() ? visits.get<int>() + 1 : 1;
    });
}

// The route keeps its own copies of name and make, as the parameters are gone when a request
// arrives; the server is held by reference. Counting comes before make, so the 404 and 500 pages
// and endless.bin count as visits too.
void page(KVLocalServer& server, const std::string& name, std::function<KVServerResponse(const KVServerRequest&)> make) {
    server.route(KVServerHost::H5, "GET", kPagesPrefix + name, [&server, name, make](const KVServerRequest& request) {
        count(server, name, request);
        return make(request);
    });
}

// A missing, empty or unfit name is replaced as a whole, not trimmed: "pay_1" stays as it is,
// while "pay-1" gives "kvPage".
std::string handlerName(const KVServerRequest& request) {
    auto it = request.params.find("handler");
    std::string name = it == request.params.end() || it->second.empty() ? "kvPage" : it->second;
    // Only a plain identifier goes into the page's script.
    for (char c : name) {
        // The cast matters: isalnum is undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return "kvPage";
    }
    return name;
}

}  // namespace

void install(KVLocalServer& server) {
    page(server, "title.html", [](const KVServerRequest&) {
        return KVServerResponse::text(document("Korvane Pages", "<h1>Korvane</h1>"), kHTMLType);
    });
    // kvEcho is defined while the page is parsed, but the hello message waits for the load event.
    // A native test can therefore take hello as the sign that kvEcho can be called.
    page(server, "message.html", [](const KVServerRequest& request) {
        const std::string handler = "window.webkit.messageHandlers." + handlerName(request);
        const std::string script =
            "<script>"
            "window.kvEcho = function (value) { " + handler + ".postMessage({type: 'echo', value: value}); };"
            "window.addEventListener('load', function () {"
            "  " + handler + ".postMessage({type: 'hello', title: document.title, href: location.href,"
            "                               cookie: document.cookie});"
            "});"
            "</script>";
        return KVServerResponse::text(document("Message", "<p>message</p>" + script), kHTMLType);
    });
    // The dialogs block the script, so the title changes after the confirm is answered. Cancelling
    // it gives "confirmed:false".
    page(server, "alert.html", [](const KVServerRequest&) {
        const std::string script =
            "<script>"
            "window.addEventListener('load', function () {"
            "  alert('Hello from the page');"
            "  var ok = confirm('Go on?');"
            "  document.title = 'confirmed:' + ok;"
            "});"
            "</script>";
        return KVServerResponse::text(document("Alert", script), kHTMLType);
    });
    // The links are relative, so they resolve to the sibling pages under the same prefix.
    page(server, "links.html", [](const KVServerRequest&) {
        return KVServerResponse::text(
            document("Links", "<a id=\"first\" href=\"title.html\">first</a> <a id=\"second\" href=\"blank.html\">second</a>"),
            kHTMLType);
    });
    // A cancelled prompt returns null in JavaScript, so confirming and then cancelling the prompt
    // gives the title "answers:true:null".
    page(server, "panels.html", [](const KVServerRequest&) {
        const std::string script =
            "<script>"
            "window.addEventListener('load', function () {"
            "  alert('Hello from the page');"
            "  var ok = confirm('Go on?');"
            "  var name = prompt('Your name?', 'Korvane');"
            "  document.title = 'answers:' + ok + ':' + name;"
            "});"
            "</script>";
        return KVServerResponse::text(document("Panels", script), kHTMLType);
    });
    page(server, "missing.html", [](const KVServerRequest&) {
        return KVServerResponse::text(document("Not Found", "<h1>404</h1>"), kHTMLType, 404);
    });
    page(server, "error.html", [](const KVServerRequest&) {
        return KVServerResponse::text(document("Server Error", "<h1>500</h1>"), kHTMLType, 500);
    });
    // The page itself arrives whole; its image never ends, so neither does
    // the page's load. (A streamed HTML body would be held back by the
    // server's compression until the end that never comes.)
    page(server, "endless.html", [](const KVServerRequest&) {
        return KVServerResponse::text(document("Endless", "<p>loading</p><img src=\"endless.bin\">"), kHTMLType);
    });
    page(server, "endless.bin", [](const KVServerRequest&) {
        KVServerResponse response;
        response.contentType = "application/octet-stream";
        // Returning true asks for another chunk, so the body goes on. The pause holds it to about
        // 640 bytes a second and blocks the calling thread for that time.
        response.chunks = [](std::string& out) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            out += std::string(64, '\0');
            return true;
        };
        return response;
    });
    page(server, "blank.html", [](const KVServerRequest&) {
        return KVServerResponse::text(document("", "", "html,body{margin:0;background:#ffffff}"), kHTMLType);
    });
    // The body has no content to give it a height, so html and body are both stretched to the full
    // view.
    page(server, "red.html", [](const KVServerRequest&) {
        return KVServerResponse::text(document("Red", "", "html,body{margin:0;height:100%;background:#ff0000}"), kHTMLType);
    });
}

std::string pageURL(const KVLocalServer& server, const std::string& page, bool https) {
    return server.baseURL(KVServerHost::H5, https) + kPagesPrefix + page;
}

// Answers 0 for a member or page not seen yet. The contains checks must come first, because
// indexing a const JSON object with a missing key is undefined.
int visits(const KVLocalServer& server, const std::string& page, const std::string& member) {
    const auto pages = server.state("pages");
    if (!pages.is_object() || !pages.contains(member) || !pages[member].contains(page)) return 0;
    return pages[member][page].get<int>();
}

}  // namespace KVBrandPages
