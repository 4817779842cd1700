// KVynAsfNode: one bone of an Acclaim skeleton (KVynAsfScene). A bone has a
// direction and a length in global axes, an axis frame C given by Euler
// angles, and the list of degrees of freedom in the order an AMC frame line
// gives their values. On reading it samples AMC values into curves it owns
// until a scene node takes them; on writing it points at the curve nodes of
// the scene node it stands for.
//
// C and the parent frame P are rotations: their inverses are their
// transposes and are not stored. Matrices are row-major with points as row
// vectors; A·B applies A first.
//
// Every walk over a subtree (destruction included) uses an explicit stack,
// so a chain of any depth works.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/math/kgemath.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

class KFCurve;
class KFCurveNode;

namespace vynsdk_400 {

class KVynNode;
class KVynSdkManager;

struct KVynAsfNode {
    // Degree-of-freedom codes, in the order of the file keyword tables.
    enum EDof : int32_t { eTx = 0, eTy = 1, eTz = 2, eRz = 3, eRy = 4, eRx = 5 };
    static constexpr int kMaxDofCount = 6;

    KVynAsfNode();
    // Destroys the curves still owned and every descendant.
    ~KVynAsfNode();
    KVynAsfNode(KVynAsfNode const&) = delete;
    KVynAsfNode& operator=(KVynAsfNode const&) = delete;

    KString mName;
    int32_t mDofCount;
    int32_t mDofCodes[kMaxDofCount];
    int32_t mAxisOrder;  // Euler order code of mAxisAngles
    double mAxisAngles[3];
    KVynVector4 mBoneVector;  // joint to end, global axes, scene units, w 1
    KVynVector4 mDirection;   // unit, or zero
    double mLength;
    KVynAsfNode* mParent;
    std::vector<KVynAsfNode*> mChildren;  // owned
    KgeRMatrix mAxisMatrix;   // C
    KgeRMatrix mParentAxis;   // P
    KVynVector4 mOffset;      // the parent's bone vector, w 1
    KVynVector4 mRestT;       // rest of the matching scene node
    double mRestR[3];
    KVynVector4 mRestS;
    // A scene node was found for the bone when it was bound to a scene:
    // channels without a curve node write the rest values, not zero.
    bool mBound;
    KFCurveNode* mTNode;  // not owned
    KFCurveNode* mRNode;
    KFCurveNode* mSNode;
    KFCurve* mTCurve[3];  // owned until a scene node takes them
    KFCurve* mRCurve[3];
    // The first sample is held here until a second one comes: a bone keyed
    // once gets no curves at all, so a large skeleton with a short motion
    // costs no key storage for the bones it does not move.
    double mPendingT[3];
    double mPendingR[3];
    KTime mPendingTime;
    bool mPending;
    int32_t mReserve;  // keys the curves reserve when they are made

    // ---- Structure
    // The first bone of the subtree (this one first, depth first, children
    // in order) named exactly pName; null when none.
    KVynAsfNode* Find(char const* pName);
    void AddChild(KVynAsfNode* pChild);
    // Clears the parent and removes the first occurrence.
    void RemoveChild(KVynAsfNode* pChild);
    // Appends a DOF code; false (nothing stored) when the list is full.
    bool AddDof(int pCode);
    bool HasTranslationDof() const;
    int RotationDofCount() const;

    // pVisit(bone) for the subtree, a bone before its children, children in
    // order.
    template <class Visit>
    void ForEach(Visit pVisit) {
        std::vector<KVynAsfNode*> lStack(1, this);
        while (!lStack.empty()) {
            KVynAsfNode* lBone = lStack.back();
            lStack.pop_back();
            pVisit(lBone);
            for (size_t i = lBone->mChildren.size(); i-- > 0;) lStack.push_back(lBone->mChildren[i]);
        }
    }

    // ---- Frames
    // C from the axis angles (taken in place order) and the axis order.
    void SetAxisFromAngles();
    void GetAxisInverse(KgeRMatrix& pInverse) const;
    void GetParentAxisInverse(KgeRMatrix& pInverse) const;

    // ---- Scene nodes
    // The node tree of the subtree: LimbNode skeleton nodes named after the
    // bones, "<name>_End" under leaves longer than 0, curves handed over in
    // take pTakeName (an empty name: the default take), limits on request.
    KVynNode* ASFToVYN(KVynSdkManager& pManager, char const* pTakeName, bool pLimits);
    // Merges the subtree into the direct child of pParent named like this
    // bone (a new tree when there is none or it is no skeleton).
    void MergeASFToVYN(KVynSdkManager& pManager, KVynNode* pParent, char const* pTakeName, bool pLimits);
    // Rest values onto the node and the take, and the owned curves into the
    // take's transform channels (the take is made and made current first).
    void SetKFCurvePointers(KVynNode* pNode, char const* pTakeName);
    // The node's T, R and S curve nodes of its current take, none under the
    // default take; its defaults as the rest values.
    void GetKFCurvePointers(KVynNode* pNode);
    void ClearKFCurvePointers();

    // ---- After reading a skeleton file (each over the subtree)
    void SetupPosition();
    // Bones without DOFs dissolved into their parents.
    void RemoveDummy();
    // Leaves of length 0 without keys removed.
    void RemoveEndSite();
    // Joint limits on the node from the DOF list (bones with a parent only).
    void SetLimits(KVynNode* pNode);

    // ---- Sampling AMC values (each over the subtree)
    // Ready to sample: curves still owned from an earlier read are
    // destroyed. Translation and rotation curves are made, for the bones
    // with such DOFs, when their second sample comes.
    void CreateDataFromDOF();
    // The keys the curves reserve when made: pReserve at most (and never
    // more than the first storage group).
    void StartSamplingData(int64_t pReserve);
    // Keys at pTime from values in DOF order. False when a value cannot be
    // keyed (not finite, beyond single precision) or storage ran out.
    bool AddSampleFromDOF(double const* pValues, KTime pTime, double pLengthScale, double pAngleScale);
    // Whether a key at pTime would come after every key sampled so far.
    bool IsAfterLastSample(KTime pTime) const;
    // Bulk edits closed at the keys made; fewer than 2 keys drop the curves;
    // then the rotation filter and the constant key reducer.
    void StopSamplingData();

    // ---- Writing AMC values
    // The DOF values, in DOF order, of a local translation pT and XYZ Euler
    // rotation pR; translations times pLengthFactor.
    void GetDofValues(KVynVector4 const& pT, KVynVector4 const& pR, double pLengthFactor, double* pValues) const;

private:
    void DestroyCurves();
    // Makes the curves of the bone's DOFs and keys the held sample.
    bool BeginCurves();
};

}  // namespace vynsdk_400
