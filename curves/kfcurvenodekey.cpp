// Keys, default values, key tests and searches, time spans, extrapolation,
// Euler continuity and update ids over whole curve-node trees.
#include <cmath>

#include "curves/kfcurvekeysearch.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurvenodewalk.h"
#include "curves/kvnvector.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/krqrotationorder.h"

namespace {

KTime const kInfinite = KTime(KTime::kInfinite);
KTime const kMinusInfinite = KTime(KTime::kMinusInfinite);

// A node's own curve is selected by entry 0 of its list; null selects all.
bool Selected(bool const* pChannels) { return !pChannels || pChannels[0]; }

// The key a fractional key position stands for, or -1. With a tolerance
// (in key-index units) the nearest key within it; without one only an
// exact position. The rounded index is checked as well: a tolerance above
// one half would otherwise round a time after the last key past the end.
int MatchedKey(double pPosition, int pCount, double pTolerance) {
    // Written as a negated range test so that a NaN position is refused too. With no keys no
    // position passes.
    if (!(pPosition >= 0.0 && pPosition < (double)pCount)) return -1;
    double lIndex = pPosition;
    if (pTolerance != 0.0) {
        // Position 1.97 with tolerance 0.05 rounds to 2, differs by 0.03 and gives key 2; 1.90
        // differs by 0.10 and gives -1. Position 0.0 takes the ceil side and yields negative zero,
        // which the later range test accepts as key 0.
        lIndex = pPosition > 0.0 ? std::floor(pPosition + 0.5) : std::ceil(pPosition - 0.5);
        // The comparison is strict: a key exactly pTolerance away does not match, and a negative
        // tolerance matches nothing.
        if (!(std::fabs(lIndex - pPosition) < pTolerance)) return -1;
    } else if (pPosition != std::floor(pPosition)) {
        return -1;
    }
    if (lIndex < 0.0 || lIndex >= (double)pCount) return -1;
    return (int)lIndex;
}

// An order outside 0 to 11 uses row 0 instead of indexing past the table.
int32_t const* EulerAxes(int pOrder) { return KmEulerAxis[pOrder >= 0 && pOrder < 12 ? pOrder : 0]; }

}  // namespace

// ---------------------------------------------------------------- keys and values

double* KFCurveNode::KeyAdd(KTime pTime, double* pValue) {
    // A null array is handed back and no key is added.
    if (!pValue) return pValue;
    double* lValue = pValue;
    // Values are used up in walk order, one for each node that has a curve; nodes without one take
    // none. The array must hold at least as many values as the tree has curves, since its length
    // is not checked. The returned pointer stands just past the last value used.
    KFCurveNodeWalk(this, nullptr, false, [&](KFCurveNode* pNode, bool*, bool) {
        if (KFCurve* lCurve = pNode->FCurveGet()) {
            KFCurveKey lKey;
            lKey.Init();
            lKey.Set(pTime, (float)*lValue++, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f,
                     KFCURVE_WEIGHTED_NONE, 0.33333334f, 0.33333334f, 0.0f, 0.0f);
            lCurve->KeyAdd(pTime, lKey, nullptr);
        }
        return true;
    });
    return lValue;
}

double* KFCurveNode::KeyAppend(KTime pTime, double* pValue, bool pCheckForContinuousRotation) {
    if (!pValue) return pValue;
    // A rotation triple is first brought next to the previous key's angles.
    double lContinuous[3];
    // These are the same conditions under which GetContinuousRotation writes its result. Loosening
    // them here alone would append keys from an unset lContinuous.
    bool lUseContinuous = pCheckForContinuousRotation && !mFCurve && GetCount() == 3;
    // Done before the walk appends anything, so the reference angles come from the curves as they
    // were. When no earlier key exists the curves are evaluated at pTime itself, and a key already
    // appended there would become its own reference.
    if (lUseContinuous) GetContinuousRotation(lContinuous, pValue, pTime);
    int lUsed = 0;
    KFCurveNodeWalk(this, nullptr, false, [&](KFCurveNode* pNode, bool*, bool) {
        if (KFCurve* lCurve = pNode->FCurveGet()) {
            // lUsed counts curves, not nodes. Should deeper nodes bring more than three curves,
            // the fourth and later ones take the caller's values unchanged.
            double v = lUseContinuous && lUsed < 3 ? lContinuous[lUsed] : pValue[lUsed];
            ++lUsed;
            lCurve->KeyAppendFast(pTime, (float)v);
        }
        return true;
    });
    return pValue + lUsed;
}

