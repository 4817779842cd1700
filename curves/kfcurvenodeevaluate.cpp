// Curve-node evaluation: the plain form, the general form with time warps,
// candidates and layer composition, the Euler node interpolated through
// key-relative spheric angles, one layer alone, and the partial compositions
// used to split a value among layers.
//
// Every temporary buffer is sized by the number of values its producer
// writes; small ones live on the stack. Plain subtrees are walked with an
// explicit stack and layer chains are folded in a loop, so depth costs no
// call stack except through rotation, quaternion and time-warped nodes.
#include <cmath>
#include <vector>

#include "curves/kfcurvenode.h"
#include "curves/kfcurvetangeantconversion.h"
#include "curves/kvnvector.h"
#include "kernel/math/kmrir.h"
#include "kernel/math/krqrotationorder.h"
#include "object/kdatatype.h"

namespace {

// Time-warp nodes may themselves be warped; a warp that (through its tree)
// reaches itself would never end, so nesting is bounded.
constexpr int kMaxWarpNesting = 32;
// Counted per thread, so evaluations on different threads do not use up one another's allowance.
// WarpTime raises it around the evaluation of a warp's own tree and lowers it afterwards; at 32
// the time passes through unwarped and the recursion ends.
thread_local int tWarpNesting = 0;

// A value buffer on the stack when small, on the heap otherwise.
class Values {
public:
    // The size is raised to at least four and the storage is zeroed, so reading the first four
    // entries is valid even when the producer wrote nothing. A request for 16 values stays on the
    // stack, one for 17 goes to the heap.
    explicit Values(int pCount) {
        if (pCount < 4) pCount = 4;
        if (pCount > kLocal) {
            mHeap.assign((size_t)pCount, 0.0);
            mData = mHeap.data();
        } else {
            for (double& d : mLocal) d = 0.0;
            mData = mLocal;
        }
    }
    double* Get() { return mData; }
    double& operator[](int i) { return mData[i]; }

private:
    static constexpr int kLocal = 16;
    double mLocal[kLocal];
    std::vector<double> mHeap;
    // Points into this object's own array or vector, so a Values has to be used where it was
    // built; a member-wise copy would still point at the source's storage.
    double* mData;
};

// A list on the stack while short; evaluation of ordinary trees allocates
// nothing.
template <class T>
class SmallList {
public:
    // The 33rd item moves the list to the heap: the 32 local items are copied first, then the new
    // one is appended, so the heap holds the whole list and indices do not change.
    void push_back(T const& pItem) {
        if (mCount < kLocal) {
            mLocal[mCount] = pItem;
        } else {
            if (mHeap.empty()) mHeap.assign(mLocal, mLocal + kLocal);
            mHeap.push_back(pItem);
        }
        ++mCount;
    }
    // The count alone decides which storage is current: up to 32 items are read from the local
    // array, from 33 on from the heap.
    T& operator[](size_t i) { return mCount > kLocal ? mHeap[i] : mLocal[i]; }
    T& back() { return (*this)[mCount - 1]; }
    // Going from 33 items to 32 switches back to the local array and empties the heap, so the next
    // push copies afresh. The local items are as they were before the spill, so the first 32 must
    // not be altered through operator[] while the heap is in use. The list must not be empty, or
    // the unsigned count wraps.
    void pop_back() {
        if (mCount > kLocal) mHeap.pop_back();
        if (--mCount == kLocal) mHeap.clear();
    }
    bool empty() const { return mCount == 0; }
    size_t size() const { return mCount; }

private:
    static constexpr size_t kLocal = 32;
    T mLocal[kLocal];
    std::vector<T> mHeap;
    size_t mCount = 0;
};

void Identity(KgeRMatrix& m) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = i == j ? 1.0 : 0.0;
}

// Rotation of three angles in an order; the identity for an order outside
// the table.
void AnglesToMatrix(KgeRMatrix& m, double const* v, int pOrder) {
    Identity(m);
    KRQRotationOrder(pOrder).V2M(m, KgeRVector{v[0], v[1], v[2]});
}

// v is read as well as written: its old angles are handed to M2V in r, so callers must initialise
// it first.
void MatrixToAngles(double* v, KgeRMatrix const& m, int pOrder) {
    KgeRVector r{v[0], v[1], v[2]};
    KRQRotationOrder(pOrder).M2V(r, m);
    v[0] = r.x;
    v[1] = r.y;
    v[2] = r.z;
}

// A node whose evaluation is its own curve followed by its children's, with
// nothing composed or recorded: walked without recursion.
bool IsPlain(KFCurveNode const* n, bool pCandidate) {
    // Candidate evaluation rules out the quick walk for every node, because EvaluateWarped has
    // totals to look up and record on the way. A quaternion node counts as special on layer 0
    // alone; on a higher layer its children's values are written out as they are.
    if (pCandidate || n->LayerGet() || n->TimeWarpGet()) return false;
    if (n->GetLayerType() == KFCL_EULER_XYZ) return false;
    if (n->GetLayerType() == KFCL_QUAT && n->GetLayerID() == 0) return false;
    return true;
}

double EvaluateCurve(KFCurve* c, KTime t, int* pLast, bool pCandidate) {
    return pCandidate ? c->CandidateEvaluate(t, pLast) : c->Evaluate(t, pLast);
}

