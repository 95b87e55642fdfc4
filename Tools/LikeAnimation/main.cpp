// kv-make-like-animation OUT.json: the like animation of the video page, a
// 1-second keyframe animation on a 100 x 100 canvas at 30 frames a second. A
// red heart springs up from nothing (past its size, then back), while a ring
// of the same red widens from its centre and fades out; the last frame is
// the heart at rest, which the liked state keeps showing.
#include <cstdio>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

// Keys stay in the order written: readers of this format expect a shape's
// type ("ty") before its other keys.
using json = nlohmann::ordered_json;

namespace {

constexpr int kFrames = 30;
const json kRed = {0.93, 0.22, 0.27, 1};

json still(json value) { return {{"a", 0}, {"k", std::move(value)}}; }

// Keyframes (frame, value) eased in and out; the value holds after the last.
json animated(const std::vector<std::pair<int, json>>& keys) {
    json frames = json::array();
    for (size_t i = 0; i < keys.size(); ++i) {
        json key = {{"t", keys[i].first}, {"s", keys[i].second}};
        if (i + 1 < keys.size()) {
            const size_t n = keys[i].second.size();
            key["e"] = keys[i + 1].second;
            key["i"] = {{"x", json::array()}, {"y", json::array()}};
            key["o"] = {{"x", json::array()}, {"y", json::array()}};
            for (size_t c = 0; c < n; ++c) {
                key["i"]["x"].push_back(0.4);
                key["i"]["y"].push_back(1);
                key["o"]["x"].push_back(0.6);
                key["o"]["y"].push_back(0);
            }
        }
        frames.push_back(key);
    }
    return {{"a", 1}, {"k", frames}};
}

json groupTransform() {
    return {{"ty", "tr"}, {"p", still({0, 0})}, {"a", still({0, 0})}, {"s", still({100, 100})},
            {"r", still(0)},  {"o", still(100)}};
}

json layer(int index, const char* name, json scale, json opacity, json shapes) {
    return {{"ddd", 0},
            {"ind", index},
            {"ty", 4},
            {"nm", name},
            {"sr", 1},
            {"ks", {{"o", std::move(opacity)}, {"r", still(0)}, {"p", still({50, 50, 0})}, {"a", still({0, 0, 0})},
                    {"s", std::move(scale)}}},
            {"ao", 0},
            {"shapes", std::move(shapes)},
            {"ip", 0},
            {"op", kFrames},
            {"st", 0},
            {"bm", 0}};
}

// Two cubic curves from the bottom tip round each lobe to the notch on top;
// tangents are relative to their vertex.
json heartPath() {
    return {{"c", true},
            {"v", {{0, 30}, {0, -12}}},
            {"o", {{40, -25}, {-30, -18}}},
            {"i", {{-40, -25}, {30, -18}}}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kv-make-like-animation OUT.json\n";
        return 2;
    }
    const json heart = layer(
        1, "heart", animated({{0, {0, 0, 100}}, {12, {125, 125, 100}}, {20, {100, 100, 100}}}), still(100),
        json::array({{{"ty", "gr"},
                      {"nm", "heart"},
                      {"it", json::array({{{"ty", "sh"}, {"ks", still(heartPath())}},
                                          {{"ty", "fl"}, {"c", still(kRed)}, {"o", still(100)}, {"r", 1}},
                                          groupTransform()})}}}));
    const json ring = layer(
        2, "ring", still({100, 100, 100}), animated({{0, {100}}, {24, {0}}}),
        json::array({{{"ty", "gr"},
                      {"nm", "ring"},
                      {"it", json::array({{{"ty", "el"}, {"p", still({0, 0})},
                                           {"s", animated({{0, {24, 24}}, {24, {96, 96}}})}},
                                          {{"ty", "st"}, {"c", still(kRed)}, {"o", still(100)}, {"w", still(4)},
                                           {"lc", 2}, {"lj", 2}},
                                          groupTransform()})}}}));
    const json animation = {{"v", "5.5.2"}, {"fr", 30}, {"ip", 0},  {"op", kFrames},
                            {"w", 100},     {"h", 100}, {"nm", "like"}, {"ddd", 0},
                            {"assets", json::array()}, {"layers", json::array({heart, ring})}};
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << animation.dump();
    if (!out) {
        std::cerr << "kv-make-like-animation: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