double* KFCurveNode::GetValue(double* pValue) const {
    if (!pValue) return pValue;
    // Writes one double per curve, without a bound, so the buffer must have room for the whole
    // tree. The order is the one SetValue reads in, so an array filled here can be passed back
    // there.
    double* lValue = pValue;
    KFCurveNodeWalk(const_cast<KFCurveNode*>(this), nullptr, false, [&](KFCurveNode* pNode, bool*, bool) {
        if (KFCurve* lCurve = pNode->FCurveGet()) *lValue++ = lCurve->GetValue();
        return true;
    });
    return lValue;
}

double* KFCurveNode::SetValue(double* pValue) {
    if (!pValue) return pValue;
    double* lValue = pValue;
    KFCurveNodeWalk(this, nullptr, false, [&](KFCurveNode* pNode, bool*, bool) {
        if (KFCurve* lCurve = pNode->FCurveGet()) lCurve->SetValue((float)*lValue++);
        return true;
    });
    return lValue;
}

int KFCurveNode::KeyGetCount(bool pLayers) const {
    int lCount = 0;
    // Layers are followed by this loop, from this node only, while each walk is told to stay out
    // of them. The result is a sum over curves: three curves with four keys each give 12, even if
    // the keys share their times.
    for (KFCurveNode const* lNode = this; lNode; lNode = pLayers ? lNode->LayerGet() : nullptr) {
        KFCurveNodeWalk(const_cast<KFCurveNode*>(lNode), nullptr, false, [&](KFCurveNode* pNode, bool*, bool) {
            if (KFCurve* lCurve = pNode->FCurveGet()) lCount += lCurve->KeyGetCount();
            return true;
        });
    }
    return lCount;
}

int KFCurveNode::KeyGetCountOnChild(int pChildIndex) const {
    int lCount = 0;
    // The child is looked up by index again in each layer; a layer that has no such child adds
    // nothing.
    for (KFCurveNode const* lNode = this; lNode; lNode = lNode->LayerGet())
        if (KFCurveNode* lChild = lNode->Get(pChildIndex)) lCount += lChild->KeyGetCount(false);
    return lCount;
}

// pKey is read as well as written. A key passed in competes with those found, so a search can be
// carried over several trees, but the pointer must be null or valid on entry. The result is true
// whenever pKey ends up non-null, even if this tree has no keys.
bool KFCurveNode::KeyGetFirst(KFCurveKey*& pKey, bool pLayers) {
    KFCurveNodeWalk(this, nullptr, pLayers, [&](KFCurveNode* pNode, bool*, bool) {
        KFCurve* lCurve = pNode->FCurveGet();
        if (lCurve && lCurve->KeyGetCount() > 0) {
            KFCurveKey* lKey = lCurve->KeyGetPtr(0);
            // On equal times the key met first in the walk stays.
            if (!pKey || lKey->GetTime() < pKey->GetTime()) pKey = lKey;
        }
        return true;
    });
    return pKey != nullptr;
}

bool KFCurveNode::KeyGetLast(KFCurveKey*& pKey, bool pLayers) {
    KFCurveNodeWalk(this, nullptr, pLayers, [&](KFCurveNode* pNode, bool*, bool) {
        KFCurve* lCurve = pNode->FCurveGet();
        if (lCurve && lCurve->KeyGetCount() > 0) {
            KFCurveKey* lKey = lCurve->KeyGetPtr(lCurve->KeyGetCount() - 1);
            // Mirrors KeyGetFirst, including the use of an incoming key as a candidate and the
            // first one met winning a tie.
            if (!pKey || lKey->GetTime() > pKey->GetTime()) pKey = lKey;
        }
        return true;
    });
    return pKey != nullptr;
}

// ---------------------------------------------------------------- key tests