// Writes the spheric angles of m relative to ref.
void Relative(double* s, KgeRMatrix const& m, KgeRMatrix const& ref) {
    // The result is undone in RotationNodeEvaluate by multiplying ref back on the left, so the
    // operand order here and there must change together.
    KgeRMatrix r;
    Identity(r);
    KmRiR(r.m, ref.m, m.m);
    // The spheric order writes all three angles; starting from zeros keeps
    // the caller's uninitialised array out of the conversion.
    s[0] = s[1] = s[2] = 0.0;
    MatrixToAngles(s, r, KRQRotationOrder::kSphericXYZ);
}

// Linear interpolation of three values: 10 and 20 at u = 0.25 give 7.5 + 5 = 12.5. The products go
// to local arrays first, so out may be the same array as a or b.
double* Blend(double* out, double* a, double* b, double u) {
    double x[3], y[3];
    KVNScale(x, a, 1.0 - u, 3);
    KVNScale(y, b, u, 3);
    return KVNAdd(out, x, y, 3);
}

}  // namespace

// ------------------------------------------------------------ value counts

int KFCurveNode::GetValueCount() const {
    // Callers size their buffers with this, so it must not fall below what the general evaluation
    // writes for the same node. Layers are not followed, because composing them changes values in
    // place and adds none.
    int lCount = 0;
    SmallList<KFCurveNode const*> lStack;
    lStack.push_back(this);
    while (!lStack.empty()) {
        KFCurveNode const* n = lStack.back();
        lStack.pop_back();
        if (n->mFCurve) ++lCount;
        int lChildren = n->GetCount();
        // Whatever the children hold, the result is three Euler angles, so the walk does not go
        // into them. A curve of the node's own has already been counted.
        if (n->mLayerType == KFCL_QUAT && n->mLayerID == 0) {
            lCount += 3;
            continue;
        }
        if (n->mLayerType == KFCL_EULER_XYZ && lChildren >= 3) {
            // Three rotation values, or the first three children's own.
            int lPlain = 0;
            // Whether the node interpolates or falls back to its children depends on the time, so
            // the larger outcome is counted. Three children of one value give 3, three of two
            // values give 6, and three empty ones still reserve 3. Further children are left out,
            // as RotationNodeEvaluate reads the first three.
            for (int i = 0; i < 3; ++i) lPlain += n->Get(i) ? n->Get(i)->GetValueCount() : 0;
            lCount += lPlain > 3 ? lPlain : 3;
            continue;
        }
        for (int i = lChildren - 1; i >= 0; --i)
            if (KFCurveNode* c = n->Get(i)) lStack.push_back(c);
    }
    return lCount;
}

// ------------------------------------------------------------ plain form

double* KFCurveNode::Evaluate(double* pValue, KTime pTime, int* pLast) {
    // Raw curve values, parent before children, with warps, layers and layer types ignored. The
    // returned pointer is one past the last value written, which lets callers append or count.
    SmallList<KFCurveNode*> lStack;
    lStack.push_back(this);
    while (!lStack.empty()) {
        KFCurveNode* n = lStack.back();
        lStack.pop_back();
        if (n->mFCurve) *pValue++ = n->mFCurve->Evaluate(pTime, pLast);
        // Pushed last to first, so that child 0 is popped first and its whole subtree is written
        // before child 1's.
        for (int i = n->GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* c = n->Get(i)) lStack.push_back(c);
    }
    return pValue;
}

// ------------------------------------------------------------ general form

double* KFCurveNode::CandidateEvaluate(double* pValue, KTime pTime, int* pLast) {
    return GeneralEvaluate(pValue, pTime, pLast, true);
}

double* KFCurveNode::GeneralEvaluate(double* pValue, KTime pTime, int* pLast, bool pCandidate) {
    // Runs of plain nodes go through an explicit stack; the others recurse.
    if (IsPlain(this, pCandidate)) {
        SmallList<KFCurveNode*> lStack;
        lStack.push_back(this);
        while (!lStack.empty()) {
            KFCurveNode* n = lStack.back();
            lStack.pop_back();
            if (!IsPlain(n, pCandidate)) {
                // Evaluated as soon as it is popped, so its values land between those of its
                // neighbours and the output order equals that of a recursive walk.
                pValue = n->EvaluateWarped(pValue, pTime, pLast, pCandidate);
                continue;
            }
            if (n->mFCurve) *pValue++ = n->mFCurve->Evaluate(pTime, pLast);
            for (int i = n->GetCount() - 1; i >= 0; --i)
                if (KFCurveNode* c = n->Get(i)) lStack.push_back(c);
        }
        return pValue;
    }
    return EvaluateWarped(pValue, pTime, pLast, pCandidate);
}

