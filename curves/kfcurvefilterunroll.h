// Unroll filter: rewrites the X, Y, Z keys of an Euler rotation so that each
// key's triple is the equivalent nearest the key before it, removing
// whole-turn jumps and flips. Adds no keys of its own beyond giving the three
// curves common key times.
#pragma once

#include "curves/kfcurvefilter.h"
#include "kernel/math/kgemath.h"

class KFCurveFilterUnroll : public KFCurveFilter {
public:
    KFCurveFilterUnroll();
    ~KFCurveFilterUnroll() override;

    // A rotation node (layer type 2) whose X, Y, Z children carry curves;
    // the recursive flag is not used.
    bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    // Exactly three curves, taken as X, Y, Z of an Euler XYZ rotation.
    bool Apply(KFCurve** pCurve, int pCount) override;
    // Refused: one curve is not a rotation.
    bool Apply(KFCurve& pCurve) override;
    // Takes the process-wide unroll quality and path-test settings.
    void Reset() override;

    double GetQualityTolerance() const { return mQualityTolerance; }
    void SetQualityTolerance(double pTolerance) { mQualityTolerance = pTolerance; }
    bool GetTestForPath() const { return mTestForPath; }
    void SetTestForPath(bool pTest) { mTestForPath = pTest; }

    // Squared angle of the real rotation between two XYZ triples over the
    // squared length of the straight Euler path between them; 100 for equal
    // triples. Small values mean the Euler path is far longer than the turn.
    double InterpolationQualityFactor(KgeRVector& pFrom, KgeRVector& pTo);

protected:
    bool DoUnroll(KFCurveNode* pCurveNode);
    // Keys first to last of three curves sharing key indexes made continuous.
    void UnrollKeys(KFCurve** pCurves, int pFirst, int pLast, int pRotationOrder);
    // The whole of three synchronised curves, without a copy.
    bool UnrollInPlace(KFCurve** pCurves, int pRotationOrder);

private:
    double mQualityTolerance;
    bool mTestForPath;
};
