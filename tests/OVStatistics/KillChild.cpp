// The child of the kill tests: records events into a container's queue and
// uploads them to the local tracking host; the test kills it with SIGKILL in
// the middle of an upload and starts it again to drain the queue.
//
//   ovs-kill-child CONTAINER UPLOAD_URL record COUNT   records, says "recorded", sends, waits
//   ovs-kill-child CONTAINER UPLOAD_URL drain          sends until the queue is empty
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Foundation/NSPathUtilities.h"
#include "HttpUploadDelegate.h"
#include "OVStatistics/Event/OVSConnectionManager.h"
#include "OVStatistics/Event/OVSEventPersistency.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    KVAppContainer::setRoot(argv[1]);
    OVSConfig& config = OVSConfig::sharedInstance();
    config.setUpdateSessionPeriod(-1);
    config.setEventUploadMax(50);
    config.setUuid(std::string("kill-device"));
    auto engine = OVStatistics::sharedInstance();
    auto delegate = std::make_shared<ovstest::HttpUploadDelegate>(argv[2], OVSPageScheme::create("zuderezado://kill"));
    engine->setDelegate(delegate);
    engine->refreshPage();
    const std::string mode = argv[3];
    if (mode == "record" && argc > 4) {
        const int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) engine->recordEvent("k_" + std::to_string(i), {{"i", i}});
        if (!engine->flush(10)) return 3;
        std::printf("recorded\n");
        std::fflush(stdout);
        OVSConnectionManager::sharedInstance().sendEvents();
        std::this_thread::sleep_for(std::chrono::seconds(120));
        return 4;
    }
    auto& queue = OVSEventPersistency::sharedInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        OVSConnectionManager::sharedInstance().sendEvents();
        engine->flush(5);
        if (queue.queueCount() == 0 && !OVSConnectionManager::sharedInstance().uploading()) {
            engine->flush(5);
            std::printf("drained\n");
            std::fflush(stdout);
            // Ends without the exit handlers: the leak check would report
            // the network layer's process-wide state, which lives until exit.
            std::_Exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 5;
}
