// Edits of many keys at once: moves in time with relocation past colliding
// neighbours, value offsets and scaling, interpolation and tangent-mode
// changes that keep the segment end slopes, and the insertion of a whole
// curve. Each edit works with event recording off and ends in one summary.
//
// Moves and insertions never shift keys one by one: the new order is worked
// out first, the keys are written once, and one forward pass gives back the
// incoming tangent of every key whose predecessor changed.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekeysearch.h"

namespace {

int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

int64_t SaturatingSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}

// b - a < pEpsilon for a < b without overflow.
bool Closer(int64_t a, int64_t b, int64_t pEpsilon) { return (uint64_t)b - (uint64_t)a < (uint64_t)pEpsilon; }

// A float whose fixed-point form is exactly the stored one: the plain
// float of stored / 9999 truncates one unit short about half the time.
float ExactFixedPoint(double pStored) {
    int lTarget = (int)std::lround(pStored * KFCURVE_FIXED_POINT_SCALE);
    float lValue = (float)pStored;
    for (int i = 0; i < 4; ++i) {
        int lGot = KFCurveKey::ToFixedPoint(lValue);
        if (lGot == lTarget) break;
        lValue = std::nextafter(lValue, lGot < lTarget ? INFINITY : -INFINITY);
    }
    return lValue;
}

// Event recording off for the length of an edit, back as it was afterwards.
class QuietEdit {
public:
    explicit QuietEdit(bool& pRecording) : mRecording(pRecording), mWas(pRecording) { mRecording = false; }
    ~QuietEdit() { mRecording = mWas; }
    void End() { mRecording = mWas; }

private:
    bool& mRecording;
    bool mWas;
};

void Summary(KFCurve& pCurve, int pFirst, int pLast) {
    pCurve.KeyModifyBegin();
    pCurve.CallbackAddEvent(KFCURVEEVENT_KEY, pFirst);
    pCurve.CallbackAddEvent(KFCURVEEVENT_KEY, pLast);
    pCurve.KeyModifyEnd();
}

// Applies an edit to every key or to the selected ones; the range of the
// keys changed (-1 when none).
template <class Edit>
void EachKey(KFCurve& pCurve, bool pSelectedOnly, Edit pEdit, int& pFirst, int& pLast) {
    pFirst = pLast = -1;
    int n = pCurve.KeyGetCount();
    for (int i = 0; i < n; ++i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        if (pSelectedOnly && !lKey->GetSelected()) continue;
        pEdit(*lKey);
        if (pFirst < 0) pFirst = i;
        pLast = i;
    }
}

// Next free time on the epsilon steps from a time on, over occupied times
// that only ever grow in number; visited runs are skipped by later searches.
class FreeSteps {
public:
    // pTakes: about how many times will be taken.
    FreeSteps(int64_t pEpsilon, size_t pTakes) : mEpsilon(pEpsilon) { mJumps.reserve(pTakes); }

    // False when the steps run past the end of the time line.
    template <class Taken>
    bool Find(int64_t pFrom, int64_t& pFree, Taken const& pTaken) {
        int64_t x = pFrom;
        mPath.clear();
        for (;;) {
            auto lJump = mJumps.find(x);
            if (lJump != mJumps.end()) {
                if (lJump->second == x) return false;  // taken, nothing after it
                mPath.push_back(x);
                x = lJump->second;
                continue;
            }
            if (!pTaken(x)) break;
            if (x > INT64_MAX - mEpsilon) return false;
            mPath.push_back(x);
            x += mEpsilon;
        }
        for (int64_t lVisited : mPath) mJumps[lVisited] = x;
        pFree = x;
        return true;
    }

    void Take(int64_t pTime) { mJumps[pTime] = pTime > INT64_MAX - mEpsilon ? pTime : pTime + mEpsilon; }

private:
    int64_t mEpsilon;
    std::unordered_map<int64_t, int64_t> mJumps;
    std::vector<int64_t> mPath;
};