bool KFCurveNode::IsKeyRecursive(KTime& pTime, int& pTested, int& pMatched, int* pLast, bool* pSelectedChannels,
                                 double pKeyIndexTolerance) {
    // The counters add up over calls and the caller has to zero them. The return value compares
    // with the count on entry, so it speaks for this call alone.
    int lMatchedBefore = pMatched;
    // Every child is visited; each one's entry 0 says whether its curve counts.
    KFCurveNodeWalk(this, pSelectedChannels, false, [&](KFCurveNode* pNode, bool* pChannels, bool) {
        KFCurve* lCurve = pNode->FCurveGet();
        if (lCurve && Selected(pChannels)) {
            ++pTested;
            double p = lCurve->KeyFind(pTime, pLast);
            if (MatchedKey(p, lCurve->KeyGetCount(), pKeyIndexTolerance) >= 0) ++pMatched;
        }
        return true;
    });
    return pMatched > lMatchedBefore;
}

int KFCurveNode::IsKey(KTime& pTime, int* pLast, bool* pSelectedChannels, double pKeyIndexTolerance) {
    int lTested = 0, lMatched = 0;
    IsKeyRecursive(pTime, lTested, lMatched, pLast, pSelectedChannels, pKeyIndexTolerance);
    // 2 means every tested curve has a key there, 1 some, 0 none: with three curves and two
    // matches the answer is 1. If no curve was tested, both counts are 0 and the answer is 2.
    if (lMatched == lTested) return 2;
    return lMatched > 0 ? 1 : 0;
}

bool KFCurveNode::DeleteKeyRecursive(KTime& pTime, bool* pSelectedChannels, double pKeyIndexTolerance) {
    bool lRemoved = false;
    // Unselected children are left out together with their subtrees.
    KFCurveNodeWalk(this, pSelectedChannels, false, [&](KFCurveNode* pNode, bool* pChannels, bool pRoot) {
        bool lSelected = Selected(pChannels);
        // The root is exempt: when it is unselected its own curve is left alone, but its children
        // are still visited and judged by their own entries.
        if (!pRoot && !lSelected) return false;
        KFCurve* lCurve = pNode->FCurveGet();
        if (lCurve && lSelected) {
            int lKey = MatchedKey(lCurve->KeyFind(pTime, nullptr), lCurve->KeyGetCount(), pKeyIndexTolerance);
            // At most one key per curve goes, and only a zero result from KeyRemove counts as a
            // removal.
            if (lKey >= 0 && lCurve->KeyRemove(lKey) == 0) lRemoved = true;
        }
        return true;
    });
    return lRemoved;
}

bool KFCurveNode::DeleteKey(KTime& pTime, bool* pSelectedChannels, double pKeyIndexTolerance) {
    bool lRemoved = DeleteKeyRecursive(pTime, pSelectedChannels, pKeyIndexTolerance);
    // Candidates are cleared only after a real removal, on the object layer of the parent, or of
    // this node when it has no parent. Calling DeleteKeyRecursive directly skips this step.
    if (lRemoved) {
        KFCurveNode* lOwner = mParent ? mParent : this;
        if (KFCurveNode* lObject = lOwner->ObjectLayerGet()) lObject->CandidateClear(0, true);
    }
    return lRemoved;
}

// Exact searches by time: a fractional position nudged by a fixed epsilon
// would miss a key lying a few ticks away.
KTime KFCurveNode::GetPrevKeyTime(KTime pTime, bool* pSelectedChannels) {
    bool lFound = false;
    KTime lBest = kMinusInfinite;
    KFCurveNodeWalk(this, pSelectedChannels, false, [&](KFCurveNode* pNode, bool* pChannels, bool pRoot) {
        bool lSelected = Selected(pChannels);
        if (!pRoot && !lSelected) return false;
        KFCurve* lCurve = pNode->FCurveGet();
        if (lCurve && lSelected && lCurve->KeyGetCount() > 0) {
            // The key just below the lower index is this curve's candidate; -1 means it has none
            // before pTime.
            int i = KFCurveLowerIndex(*lCurve, pTime) - 1;
            if (i >= 0) {
                KTime lTime = lCurve->KeyGetPtr(i)->GetTime();
                // The latest candidate wins: keys at 10 and 20 in two curves, searched from 25,
                // give 20.
                if (!lFound || lTime > lBest) lBest = lTime;
                lFound = true;
            }
        }
        return true;
    });
    // Without an earlier key the input time comes back, so a caller detects that case by comparing
    // with pTime.
    return lFound ? lBest : pTime;
}

