// The rule that turns the feed's cards into the home table's rows.
//
// Each card object gives rows by its kind (the integer value of "id", a
// numeric text included): 101 a top banner; 102 and 103 a title row (the
// first such card of the feed the "first two-title" row, every later one a
// plain two-title row) then one picture row per media (the first a picture,
// the others following pictures); 104 a two-title row and a banner with
// dots; 105 a one-title row and a picture; 106 a one-title row without
// bottom gap and one product row per product. Any other kind gives no row.
// The tail row (with the feed's logo) always ends the list, also when there
// is no feed.
//
// Every row is a new model made from the whole card, so rows never share
// app-side flags, and a rebuild starts them cleared.
#pragma once

#include <memory>
#include <vector>

#include "QVHome/Data/QVHomePageCardModel.h"
#include "QVHome/Data/QVHomePageResourceModel.h"

std::vector<QVHomePageRowModelPtr> QVHomePageBuildRows(const std::shared_ptr<QVHomePageResourceModel>& feed);