// Gives every key (or every selected key) that pIsSame turns down a new kind
// through pChange, keeping the slopes on both sides of it: its outgoing one
// and the next key's incoming one. One delivery for the whole walk; the
// events keep each changed key and its successor in the range.
template <class Same, class Change>
void ChangeKindKeepingSlopes(KFCurve& pCurve, bool pSelectedOnly, Same const& pIsSame, Change const& pChange) {
    pCurve.KeyModifyBegin();
    // The next key's incoming slope is read before that key changes: once
    // changed, its slot may hold a value of other units.
    int lCount = pCurve.KeyGetCount();
    int lCarried = -1;
    float lCarriedLeft = 0.0f;
    for (int i = lCount - 1; i >= 0; --i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        if (pSelectedOnly && !lKey->GetSelected()) continue;
        if (pIsSame(*lKey)) continue;
        bool lHasNext = i < lCount - 1;
        float lRight = 0.0f, lNextLeft = 0.0f;
        if (lHasNext) {
            lRight = pCurve.KeyGetRightDerivative(i);
            lNextLeft = lCarried == i + 1 ? lCarriedLeft : pCurve.KeyGetLeftDerivative(i + 1);
        }
        lCarried = i;
        lCarriedLeft = pCurve.KeyGetLeftDerivative(i);
        lKey->SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, 0.0f);
        lKey->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, 0.0f);
        pChange(*lKey);
        lKey->SetTangeantVisibility(0);
        if (lHasNext) {
            pCurve.KeyGetPtr(i + 1)->SetTangeantVisibility(0);
            pCurve.KeySetRightDerivative(i, lRight);
            pCurve.KeySetLeftDerivative(i + 1, lNextLeft);
        }
        pCurve.CallbackAddEvent(KFCURVEEVENT_KEY, i);
        if (lHasNext) pCurve.CallbackAddEvent(KFCURVEEVENT_KEY, i + 1);
    }
    pCurve.KeyModifyEnd();
}

}  // namespace

KFCurveTangeantInfo KFCurve::KeyGetLeftSide(int pIndex) {
    KFCurveTangeantInfo lInfo = KeyGetLeftDerivativeInfo(pIndex);
    if (pIndex >= 1 && pIndex < mKeyCount) {
        KFCurveKey const* lPrevious = KeyGetPtr(pIndex - 1);
        if (lInfo.mWeighted) lInfo.mWeight = ExactFixedPoint(lPrevious->GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT));
        if (lInfo.mHasVelocity)
            lInfo.mVelocity = ExactFixedPoint(lPrevious->GetDataDouble(KFCURVEKEY_NEXT_LEFT_VELOCITY));
    }
    return lInfo;
}

// ---------------------------------------------------------------- moving

