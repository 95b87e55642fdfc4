// Statistics: the pages and taps of the tour went to the local tracking host
// in the app's batches; the step lets the upload timer run until the queue
// is empty and prints what the host holds.
#include "Tour.h"

#include "OVStatistics/Event/OVSEventPersistency.h"
#include "OVStatistics/OVStatistics.h"

namespace {

void statistics(Tour& tour) {
    tour.step("statistics: the upload of what the tour recorded");
    auto& queue = OVSEventPersistency::sharedInstance();
    for (int i = 0; i < 40; ++i) {
        OVStatistics::sharedInstance()->flush();
        if (queue.pendingCount() == 0) break;
        tour.wait(5);  // the upload timer and any retry run on the app's clock
    }
    auto summary = tour.server("GET", "/local/track/summary", nullptr, "tracking");
    if (!summary || !(*summary)["data"].is_object()) {
        tour.fail("statistics", tour.why("the tracking host did not answer"));
        return;
    }
    const auto& data = (*summary)["data"];
    if (queue.pendingCount() != 0)
        tour.fail("statistics", std::to_string(queue.pendingCount()) + " events were not sent");
    tour.summary.push_back("statistics: " + std::to_string(data.value("events", 0)) +
                           " events reached the tracking host in " + std::to_string(data.value("batches", 0)) +
                           " batches (" + std::to_string(queue.pendingCount()) + " not sent)");
}

}  // namespace

KV_TOUR_STEP(900, "statistics", statistics);
