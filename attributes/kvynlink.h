// KVynLink: a skin link (cluster). It binds some control points of a
// geometry, each with a weight, to the node that drives them, with the
// transforms captured at binding time. It stores; it does not deform.
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynDeformer;
class KVynNode;

class KVynLink {
public:
    // The "Mode" words: none for normalize, "Additive", "Total1".
    enum ELinkMode : int32_t {
        kLinkNormalize = 0,
        kLinkAdditive = 1,
        kLinkTotal1 = 2,
        eNormalize = kLinkNormalize,
        eAdditive = kLinkAdditive,
        eTotal1 = kLinkTotal1
    };

    KVynLink();
    virtual ~KVynLink();

    void Reset();

    // A null node changes nothing; the name is taken when the node is set.
    void SetLink(KVynNode* pNode);
    KVynNode* GetLink() const { return mLink; }
    KString GetLinkName() const { return mLinkName; }
    // A reader keeps only the names: the nodes are found once every model is
    // read. The pointer goes back to null.
    void SetLinkName(char const* pName);
    void SetAssociateModelName(char const* pName);
    void SetAssociateModel(KVynNode* pNode);
    KVynNode* GetAssociateModel() const { return mAssociateModel; }
    // Refreshed from the node when one is set.
    KString GetAssociateModelName();

    void SetUserData(KString pUserDataID, KString pUserData);
    KString GetUserDataID() const { return mUserDataID; }
    KString GetUserData() const { return mUserData; }
    // The data when the ID matches ignoring case, else empty.
    KString GetUserData(KString pUserDataID) const;

    void SetLinkMode(ELinkMode pMode) { mLinkMode = pMode; }
    ELinkMode GetLinkMode() const { return mLinkMode; }

#define KVYN_LINK_VECTOR(Name)                                                     \
    void Set##Name(KVynVector4 const& pVector);                                    \
    KVynVector4& Get##Name(KVynVector4& pVector) const { return pVector = m##Name; }
    KVYN_LINK_VECTOR(TransformT)
    KVYN_LINK_VECTOR(TransformR)
    KVYN_LINK_VECTOR(TransformS)
    KVYN_LINK_VECTOR(TransformLinkT)
    KVYN_LINK_VECTOR(TransformLinkR)
    KVYN_LINK_VECTOR(TransformLinkS)
    KVYN_LINK_VECTOR(TransformAssociateModelT)
    KVYN_LINK_VECTOR(TransformAssociateModelR)
    KVYN_LINK_VECTOR(TransformAssociateModelS)
    KVYN_LINK_VECTOR(TransformParentT)
    KVYN_LINK_VECTOR(TransformParentR)
    KVYN_LINK_VECTOR(TransformParentS)
#undef KVYN_LINK_VECTOR
    bool IsTransformParentSet() const { return mTransformParentSet; }

    void SetTransformMatrix(KVynXMatrix& pMatrix);
    void SetTransformLinkMatrix(KVynXMatrix& pMatrix);
    void SetTransformAssociateModelMatrix(KVynXMatrix& pMatrix);
    void SetTransformParentMatrix(KVynXMatrix& pMatrix);
    KVynXMatrix& GetTransformMatrix(KVynXMatrix& pMatrix) const;
    KVynXMatrix& GetTransformLinkMatrix(KVynXMatrix& pMatrix) const;
    KVynXMatrix& GetTransformAssociateModelMatrix(KVynXMatrix& pMatrix) const;
    KVynXMatrix& GetTransformParentMatrix(KVynXMatrix& pMatrix) const;

    int GetControlPointIndicesCount() const { return mControlPointIndices.GetCount(); }
    // A negative index is ignored.
    void AddControlPointIndex(int pIndex, double pWeight);
    int* GetControlPointIndices() const { return mControlPointIndices.GetArray(); }
    double* GetControlPointWeights() const { return mControlPointWeights.GetArray(); }
    // Indexes come unchecked from files: whoever addresses control points
    // with them goes through these. The index at a position when it names
    // one of pControlPointCount points, else -1; and whether all do.
    int GetControlPointIndex(int pPosition, int pControlPointCount) const;
    bool AreControlPointIndicesBelow(int pControlPointCount) const;

    KVynLink& operator=(KVynLink& pSource);
    // A cluster's data; a skin deformer leaves the link reset. Link node and
    // associate model stay null.
    KVynLink& operator=(KVynDeformer& pDeformer);

private:
    KVynLink(KVynLink const&) = delete;

    KVynNode* mLink;
    KString mLinkName;
    ELinkMode mLinkMode;
    KVynNode* mAssociateModel;
    KString mAssociateModelName;
    KString mUserDataID;
    KString mUserData;
    KVynVector4 mTransformT, mTransformR, mTransformS;
    KVynVector4 mTransformLinkT, mTransformLinkR, mTransformLinkS;
    KVynVector4 mTransformAssociateModelT, mTransformAssociateModelR, mTransformAssociateModelS;
    bool mTransformParentSet;
    KVynVector4 mTransformParentT, mTransformParentR, mTransformParentS;
    KArrayTemplate<int> mControlPointIndices;
    KArrayTemplate<double> mControlPointWeights;
};

}  // namespace vynsdk_400