void KFCurve::MoveKeys(std::vector<int> const& pIndexes, std::vector<KTime> const& pTargets, bool pLater,
                       float pDeltaValue, std::vector<int>* pNewIndexes, int& pFirst, int& pLast) {
    pFirst = pLast = -1;
    int n = mKeyCount;
    int s = (int)pIndexes.size();
    if (s == 0) return;
    int64_t lEpsilon = sTimeEpsilon.Get() > 0 ? sTimeEpsilon.Get() : 1;
    std::vector<bool> lIsMoving((size_t)n);
    for (int i : pIndexes) lIsMoving[(size_t)i] = true;
    auto lTime = [&](int i) { return KeyGetPtr(i)->GetTime().Get(); };
    // Keys that stay where they are hold their times for the whole edit.
    // Successive searches land near each other: the hinted search steps.
    int lHint = pIndexes[0];
    auto lStayingAt = [&](int64_t x) {
        double r = KeyFind(KTime(x), &lHint);
        if (!(r >= 0.0) || r != std::floor(r)) return false;
        int i = (int)r;
        return i < n && lTime(i) == x && !lIsMoving[(size_t)i];
    };
    FreeSteps lSteps(lEpsilon, (size_t)s);

    // Keys are placed one by one in the direction of the move, as if moved
    // singly: the neighbour checked is the nearest key already in place (a
    // staying key or a key placed before). A key that would come within the
    // epsilon of it, or pass it, takes the first free epsilon step from its
    // target on. A key moved earlier never steps past its own old time (it
    // keeps that time when every step before it is taken), so keys moved
    // earlier stay below the keys not yet placed.
    std::vector<int64_t> lFinal((size_t)s);
    bool lPlaced = false;
    int64_t lNearestPlaced = 0;
    int lNeighbour = -1;  // nearest staying key in the direction of the move
    for (int q = 0; q < s; ++q) {
        int p = pLater ? s - 1 - q : q;
        int k = pIndexes[(size_t)p];
        if (pLater) {
            if (p == s - 1 || pIndexes[(size_t)p + 1] != k + 1) lNeighbour = k + 1 < n ? k + 1 : -1;
        } else {
            if (p == 0 || pIndexes[(size_t)p - 1] != k - 1) lNeighbour = k - 1;
        }
        int64_t lOld = lTime(k);
        int64_t lTarget = pTargets[(size_t)p].Get();
        bool lHas = lNeighbour >= 0 || lPlaced;
        int64_t lNear = 0;
        if (lHas) {
            if (lNeighbour < 0) lNear = lNearestPlaced;
            else if (!lPlaced) lNear = lTime(lNeighbour);
            else lNear = pLater ? std::min(lTime(lNeighbour), lNearestPlaced) : std::max(lTime(lNeighbour), lNearestPlaced);
        }
        bool lCollides = lHas && (pLater ? (lTarget >= lNear || Closer(lTarget, lNear, lEpsilon))
                                         : (lTarget <= lNear || Closer(lNear, lTarget, lEpsilon)));
        int64_t lAt = lTarget;
        if (lCollides) {
            if (!lSteps.Find(lTarget, lAt, lStayingAt) || (!pLater && lAt >= lOld)) lAt = lOld;
        }
        lFinal[(size_t)p] = lAt;
        lSteps.Take(lAt);
        if (!lPlaced) lNearestPlaced = lAt;
        else lNearestPlaced = pLater ? std::min(lNearestPlaced, lAt) : std::max(lNearestPlaced, lAt);
        lPlaced = true;
    }

    // The new order merges the staying keys, in their order, with the moved
    // keys by new time. It is walked once to read what must be kept, then
    // the keys that changed places are written in place.
    struct Moved {
        int64_t mTime;
        int mIndex;
        int mSlot;
    };
    std::vector<Moved> lMoved((size_t)s);
    for (int p = 0; p < s; ++p) lMoved[(size_t)p] = Moved{lFinal[(size_t)p], pIndexes[(size_t)p], p};
    auto lEarlier = [](Moved const& a, Moved const& b) { return a.mTime < b.mTime; };
    if (!std::is_sorted(lMoved.begin(), lMoved.end(), lEarlier)) std::sort(lMoved.begin(), lMoved.end(), lEarlier);

    // Incoming sides of the keys that get a new predecessor, read before
    // anything changes.
    std::vector<int> lNewIndex((size_t)s);
    std::vector<std::pair<int, KFCurveTangeantInfo>> lSides;
    // A moved key changes the predecessor of itself, of its old follower
    // and of its new one.
    lSides.reserve((size_t)std::min<int64_t>(n, 3 * (int64_t)s + 1));
    int lLow = -1, lHigh = -1;
    // Keys written out of order through the bulk protocol void the in-place
    // writing below: the window is then written from a copy.
    bool lOrdered = true;
    // Walks the new order: pVisit(new index, old index, moved key's slot or -1).
    auto lWalk = [&](auto pVisit) {
        int i = 0, m = 0, lNextMoving = 0;
        int64_t lLastStaying = INT64_MIN;
        bool lAnyStaying = false;
        for (int w = 0; w < n; ++w) {
            while (i < n && lNextMoving < s && pIndexes[(size_t)lNextMoving] == i) ++i, ++lNextMoving;
            if (i < n && (m >= s || lTime(i) < lMoved[(size_t)m].mTime)) {
                if (lAnyStaying && lTime(i) <= lLastStaying) lOrdered = false;
                lLastStaying = lTime(i);
                lAnyStaying = true;
                pVisit(w, i, -1);
                ++i;
            } else {
                if (i < n && lTime(i) == lMoved[(size_t)m].mTime) lOrdered = false;
                pVisit(w, lMoved[(size_t)m].mIndex, lMoved[(size_t)m].mSlot);
                ++m;
            }
        }
    };
    {
        int lPrevious = -1;
        lWalk([&](int w, int o, int pSlot) {
            if (pSlot >= 0) lNewIndex[(size_t)pSlot] = w;
            if (o != w) {
                if (lLow < 0) lLow = w;
                lHigh = w;
            }
            if (w > 0 && lPrevious != o - 1) lSides.emplace_back(w, KeyGetLeftSide(o));
            lPrevious = o;
        });
    }

    auto lInWindow = [&](int i) { return lLow >= 0 && i >= lLow && i <= lHigh; };
    if (lLow >= 0) {
        // Moved keys of the window, in their new order, already updated.
        std::vector<KFCurveKey> lBuffer;
        lBuffer.reserve((size_t)s);
        for (Moved const& lMove : lMoved) {
            if (!lInWindow(lMove.mIndex)) continue;
            KFCurveKey lKey = *KeyGetPtr(lMove.mIndex);
            lKey.SetTime(KTime(lMove.mTime));
            lKey.IncValue(pDeltaValue);
            lBuffer.push_back(lKey);
        }
        int lBuffered = (int)lBuffer.size();
        if (!lOrdered) {
            std::vector<KFCurveKey> lWindow;
            lWindow.reserve((size_t)(lHigh - lLow + 1));
            lWalk([&](int w, int o, int pSlot) {
                if (w < lLow || w > lHigh) return;
                lWindow.push_back(*KeyGetPtr(o));
                if (pSlot >= 0) {
                    lWindow.back().SetTime(KTime(lFinal[(size_t)pSlot]));
                    lWindow.back().IncValue(pDeltaValue);
                }
            });
            for (int w = lLow; w <= lHigh; ++w) *KeyGetPtr(w) = lWindow[(size_t)(w - lLow)];
        } else if (pLater) {
            // Staying keys only move down: writing from the front never
            // overtakes a key still to be read.
            int r = lLow, b = 0;
            int lNextMoving = (int)(std::lower_bound(pIndexes.begin(), pIndexes.end(), lLow) - pIndexes.begin());
            for (int w = lLow; w <= lHigh; ++w) {
                while (r <= lHigh && lNextMoving < s && pIndexes[(size_t)lNextMoving] == r) ++r, ++lNextMoving;
                if (r <= lHigh && (b >= lBuffered || lTime(r) < lBuffer[(size_t)b].GetTime().Get())) {
                    if (r != w) *KeyGetPtr(w) = *KeyGetPtr(r);
                    ++r;
                } else {
                    *KeyGetPtr(w) = lBuffer[(size_t)b++];
                }
            }
        } else {
            // Staying keys only move up: written from the back.
            int r = lHigh, b = lBuffered - 1;
            int lNextMoving =
                (int)(std::upper_bound(pIndexes.begin(), pIndexes.end(), lHigh) - pIndexes.begin()) - 1;
            for (int w = lHigh; w >= lLow; --w) {
                while (r >= lLow && lNextMoving >= 0 && pIndexes[(size_t)lNextMoving] == r) --r, --lNextMoving;
                if (r >= lLow && (b < 0 || lTime(r) > lBuffer[(size_t)b].GetTime().Get())) {
                    if (r != w) *KeyGetPtr(w) = *KeyGetPtr(r);
                    --r;
                } else {
                    *KeyGetPtr(w) = lBuffer[(size_t)b--];
                }
            }
        }
        pFirst = lLow;
        pLast = lHigh;
    }
    // Moved keys that kept their place change in place.
    for (int p = 0; p < s; ++p) {
        int i = pIndexes[(size_t)p];
        if (lInWindow(i)) continue;
        KFCurveKey* lKey = KeyGetPtr(i);
        lKey->SetTime(KTime(lFinal[(size_t)p]));
        lKey->IncValue(pDeltaValue);
    }
    for (auto const& lSide : lSides) KeySetLeftDerivativeInfo(lSide.first, lSide.second);
    if (pNewIndexes) *pNewIndexes = lNewIndex;
}