KTime KFCurveNode::GetNextKeyTime(KTime pTime, bool* pSelectedChannels) {
    bool lFound = false;
    KTime lBest = kInfinite;
    KFCurveNodeWalk(this, pSelectedChannels, false, [&](KFCurveNode* pNode, bool* pChannels, bool pRoot) {
        bool lSelected = Selected(pChannels);
        if (!pRoot && !lSelected) return false;
        KFCurve* lCurve = pNode->FCurveGet();
        if (lCurve && lSelected && lCurve->KeyGetCount() > 0) {
            // An index equal to the key count means this curve has nothing later. Among the rest
            // the earliest wins: 30 and 40 give 30.
            int i = KFCurveUpperIndex(*lCurve, pTime);
            if (i < lCurve->KeyGetCount()) {
                KTime lTime = lCurve->KeyGetPtr(i)->GetTime();
                if (!lFound || lTime < lBest) lBest = lTime;
                lFound = true;
            }
        }
        return true;
    });
    return lFound ? lBest : pTime;
}

// ---------------------------------------------------------------- time spans

bool KFCurveNode::GetAnimationIntervalRecursive(KTime& pStart, KTime& pStop) {
    bool lFound = false;
    KFCurveNodeWalk(this, nullptr, true, [&](KFCurveNode* pNode, bool*, bool) {
        KFCurve* lCurve = pNode->FCurveGet();
        if (lCurve && lCurve->KeyGetCount() > 0) {
            // Only the first and last keys are looked at, which relies on the curve keeping its
            // keys in time order.
            KTime lFirst = lCurve->KeyGetPtr(0)->GetTime();
            KTime lLast = lCurve->KeyGetPtr(lCurve->KeyGetCount() - 1)->GetTime();
            if (lFirst < pStart) pStart = lFirst;
            if (lLast > pStop) pStop = lLast;
            lFound = true;
        }
        return true;
    });
    return lFound;
}

bool KFCurveNode::GetAnimationInterval(KTime& pStart, KTime& pStop) {
    KTime lStart = kInfinite, lStop = kMinusInfinite;
    if (!GetAnimationIntervalRecursive(lStart, lStop)) return false;
    // The caller's span is only widened: 10 to 20 with keys from 5 to 15 becomes 5 to 20. Without
    // keys it stays untouched.
    if (lStart < pStart) pStart = lStart;
    if (lStop > pStop) pStop = lStop;
    return true;
}

bool KFCurveNode::GetTimeSpan(KTime& pStart, KTime& pStop) {
    // Unlike GetAnimationInterval, the incoming span is discarded. The inverted start values let
    // the first key replace both ends; without keys they remain, so the result must be checked
    // before the span is used.
    pStart = kInfinite;
    pStop = kMinusInfinite;
    return GetAnimationIntervalRecursive(pStart, pStop);
}

// ---------------------------------------------------------------- extrapolation

bool KFCurveNode::SetPreExtrapolation(unsigned int pMode, bool pRespectUserLock) {
    // Acts on this node's own curve, not on its children. A locked node refuses only when the
    // caller asks for the lock to be respected; the three setters below follow the same rule.
    if (!mFCurve || (pRespectUserLock && IsUserLocked())) return false;
    mFCurve->SetPreExtrapolation(pMode);
    return true;
}

bool KFCurveNode::SetPreExtrapolationCount(unsigned int pCount, bool pRespectUserLock) {
    if (!mFCurve || (pRespectUserLock && IsUserLocked())) return false;
    mFCurve->SetPreExtrapolationCount(pCount);
    return true;
}

bool KFCurveNode::SetPostExtrapolation(unsigned int pMode, bool pRespectUserLock) {
    if (!mFCurve || (pRespectUserLock && IsUserLocked())) return false;
    mFCurve->SetPostExtrapolation(pMode);
    return true;
}

