// Hands the modules' installable statistics recorders to the engine: the
// order road's failure events, the reservation, shop and address screens',
// the tab bar's and the web pages' (through the page bridge, which already
// takes messages only from the brand's pages).
#pragma once

#include <string>

class QVStatisticsWiring {
public:
    static void installRecorders();
    // A web page's event: at most OVSConfig::h5EventMaxBytes of JSON text,
    // never real-time (a page cannot jump the queue). Answers whether it was
    // handed to the engine; a refused event is logged once.
    static bool recordPageEvent(const std::string& eventJson);
};
