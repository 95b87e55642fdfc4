// Hands the modules' installable statistics recorders to the engine: the
// order road's failure events, the reservation, shop and address screens',
// the tab bar's and the web pages' (through the page bridge, which already
// takes messages only from the brand's pages). It also gives the crash
// guard's delegate the page its reports name.
#pragma once

#include <optional>
#include <string>

class QVStatisticsWiring {
public:
    static void installRecorders();
    // A web page's event: at most OVSConfig::h5EventMaxBytes of JSON text,
    // never real-time (a page cannot jump the queue). Answers whether it was
    // handed to the engine; a refused event is logged once.
    static bool recordPageEvent(const std::string& eventJson);
    // The scheme of the page a caught fault happened on. The view hierarchy
    // belongs to the main thread: there the engine's delegate names the top
    // screen; a fault caught on another thread names the page the engine
    // made current last (read under the session's lock).
    static std::optional<std::string> crashPageScheme();
};
