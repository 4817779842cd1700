// Skin clusters: influences through "matrix" elements, weights kept beside
// the node (skin.h). No deformation is computed: the bound shape keeps its
// points unless a test connects another input geometry.
#include <algorithm>
#include <cmath>

#include "geometry.h"
#include "chain.h"
#include "skin.h"
#include "vesk/mfngeometryfilter.h"

using namespace vesk::detail;

namespace vesk {
namespace detail {

// Stores the weights of skin cluster nodes in the scene's skins map and lets MFnSkinCluster read
// and change them. An influence is known by the logical index of its "matrix" element, and
// Influences reads these indices and their source nodes from the live connections. Each influence
// holds two parallel vectors, points and weights, sorted by point; a point that is not listed
// weighs zero. The binary search in SkinWeight and the merging walks in SetSkinWeights and
// getWeights rely on that order. getWeights and setWeights first turn a path and component into
// point indices with ComponentPoints, and setWeights validates its whole input before changing any
// weight.
SkinData* SkinOf(uint32_t pSkin, bool pCreate) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pSkin);
    if (!n || !n->kind->IsA(MFn::kSkinCluster)) return nullptr;
    auto lIt = lHost.scene.skins.find(pSkin);
    if (lIt != lHost.scene.skins.end()) return lIt->second.get();
    // With pCreate false, null can also mean a skin cluster that has no data yet; a mere query
    // thus adds nothing to the scene.
    if (!pCreate) return nullptr;
    std::shared_ptr<SkinData>& lData = lHost.scene.skins[pSkin];
    lData = std::make_shared<SkinData>();
    return lData.get();
}

// Merges the given weights into one influence, which is created if missing. Points not given keep
// their weight, given ones are replaced, and a given zero drops the entry. Old points 1 and 4
// merged with (4, 0) and (2, 0.5) leave points 1 and 2.
void SetSkinWeights(SkinData& pSkin, int32_t pInfluence, const std::vector<std::pair<int32_t, double>>& pWeights) {
    SkinInfluence& lOld = pSkin.influences[pInfluence];
    std::vector<std::pair<int32_t, double>> lNew(pWeights);
    // The merge needs ascending points, while the caller may give them in any order; sorting a
    // copy leaves the caller's list alone.
    std::sort(lNew.begin(), lNew.end(), [](const std::pair<int32_t, double>& a, const std::pair<int32_t, double>& b) { return a.first < b.first; });
    SkinInfluence lOut;
    lOut.points.reserve(lOld.points.size() + lNew.size());
    lOut.weights.reserve(lOld.points.size() + lNew.size());
    size_t i = 0, j = 0;
    while (i < lOld.points.size() || j < lNew.size()) {
        // Keeps an old entry that lies before the next given point, or any that remain once the
        // given ones are used up. The test of j comes first because lNew[j] must not be read past
        // the end.
        if (j == lNew.size() || (i < lOld.points.size() && lOld.points[i] < lNew[j].first)) {
            lOut.points.push_back(lOld.points[i]);
            lOut.weights.push_back(lOld.weights[i]);
            ++i;
            continue;
        }
        // Skipping the old entry for the same point lets the given weight take its place.
        if (i < lOld.points.size() && lOld.points[i] == lNew[j].first) ++i;
        if (lNew[j].second != 0.0) {
            lOut.points.push_back(lNew[j].first);
            lOut.weights.push_back(lNew[j].second);
        }
        ++j;
    }
    // The result is built apart and moved in last, since lOld is read throughout the merge.
    lOld = std::move(lOut);
}

double SkinWeight(const SkinInfluence& pInfluence, int32_t pPoint) {
    auto lIt = std::lower_bound(pInfluence.points.begin(), pInfluence.points.end(), pPoint);
    // lower_bound finds the first point not below pPoint, which may be a different one: with
    // points 1 and 4, looking up 2 lands on 4 and must give 0.
    if (lIt == pInfluence.points.end() || *lIt != pPoint) return 0.0;
    return pInfluence.weights[static_cast<size_t>(lIt - pInfluence.points.begin())];
}

// A result of 0 with *pShape set means a shape was found but it has no points or no mesh or
// surface data; with *pShape 0 there is no shape at all. pShape itself may be null.
int32_t SkinPointCount(uint32_t pSkin, uint32_t* pShape) {
    if (pShape) *pShape = 0;
    if (!H().GetNode(pSkin)) return 0;
    // The shape at the end of the chain: other deformers may follow.
    uint32_t lShape = ShapeDownstream(pSkin, 0);
    if (!lShape) return 0;
    if (pShape) *pShape = lShape;
    if (MeshData* m = MeshOf(lShape)) return static_cast<int32_t>(m->points.size());
    // This count matches the numbering u * cvsV + v that ComponentPoints uses for CVs.
    if (SurfaceData* s = SurfaceOf(lShape)) return s->cvsU * s->cvsV;
    return 0;
}

