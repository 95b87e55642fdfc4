// Measures the size a text takes in a label of a style code, with one shared
// off-screen label made at the first measurement and kept for the process,
// so table heights can be computed often without making views. Main thread
// only: the label is one shared view without a lock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Graphics/CGGeometry.h"

class QVSearchLabelSize {
public:
    // The sample text "澜岫" on one line, unbounded: its height is one line of the style.
    static CGSize labelSizeWithStyleCode(const std::optional<std::string>& styleCode);
    // The text without bounds and without a line limit.
    static CGSize labelSizeWithStyleCodeText(const std::optional<std::string>& styleCode,
                                             const std::optional<std::string>& text);
    // The text within the bounding size, without a line limit.
    static CGSize labelSizeWithStyleCodeTextSize(const std::optional<std::string>& styleCode,
                                                 const std::optional<std::string>& text, CGSize size);
    // The text within the bounding size and at most numberOfLines lines (0: no limit).
    static CGSize labelSizeWithStyleCodeTextSizeNumberOfLines(const std::optional<std::string>& styleCode,
                                                              const std::optional<std::string>& text, CGSize size,
                                                              size_t numberOfLines);
};
