// Blend-shape data kept beside the node (Scene::blends, by node id): the
// base objects in the order added, and per weight (logical "weight" index)
// its name and its targets per base object with their full weights.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host.h"

namespace vesk {
namespace detail {

struct BlendTarget {
    uint32_t base = 0;
    uint32_t target = 0;
    double fullWeight = 1.0;
};

struct BlendWeight {
    // The element's name: the transform of its first target, kept when the
    // target goes.
    std::string name;
    std::vector<BlendTarget> targets;
};

struct BlendData {
    int32_t origin = 0;
    std::vector<uint32_t> bases;
    std::map<int32_t, BlendWeight> weights;
};

// The blend shape's data, made on first use; null when the node is no
// blend shape.
BlendData* BlendOf(uint32_t pBlend, bool pCreate);
// The name of a blend shape's "weight[i]" element, when it has one.
bool BlendWeightName(const Plug& pPlug, std::string& pName);

}  // namespace detail
}  // namespace vesk
