// Small curve-node tree builders shared by the tree key, copy and callback tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "curves/kfcurvenode.h"
#include "tests/curves/curvetestsupport.h"

namespace nodetest {

using curvetest::Seconds;

struct NodeDestroyer {
    void operator()(KFCurveNode* pNode) const {
        if (pNode) pNode->Destroy();
    }
};
using NodePtr = std::unique_ptr<KFCurveNode, NodeDestroyer>;

// A node with one child per name, each child with an empty curve.
inline KFCurveNode* MakeNode(char const* pName, std::initializer_list<char const*> pChildren,
                             int pLayerType = KFCL_NOLAYER) {
    KFCurveNode* lNode = KFCurveNodeCreate(pName, nullptr, pLayerType, 0);
    for (char const* lName : pChildren) {
        KFCurveNode* lChild = KFCurveNodeCreate(lName);
        lChild->FCurveReplace(KFCurveCreate());
        lNode->Add(lChild);
    }
    return lNode;
}

inline KFCurveNode* MakeXYZ(char const* pName, int pLayerType = KFCL_NOLAYER) {
    return MakeNode(pName, {"X", "Y", "Z"}, pLayerType);
}

inline KFCurve* ChildCurve(KFCurveNode* pNode, int pIndex) { return pNode->Get(pIndex)->FCurveGet(); }

// Cubic auto keys at whole seconds 0, 1, 2 ... with the given values.
inline void FillSeconds(KFCurve* pCurve, std::initializer_list<float> pValues) {
    int n = (int)pValues.size();
    pCurve->KeyModifyBegin(n);
    int i = 0;
    for (float v : pValues) {
        KFCurveKey* lKey = pCurve->KeyGetPtr(i);
        lKey->Init();
        lKey->Set(Seconds(i), v);
        ++i;
    }
    pCurve->KeyModifyEnd(n);
}

// Keys at the given seconds with the given values.
inline void FillAt(KFCurve* pCurve, std::initializer_list<double> pSeconds, std::initializer_list<float> pValues) {
    int n = (int)pSeconds.size();
    pCurve->KeyModifyBegin(n);
    auto lValue = pValues.begin();
    int i = 0;
    for (double s : pSeconds) {
        KFCurveKey* lKey = pCurve->KeyGetPtr(i++);
        lKey->Init();
        lKey->Set(Seconds(s), *lValue++);
    }
    pCurve->KeyModifyEnd(n);
}

inline std::vector<float> Values(KFCurve* pCurve) {
    std::vector<float> lValues;
    for (int i = 0; i < pCurve->KeyGetCount(); ++i) lValues.push_back(pCurve->KeyGetPtr(i)->GetValue());
    return lValues;
}

inline std::vector<int> LayerIds(KFCurveNode* pNode) {
    std::vector<int> lIds;
    for (KFCurveNode* lLayer = pNode->LayerGet(); lLayer; lLayer = lLayer->LayerGet())
        lIds.push_back(lLayer->GetLayerID());
    return lIds;
}

// A chain of pDepth nodes below the returned root; the deepest one has a
// curve, and with pEveryNode every node of the chain has one.
inline KFCurveNode* MakeChain(int pDepth, KFCurveNode** pDeepest, bool pEveryNode = false) {
    KFCurveNode* lRoot = KFCurveNodeCreate("root");
    KFCurveNode* lNode = lRoot;
    for (int i = 0; i < pDepth; ++i) {
        if (pEveryNode) lNode->FCurveReplace(KFCurveCreate());
        KFCurveNode* lChild = KFCurveNodeCreate("c");
        lNode->Add(lChild);
        lNode = lChild;
    }
    lNode->FCurveReplace(KFCurveCreate());
    if (pDeepest) *pDeepest = lNode;
    return lRoot;
}

}  // namespace nodetest
