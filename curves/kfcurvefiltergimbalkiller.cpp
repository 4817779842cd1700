/*
 * Rewrites the three angle curves of a rotation node so that successive keys stay close in angle.
 * The array form wraps its curves in a node and calls the node form, which does the work. That
 * form checks the node, optionally lines up the keys of the three channels, then walks the keys of
 * X in time order and fills three new curves through Output, adding keys where a step is too
 * large. The result goes back into the node at the end, over the filter's span.
 */
#include "curves/kfcurvefiltergimbalkiller.h"

#include <algorithm>

#include "curves/kfcurve.h"
#include "curves/kfcurvefilterkeysync.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurverotationhelpers.h"
#include "curves/kvnvector.h"
#include "kernel/math/kmrir.h"
#include "kernel/math/krqrotationorder.h"

namespace {

// Left squared to match kDistanceLimit: differences of 5, 5 and 5 give 75, which is not below the
// limit, so such a step is split unless the keys are too close in time.
double Distance2(double const* a, double const* b) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
    return s;
}

// The value of a channel at X's key j: its own key j while it has one, else
// its value at X's key time (curves not synchronised may be shorter).
float ChannelValue(KFCurve* pCurve, int j, KTime pTime) {
    if (j < pCurve->KeyGetCount()) return pCurve->KeyGetPtr(j)->GetValue();
    return pCurve->Evaluate(pTime);
}

// Output curves filled through the bulk protocol, growing 250 keys at a time.
struct Output {
    KFCurve* mCurves[3];
    int mCount = 0;
    int mRoom = 0;

    // Writes one key at the same time and index in all three curves, so they stay in step. With
    // mRoom at 100, the call that finds mCount at 100 raises the room to 350 before writing.
    void Append(KTime pTime, double const* pValue) {
        if (mCount == mRoom) {
            mRoom += KFCurveFilterGimbleKiller::kGrowth;
            for (KFCurve* lCurve : mCurves) lCurve->KeyModifyBegin(mRoom);
        }
        for (int c = 0; c < 3; ++c) {
            KFCurveKey* lKey = mCurves[c]->KeyGetPtr(mCount);
            lKey->Init();
            lKey->Set(pTime, (float)pValue[c], KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f,
                      KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0.0f, 0.0f);
        }
        ++mCount;
    }
};

}  // namespace

KFCurveFilterGimbleKiller::KFCurveFilterGimbleKiller()
    : KFCurveFilter(kFCurveFilterGimbleKillerName, kFCurveFilterGimbleKillerErrors,
                    KFCurveFilterTableSize(kFCurveFilterGimbleKillerErrors)),
      mApplyKeySyncFilter(true) {
    Reset();
}

KFCurveFilterGimbleKiller::~KFCurveFilterGimbleKiller() {}

void KFCurveFilterGimbleKiller::Reset() {
    mApplyKeySyncFilter = true;
    KFCurveFilter::Reset();
}

bool KFCurveFilterGimbleKiller::Apply(KFCurve** pCurve, int pCount) {
    if (pCount != 3 || !pCurve || !pCurve[0] || !pCurve[1] || !pCurve[2]) {
        GetError().SetLastError(2, "Need 3 KFCurve to apply a gimble killer filter.");
        return false;
    }
    kfcurverotation::LentRotationNode lNode(pCurve);
    return Apply(lNode.Get(), true);
}

bool KFCurveFilterGimbleKiller::Apply(KFCurve&) {
    GetError().SetLastError(2, GetError().GetErrorString(2));
    return false;
}