namespace {

// The node's time after its warp: the warp's first value read as seconds.
KTime WarpTime(KFCurveNode* n, KTime pTime, bool pCandidate) {
    // The warp's curve maps time to time: if its first value at 1 s is 2.5, the node is evaluated
    // at 2.5 s. The warp is evaluated in general form, so it may have layers and a warp of its
    // own.
    KFCurveNode* w = n->TimeWarpGet();
    if (!w || tWarpNesting >= kMaxWarpNesting) return pTime;
    Values lWarp(w->GetValueCount());
    ++tWarpNesting;
    // The caller's pLast is not passed on, since it serves the curves of the warped node and not
    // those of the warp.
    double* lEnd = w->GeneralEvaluate(lWarp.Get(), pTime, nullptr, pCandidate);
    --tWarpNesting;
    // The buffer starts at zero, so without this test an empty warp would send the node to 0 s.
    if (lEnd == lWarp.Get()) return pTime;  // a warp without values leaves time alone
    KTime lWarped;
    lWarped.SetSecondDouble(lWarp[0]);
    return lWarped;
}

// Own curve and children of one node (no warp, no layers). A quaternion
// base node fills pQuat instead of writing its children.
double* EvaluateOwn(KFCurveNode* n, double* pValue, KTime t, int* pLast, bool pCandidate, double* pQuat) {
    // The own curve's value comes first, then the type decides how the children are read. pQuat is
    // written without a test, so it must be given for a quaternion node on layer 0;
    // EvaluateLayerOwn passes null and so relies on chain nodes having a non-zero layer ID.
    if (KFCurve* c = n->FCurveGet()) *pValue++ = EvaluateCurve(c, t, pLast, pCandidate);
    int lType = n->GetLayerType();
    if (lType == KFCL_QUAT && n->GetLayerID() == 0) {
        // The children are summed one by one because the node's own GetValueCount reports three
        // angles, while its children normally supply four components.
        int lCount = 0;
        for (int i = 0; i < n->GetCount(); ++i)
            if (KFCurveNode* c = n->Get(i)) lCount += c->GetValueCount();
        Values lChildren(lCount);
        double* lAt = lChildren.Get();
        for (int i = 0; i < n->GetCount(); ++i)
            if (KFCurveNode* c = n->Get(i)) lAt = c->GeneralEvaluate(lAt, t, pLast, pCandidate);
        int lWritten = (int)(lAt - lChildren.Get());
        double const lIdentity[4] = {0, 0, 0, 1};
        // Components the children did not supply come from the identity, so no children at all
        // means no rotation, and three values leave the fourth at 1.
        for (int i = 0; i < 4; ++i) pQuat[i] = i < lWritten ? lChildren[i] : lIdentity[i];
        return pValue;
    }
    if (lType == KFCL_EULER_XYZ) return n->RotationNodeEvaluate(pValue, t, pLast, pCandidate);
    for (int i = 0; i < n->GetCount(); ++i)
        if (KFCurveNode* c = n->Get(i)) pValue = c->GeneralEvaluate(pValue, t, pLast, pCandidate);
    return pValue;
}

// v (pCount values, or the quaternion) composed with the layer values l
// (pLayerCount values of a node with pLayerChildren children) by n's type.
void Compose(KFCurveNode* n, double* v, int pCount, double* pQuat, double const* l, int pLayerCount,
             int pLayerChildren) {
    // n is the lower of the two operands, and its type decides how everything above is merged into
    // it. The result replaces v, or pQuat for a quaternion base node.
    int lType = n->GetLayerType();
    bool lOwn = n->FCurveGet() != nullptr;
    // With a curve of its own, a node has just its first value composed, by sum or product; for
    // the two rotation types v is left as it is.
    if (lOwn) {
        if (pCount < 1 || pLayerCount < 1) return;
        if (lType == KFCL_NOLAYER || lType == KFCL_ADD) v[0] += l[0];
        if (lType == KFCL_MULT) v[0] = l[0] * v[0];
        return;
    }
    if (lType == KFCL_NOLAYER || lType == KFCL_ADD || lType == KFCL_MULT) {
        // The shortest of the three counts wins. Three values under a layer that has two children
        // with one value each get the first two composed, and the third keeps its value.
        int lLimit = pLayerChildren;
        if (lLimit > pCount) lLimit = pCount;
        if (lLimit > pLayerCount) lLimit = pLayerCount;
        for (int i = 0; i < lLimit; ++i) v[i] = lType == KFCL_MULT ? l[i] * v[i] : v[i] + l[i];
    } else if (lType == KFCL_EULER_XYZ) {
        // Without three angles on both sides there is no rotation to build, so v stays unchanged.
        if (pCount < 3 || pLayerCount < 3) return;
        KgeRMatrix rv, rl, r;
        AnglesToMatrix(rv, v, n->GetRotationOrder());
        AnglesToMatrix(rl, l, n->GetRotationOrder());
        Identity(r);
        KmRR(r.m, rv.m, rl.m);  // the layer's rotation applies first
        MatrixToAngles(v, r, n->GetRotationOrder());
    } else if (lType == KFCL_QUAT) {
        double lLayer[4] = {0, 0, 0, 1};
        for (int i = 0; i < 4 && i < pLayerCount; ++i) lLayer[i] = l[i];
        // A base node's quaternion is kept apart from the output, hence pQuat; a layer node holds
        // its four components in v, and with fewer than four nothing is composed.
        double* q = pQuat ? pQuat : (pCount >= 4 ? v : nullptr);
        // The layer multiplies on the right, matching the matrix case above. Output and left
        // operand are the same array, so this relies on KmQQ reading its operands before it
        // writes.
        if (q) KmQQ(q, q, lLayer);
    }
}

// Own values of a layer node at its (warped) time.
double* EvaluateLayerOwn(KFCurveNode* n, double* pValue, KTime t, bool pCandidate) {
    return EvaluateOwn(n, pValue, t, nullptr, pCandidate, nullptr);
}

}  // namespace

