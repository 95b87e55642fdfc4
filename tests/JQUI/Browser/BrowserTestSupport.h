// The browsers' and image views' tests share one environment: the picture
// server of the web image tests, with the base UI's bundle (watermarks,
// delete button, page dots) in the app bundle.
#pragma once

#include "support/WebImageTestEnvironment.h"

namespace browsertest {

inline kvtest::WebImageTestEnvironment& env() {
    static kvtest::WebImageTestEnvironment& environment = []() -> kvtest::WebImageTestEnvironment& {
        auto& shared = kvtest::WebImageTestEnvironment::shared();
        shared.copyBuiltBundle("JQUI.bundle");
        return shared;
    }();
    return environment;
}

}  // namespace browsertest
