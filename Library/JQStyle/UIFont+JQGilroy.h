// The brand font family "gilroy": three faces, "gilroy-light",
// "gilroy-regular" and "gilroy-bold", picked by weight.
//
// When a face is not installed (its file is not shipped or not registered
// with CTFontManagerRegisterFontsForURL), the font keeps the family name
// "gilroy" and the face's weight but draws with the system font (DejaVu Sans
// for Latin text, WenQuanYi Micro Hei for Chinese, Japanese and Korean), so
// brand text still shows at the size and weight asked for.
#pragma once

#include "Graphics/CGGeometry.h"
#include "Graphics/UIFont.h"

// +[UIFont jq_gilroyFontOfSize:]: the regular face.
UIFont UIFont_jq_gilroyFontOfSize(CGFloat size);
// +[UIFont jq_boldGilroyFontOfSize:]: the bold face.
UIFont UIFont_jq_boldGilroyFontOfSize(CGFloat size);
// +[UIFont jq_gilroyFontOfSize:weight:]: UIFontWeightLight (within 0.01)
// gives "gilroy-light"; UIFontWeightBold or UIFontWeightSemibold give
// "gilroy-bold"; any other weight "gilroy-regular". The size is used as
// given, without device scaling.
UIFont UIFont_jq_gilroyFontOfSizeWeight(CGFloat size, UIFontWeight weight);

// The face name the weight picks ("gilroy-light", "gilroy-regular",
// "gilroy-bold").
const char* JQGilroyFaceNameForWeight(UIFontWeight weight);