int KFCurve::KeyMove(int pIndex, KTime pTime) {
    if (pIndex < 0 || pIndex >= mKeyCount) return -1;
    QuietEdit lQuiet(mEventRecording);
    InvalidateCandidate();
    bool lLater = pTime > KeyGetPtr(pIndex)->GetTime();
    std::vector<int> lNewIndexes;
    int lFirst, lLast;
    MoveKeys(std::vector<int>{pIndex}, std::vector<KTime>{pTime}, lLater, 0.0f, &lNewIndexes, lFirst, lLast);
    lQuiet.End();
    KeyModifyBegin();
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    KeyModifyEnd();
    return lNewIndexes[0];
}

int KFCurve::KeyMoveOf(bool pSelectedOnly, KTime pDeltaTime, float pDeltaValue) {
    QuietEdit lQuiet(mEventRecording);
    InvalidateCandidate();
    int lFirst = -1, lLast = -1;
    int n = mKeyCount;
    int64_t dt = pDeltaTime.Get();
    if (n == 0) {
        if (!pSelectedOnly || mSelected) mValue += pDeltaValue;
    } else {
        std::vector<int> lIndexes;
        if (pSelectedOnly) {
            for (int i = 0; i < n; ++i)
                if (KeyGetPtr(i)->GetSelected()) lIndexes.push_back(i);
        }
        // All keys keep their order unless the offset runs off the time line.
        bool lClamped = dt > 0 ? KeyGetPtr(n - 1)->GetTime().Get() > INT64_MAX - dt
                               : dt < 0 && KeyGetPtr(0)->GetTime().Get() < INT64_MIN - dt;
        if (!pSelectedOnly && !lClamped) {
            for (int i = 0; i < n; ++i) {
                KFCurveKey* lKey = KeyGetPtr(i);
                lKey->SetTime(KTime(lKey->GetTime().Get() + dt));
                lKey->IncValue(pDeltaValue);
            }
            lFirst = 0;
            lLast = n - 1;
        } else {
            if (!pSelectedOnly)
                for (int i = 0; i < n; ++i) lIndexes.push_back(i);
            if (!lIndexes.empty()) {
                std::vector<KTime> lTargets;
                lTargets.reserve(lIndexes.size());
                for (int i : lIndexes) lTargets.push_back(KTime(SaturatingAdd(KeyGetPtr(i)->GetTime().Get(), dt)));
                int lMovedFirst, lMovedLast;
                MoveKeys(lIndexes, lTargets, dt > 0, pDeltaValue, nullptr, lMovedFirst, lMovedLast);
                lFirst = lIndexes.front();
                lLast = lIndexes.back();
                // Keys that changed places widen the range.
                if (lMovedFirst >= 0) {
                    lFirst = std::min(lFirst, lMovedFirst);
                    lLast = std::max(lLast, lMovedLast);
                }
            }
        }
    }
    lQuiet.End();
    Summary(*this, lFirst, lLast);
    return 0;
}

