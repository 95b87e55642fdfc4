#include "LocalServer/KVBrandWebServer.h"

#include <string>

#include "LocalServer/KVLocalServer.h"

namespace {

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
           title + "</title></head><body style=\"margin:0\">" + body + "</body></html>";
}

// Content that covers the page, so it is never taken for a white page; it
// names the cookies the page sees, never their values (the session token).
std::string content(const std::string& title) {
    return page(title,
                "<div style=\"position:fixed;inset:0;background:#2a6f4e;color:#fff;font-size:32px\">" + title +
                    "<p id=\"cookies\"></p></div>"
                    "<script>document.getElementById('cookies').textContent="
                    "document.cookie.split('; ').map(function(c){return c.split('=')[0];}).join(', ');</script>");
}

KVServerResponse html(const std::string& body) {
    return KVServerResponse::text(body, "text/html;charset=UTF-8");
}

// Form bodies are "name=value" pairs; the page shows them as they came,
// with the characters HTML gives meaning to escaped.
std::string escapeHTML(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

namespace KVBrandWeb {

void install(KVLocalServer& server) {
    server.route(KVServerHost::H5, "GET", kStorePagePath, [](const KVServerRequest&) { return html(content(kStorePageTitle)); });
    server.route(KVServerHost::H5, "GET", kGamePagePath, [](const KVServerRequest&) { return html(content(kGamePageTitle)); });
    server.route(KVServerHost::H5, "GET", kBrandPagePath, [](const KVServerRequest&) { return html(content(kBrandPageTitle)); });
    server.route(KVServerHost::H5, "GET", kBlankPagePath, [](const KVServerRequest&) {
        return html(page("blank", "<div style=\"height:100vh;background:#fff\"></div>"));
    });
    server.route(KVServerHost::H5, "POST", kPostPagePath,
                 [](const KVServerRequest& request) { return html(content(escapeHTML(request.body))); });
}

}  // namespace KVBrandWeb
