// The offline resource "qvtracking": the server's say on the upload period
// ("gapTime", milliseconds; -1 stops every upload). Read once, on first use.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

class QVTrackingDB {
public:
    static std::shared_ptr<QVTrackingDB> sharedDB();
    // The parsed resource (an object when well formed), else null.
    const nlohmann::json& config() const { return config_; }

    // The upload period for a resource, and whether the server stops uploads.
    struct Period {
        double seconds = 30;
        bool serverCallStop = false;
    };
    static Period periodFromConfig(const nlohmann::json& config);

private:
    void load();
    nlohmann::json config_;
};