double* KFCurveNode::EvaluateWarped(double* pValue, KTime pTime, int* pLast, bool pCandidate) {
    // 1. Time warp.
    KTime t = WarpTime(this, pTime, pCandidate);
    // From here on t, the warped time, replaces pTime: the recorded total is matched against it,
    // and the curves and the layer chain are evaluated from it.
    int lChildren = GetCount();
    bool lQuatBase = mLayerType == KFCL_QUAT && mLayerID == 0;
    int lStored = lQuatBase ? 3 : lChildren;

    // 2. The recorded total candidate, when it is for this very time and has
    // the shape this evaluation would write.
    if (pCandidate && mTotalCandidateMethod == 2 && mCandidateTotalTime == t && mLayerID == 0 &&
        (mFCurve ? 1 : 0) + lStored == GetValueCount()) {
        // The count test holds for three children with one curve each (0 + 3 = 3). If one of them
        // held two curves, GetValueCount would be 4 and the node would be evaluated in full, since
        // one slot per child could not hold the result.
        CandidateTotalValueReserve(lStored + 1);
        if (mFCurve) *pValue++ = mCandidateTotalValue[0];
        for (int i = 0; i < lStored; ++i) *pValue++ = mCandidateTotalValue[(size_t)i];
        return pValue;
    }

    // 3, 4. Own curve and children.
    double lQuat[4] = {0, 0, 0, 1};
    // Remembers where this node's output starts, because the layers are later composed into these
    // values in place.
    double* v = pValue;
    double* lEnd = EvaluateOwn(this, pValue, t, pLast, pCandidate, lQuat);
    // For a quaternion base node this covers the own curve at most; its three angles are appended
    // in step 6.
    int lCount = (int)(lEnd - v);

    // 5. Layers above, composed from the top of the chain down.
    if (mLayer) {
        SmallList<KFCurveNode*> lChain;
        SmallList<KTime> lTimes;
        KTime lAt = t;
        int lWidest = 0;
        for (KFCurveNode* n = mLayer; n; n = n->mLayer) {
            // Each layer's warp is applied to the time already warped by the nodes below it, so
            // warps add up along the chain. That is why times are gathered going up, before the
            // values are composed coming down.
            lAt = WarpTime(n, lAt, pCandidate);
            lChain.push_back(n);
            lTimes.push_back(lAt);
            int c = n->GetValueCount();
            if (c > lWidest) lWidest = c;
        }
        // Two buffers of the widest layer's size serve the whole chain: lHere takes the current
        // layer's values, lAbove the composition of everything over it.
        Values lAbove(lWidest), lHere(lWidest);
        int lAboveCount = 0;
        int lAboveChildren = 0;
        // The test decrements after comparing, so the unsigned index visits 2, 1, 0 for three
        // layers and stops without wrapping.
        for (size_t j = lChain.size(); j-- > 0;) {
            KFCurveNode* n = lChain[j];
            int c = (int)(EvaluateLayerOwn(n, lHere.Get(), lTimes[j], pCandidate) - lHere.Get());
            // The topmost layer has nothing above it and is taken as it is. With additive layers
            // of 2 and 3 over a base of 10, lAbove is 3, then 2 + 3 = 5; an additive base ends at
            // 15, a multiplying one at 50.
            if (j + 1 < lChain.size()) Compose(n, lHere.Get(), c, nullptr, lAbove.Get(), lAboveCount, lAboveChildren);
            for (int i = 0; i < c; ++i) lAbove[i] = lHere[i];
            lAboveCount = c;
            lAboveChildren = n->GetCount();
        }
        if (mFCurve) {
            Compose(this, v, lCount, nullptr, lAbove.Get(), lAboveCount, lAboveChildren);
        } else {
            Compose(this, v, lCount, lQuatBase ? lQuat : nullptr, lAbove.Get(), lAboveCount, lAboveChildren);
        }
    }

    // 6. A quaternion base node writes Euler XYZ angles.
    if (lQuatBase) {
        // The conversion waits until the layers are composed, because they are merged as
        // quaternions. The angles follow the own curve's value, if there is one, and are in XYZ
        // order whatever the node's rotation order.
        KgeRMatrix r;
        Identity(r);
        KmQtoR(r.m, lQuat);
        KmRtoVXYZ(lEnd, r.m);
        lEnd += 3;
    }

    // 7. Candidate bookkeeping.
    if (pCandidate && mLayerID == 0) {
        mTotalCandidateMethod = 2;
        // The warped time is stored, the same one step 2 compares, so a later candidate evaluation
        // finds the total when its warp leads to this time again.
        mCandidateTotalTime = t;
        double* lTotal = CandidateTotalValueReserve(lChildren + 1);
        if (mFCurve && lCount > 0) lTotal[0] = v[0];
        if (lQuatBase) {
            for (int i = 0; i < 3; ++i) lTotal[i] = lQuat[i];
        } else {
            for (int i = 0; i < lChildren && i < lCount; ++i) lTotal[i] = v[i];
        }
    }
    return lEnd;
}

// ------------------------------------------------------------ Euler node