// ---------------------------------------------------------------- values and tangents

int KFCurve::KeyMoveValueTo(bool pSelectedOnly, float pValue) {
    QuietEdit lQuiet(mEventRecording);
    InvalidateCandidate();
    int lFirst = -1, lLast = -1;
    if (mKeyCount > 0) EachKey(*this, pSelectedOnly, [pValue](KFCurveKey& k) { k.SetValue(pValue); }, lFirst, lLast);
    else if (!pSelectedOnly || mSelected) mValue = pValue;
    lQuiet.End();
    Summary(*this, lFirst, lLast);
    return 0;
}

int KFCurve::KeyScaleValue(bool pSelectedOnly, float pMultValue) {
    QuietEdit lQuiet(mEventRecording);
    InvalidateCandidate();
    int lFirst = -1, lLast = -1;
    if (mKeyCount > 0) {
        EachKey(*this, pSelectedOnly, [pMultValue](KFCurveKey& k) { k.MultValue(pMultValue); }, lFirst, lLast);
        if (!pSelectedOnly) mValue *= pMultValue;
    } else if (!pSelectedOnly || mSelected) {
        mValue *= pMultValue;
    }
    lQuiet.End();
    Summary(*this, lFirst, lLast);
    return 0;
}

int KFCurve::KeyScaleValueAndTangeant(bool pSelectedOnly, float pMultValue) {
    QuietEdit lQuiet(mEventRecording);
    InvalidateCandidate();
    int lFirst = -1, lLast = -1;
    if (mKeyCount > 0) {
        auto lScale = [pMultValue](KFCurveKey& k) {
            k.MultValue(pMultValue);
            k.MultTangeant(pMultValue);
        };
        EachKey(*this, pSelectedOnly, lScale, lFirst, lLast);
        if (!pSelectedOnly) mValue *= pMultValue;
    } else if (!pSelectedOnly || mSelected) {
        mValue *= pMultValue;
    }
    lQuiet.End();
    Summary(*this, lFirst, lLast);
    return 0;
}