// Scales the weights of each chosen point so that they sum to 1 over all influences; an empty
// pPoints chooses all points. Weights 0.5 and 0.3 sum to 0.8 and become 0.625 and 0.375. A point
// whose sum is 0 stays as it is, which also avoids dividing by zero.
void NormalizeSkin(SkinData& pSkin, int32_t pPointCount, const std::vector<int32_t>& pPoints) {
    if (pPointCount <= 0) return;
    std::vector<double> lSums(static_cast<size_t>(pPointCount), 0.0);
    std::vector<char> lChosen(static_cast<size_t>(pPointCount), pPoints.empty() ? 1 : 0);
    for (int32_t p : pPoints)
        if (p >= 0 && p < pPointCount) lChosen[static_cast<size_t>(p)] = 1;
    for (auto& lEntry : pSkin.influences)
        for (size_t k = 0; k < lEntry.second.points.size(); ++k) {
            int32_t p = lEntry.second.points[k];
            if (p >= 0 && p < pPointCount) lSums[static_cast<size_t>(p)] += lEntry.second.weights[k];
        }
    // This has to be a second pass: a sum is complete only after all influences have been visited.
    for (auto& lEntry : pSkin.influences)
        for (size_t k = 0; k < lEntry.second.points.size(); ++k) {
            // A negative point becomes a huge size_t, so the single comparison with size() covers
            // both ends of the range.
            size_t p = static_cast<size_t>(lEntry.second.points[k]);
            if (p < lSums.size() && lChosen[p] && lSums[p] > 0.0) lEntry.second.weights[k] /= lSums[p];
        }
}

}  // namespace detail
}  // namespace vesk

namespace {

Node* Skin(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    Node* n = H().GetNode(Access::Node(pObject));
    if (!n) pCall.Done(MStatus::kInvalidParameter, "no skin cluster attached");
    return n;
}

// The "matrix" elements with their sources, in logical order.
std::vector<std::pair<int32_t, uint32_t>> Influences(const Node& pSkin) {
    Host& lHost = H();
    std::vector<std::pair<int32_t, uint32_t>> lOut;
    AttrPtr lAttr;
    uint32_t lId = 0;
    if (!lHost.FindAttr(&pSkin, "matrix", lAttr, lId)) return lOut;
    for (uint32_t c : pSkin.conns) {
        const Connection& lConn = lHost.scene.conns[c];
        // Dead connections, those to other attributes and those that do not end at this node are
        // passed over; dst.i0 is the logical element index.
        if (lConn.alive && lConn.dstNode == pSkin.id && lConn.dst.attr == lId) lOut.emplace_back(lConn.dst.i0, lConn.srcNode);
    }
    // Pairs compare by their first member, so element 0 comes before element 2 whichever was
    // connected first.
    std::sort(lOut.begin(), lOut.end());
    return lOut;
}

// The points a component names on the skin's geometry (null: all); false
// when the path is not the bound geometry or the component does not fit it.
bool ComponentPoints(uint32_t pSkin, const MDagPath& pShape, const MObject& pComponents, std::vector<int32_t>& pPoints, std::string& pError) {
    Host& lHost = H();
    uint32_t lBound = 0;
    int32_t lCount = SkinPointCount(pSkin, &lBound);
    PathLink* l = Access::Link(pShape);
    // Accepts the bound shape itself or a node from which ShapeOfKind arrives at it. lBound is 0
    // when the skin cluster leads to no shape.
    if (!lBound || !l || !lHost.LinkValid(l) || (l->node != lBound && ShapeOfKind(l->node, MFn::kMesh) != lBound &&
                                                ShapeOfKind(l->node, MFn::kNurbsSurface) != lBound)) {
        pError = "the path is not the skin cluster's geometry";
        return false;
    }
    // Later failures can leave this list partly filled, so callers use it only when the result is
    // true.
    pPoints.clear();
    const std::shared_ptr<ObjectBody>& b = Access::Body(pComponents);
    if (!b) {
        pPoints.resize(static_cast<size_t>(lCount));
        for (int32_t i = 0; i < lCount; ++i) pPoints[static_cast<size_t>(i)] = i;
        return true;
    }
    if (b->kind != ObjectBody::kComponent) {
        pError = "not a component";
        return false;
    }
    if (SurfaceData* s = SurfaceOf(lBound)) {
        if (b->componentType != MFn::kDoubleIndexedComponent) {
            pError = "a surface takes CV components";
            return false;
        }
        for (size_t i = 0; i + 1 < b->indices.size(); i += 2) {
            int32_t u = b->indices[i], v = b->indices[i + 1];
            // Each direction is checked on its own because the flat index would hide an overrun:
            // with cvsV 4, CV (0, 5) would turn into point 5, which is CV (1, 1).
            if (u < 0 || v < 0 || u >= s->cvsU || v >= s->cvsV) {
                pError = "component out of range";
                return false;
            }
            // v runs fastest: with cvsV 4, CV (2, 1) is point 9.
            pPoints.push_back(u * s->cvsV + v);
        }
        return true;
    }
    if (b->componentType != MFn::kSingleIndexedComponent) {
        pError = "a mesh takes vertex components";
        return false;
    }
    for (int32_t i : b->indices) {
        if (i < 0 || i >= lCount) {
            pError = "component out of range";
            return false;
        }
        pPoints.push_back(i);
    }
    return true;
}

}  // namespace