bool KFCurveNode::SetPostExtrapolationCount(unsigned int pCount, bool pRespectUserLock) {
    if (!mFCurve || (pRespectUserLock && IsUserLocked())) return false;
    mFCurve->SetPostExtrapolationCount(pCount);
    return true;
}

// ---------------------------------------------------------------- Euler continuity

bool KFCurveNode::GetContinuousOffset(double* pOffset, double* pFrom, double* pTo) const {
    bool lFlipped = false;
    if (mRotationOrder != KRQRotationOrder::kSphericXYZ) {
        double lNearest[3];
        lFlipped = KVNGetContinuousRotation(lNearest, pFrom, pTo, EulerAxes(mRotationOrder)) != 0;
    }
    double lBase[3] = {pFrom[0], pFrom[1], pFrom[2]};
    if (lFlipped) {
        // The other Euler triple for the same orientation: (10, 20, 30) becomes (190, 160, 210).
        lBase[0] = pFrom[0] + 180.0;
        lBase[1] = 180.0 - pFrom[1];
        lBase[2] = pFrom[2] + 180.0;
    }
    // Whole turns between the two, rounded to the nearer turn; an exact
    // half turn is not rounded up.
    double const kAboveHalf = 0.5000000000000002;
    for (int i = 0; i < 3; ++i) {
        double lWhole = 0.0;
        // A difference of 560 is 1.56 turns and becomes 2, thus 720; 540 is exactly 1.5 and stays
        // 1, thus 360; -200 becomes -1, thus -360.
        double lFraction = std::modf((pTo[i] - lBase[i]) / 360.0, &lWhole);
        if (lFraction > kAboveHalf) lWhole += 1.0;
        else if (lFraction < -kAboveHalf) lWhole -= 1.0;
        // After a flip the middle offset fits the negated angle, because its base is 180 -
        // pFrom[1]. A caller needs the returned flag to apply it correctly.
        pOffset[i] = lWhole * 360.0 + (lFlipped ? 180.0 : 0.0);
    }
    return lFlipped;
}

void KFCurveNode::GetContinuousRotation(double* pResult, double* pCurrentValues, KTime pCurrentTime) {
    // pResult is left unwritten here, so callers must test the same conditions first, as KeyAppend
    // does.
    if (mFCurve || GetCount() != 3) return;
    // The reference is the triple at the previous key; without one, at the
    // time itself (GetPrevKeyTime then answers the time). Read from the
    // three children's curves, so a deeper child never overruns it.
    KTime lPrevious = GetPrevKeyTime(pCurrentTime, nullptr);
    double lReference[3];
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* lChild = Get(i);
        KFCurve* lCurve = lChild ? lChild->FCurveGet() : nullptr;
        // The previous key may belong to just one of the three curves; the others are evaluated at
        // that time. A missing child or curve counts as 0.
        lReference[i] = lCurve ? lCurve->Evaluate(lPrevious) : 0.0;
    }
    if (mRotationOrder == KRQRotationOrder::kSphericXYZ) {
        for (int i = 0; i < 3; ++i) pResult[i] = pCurrentValues[i];
        return;
    }
    KVNGetContinuousRotation(pResult, pCurrentValues, lReference, EulerAxes(mRotationOrder));
}

// ---------------------------------------------------------------- update ids

int KFCurveNode::GetUpdateId() const {
    int lId = 0;
    KFCurveNodeWalk(const_cast<KFCurveNode*>(this), nullptr, false, [&](KFCurveNode* pNode, bool*, bool) {
        // The sum serves to detect change, not to identify a curve: ids 3 and 5 give 8, and 9 once
        // one of them rises by one. Layers are not included.
        if (KFCurve* lCurve = pNode->FCurveGet()) lId += lCurve->GetUpdateId();
        return true;
    });
    return lId;
}

int KFCurveNode::GetValuesUpdateId() const {
    int lId = 0;
    KFCurveNodeWalk(const_cast<KFCurveNode*>(this), nullptr, true, [&](KFCurveNode* pNode, bool*, bool) {
        // Here the walk does enter layers, so a changed value in a layer's curve shows in this
        // sum, unlike in GetUpdateId.
        if (KFCurve* lCurve = pNode->FCurveGet()) lId += lCurve->GetValuesUpdateId();
        return true;
    });
    return lId;
}