double* KFCurveNode::RotationNodeEvaluate(double* pValue, KTime pTime, int* pLast, bool pCandidate) {
    // Interpolates the orientation between two keys instead of three separate angles. The X
    // curve's keys define the segment, and poses at its key times are expressed relative to the
    // previous key, blended, then turned back into angles. Where that is not possible or not
    // wanted, lPlain writes the first three children's own values.
    KFCurveNode* c[3] = {Get(0), Get(1), Get(2)};
    auto lPlain = [&]() {
        for (int i = 0; i < 3; ++i)
            if (c[i]) pValue = c[i]->GeneralEvaluate(pValue, pTime, pLast, pCandidate);
        return pValue;
    };
    if (!c[0] || !c[1] || !c[2]) return lPlain();
    KFCurve* cx = c[0]->mFCurve;
    KFCurve* cy = c[1]->mFCurve;
    KFCurve* cz = c[2]->mFCurve;
    if (!cx || cx->KeyGetCount() < 2 || !cy || !cz) return lPlain();

    // The result is a fractional key index: 2.25 lies between keys 2 and 3, so floor and ceil give
    // the segment's ends and the remainder becomes u. The Y and Z indices serve to find tangents.
    double fX = cx->KeyFindAll(pTime, pLast);
    double fY = cy->KeyFindAll(pTime, pLast);
    double fZ = cz->KeyFindAll(pTime, pLast);
    int prevX = (int)std::floor(fX), nextX = (int)std::ceil(fX);
    int prevY = (int)std::floor(fY), nextY = (int)std::ceil(fY);
    int prevZ = (int)std::floor(fZ), nextZ = (int)std::ceil(fZ);
    // A whole index means the time falls on an X key, where there is nothing to interpolate and
    // the curves are read directly.
    if (prevX == nextX) return lPlain();
    int n = cx->KeyGetCount();
    auto lIn = [](int i, int pCount) { return i >= 0 && i < pCount; };
    if (!lIn(prevX, n) || !lIn(nextX, n) || !mUseQuaternion) return lPlain();

    KFCurveKey* kPrev = cx->KeyGetPtr(prevX);
    KFCurveKey* kNext = cx->KeyGetPtr(nextX);
    // At either end of the curve the missing neighbour is replaced by the segment's own key. Its
    // time span, dtA or dtB, is then zero, which the TCB formulas test before dividing.
    KFCurveKey* kAfter = lIn(nextX + 1, n) ? cx->KeyGetPtr(nextX + 1) : kNext;
    KFCurveKey* kBefore = lIn(prevX - 1, n) ? cx->KeyGetPtr(prevX - 1) : kPrev;
    KTime tPrev = kPrev->GetTime(), tNext = kNext->GetTime();
    KTime tAfter = kAfter->GetTime(), tBefore = kBefore->GetTime();
    double dtB = (tPrev - tBefore).GetSecondDouble();
    double dt = (tNext - tPrev).GetSecondDouble();
    double dtA = (tAfter - tNext).GetSecondDouble();

    // Key poses: the three angle curves at the four key times.
    auto lPose = [&](KgeRMatrix& m, KTime t, int pHint) {
        // The index before the first key is -1 and is clamped to 0. Each curve gets its own copy
        // of the hint, so neither the other curves nor the caller's pLast are affected. Y and Z
        // are evaluated at X's key times and need no keys there.
        int h = pHint < 0 ? 0 : pHint;
        double e[3];
        int hx = h, hy = h, hz = h;
        e[0] = cx->Evaluate(t, &hx);
        e[1] = cy->Evaluate(t, &hy);
        e[2] = cz->Evaluate(t, &hz);
        AnglesToMatrix(m, e, mRotationOrder);
    };
    KgeRMatrix Mb, Mp, Mn, Ma;
    lPose(Mb, tBefore, prevX - 1);
    lPose(Mp, tPrev, prevX);
    lPose(Mn, tNext, nextX);
    lPose(Ma, tAfter, nextX + 1);
    // Measuring from the previous key turns the four poses into offsets from it; lAbs multiplies
    // this same pose back in at the end.
    KgeRMatrix const& lRef = Mp;
    double Sb[3], Sp[3], Sn[3], Sa[3];
    Relative(Sb, Mb, lRef);
    Relative(Sp, Mp, lRef);
    Relative(Sn, Mn, lRef);
    Relative(Sa, Ma, lRef);

    double u = fX - prevX;
    double S[3];
    KgeRMatrix R;
    // The X curve's previous key decides for all three axes. Any interpolation other than cubic
    // takes the straight blend in the else branch.
    if (kPrev->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC) {
        double Din[3], D[3], Dout[3];
        for (int i = 0; i < 3; ++i) {
            Din[i] = Sp[i] - Sb[i];
            D[i] = Sn[i] - Sp[i];
            Dout[i] = Sa[i] - Sn[i];
        }
        KFCurve* lCurves[3] = {cx, cy, cz};
        // A control point read off the curves as angles, made relative.
        auto lPoint = [&](double* P, double const* a) {
            KgeRMatrix m;
            AnglesToMatrix(m, a, 0);
            Relative(P, m, lRef);
        };
        // A control point of user tangents: each curve's own Bezier handle
        // when it has a key at pAt, else its value a third of the way in.
        auto lUserPoint = [&](double* P, int const* pKeys, KTime pAt, double pThirdSeconds, bool pRight) {
            // The time is one third of the segment inward from the key: for keys at 1 s and 4 s,
            // P1 is read at 2 s and P2 at 3 s, which is why the P2 caller passes a negative
            // offset.
            KTime lThird;
            lThird.SetSecondDouble(pAt.GetSecondDouble() + pThirdSeconds);
            double a[3];
            for (int i = 0; i < 3; ++i) {
                KFCurve* k = lCurves[i];
                // X needs no test because the segment's ends are its own keys. Y and Z may be
                // keyed elsewhere, so their index must be in range and their key must sit exactly
                // at pAt before its handle is used.
                if (i == 0 || (lIn(pKeys[i], k->KeyGetCount()) && k->KeyGetPtr(pKeys[i])->GetTime() == pAt)) {
                    a[i] = pRight ? k->KeyGetRightBezierTangeant(pKeys[i]) : k->KeyGetLeftBezierTangeant(pKeys[i]);
                } else {
                    a[i] = k->Evaluate(lThird);
                }
            }
            lPoint(P, a);
        };
        // The end points are the two key poses themselves, so the curve meets them at u = 0 and u
        // = 1; the tangent modes shape just P1 and P2, each chosen by its own key.
        double P0[3] = {Sp[0], Sp[1], Sp[2]}, P1[3], P2[3], P3[3] = {Sn[0], Sn[1], Sn[2]};
        // P1 from the previous key.
        unsigned lModePrev = kPrev->GetTangeantMode();
        // The whole mode is compared before the auto bit is tested; in the other order, a TCB mode
        // that carries that bit would take the auto branch.
        if (lModePrev == KFCURVE_TANGEANT_TCB) {
            double t = kPrev->GetDataFloat(KFCURVEKEY_TCB_TENSION), cc = kPrev->GetDataFloat(KFCURVEKEY_TCB_CONTINUITY),
                   b = kPrev->GetDataFloat(KFCURVEKEY_TCB_BIAS);
            for (int i = 0; i < 3; ++i) {
                // A is the outgoing slope, B the incoming one. With the three parameters at 0, D =
                // 30 over 1 s and Din = 10 over 1 s give T = 20, and P1 lies 20 / 3 beyond P0. A
                // tension of 1 makes T zero and puts P1 on P0.
                double A = (1 - b) * (1 - cc) / dt * D[i];
                // On the first key dtB is zero, so the outgoing slope stands in for the missing
                // incoming one and the division is avoided.
                double B = dtB > 0 ? (1 + b) * (1 + cc) / dtB * Din[i] : A;
                double T = (1 - t) * 0.5 * (A + B);
                P1[i] = P0[i] + dt / 3.0 * T;
            }
        } else if (lModePrev & KFCURVE_TANGEANT_AUTO) {
            int lPrevs[3] = {prevX, prevY, prevZ};
            for (int i = 0; i < 3; ++i) {
                // Stays zero for a Y or Z curve that has no key at tPrev or whose key is its first
                // one.
                double a = 0.0;
                if (i == 0) {
                    a = cx->KeyGetRightAuto(prevX);
                } else if (lPrevs[i] > 0 && lPrevs[i] < lCurves[i]->KeyGetCount() &&
                           lCurves[i]->KeyGetPtr(lPrevs[i])->GetTime() == tPrev) {
                    a = lCurves[i]->KeyGetRightAuto(lPrevs[i]);
                }
                double T = 0.0;
                KFCURVE_ComputeRightBezierFromAuto(T, a, Din[i], D[i]);
                P1[i] = P0[i] + dt / 3.0 * T;
            }
        } else {
            int lPrevs[3] = {prevX, prevY, prevZ};
            lUserPoint(P1, lPrevs, tPrev, dt / 3.0, true);
        }
        // P2 from the next key.
        unsigned lModeNext = kNext->GetTangeantMode();
        if (lModeNext == KFCURVE_TANGEANT_TCB) {
            double t = kNext->GetDataFloat(KFCURVEKEY_TCB_TENSION), cc = kNext->GetDataFloat(KFCURVEKEY_TCB_CONTINUITY),
                   b = kNext->GetDataFloat(KFCURVEKEY_TCB_BIAS);
            for (int i = 0; i < 3; ++i) {
                // Mirrors the formula for P1, with A now the slope arriving at the key and B the
                // one leaving it, so the signs of continuity and bias change places. On the last
                // key dtA is zero and A is used twice.
                double A = (1 - cc) * (1 + b) / dt * D[i];
                double B = dtA > 0 ? (1 + cc) * (1 - b) / dtA * Dout[i] : A;
                double T = (1 - t) * 0.5 * (A + B);
                // Subtracted, because P2 lies before the end of the segment.
                P2[i] = P3[i] - dt / 3.0 * T;
            }
        } else if (lModeNext & KFCURVE_TANGEANT_AUTO) {
            int lNexts[3] = {nextX, nextY, nextZ};
            // Here X's auto value is the default for Y and Z as well, where the branch for the
            // previous key starts from zero. It is replaced when the curve has a key at tNext that
            // is not its last.
            double aX = cx->KeyGetLeftAuto(nextX);
            for (int i = 0; i < 3; ++i) {
                double a = aX;
                if (i > 0 && lNexts[i] >= 0 && lNexts[i] < lCurves[i]->KeyGetCount() - 1 &&
                    lCurves[i]->KeyGetPtr(lNexts[i])->GetTime() == tNext) {
                    a = lCurves[i]->KeyGetLeftAuto(lNexts[i]);
                }
                double T = 0.0;
                KFCURVE_ComputeLeftBezierFromAuto(T, a, D[i], Dout[i]);
                P2[i] = P3[i] - dt / 3.0 * T;
            }
        } else {
            int lNexts[3] = {nextX, nextY, nextZ};
            lUserPoint(P2, lNexts, tNext, -dt / 3.0, false);
        }
        // De Casteljau.
        double a01[3], a12[3], a23[3], b0[3], b1[3];
        // Three rounds of blending reduce four points to one. In one dimension, 0, 10, 20, 30 at u
        // = 0.5 give 5, 15, 25, then 10, 20, and finally 15.
        Blend(a01, P0, P1, u);
        Blend(a12, P1, P2, u);
        Blend(a23, P2, P3, u);
        Blend(b0, a01, a12, u);
        Blend(b1, a12, a23, u);
        Blend(S, b0, b1, u);
        AnglesToMatrix(R, S, KRQRotationOrder::kSphericXYZ);
    } else {
        Blend(S, Sp, Sn, u);
        AnglesToMatrix(R, S, 0);
    }
    KgeRMatrix lAbs;
    Identity(lAbs);
    // The reference goes on the left, undoing Relative, and the product is then read as angles in
    // the node's own rotation order.
    KmRR(lAbs.m, lRef.m, R.m);
    double lOut[3] = {0, 0, 0};
    MatrixToAngles(lOut, lAbs, mRotationOrder);
    for (int i = 0; i < 3; ++i) pValue[i] = lOut[i];

    if (pCandidate) {
        for (int i = 0; i < 3; ++i) {
            // Reached by the interpolated path alone. After a fallback through lPlain, the
            // children have already recorded their totals inside GeneralEvaluate.
            c[i]->mFCurve->CandidateClear();
            if (mLayerID == 0) {
                c[i]->mTotalCandidateMethod = 2;
                c[i]->mCandidateTotalTime = pTime;
                c[i]->mCandidateTotalValue[0] = lOut[i];
            }
        }
    }
    return pValue + 3;
}

