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

// A web tab's page: its style and body, and the script that keeps the top
// (the element with the id "top") clear of the status bar when the app shows
// the page full screen.
std::string tabPage(const std::string& title, const std::string& style, const std::string& body) {
    // The app information arrives before the page's own scripts run.
    const std::string safeArea =
        "<script>(function(){var b=window.JQMessageBridge,e=b&&b.appInfo&&b.appInfo.env;"
        "if(e&&e.fullScreen&&e.safeAreaStatusBar>0)"
        "document.getElementById('top').style.paddingTop=(18+Number(e.safeAreaStatusBar))+'px';})();</script>";
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>" +
           title + "</title><style>" + style + "</style></head><body>" + body + safeArea + "</body></html>";
}

// The store tab's page: the brand's stores and what happens in them. Shown
// full screen the page keeps clear of the status bar itself, as the brand's
// pages do, by the status bar height the app hands it ("safeAreaStatusBar"
// of the app information); opened with a navigation bar it needs no room.
// Everything on it is fixed text, so two visits look the same.
std::string storePage() {
    static const std::string style =
        "*{box-sizing:border-box}"
        "body{margin:0;background:#f4f1ec;color:#333;font-family:sans-serif;-webkit-text-size-adjust:none}"
        "header{background:linear-gradient(160deg,#c8102e,#8e0b20);color:#fff;padding:18px 20px 26px}"
        "header h1{margin:0;font-size:24px;font-weight:600;letter-spacing:2px}"
        "header p{margin:8px 0 0;font-size:13px;opacity:.85}"
        "section{margin:12px;padding:14px 16px;background:#fff;border-radius:10px}"
        "section h2{margin:0 0 10px;font-size:16px;font-weight:600;color:#222}"
        "section h2:before{content:'';display:inline-block;width:4px;height:14px;margin-right:8px;"
        "vertical-align:-1px;border-radius:2px;background:#c8102e}"
        ".story{margin:0;font-size:14px;line-height:1.7;color:#555}"
        ".event{display:flex;align-items:center;padding:10px 0;border-top:1px solid #f0ebe4}"
        ".event:first-of-type{border-top:0}"
        ".date{flex:none;width:48px;height:48px;margin-right:12px;border-radius:8px;background:#fbeaea;color:#c8102e;"
        "text-align:center;font-size:11px;line-height:1.2;padding-top:7px}"
        ".date b{display:block;font-size:18px}"
        ".event h3{margin:0;font-size:15px;font-weight:500}"
        ".event p{margin:4px 0 0;font-size:12px;color:#888}"
        ".services{display:flex;justify-content:space-between;text-align:center;font-size:12px;color:#555}"
        ".services i{display:block;width:40px;height:40px;margin:0 auto 6px;border-radius:50%;font-style:normal;"
        "line-height:40px;font-size:17px;color:#fff}";
    const std::string body =
        "<header id=\"top\"><h1>门店文化</h1><p>一座城市，一家门店，一段好时光</p></header>"
        "<section><h2>品牌故事</h2><p class=\"story\">每一家门店都从所在的街区出发：取当地的材料布置空间，"
        "请本地的手艺人讲述器物背后的故事。走进来，坐一坐，慢慢挑。</p></section>"
        "<section><h2>近期活动</h2>"
        "<div class=\"event\"><div class=\"date\">03月<b>08</b></div><div><h3>春茶品鉴会</h3>"
        "<p>上海 · 南京西路店 14:00</p></div></div>"
        "<div class=\"event\"><div class=\"date\">03月<b>15</b></div><div><h3>器物修复工作坊</h3>"
        "<p>杭州 · 湖滨店 10:30</p></div></div>"
        "<div class=\"event\"><div class=\"date\">03月<b>22</b></div><div><h3>城市漫步：老街寻味</h3>"
        "<p>苏州 · 平江路店 09:00</p></div></div></section>"
        "<section><h2>到店服务</h2><div class=\"services\">"
        "<div><i style=\"background:#c8102e\">提</i>到店自提</div>"
        "<div><i style=\"background:#d4a017\">约</i>预约试用</div>"
        "<div><i style=\"background:#2a6f4e\">包</i>礼品包装</div>"
        "<div><i style=\"background:#3d5a98\">询</i>专属顾问</div></div></section>";
    return tabPage(KVBrandWeb::kStorePageTitle, style, body);
}

