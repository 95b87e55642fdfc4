// Small H5 pages of the local brand server, for the web view and the web
// container: each is a complete HTML document served on the H5 host.
//
//   GET /h5/pages/title.html    title "Korvane Pages", a heading
//   GET /h5/pages/message.html  posts {"type": "hello", "title", "href",
//        "cookie": document.cookie} to window.webkit.messageHandlers.<handler>
//        once loaded (handler = the query field "handler", default "kvPage"),
//        and defines window.kvEcho(value) that posts {"type": "echo", "value"}
//   GET /h5/pages/alert.html    alert("Hello from the page"), then
//        confirm("Go on?"); the title becomes "confirmed:true" or
//        "confirmed:false" after the answer
//   GET /h5/pages/links.html    title "Links", two links: #first to
//        title.html and #second to blank.html
//   GET /h5/pages/panels.html   alert("Hello from the page"), confirm("Go on?"),
//        prompt("Your name?", "Korvane"); the title then becomes
//        "answers:<confirmed>:<prompt answer>"
//   GET /h5/pages/missing.html  404 with an HTML page titled "Not Found"
//   GET /h5/pages/error.html    500 with an HTML page titled "Server Error"
//   GET /h5/pages/endless.html  a page whose load never finishes: it shows
//        an image, endless.bin, whose body never ends (64 bytes every 100 ms
//        until the client hangs up)
//   GET /h5/pages/blank.html    an empty white page
//   GET /h5/pages/red.html      a page that is red (#FF0000) all over
//
// Every page request is counted per member (the "QV-Token" header; "" for
// none) under the server state "pages".
#pragma once

#include <string>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandPages {

// Installs the routes above on the server's H5 host.
void install(KVLocalServer& server);

// The full URL of a page on the H5 host ("title.html" → "https://127.0.0.1:<port>/h5/pages/title.html").
std::string pageURL(const KVLocalServer& server, const std::string& page, bool https = true);

// How many times the member asked for the page (path as "title.html").
int visits(const KVLocalServer& server, const std::string& page, const std::string& member = "");

}  // namespace KVBrandPages
