/*
 * Sorts the root markers directly under a scene's root, then writes the host's world transform to
 * the root's defaults. Preprocess gets the world matrix from the derived class and files either a
 * marker or its children as kept; NeedVynRoot answers from the result. Each list has a hash set
 * beside it that must change in the same step, or the lookups and the lists disagree.
 */
#include "host/kvynpluginimportbase.h"

#include <cmath>
#include <vector>

#include "host/vynveskmatrixops.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

KVynPluginImportBase::KVynPluginImportBase() {}

KVynPluginImportBase::~KVynPluginImportBase() {
    mKept.Clear();
    mExcludedRoots.Clear();
}

bool KVynPluginImportBase::IsAlternativeVynRootNode(KVynNode* pNode) {
    return KVynPluginBase::IsAlternativeVynRootNode(pNode);
}

bool KVynPluginImportBase::IsIdentity(double const pMatrix[4][4]) {
    // Rows 0 to 3, columns 0 to 2: the 3x3 part and the translation row.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            double const lIdentity = i == j ? 1.0 : 0.0;
            // The negated test also turns down NaN, for which the comparison is false.
            if (!(std::fabs(pMatrix[i][j] - lIdentity) <= 0.0001)) return false;
        }
    }
    return true;
}

// The name is tested again here, so a marker renamed after the sorting no longer counts as
// excluded.
bool KVynPluginImportBase::IsExcludedVynRoot(KVynNode* pNode) {
    return IsVynRootNode(pNode) && mExcludedSet.count(pNode) != 0;
}

bool KVynPluginImportBase::NeedVynRoot(KVynNode* pNode) {
    if (mKeptSet.count(pNode) != 0) return false;
    return !IsExcludedVynRoot(pNode);
}

void KVynPluginImportBase::ForgetRootMarkers() {
    mKept.Clear();
    mKeptSet.clear();
    mExcludedRoots.Clear();
    mExcludedSet.clear();
}

void KVynPluginImportBase::Keep(KVynNode* pNode) {
    mKept.Add(pNode);
    mKeptSet.insert(pNode);
}

void KVynPluginImportBase::Exclude(KVynNode* pNode) {
    mExcludedRoots.Add(pNode);
    mExcludedSet.insert(pNode);
}

void KVynPluginImportBase::CustomApplyWorldTransform(KVynNode* pNode, KgeAMatrix& pMatrix, bool) {
    if (!pNode) return;
    KVynXMatrix lMatrix;
    lMatrix = pMatrix;
    pNode->SetDefaultT(lMatrix.GetT());
    pNode->SetDefaultR(lMatrix.GetR());
    pNode->SetDefaultS(lMatrix.GetS());
    // Called for the refresh alone; the returned matrix is dropped.
    pNode->GetGlobalMatrix(KVynNode::kSourcePivotSet, true);
}

void KVynPluginImportBase::Preprocess(KVynNode* pRoot) {
    if (!pRoot) return;
    KgeAMatrix lWorld;
    // Starts from the identity, so entries an override leaves unset stay neutral.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lWorld.m[i][j] = i == j ? 1.0 : 0.0;
    ComputeWorldTransform(lWorld);
    bool const lWorldIsIdentity = IsIdentity(lWorld.m);

    std::vector<KVynNode*> lMarkers;
    int const lCount = pRoot->GetChildCount();
    for (int i = 0; i < lCount; ++i) {
        KVynNode* lChild = pRoot->GetChild(i);
        if (IsVynRootNode(lChild)) lMarkers.push_back(lChild);
    }

    mKept.Clear();
    mKeptSet.clear();
    for (size_t k = 0; k < lMarkers.size(); ++k) {
        KVynNode* lMarker = lMarkers[k];
        // The first marker's walk over its whole tree makes the matrix of
        // every marker under the same parent, and nothing changes before the
        // last is read: a walk per marker would cost markers times nodes.
        bool const lWalk = k == 0 || lMarker->GetParent() != lMarkers[0]->GetParent();
        KVynMatrix const& lGlobal = lMarker->GetGlobalMatrix(KVynNode::kSourcePivotSet, lWalk);
        double lG[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) lG[i][j] = lGlobal.Get(i, j);
        // The marker's global transform followed by the world transform.
        double lY[4][4];
        VynVeskMatrixProduct(lG, lWorld.m, lY);
        // Example: a marker moved by (5, 0, 0) under a world transform of (-5, 0, 0) gives the
        // identity, so its children are kept; under a neutral world transform the marker itself is
        // kept.
        if (!IsIdentity(lY)) {
            Keep(lMarker);
            continue;
        }
        int const lChildren = lMarker->GetChildCount();
        for (int i = 0; i < lChildren; ++i) Keep(lMarker->GetChild(i));
        Exclude(lMarker);
    }
    // Must come last: the markers hang below the root, so an earlier change would count the world
    // transform twice in their products.
    CustomApplyWorldTransform(pRoot, lWorld, lWorldIsIdentity);
}

}  // namespace vynsdk_400
