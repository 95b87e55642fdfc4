// The lines a label shows in its bounds, laid out as its drawing lays them
// out (its number of lines, break mode, the last line cut with the ellipsis):
// for tests of cells that must show no more than they have room for.
#pragma once

#include "Graphics/KVTextLayout.h"
#include "UIKit/UILabel.h"

namespace kvtest {

inline KVTextLayout shownLines(const UILabel& label) {
    return KVTextLayout(label.kvDisplayText(), label.kvLayoutOptions(label.bounds().size));
}

}  // namespace kvtest