unsigned MFnSkinCluster::influenceObjects(MDagPathArray& pPaths, MStatus* pStatus) const {
    VESK_CALL("MFnSkinCluster::influenceObjects", pStatus);
    pPaths.clear();
    Node* n = Skin(lCall, mObject);
    if (!n) return 0;
    Host& lHost = H();
    for (const auto& i : Influences(*n)) {
        PathLink* l = lHost.FirstPath(i.second);
        // Influences without a path are left out, so a position in pPaths need not equal the
        // logical index; indexForInfluenceObject gives that one.
        if (!l) continue;
        pPaths.append(Access::FromLink(l));
        // FromLink still needs the link, so it is released only afterwards.
        Release(l);
    }
    lCall.Done(MStatus::kSuccess);
    return pPaths.length();
}

// Compares nodes rather than whole paths, and returns the logical index, not a position in the
// list. If a node feeds several elements, the lowest index wins. Index 0 can be a real influence,
// so failure shows only in the status.
unsigned MFnSkinCluster::indexForInfluenceObject(const MDagPath& pInfluence, MStatus* pStatus) const {
    VESK_CALL("MFnSkinCluster::indexForInfluenceObject", pStatus);
    Node* n = Skin(lCall, mObject);
    if (!n) return 0;
    PathLink* l = Access::Link(pInfluence);
    if (l) {
        for (const auto& i : Influences(*n))
            if (i.second == l->node) {
                lCall.Done(MStatus::kSuccess);
                return static_cast<unsigned>(i.first);
            }
    }
    lCall.Done(MStatus::kNotFound, "not an influence of the skin cluster");
    return 0;
}

MStatus MFnSkinCluster::getWeights(const MDagPath& pShape, const MObject& pComponents, unsigned pInfluence, MDoubleArray& pWeights) const {
    VESK_CALL("MFnSkinCluster::getWeights", nullptr);
    Node* n = Skin(lCall, mObject);
    if (!n) return lCall.Status();
    std::vector<int32_t> lPoints;
    std::string lError;
    if (!ComponentPoints(n->id, pShape, pComponents, lPoints, lError)) return lCall.Done(MStatus::kInvalidParameter, lError);
    bool lKnown = false;
    // What counts is a live connection, not stored data: a connected influence without any weights
    // is valid and reads as zeros.
    for (const auto& i : Influences(*n)) lKnown = lKnown || i.first == static_cast<int32_t>(pInfluence);
    if (!lKnown) return lCall.Done(MStatus::kInvalidParameter, "no influence of that index");
    pWeights.setLength(static_cast<unsigned>(lPoints.size()));
    SkinData* lData = SkinOf(n->id, false);
    const SkinInfluence* lInf = nullptr;
    if (lData) {
        auto lIt = lData->influences.find(static_cast<int32_t>(pInfluence));
        if (lIt != lData->influences.end()) lInf = &lIt->second;
    }
    // Ascending points walk the influence's list once.
    size_t k = 0;
    for (size_t i = 0; i < lPoints.size(); ++i) {
        double w = 0.0;
        if (lInf) {
            // A component may list its points in any order, so a step down, such as 7 then 3,
            // restarts the scan. A repeated point finds k unmoved and reads the same weight again.
            if (i > 0 && lPoints[i] < lPoints[i - 1]) k = 0;
            while (k < lInf->points.size() && lInf->points[k] < lPoints[i]) ++k;
            if (k < lInf->points.size() && lInf->points[k] == lPoints[i]) w = lInf->weights[k];
        }
        pWeights[static_cast<unsigned>(i)] = w;
    }
    return lCall.Done(MStatus::kSuccess);
}