int KFCurve::KeyScaleTangeant(bool pSelectedOnly, float pMultValue) {
    QuietEdit lQuiet(mEventRecording);
    InvalidateCandidate();
    int lFirst = -1, lLast = -1;
    if (mKeyCount > 0)
        EachKey(*this, pSelectedOnly, [pMultValue](KFCurveKey& k) { k.MultTangeant(pMultValue); }, lFirst, lLast);
    lQuiet.End();
    Summary(*this, lFirst, lLast);
    return 0;
}

void KFCurve::KeyTangeantSetInterpolation(bool pSelectedOnly, unsigned int pInterpolation) {
    InvalidateCandidate();
    unsigned int lInterpolation = pInterpolation & KFCURVE_INTERPOLATION_ALL;
    ChangeKindKeepingSlopes(
        *this, pSelectedOnly, [lInterpolation](KFCurveKey const& k) { return k.GetInterpolation() == lInterpolation; },
        [lInterpolation](KFCurveKey& k) { k.SetInterpolation(lInterpolation); });
}

void KFCurve::KeyTangeantSetMode(bool pSelectedOnly, unsigned int pTangeantMode) {
    InvalidateCandidate();
    unsigned int lMode = pTangeantMode & KFCURVE_TANGEANT_ALL;
    ChangeKindKeepingSlopes(
        *this, pSelectedOnly, [lMode](KFCurveKey const& k) { return k.GetTangeantMode() == lMode; },
        [lMode](KFCurveKey& k) { k.SetTangeantMode(lMode); });
}

void KFCurve::KeyTangeantHide() {
    for (int i = 0; i < mKeyCount; ++i) {
        KFCurveKey* lKey = KeyGetPtr(i);
        if (lKey->GetTangeantVisibility()) lKey->SetTangeantVisibility(0);
    }
    CallbackAddEvent(KFCURVEEVENT_SELECTION, -1);
}

// ---------------------------------------------------------------- insertion

void KFCurve::Insert(KFCurve* pSource, KTime pTime, float pFirstKeyLeftDerivative, bool pFirstKeyIsWeighted,
                     float pFirstKeyWeight) {
    KFCurveTangeantInfo lLeft;
    lLeft.mDerivative = pFirstKeyLeftDerivative;
    lLeft.mWeighted = pFirstKeyIsWeighted;
    lLeft.mWeight = pFirstKeyWeight;
    Insert(pSource, pTime, lLeft);
}

