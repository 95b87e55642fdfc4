#include "JQStyle/UIFont+JQGilroy.h"

#include <cmath>
#include <optional>

namespace {

struct GilroyFace {
    const char* name;
    UIFontWeight weight;  // the face's own weight
};

bool near(UIFontWeight a, UIFontWeight b) { return std::abs(a - b) < 0.01; }

GilroyFace faceForWeight(UIFontWeight weight) {
    if (near(weight, UIFontWeightLight)) return {"gilroy-light", UIFontWeightLight};
    if (near(weight, UIFontWeightBold) || near(weight, UIFontWeightSemibold)) return {"gilroy-bold", UIFontWeightBold};
    return {"gilroy-regular", UIFontWeightRegular};
}

}  // namespace

const char* JQGilroyFaceNameForWeight(UIFontWeight weight) { return faceForWeight(weight).name; }

UIFont UIFont_jq_gilroyFontOfSize(CGFloat size) { return UIFont_jq_gilroyFontOfSizeWeight(size, UIFontWeightRegular); }

UIFont UIFont_jq_boldGilroyFontOfSize(CGFloat size) { return UIFont_jq_gilroyFontOfSizeWeight(size, UIFontWeightBold); }

UIFont UIFont_jq_gilroyFontOfSizeWeight(CGFloat size, UIFontWeight weight) {
    const GilroyFace face = faceForWeight(weight);
    if (std::optional<UIFont> font = UIFont::fontWithName(face.name, size)) return *font;
    // Not installed: the family keeps its name and the face's weight and
    // draws with the system font's nearest cut.
    return UIFont::fontWithDescriptor({"gilroy", face.weight, false}, size);
}