// ------------------------------------------------------------ one layer

namespace {

double* SpecificLayer(KFCurveNode* pNode, double* pValue, KTime pTime, int pLayerID, int* pLast, bool pCandidate) {
    // Walks the tree and replaces each node by the one on layer k of its chain before reading it.
    // Warps are not applied, nothing is composed, and a quaternion node's children are written as
    // raw components.
    int k = pNode->GetCorrectLayerID(pLayerID);
    SmallList<KFCurveNode*> lStack;
    lStack.push_back(pNode);
    while (!lStack.empty()) {
        KFCurveNode* n = lStack.back();
        lStack.pop_back();
        while (n && n->GetLayerID() < k) n = n->LayerGet();
        // Chains are taken to be in ascending layer order. A node with no layer k is skipped along
        // with its children, so fewer values may be written and callers must go by the returned
        // pointer.
        if (!n || n->GetLayerID() > k) continue;
        if (KFCurve* c = n->FCurveGet()) *pValue++ = EvaluateCurve(c, pTime, pLast, pCandidate);
        if (n->GetLayerType() == KFCL_EULER_XYZ) {
            pValue = n->RotationNodeEvaluate(pValue, pTime, pLast, pCandidate);
            continue;
        }
        for (int i = n->GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* c = n->Get(i)) lStack.push_back(c);
    }
    return pValue;
}

}  // namespace

