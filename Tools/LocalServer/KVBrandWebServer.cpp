#include "LocalServer/KVBrandWebServer.h"

#include <string>

#include "LocalServer/KVLocalServer.h"
#include "LocalServer/KVServerSupport.h"

namespace {

using kvserver::escapeHTML;
using kvserver::param;

std::string webDocument(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
           title + "</title></head><body style=\"margin:0\">" + body + "</body></html>";
}

// Content that covers the page, so it is never taken for a white page; it
// names the cookies the page sees, never their values (the session token).
std::string content(const std::string& title) {
    return webDocument(title,
                "<div style=\"position:fixed;inset:0;background:#2a6f4e;color:#fff;font-size:32px\">" + title +
                    "<p id=\"cookies\"></p></div>"
                    "<script>document.getElementById('cookies').textContent="
                    "document.cookie.split('; ').map(function(c){return c.split('=')[0];}).join(', ');</script>");
}

KVServerResponse html(const std::string& body) {
    return KVServerResponse::text(body, kvserver::kHTMLType);
}

// The page the app opens once the cashier has answered: the order and
// whether it was paid, as the app put them into the address.
std::string payResultPage(const KVServerRequest& request) {
    const bool paid = param(request, "isSuc") == "1";
    const std::string state = paid ? KVBrandWeb::kPaidStateText : KVBrandWeb::kUnpaidStateText;
    return webDocument(KVBrandWeb::kPayResultPageTitle,
                std::string("<div style=\"position:fixed;inset:0;padding-top:120px;text-align:center;background:") +
                    (paid ? "#2a6f4e" : "#8a3b2e") + ";color:#fff;font-size:24px\">" +
                    "<p id=\"payState\" style=\"font-size:40px;margin:0 0 24px\">" + state + "</p>" +
                    "<p>订单号：<span id=\"orderId\">" + escapeHTML(param(request, "orderId")) + "</span></p></div>");
}

}  // namespace

namespace KVBrandWeb {

void install(KVLocalServer& server) {
    server.route(KVServerHost::H5, "GET", kStorePagePath, [](const KVServerRequest&) { return html(content(kStorePageTitle)); });
    server.route(KVServerHost::H5, "GET", kGamePagePath, [](const KVServerRequest&) { return html(content(kGamePageTitle)); });
    server.route(KVServerHost::H5, "GET", kBrandPagePath, [](const KVServerRequest&) { return html(content(kBrandPageTitle)); });
    server.route(KVServerHost::H5, "GET", kBlankPagePath, [](const KVServerRequest&) {
        return html(webDocument("blank", "<div style=\"height:100vh;background:#fff\"></div>"));
    });
    server.route(KVServerHost::H5, "POST", kPostPagePath,
                 [](const KVServerRequest& request) { return html(content(escapeHTML(request.body))); });
    server.route(KVServerHost::H5, "GET", kPayResultPagePath,
                 [](const KVServerRequest& request) { return html(payResultPage(request)); });
}

}  // namespace KVBrandWeb