void KFCurve::Insert(KFCurve* pSource, KTime pTime, KFCurveTangeantInfo pFirstKeyLeftDerivative) {
    if (!pSource || pSource->KeyGetCount() == 0) return;
    // A snapshot of the source and of its incoming sides: the source may be
    // this curve.
    int m = pSource->KeyGetCount();
    int64_t lSourceStart = pSource->KeyGetPtr(0)->GetTime().Get();
    std::vector<KFCurveKey> lRun((size_t)m);
    std::vector<KFCurveTangeantInfo> lLefts((size_t)m);
    for (int j = 0; j < m; ++j) {
        lRun[(size_t)j] = *pSource->KeyGetPtr(j);
        int64_t lShift = SaturatingSub(lRun[(size_t)j].GetTime().Get(), lSourceStart);
        lRun[(size_t)j].SetTime(KTime(SaturatingAdd(pTime.Get(), lShift)));
        lLefts[(size_t)j] = j == 0 ? pFirstKeyLeftDerivative : pSource->KeyGetLeftSide(j);
    }
    // A source out of order, or pushed together at the end of the time line,
    // goes in time order with one key per time (the later wins).
    auto lOrdered = [&]() {
        for (int j = 1; j < m; ++j)
            if (!(lRun[(size_t)j - 1].GetTime() < lRun[(size_t)j].GetTime())) return false;
        return true;
    };
    if (!lOrdered()) {
        std::vector<int> lPlaces((size_t)m);
        for (int j = 0; j < m; ++j) lPlaces[(size_t)j] = j;
        std::stable_sort(lPlaces.begin(), lPlaces.end(),
                         [&](int a, int b) { return lRun[(size_t)a].GetTime() < lRun[(size_t)b].GetTime(); });
        std::vector<KFCurveKey> lKeys;
        std::vector<KFCurveTangeantInfo> lSides;
        for (int j : lPlaces) {
            if (!lKeys.empty() && lKeys.back().GetTime() == lRun[(size_t)j].GetTime()) {
                lKeys.back() = lRun[(size_t)j];
                lSides.back() = lLefts[(size_t)j];
            } else {
                lKeys.push_back(lRun[(size_t)j]);
                lSides.push_back(lLefts[(size_t)j]);
            }
        }
        lRun.swap(lKeys);
        lLefts.swap(lSides);
        m = (int)lRun.size();
    }

    QuietEdit lQuiet(mEventRecording);
    InvalidateCandidate();
    int n = mKeyCount;
    bool lOverlap = n > 0 && KeyGetPtr(n - 1)->GetTime() >= lRun[0].GetTime();
    std::vector<std::pair<int, KFCurveTangeantInfo>> lSides;  // (new index, incoming side)
    std::vector<int> lPositions((size_t)m);
    bool lDone;
    if (lOverlap) {
        // Walk the merged order once, before merging: an own key whose
        // predecessor becomes an inserted key keeps its incoming side, and an
        // inserted key that does not follow its own source predecessor
        // enters with its source side (the first with the given one).
        int lFrom = KFCurveLowerIndex(*this, lRun[0].GetTime());
        enum { kNone, kOwn, kRun } lLastKind = lFrom > 0 ? kOwn : kNone;
        int lLastIndex = lFrom - 1;
        int i = lFrom, j = 0, lInserted = 0, lReplaced = 0;
        std::vector<int> lRunRestored;
        while (j < m || (i < n && lLastKind == kRun)) {
            KTime lOwn = i < n ? KeyGetPtr(i)->GetTime() : KTime(0);
            if (j < m && (i >= n || lRun[(size_t)j].GetTime() <= lOwn)) {
                bool lFollows = lLastKind == kRun && lLastIndex == j - 1;
                if (j == 0 || !lFollows) lRunRestored.push_back(j);
                if (i < n && lRun[(size_t)j].GetTime() == lOwn) ++i, ++lReplaced;
                lLastKind = kRun;
                lLastIndex = j++;
                ++lInserted;
            } else {
                if (lLastKind == kRun) lSides.emplace_back(i + lInserted - lReplaced, KeyGetLeftSide(i));
                lLastKind = kOwn;
                lLastIndex = i++;
            }
        }
        lDone = MergeKeys(lRun.data(), m, lPositions.data());
        if (lDone)
            for (int r : lRunRestored) lSides.emplace_back(lPositions[(size_t)r], lLefts[(size_t)r]);
    } else {
        lDone = MergeKeys(lRun.data(), m, lPositions.data());
        if (lDone && n > 0) lSides.emplace_back(n, pFirstKeyLeftDerivative);
    }
    if (lDone) {
        std::sort(lSides.begin(), lSides.end(),
                  [](std::pair<int, KFCurveTangeantInfo> const& a, std::pair<int, KFCurveTangeantInfo> const& b) {
                      return a.first < b.first;
                  });
        for (auto const& lSide : lSides) KeySetLeftDerivativeInfo(lSide.first, lSide.second);
    }
    CandidateClear();
    lQuiet.End();
    if (!lDone) return;  // out of memory: nothing changed
    KeyModifyBegin();
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    KeyModifyEnd();
}
