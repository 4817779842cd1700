// The animation import tests' fixture: scenes with a take "Take 001"
// written as native files, imported with that take, and the host's
// curves read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "importfixture.h"
#include "scene/kvyntakenode.h"
#include "scene/kvyntakenodecontainer.h"
#include "tests/support/curvekeys.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

class AnimationImportTest : public ImportTest {
protected:
    static KVynTakeNode* TakeOf(KVynTakeNodeContainer& pObject, char const* pTake = "Take 001") {
        for (int i = 0; i < pObject.GetTakeNodeCount(); ++i)
            if (KString(pObject.GetTakeNodeName(i)) == pTake) return pObject.GetTakeNode(i);
        return nullptr;
    }
    static void Key(KFCurve* pCurve, double pSeconds, float pValue, unsigned pInterpolation = KFCURVE_INTERPOLATION_LINEAR) {
        ASSERT_NE(pCurve, nullptr);
        vyntest::AddKey(pCurve, vyntest::Seconds(pSeconds), pValue, pInterpolation);
    }
    // A cubic key with explicit slopes (value per second) on both sides.
    static void SlopeKey(KFCurve* pCurve, double pSeconds, float pValue, unsigned pMode, float pRight, float pNextLeft) {
        ASSERT_NE(pCurve, nullptr);
        KFCurveKey lKey;
        lKey.Init();
        lKey.Set(vyntest::Seconds(pSeconds), pValue, KFCURVE_INTERPOLATION_CUBIC, pMode, pRight, pNextLeft);
        pCurve->KeyModifyBegin();
        pCurve->KeyAdd(vyntest::Seconds(pSeconds), lKey);
        pCurve->KeyModifyEnd();
    }

    // Opens and imports the file with the take; the status.
    MStatus ImportTake(std::string const& pPath, char const* pTake = "Take 001", VynVeskImport* pDriver = nullptr) {
        VynVeskImport lOwn;
        VynVeskImport& d = pDriver ? *pDriver : lOwn;
        MStatus const lOpen = d.OpenProject(MString(pPath.c_str()));
        if (!lOpen) return lOpen;
        if (pTake) d.SetTakeName(pTake);
        d.SetDiscardChanges(true);
        return d.Import();
    }

    static MPlug HostPlug(char const* pName) {
        MSelectionList l;
        MPlug p;
        if (l.add(pName)) l.getPlug(0, p);
        return p;
    }
    // Keys of the curve driving the plug: (seconds, value) pairs; empty
    // without a curve.
    static std::vector<std::pair<double, double>> KeysOf(char const* pPlug) {
        std::vector<std::pair<double, double>> lKeys;
        MStatus s;
        MFnAnimCurve c(HostPlug(pPlug), &s);
        if (!s) return lKeys;
        for (unsigned i = 0; i < c.numKeys(); ++i) lKeys.emplace_back(c.time(i).as(MTime::kSeconds), c.value(i));
        return lKeys;
    }
    static bool HasCurve(char const* pPlug) {
        MStatus s;
        MFnAnimCurve c(HostPlug(pPlug), &s);
        return static_cast<bool>(s);
    }
    static double PlugValue(char const* pPlug) {
        double v = 0.0;
        HostPlug(pPlug).getValue(v);
        return v;
    }
};

}  // namespace vynsdk_400
