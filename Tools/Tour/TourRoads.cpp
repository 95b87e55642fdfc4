// The record of the roads: which reached its end, which failed and why,
// which were skipped because a road they build on did not get through.
#include <cstdlib>
#include <iostream>

#include "Net/KVReachability.h"
#include "Tour.h"

// Keeps one record per road and turns the run's failure messages into those records. walk() files
// the road as Reached, runs it, then takes the first new failure starting with "name: " as its
// reason. A road that builds on another calls needs() inside its run, which can mark the current
// record Skipped; printRoads() reads the records after the last walk. The last record must still
// be the road's own when run() returns, so walks cannot be nested.
void Tour::walk(const std::string& name, const std::function<void()>& run) {
    road = name;
    lastServerError.clear();  // a reason belongs to the road whose call failed
    roads.push_back({name, Road::End::Reached, ""});
    const std::string prefix = name + ": ";
    const size_t before = failures.size();
    run();
    auto& record = roads.back();
    // A road that needs() marked Skipped keeps that end, whatever failures were added meanwhile.
    if (record.end == Road::End::Reached) {
        for (size_t i = before; i < failures.size(); ++i) {
            if (failures[i].rfind(prefix, 0) != 0) continue;
            record.end = Road::End::Failed;
            // "share: no answer" under road "share" loses its 7-character prefix and leaves "no
            // answer".
            record.why = failures[i].substr(prefix.size());
            break;
        }
    }
    road.clear();
}

bool Tour::needs(const std::string& needed) {
    for (const auto& other : roads) {
        // A road that was never walked has no record and so holds nothing back.
        if (other.name != needed || other.end == Road::End::Reached) continue;
        if (!roads.empty() && roads.back().name == road) {
            roads.back().end = Road::End::Skipped;
            roads.back().why = needed;
        }
        step(road + ": skipped, " + needed + (other.end == Road::End::Failed ? " failed" : " was skipped"));
        return false;
    }
    return true;
}

std::string Tour::why(const std::string& otherwise) const {
    // Lost reachability outranks any server error, since it explains a failed call better than the
    // caller's own words.
    if (!KVReachability::sharedReachability()->isReachable()) {
        const char* setting = std::getenv("KV_REACHABILITY");
        return std::string("the network is unreachable (KV_REACHABILITY=") + (setting ? setting : "") + ")";
    }
    if (!lastServerError.empty()) return otherwise + " (" + lastServerError + ")";
    return otherwise;
}

bool Tour::printRoads() {
    bool all = true;
    std::cout << "tour: roads:" << std::endl;
    for (const auto& r : roads) {
        std::string end;
        switch (r.end) {
            case Road::End::Reached: end = "reached its end"; break;
            case Road::End::Failed: end = "failed: " + r.why; break;
            case Road::End::Skipped: end = "skipped because " + r.why + " did not reach its end"; break;
        }
        all = all && r.end == Road::End::Reached;
        std::cout << "tour:   " << r.name << ": " << end << std::endl;
    }
    size_t reached = 0;
    for (const auto& r : roads) reached += r.end == Road::End::Reached;
    std::cout << "tour: " << reached << " of " << roads.size() << " roads reached their end" << std::endl;
    return all;
}
