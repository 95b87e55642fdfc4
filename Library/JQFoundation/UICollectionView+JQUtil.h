// Registering collection-view cells by class, with the class name as the
// reuse identifier.
#pragma once

#include "Runtime/Runtime.h"
#include "UIKit/UICollectionView.h"

// -registerClassAndId: cells of that runtime class are made for the reuse
// identifier that is the class's name. Nothing happens without a class.
void registerClassAndId(UICollectionView& collectionView, objc::Class* cellClass);