double* KFCurveNode::EvaluateSpecificLayer(double* pValue, KTime pTime, int pLayerID, int* pLast) {
    return SpecificLayer(this, pValue, pTime, pLayerID, pLast, false);
}

double* KFCurveNode::CandidateEvaluateSpecificLayer(double* pValue, KTime pTime, int pLayerID, int* pLast) {
    return SpecificLayer(this, pValue, pTime, pLayerID, pLast, true);
}

// ------------------------------------------------------------ partial compositions

namespace {

// Values of one chain node's own layer, in a buffer wide enough for them.
struct LayerValues {
    // The four extra places are needed because GetValueCount reports three for a quaternion base
    // node, while this evaluation writes its children's values, normally four.
    explicit LayerValues(KFCurveNode* n, KTime t, int* pLast) : mValues(n->GetValueCount() + 4) {
        mCount = (int)(n->EvaluateSpecificLayer(mValues.Get(), t, n->GetLayerID(), pLast) - mValues.Get());
    }
    Values mValues;
    int mCount;
};

}  // namespace

void KFCurveNode::EvaluateCurvesExceptLayerRecursiveAdd(double* pValue, KTime pTime, int pExceptLayerID,
                                                        int* pLast) {
    // Adds to what pValue already holds, so the caller must initialise it. Starting from zero, a
    // base of 10 with layers 2 and 3 gives 13 when the layer holding 2 is left out.
    for (KFCurveNode* n = this; n; n = n->mLayer) {
        if (n->mLayerID == pExceptLayerID) continue;
        LayerValues l(n, pTime, pLast);
        int lAt = 0;
        if (n->mFCurve && lAt < l.mCount) pValue[0] += l.mValues[lAt++];
        for (int i = 0; i < n->GetCount() && lAt < l.mCount; ++i) pValue[i] += l.mValues[lAt++];
    }
}

