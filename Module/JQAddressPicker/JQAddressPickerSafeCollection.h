// The module's bounds-safe element access: an index past the end answers
// nullptr and reports the misuse through the module's log hook instead of
// ending the process.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Sends the misuse report (level 5, prefix "JQ") with the reason and the
// current call stack through JQAdditionalLogger.
void JQAddressPickerReportMisuse(const std::string& reason);

template <class T>
std::shared_ptr<T> JQAddressPickerAt(const std::vector<std::shared_ptr<T>>& array, size_t index) {
    if (index < array.size()) return array[index];
    JQAddressPickerReportMisuse("index " + std::to_string(index) + " beyond bounds [0 .. " +
                                std::to_string(array.size()) + ")");
    return nullptr;
}
