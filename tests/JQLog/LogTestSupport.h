// Shared set-up of the log tests: one scratch root per test run (inherited by
// the child processes of death tests through the environment), the app
// container and main bundle inside it, and a recording logger.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Logging/KVLog.h"
#include "support/RecordingLogger.h"

namespace logtest {

inline constexpr const char* kBundleIdentifier = "com.tarvelle.brisval.logtests";

// The run's scratch folder; the same path in death-test children.
const std::string& root();
// A fresh (emptied) folder under root().
std::string freshDirectory(const std::string& name);

std::vector<std::string> fileNames(const std::vector<std::string>& paths);

using kvtest::RecordingLogger;

}  // namespace logtest