void KFCurveNode::EvaluateCurvesExceptLayerRecursiveMult(double* pValue, KTime pTime, int pExceptLayerID,
                                                         int* pLast) {
    // Multiplies into what pValue already holds, so it should start at 1; a zero would stay zero.
    // With children's values of 10, 2 and 3 and the layer holding 2 left out, the result is 30.
    for (KFCurveNode* n = this; n; n = n->mLayer) {
        if (n->mLayerID == pExceptLayerID) continue;
        LayerValues l(n, pTime, pLast);
        int lAt = n->mFCurve ? 1 : 0;
        for (int i = 0; i < n->GetCount() && lAt < l.mCount; ++i) pValue[i] *= l.mValues[lAt++];
    }
}

void KFCurveNode::EvaluateCurvesBeforeLayerRecursiveEulerXYZ(KgeRMatrix& pBefore, KTime pTime, int pLayerID,
                                                             int* pLast) {
    // Stops at the first node that reaches pLayerID, which relies on IDs rising along the chain.
    // For pLayerID 2 the result is pBefore * R0 * R1, the same order Compose uses.
    for (KFCurveNode* n = this; n && n->mLayerID < pLayerID; n = n->mLayer) {
        LayerValues l(n, pTime, pLast);
        if (l.mCount < 3) continue;
        KgeRMatrix r, m;
        AnglesToMatrix(r, l.mValues.Get(), n->mRotationOrder);
        // Copied because pBefore is both the left operand and the destination of the product.
        m = pBefore;
        KmRR(pBefore.m, m.m, r.m);  // the layer applies first
    }
}

void KFCurveNode::EvaluateCurvesAfterLayerRecursiveEulerXYZ(KgeRMatrix& pAfter, KTime pTime, int pLayerID,
                                                            int* pLast) {
    for (KFCurveNode* n = this; n; n = n->mLayer) {
        if (n->mLayerID <= pLayerID) continue;
        LayerValues l(n, pTime, pLast);
        // A layer without three angles adds no rotation, and the layers above it are still taken.
        if (l.mCount < 3) continue;
        KgeRMatrix r, m;
        AnglesToMatrix(r, l.mValues.Get(), n->mRotationOrder);
        m = pAfter;
        KmRR(pAfter.m, m.m, r.m);
    }
}

void KFCurveNode::EvaluateCurvesBeforeLayerRecursiveQuat(KgeQuaternion& pBefore, KTime pTime, int pLayerID,
                                                         int* pLast) {
    for (KFCurveNode* n = this; n && n->mLayerID < pLayerID; n = n->mLayer) {
        LayerValues l(n, pTime, pLast);
        // Starting from the identity, a layer without values leaves the product unchanged.
        double q[4] = {0, 0, 0, 1};
        for (int i = 0; i < 4 && i < l.mCount; ++i) q[i] = l.mValues[i];
        double b[4];
        pBefore.ToArray(b);
        KmQQ(b, b, q);
        pBefore.FromArray(b);
    }
}

void KFCurveNode::EvaluateCurvesAfterLayerRecursiveQuat(KgeQuaternion& pAfter, KTime pTime, int pLayerID,
                                                        int* pLast) {
    // Each higher layer goes on the left of the running product.
    for (KFCurveNode* n = this; n; n = n->mLayer) {
        if (n->mLayerID <= pLayerID) continue;
        LayerValues l(n, pTime, pLast);
        double q[4] = {0, 0, 0, 1};
        for (int i = 0; i < 4 && i < l.mCount; ++i) q[i] = l.mValues[i];
        double a[4];
        pAfter.ToArray(a);
        // With layers 3 and 4 above layer 2, the result is q4 * q3 * pAfter.
        KmQQ(a, q, a);
        pAfter.FromArray(a);
    }
}

// ------------------------------------------------------------ transform curves

bool KFCurveNode::GetTransformCurves(KFCurve** pT, KFCurve** pR, KFCurve** pS) {
    struct Part {
        char const* mName;
        KDataType* mType;
        KFCurve** mOut;
    };
    // Each output array must have room for three curves, in X, Y, Z order. They are filled as the
    // search goes, so after a false return the translation curves may already be set while the
    // later ones are untouched.
    KDataType* lTypes[3] = {KDataTypeLclTranslation::DataType, KDataTypeLclRotation::DataType,
                            KDataTypeLclScaling::DataType};
    Part const lParts[3] = {{"T", lTypes[0], pT}, {"R", lTypes[1], pR}, {"S", lTypes[2], pS}};
    char const* const lAxes[3] = {"X", "Y", "Z"};
    for (Part const& p : lParts) {
        if (!p.mOut) return false;
        // The short name is tried first and the data type second, so a node with another name is
        // still found by its type. The axes are then looked up by name beneath that node.
        KFCurveNode* n = FindRecursive(p.mName);
        if (!n) n = FindRecursive(p.mType);
        if (!n) return false;
        for (int i = 0; i < 3; ++i) {
            KFCurveNode* a = n->FindRecursive(lAxes[i]);
            if (!a || !a->FCurveGet()) return false;
            p.mOut[i] = a->FCurveGet();
        }
    }
    return true;
}
