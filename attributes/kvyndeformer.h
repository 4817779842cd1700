// KVynDeformer: a skin deformer, or one of its clusters holding what a skin
// link holds. The version-6 file stores skinning in this form.
#pragma once

#include <cstdint>

#include "kernel/base/kerror.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/strings/kstring.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

class KVynDeformerProperties;
class KVynEntity;
class KVynLink;

class KVynDeformer : public KVynTakeNodeContainer {
public:
    enum EDeformerType : int32_t {
        kDeformerUnidentified = 0,
        kDeformerSkin = 1,
        kDeformerCluster = 2,
        eUnidentified = kDeformerUnidentified,
        eSkin = kDeformerSkin,
        eCluster = kDeformerCluster
    };
    enum EError { eError = 0, eErrorCount };

    // A type name equal to "Cluster" in any case makes a cluster; anything
    // else, null included, a skin.
    KVynDeformer(KVynSdkManager& pManager, char const* pName, char const* pTypeName);
    ~KVynDeformer() override;

    // Whether a type name makes a cluster.
    static bool IsClusterTypeName(char const* pTypeName);

    void Destruct() override;
    ENameSpace GetNameSpace() const override { return kNameSpaceUnprefixed; }
    KVynPropertyHandler* GetPropertyHandler() override;
    void FillPropertyList(void* pList) override;
    KString GetTypeName() override;
    KStringList GetTypeFlags() override;
    void PropertyAdded(KVynUserProperty* pProperty) override;
    void PropertyRemoved(KVynUserProperty* pProperty) override;
    void AddChannels(KVynTakeNode* pTakeNode) override;

    void PublishProperties();
    static int GetClassID();

    EDeformerType GetDeformerType() const { return mDeformerType; }
    void SetMultiLayer(bool pMultiLayer) { mMultiLayer = pMultiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }
    void SetLinkDeformAccuracy(double pAccuracy) { mLinkDeformAccuracy = pAccuracy; }
    double GetLinkDeformAccuracy() const { return mLinkDeformAccuracy; }

    bool SetEntity(KVynEntity* pEntity);
    KVynEntity* GetEntity() const { return mEntity; }
    // The entity going away drops the pointer without being called back.
    void ForgetEntity() { mEntity = nullptr; }

    // ---- Cluster data
    int32_t GetLinkMode() const { return mLinkMode; }
    KString GetUserDataID() const { return mUserDataID; }
    KString GetUserData() const { return mUserData; }
    int GetControlPointIndicesCount() const { return mControlPointIndices.GetCount(); }
    int* GetControlPointIndices() const { return mControlPointIndices.GetArray(); }
    double* GetControlPointWeights() const { return mControlPointWeights.GetArray(); }
    KVynMatrix const& GetTransform() const { return mTransform; }
    KVynMatrix const& GetTransformLink() const { return mTransformLink; }
    KVynMatrix const& GetTransformAssociateModel() const { return mTransformAssociateModel; }
    KVynMatrix const& GetTransformParent() const { return mTransformParent; }
    bool IsTransformParentSet() const { return mTransformParentSet; }
    // The cluster data as a reader fills it; a skin ignores them. The
    // count sizes both arrays (new entries 0) and refuses a negative one.
    void SetLinkMode(int32_t pMode);
    void SetUserData(KString pUserDataID, KString pUserData);
    bool SetControlPointIndicesCount(int pCount);
    void SetTransform(KVynMatrix const& pMatrix);
    void SetTransformLink(KVynMatrix const& pMatrix);
    void SetTransformAssociateModel(KVynMatrix const& pMatrix);
    // Also marks the parent transform as set.
    void SetTransformParent(KVynMatrix const& pMatrix);
    // As the link's: -1 for a position or an index out of range.
    int GetControlPointIndex(int pPosition, int pControlPointCount) const;

    // A cluster takes the link's data; a skin is left unchanged.
    KVynDeformer& operator=(KVynLink& pLink);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    friend class KVynLink;
    KVynDeformer(KVynDeformer const&) = delete;
    KVynDeformer& operator=(KVynDeformer const&) = delete;

    KError mError;
    KVynEntity* mEntity;
    KVynDeformerProperties* mPropertyHandler;
    bool mDestructed;
    bool mMultiLayer;
    EDeformerType mDeformerType;
    double mLinkDeformAccuracy;
    int32_t mLinkMode;
    KString mUserDataID;
    KString mUserData;
    KArrayTemplate<int> mControlPointIndices;
    KArrayTemplate<double> mControlPointWeights;
    KVynMatrix mTransform;
    KVynMatrix mTransformLink;
    KVynMatrix mTransformAssociateModel;
    KVynMatrix mTransformParent;
    bool mTransformParentSet;
};

}  // namespace vynsdk_400