// The game tab's page: the day's fortune draw, the member's points and the
// small games, in the brand's colours. Like the store page it keeps clear of
// the status bar when shown full screen, and all of it is fixed text. The
// names of the cookies the page can read (never their values) are kept out
// of sight in the element with the id "cookies", for tests to look at.
std::string gamePage() {
    static const std::string style =
        "*{box-sizing:border-box}"
        "body{margin:0;background:#f6efe3;color:#3a2a1a;font-family:sans-serif;-webkit-text-size-adjust:none}"
        "header{position:relative;background:linear-gradient(165deg,#7a1424,#3e0a14);color:#f7dfa8;"
        "padding:18px 20px 64px;text-align:center}"
        "header h1{margin:0;font-size:24px;font-weight:600;letter-spacing:4px}"
        "header p{margin:8px 0 0;font-size:13px;color:#f3d9a4;opacity:.85}"
        ".draw{position:relative;margin:-48px 16px 0;padding:18px 16px;background:#fffaf0;border-radius:14px;"
        "box-shadow:0 6px 18px rgba(62,10,20,.18);text-align:center}"
        ".draw h2{margin:0;font-size:15px;font-weight:600;color:#7a1424}"
        ".draw .sign{margin:12px auto;width:120px;height:120px;border-radius:50%;border:3px solid #d9a441;"
        "background:radial-gradient(circle,#fff3d6,#f2cf86);color:#7a1424;font-size:40px;line-height:114px;"
        "font-weight:600}"
        ".draw .tip{margin:0 0 12px;font-size:12px;color:#9a7b55}"
        ".draw .go{display:inline-block;padding:10px 42px;border-radius:20px;"
        "background:linear-gradient(90deg,#c8102e,#8e0b20);color:#fff;font-size:15px;letter-spacing:2px}"
        ".stats{display:flex;margin:12px 16px;background:#fff;border-radius:12px;text-align:center}"
        ".stats div{flex:1;padding:12px 0;font-size:12px;color:#9a7b55}"
        ".stats div+div{border-left:1px solid #f1e6d2}"
        ".stats b{display:block;margin-bottom:4px;font-size:20px;color:#7a1424}"
        "section{margin:12px 16px;padding:14px 16px;background:#fff;border-radius:12px}"
        "section h2{margin:0 0 12px;font-size:16px;font-weight:600;color:#3a2a1a}"
        "section h2:before{content:'';display:inline-block;width:4px;height:14px;margin-right:8px;"
        "vertical-align:-1px;border-radius:2px;background:#d9a441}"
        ".games{display:flex;flex-wrap:wrap;justify-content:space-between}"
        ".game{width:48%;margin-bottom:10px;padding:12px;border-radius:10px;background:#fbf4e8}"
        ".game i{float:left;width:38px;height:38px;margin-right:10px;border-radius:10px;font-style:normal;"
        "line-height:38px;text-align:center;font-size:17px;color:#fff}"
        ".game h3{margin:0;font-size:14px;font-weight:500}"
        ".game p{margin:3px 0 0;font-size:11px;color:#9a7b55}"
        ".rules{margin:0;padding-left:18px;font-size:12px;line-height:1.8;color:#7d6a52}";
    const std::string body =
        "<header id=\"top\"><h1>小岫运</h1><p>每日一签，好运常伴</p></header>"
        "<div class=\"draw\"><h2>今日运势</h2><div class=\"sign\">吉</div>"
        "<p class=\"tip\">每天可抽签一次，签文次日更新</p><span class=\"go\">抽一签</span></div>"
        "<div class=\"stats\"><div><b>120</b>我的积分</div><div><b>3</b>连续签到(天)</div>"
        "<div><b>2</b>今日机会</div></div>"
        "<section><h2>趣味小游戏</h2><div class=\"games\">"
        "<div class=\"game\"><i style=\"background:#c8102e\">翻</i><h3>翻翻乐</h3><p>翻开相同的茶器</p></div>"
        "<div class=\"game\"><i style=\"background:#d4a017\">寻</i><h3>寻茶记</h3><p>走遍六大茶山</p></div>"
        "<div class=\"game\"><i style=\"background:#2a6f4e\">拼</i><h3>山水拼图</h3><p>拼出一幅好风景</p></div>"
        "<div class=\"game\"><i style=\"background:#3d5a98\">答</i><h3>茶识问答</h3><p>答对五题得积分</p></div>"
        "</div></section>"
        "<section><h2>活动规则</h2><ol class=\"rules\"><li>每位会员每日可免费抽签一次。</li>"
        "<li>完成小游戏可获得积分，积分可在门店兑换礼品。</li><li>活动最终解释权归品牌所有。</li></ol></section>"
        "<p id=\"cookies\" hidden></p>"
        "<script>document.getElementById('cookies').textContent="
        "document.cookie.split('; ').map(function(c){return c.split('=')[0];}).join(', ');</script>";
    return tabPage(KVBrandWeb::kGamePageTitle, style, body);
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
    server.route(KVServerHost::H5, "GET", kStorePagePath, [](const KVServerRequest&) { return html(storePage()); });
    server.route(KVServerHost::H5, "GET", kGamePagePath, [](const KVServerRequest&) { return html(gamePage()); });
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
