// One cell of the collection views that lay out the reserve screen and the
// reservation detail: which cell class, how the host fills it, how large.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Runtime/Runtime.h"

class UICollectionViewCell;
class QVCollectionCellData;

// The host's fill operation, called with the dequeued cell and this description.
using QVCollectionCellCustomizer =
    std::function<void(const std::shared_ptr<UICollectionViewCell>& cell, const QVCollectionCellData& data)>;

class QVCollectionCellData : public NSObject {
    OBJC_CLASS(QVCollectionCellData, NSObject)
public:
    // Class name; also the reuse identifier the host registers it under.
    std::string cellClass;
    // Empty: the dequeued cell is left as it is.
    QVCollectionCellCustomizer cellCustomSEL;
    CGSize cellSize{0, 0};
    id model;
    std::optional<std::string> cellIdentifier;
    std::optional<std::string> cellSelectSEL;
};