// Weights are laid out point by point: point p and influence i meet at p * lInfCount + i, so with
// two influences the second weight of the third point is element 5. pOldValues is filled in the
// same layout, and only for the influences given.
MStatus MFnSkinCluster::setWeights(const MDagPath& pShape, const MObject& pComponents, const MIntArray& pInfluences, const MDoubleArray& pWeights,
                                   bool pNormalize, MDoubleArray* pOldValues) {
    VESK_CALL("MFnSkinCluster::setWeights", nullptr);
    Node* n = Skin(lCall, mObject);
    if (!n) return lCall.Status();
    std::vector<int32_t> lPoints;
    std::string lError;
    if (!ComponentPoints(n->id, pShape, pComponents, lPoints, lError)) return lCall.Done(MStatus::kInvalidParameter, lError);
    std::vector<std::pair<int32_t, uint32_t>> lKnown = Influences(*n);
    size_t lInfCount = pInfluences.length();
    if (lInfCount == 0 || pWeights.length() != lPoints.size() * lInfCount)
        return lCall.Done(MStatus::kInvalidParameter, "one weight per point and influence is needed");
    for (int i : pInfluences.items()) {
        bool lFound = false;
        for (const auto& k : lKnown) lFound = lFound || k.first == i;
        if (!lFound) return lCall.Done(MStatus::kInvalidParameter, "no influence of index " + std::to_string(i));
    }
    for (double w : pWeights.items())
        if (!std::isfinite(w) || w < 0.0 || w > 1.0) return lCall.Done(MStatus::kInvalidParameter, "weights must be finite, from 0 to 1");
    SkinData* lData = SkinOf(n->id, true);
    // The old values have to be read before the loop below overwrites them.
    if (pOldValues) {
        pOldValues->clear();
        for (size_t p = 0; p < lPoints.size(); ++p)
            for (size_t i = 0; i < lInfCount; ++i) {
                // find is used because operator[] would add an empty influence merely by looking.
                auto lIt = lData->influences.find(pInfluences[static_cast<unsigned>(i)]);
                pOldValues->append(lIt == lData->influences.end() ? 0.0 : SkinWeight(lIt->second, lPoints[p]));
            }
    }
    // Regroups the weights by influence, because each SetSkinWeights call rebuilds that
    // influence's whole list; this way it happens once per influence given.
    for (size_t i = 0; i < lInfCount; ++i) {
        std::vector<std::pair<int32_t, double>> lSet;
        lSet.reserve(lPoints.size());
        for (size_t p = 0; p < lPoints.size(); ++p) lSet.emplace_back(lPoints[p], pWeights[static_cast<unsigned>(p * lInfCount + i)]);
        SetSkinWeights(*lData, pInfluences[static_cast<unsigned>(i)], lSet);
    }
    if (pNormalize) {
        // The influences not given share what the given ones leave, in
        // their old proportions.
        int32_t lCount = SkinPointCount(n->id, nullptr);
        // In lLeft, -1 marks points that were not given; a real remainder is never negative, so
        // the scaling below can skip the marked ones.
        std::vector<double> lLeft(static_cast<size_t>(lCount), -1.0), lRest(static_cast<size_t>(lCount), 0.0);
        for (size_t p = 0; p < lPoints.size(); ++p) {
            double lGiven = 0.0;
            for (size_t i = 0; i < lInfCount; ++i) lGiven += pWeights[static_cast<unsigned>(p * lInfCount + i)];
            // Given weights of 0.7 and 0.6 leave 0 rather than -0.3, which would look like the
            // mark for a point not given.
            lLeft[static_cast<size_t>(lPoints[p])] = std::max(0.0, 1.0 - lGiven);
        }
        auto lListed = [&](int32_t pIndex) {
            for (int i : pInfluences.items())
                if (i == pIndex) return true;
            return false;
        };
        // The influences given already hold their new weights and must not enter lRest, the sum
        // that the others are scaled against.
        for (auto& e : lData->influences) {
            if (lListed(e.first)) continue;
            for (size_t k = 0; k < e.second.points.size(); ++k) lRest[static_cast<size_t>(e.second.points[k])] += e.second.weights[k];
        }
        for (auto& e : lData->influences) {
            if (lListed(e.first)) continue;
            for (size_t k = 0; k < e.second.points.size(); ++k) {
                size_t p = static_cast<size_t>(e.second.points[k]);
                if (lLeft[p] < 0.0) continue;
                // With 0.5 left and other weights of 0.6 and 0.2, lRest is 0.8 and they become
                // 0.375 and 0.125. Weights that drop to 0 here stay listed, whereas SetSkinWeights
                // would remove them.
                e.second.weights[k] = lRest[p] > 0.0 ? e.second.weights[k] * lLeft[p] / lRest[p] : 0.0;
            }
        }
    }
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}