bool KFCurveFilterGimbleKiller::Apply(KFCurveNode& pNode, bool) {
    if (pNode.GetCount() != 3) {
        GetError().SetLastError(2, "Gimble Killer. ioCurveNode does not have 3 childs.");
        return false;
    }
    if (pNode.GetLayerType() != 2) {
        GetError().SetLastError(3, "Gimble Killer. Not a Rotation node!");
        return false;
    }
    KFCurve* lSource[3];
    char lNames[3][2] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c) {
        KFCurveNode* lChild = pNode.FindRecursive(lNames[c]);
        lSource[c] = lChild ? lChild->FCurveGet() : nullptr;
        if (!lSource[c]) {
            GetError().SetLastError(3, "Gimble Killer. Not a Rotation node!");
            return false;
        }
    }
    int n = lSource[0]->KeyGetCount();
    if (n == 0) {
        GetError().SetLastError(0, GetError().GetErrorString(0));
        return false;
    }
    if (mApplyKeySyncFilter) {
        KFCurveFilterKeySync lSync;
        if (lSync.NeedApply(lSource, 3)) {
            lSync.SetStartTime(GetStartTime());
            lSync.SetStopTime(GetStopTime());
            lSync.Apply(lSource, 3);
        }
        // Read again because synchronising can change the number of keys on X.
        n = lSource[0]->KeyGetCount();
    }

    int lOrderCode = pNode.GetRotationOrder();
    KRQRotationOrder lOrder(0);
    lOrder.SetOrder(lOrderCode);
    int const* lAxes = kfcurverotation::EulerAxes(lOrder.GetOrder());

    int d = GetStartKey(*lSource[0]);
    if (d < 0) d = 0;
    if (d > n - 1) d = n - 1;

    Output lOut;
    // Every refusal lies above, so from here the function runs through to the hand-over of the
    // three new curves.
    for (int c = 0; c < 3; ++c) {
        lOut.mCurves[c] = new KFCurve;
        lOut.mCurves[c]->CopyFrom(*lSource[c], false);
        lOut.mCurves[c]->KeyModifyBegin(n);
    }
    // Must match the room just opened in each curve, since Append asks for more only when mCount
    // reaches mRoom.
    lOut.mRoom = n;
    KTime lStartTime = lSource[0]->KeyGetPtr(d)->GetTime();
    double P[3];
    for (int c = 0; c < 3; ++c) {
        // The first key is taken over whole, with its interpolation and tangents, while Append
        // writes the later ones as cubic with auto tangents.
        KFCurveKey* lKey = lOut.mCurves[c]->KeyGetPtr(0);
        if (d < lSource[c]->KeyGetCount()) {
            *lKey = *lSource[c]->KeyGetPtr(d);
        } else {
            lKey->Init();
            lKey->Set(lStartTime, lSource[c]->Evaluate(lStartTime));
        }
        P[c] = lKey->GetValue();
    }
    lOut.mCount = 1;
    // From here on P and tp hold the angles and time of the last key written; each Append below is
    // followed by an update of both.
    double tp = lStartTime.GetSecondDouble();

    // Runs to the last key, even past the stop time; the span is passed to Replace at the end.
    for (int j = d + 1; j < n; ++j) {
        KTime lTime = lSource[0]->KeyGetPtr(j)->GetTime();
        double V[3];
        for (int c = 0; c < 3; ++c) V[c] = ChannelValue(lSource[c], j, lTime);
        double tc = lTime.GetSecondDouble();
        KgeRMatrix C{};
        // Built once from the source angles. The passes below may change V, but they all aim at
        // this orientation.
        lOrder.V2M(C, KgeRVector{V[0], V[1], V[2]});
        for (;;) {
            // P moves with each inserted key, so V is fitted to it again on every pass.
            if (lAxes) KVNGetContinuousRotation(V, V, P, lAxes);
            if (Distance2(V, P) < kDistanceLimit || tc - tp < kTimeLimit) break;

            KgeRMatrix Q{}, lRelative{};
            lOrder.V2M(Q, KgeRVector{P[0], P[1], P[2]});
            // The rotation that leads from Q to C, so that Q times a part of it lies between the
            // two.
            KmRiR(lRelative.m, Q.m, C.m);
            double q[4];
            KmRtoQ(q, lRelative);
            // q and -q are one rotation; with w >= 0 the blend towards the
            // identity never passes through the zero quaternion.
            if (q[3] < 0.0)
                for (double& lPart : q) lPart = -lPart;
            double f = 0.5;
            double tm, Vm[3];
            for (;;) {
                tm = f * tc + (1.0 - f) * tp;
                // Mixes q with the identity (0, 0, 0, 1) by weight f. For a half turn q = (0, 0,
                // 1, 0) and f = 0.5 this gives (0, 0, 0.5, 0.5), a quarter turn up to scale.
                double qf[4] = {f * q[0], f * q[1], f * q[2], f * q[3] + 1.0 - f};
                KgeRMatrix lBlend{}, M{};
                KmQtoR(lBlend, qf);
                KmRR(M, Q, lBlend);
                KgeRVector lAngles{0.0, 0.0, 0.0};
                lOrder.M2V(lAngles, M);
                Vm[0] = lAngles.x;
                Vm[1] = lAngles.y;
                Vm[2] = lAngles.z;
                if (lAxes) KVNGetContinuousRotation(Vm, Vm, P, lAxes);
                if (Distance2(Vm, P) < kDistanceLimit || tm - tp < kTimeLimit) break;
                // Halving f also halves the time offset, so the loop must end. With 1/30 second
                // between the keys the offsets run 1/60, 1/120 and so on to 1/1920, the first
                // below 1/1200.
                f *= 0.5;
            }
            KTime lMid;
            lMid.SetSecondDouble(tm);
            lOut.Append(lMid, Vm);
            std::copy(Vm, Vm + 3, P);
            tp = tm;
        }
        // Uses the source key's own KTime, not one converted back from seconds, so original key
        // times are kept exactly.
        lOut.Append(lTime, V);
        std::copy(V, V + 3, P);
        tp = tc;
    }
    // The room may exceed the keys written, so the real count is given here.
    for (KFCurve* lCurve : lOut.mCurves) lCurve->KeyModifyEnd(lOut.mCount);

    // Apart from the key synchronisation, the source curves are only read up to this point.
    KFCurveNode* lCopy = pNode.CloneTemplate(false, false, false, -1);
    for (int c = 0; c < 3; ++c) lCopy->Get(c)->FCurveReplace(lOut.mCurves[c]);
    pNode.Replace(lCopy, GetStartTime(), GetStopTime(), false, true);
    lCopy->Destroy();
    return true;
}
