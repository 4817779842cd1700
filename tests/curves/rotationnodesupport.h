// Builders of rotation and transform channel trees for the filter tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "curves/kfcurvenode.h"
#include "tests/curves/curvetestsupport.h"

namespace rotationtest {

struct Triple {
    double mSeconds;
    double x, y, z;
};

// A node of the given layer type with children X, Y, Z holding curves.
inline KFCurveNode* Group(char const* pName, int pLayerType, KDataType* pType = nullptr) {
    KFCurveNode* lNode = KFCurveNodeCreate(pName, pType, pLayerType, 0);
    char const* const kNames[3] = {"X", "Y", "Z"};
    for (char const* lName : kNames) {
        KFCurveNode* lChild = KFCurveNodeCreate(lName);
        lChild->FCurveSet(KFCurveCreate(), false);
        lNode->Add(lChild);
    }
    return lNode;
}

inline KFCurveNode* Rotation() { return Group("R", KFCL_EULER_XYZ); }

inline KFCurve& Axis(KFCurveNode* pNode, int pAxis) { return *pNode->Get(pAxis)->FCurveGet(); }

// Keys of one curve: (seconds, value), cubic auto.
inline void Keys(KFCurve& pCurve, std::initializer_list<std::pair<double, float>> pKeys) {
    int n = (int)pKeys.size();
    pCurve.KeyModifyBegin(n);
    int i = 0;
    for (auto const& lKey : pKeys) {
        KFCurveKey* k = pCurve.KeyGetPtr(i++);
        k->Init();
        k->Set(curvetest::Seconds(lKey.first), lKey.second);
    }
    pCurve.KeyModifyEnd(n);
}

// The same key times on X, Y and Z with the given triples.
inline void Triples(KFCurveNode* pNode, std::initializer_list<Triple> pKeys) {
    int n = (int)pKeys.size();
    for (int a = 0; a < 3; ++a) {
        KFCurve& c = Axis(pNode, a);
        c.KeyModifyBegin(n);
        int i = 0;
        for (Triple const& t : pKeys) {
            KFCurveKey* k = c.KeyGetPtr(i++);
            k->Init();
            k->Set(curvetest::Seconds(t.mSeconds), (float)(a == 0 ? t.x : a == 1 ? t.y : t.z));
        }
        c.KeyModifyEnd(n);
    }
}

inline std::vector<double> Values(KFCurve& pCurve) {
    std::vector<double> v;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i) v.push_back(pCurve.KeyGetPtr(i)->GetValue());
    return v;
}

inline std::vector<double> Times(KFCurve& pCurve) {
    std::vector<double> v;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i) v.push_back(pCurve.KeyGetPtr(i)->GetTime().GetSecondDouble());
    return v;
}

}  // namespace rotationtest
