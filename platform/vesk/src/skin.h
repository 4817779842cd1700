// Weights kept beside a skin cluster (Scene::skins, by node id): per
// influence (logical "matrix" index) the points it weighs, ascending, with
// their weights. Surfaces number their CVs u * (CVs in V) + v.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "host.h"

namespace vesk {
namespace detail {

struct SkinInfluence {
    std::vector<int32_t> points;
    std::vector<double> weights;
};

struct SkinData {
    std::map<int32_t, SkinInfluence> influences;
};

// The skin's data, made on first use; null when the node is no skin cluster.
SkinData* SkinOf(uint32_t pSkin, bool pCreate);
// Sets the influence's weights at the points (any order, no duplicates):
// merged with what it holds, a weight 0 removes the point.
void SetSkinWeights(SkinData& pSkin, int32_t pInfluence, const std::vector<std::pair<int32_t, double>>& pWeights);
double SkinWeight(const SkinInfluence& pInfluence, int32_t pPoint);
// The points of the geometry bound to the skin (outputGeometry[0]), or 0
// with no geometry; pShape the bound shape.
int32_t SkinPointCount(uint32_t pSkin, uint32_t* pShape);
// Scales each of the points' weights so that they sum to 1 (points that
// hold none are left); pPoints empty: every point.
void NormalizeSkin(SkinData& pSkin, int32_t pPointCount, const std::vector<int32_t>& pPoints);

}  // namespace detail
}  // namespace vesk
