// Builders of layered curve nodes shared by the layer and plotting tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "tests/curves/curvetestsupport.h"

namespace layertest {

// Owns a node tree for one test.
struct Tree {
    KFCurveNode* mNode = nullptr;
    explicit Tree(KFCurveNode* pNode) : mNode(pNode) {}
    ~Tree() {
        if (mNode) mNode->Destroy();
    }
    Tree(Tree const&) = delete;
    Tree& operator=(Tree const&) = delete;
    KFCurveNode* operator->() const { return mNode; }
    KFCurveNode* Get() const { return mNode; }
};

// A lone curve node of the layer type, multi-layer.
inline KFCurveNode* MakeScalar(char const* pName, int pLayerType) {
    KFCurveNode* lNode = KFCurveNodeCreate(pName, nullptr, pLayerType, 0);
    lNode->FCurveReplace(KFCurveCreate());
    lNode->SetMultiLayer(true);
    return lNode;
}

// A node with children named by pChildren, each with its own curve.
inline KFCurveNode* MakeVector(char const* pName, int pLayerType, std::initializer_list<char const*> pChildren) {
    KFCurveNode* lNode = KFCurveNodeCreate(pName, nullptr, pLayerType, 0);
    for (char const* lChild : pChildren) {
        KFCurveNode* c = KFCurveNodeCreate(lChild, nullptr, 0, 0);
        c->FCurveReplace(KFCurveCreate());
        lNode->Add(c);
    }
    lNode->SetMultiLayer(true);
    return lNode;
}

inline KFCurveNode* MakeLayeredXYZ(char const* pName, int pLayerType) { return MakeVector(pName, pLayerType, {"X", "Y", "Z"}); }

// Channel k of a node: itself when it has no children, else child k.
inline KFCurve* CurveOf(KFCurveNode* pNode, int k) {
    return pNode->GetCount() == 0 ? pNode->FCurveGet() : pNode->Get(k)->FCurveGet();
}

// Default values of every channel: the constant a curve without keys holds.
inline void SetConstants(KFCurveNode* pNode, std::initializer_list<double> pValues) {
    int k = 0;
    for (double v : pValues) CurveOf(pNode, k++)->SetValue((float)v);
}

inline int Channels(KFCurveNode* pNode) { return pNode->GetCount() == 0 ? 1 : pNode->GetCount(); }

inline KFCurveNode* AddLayer(KFCurveNode* pNode, int pId) {
    pNode->CreateLayerAt(pId);
    return pNode->LayerGet(pId);
}

inline KArrayTemplate<int> Ids(std::initializer_list<int> pIds) {
    KArrayTemplate<int> lIds;
    for (int i : pIds) lIds.Add(i);
    return lIds;
}

}  // namespace layertest
