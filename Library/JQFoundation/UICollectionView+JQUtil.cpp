/*
 * Registers a cell class under its own name, which dequeuing must then use.
 */
#include "JQFoundation/UICollectionView+JQUtil.h"

void registerClassAndId(UICollectionView& collectionView, objc::Class* cellClass) {
    if (!cellClass) return;
    collectionView.registerClassForCellWithReuseIdentifier(cellClass, cellClass->name());
}
