// KVynPluginImportBase: the import side of the plug-in base. Before a
// scene is turned into host objects, the root markers directly under its
// root whose transform is neutral under the host's world transform are set
// apart (their children kept, the marker itself excluded), and the world
// transform is applied to the root.
#pragma once

#include <unordered_set>

#include "host/kvynpluginbase.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kgemath.h"

namespace vynsdk_400 {

class KVynNode;

class KVynPluginImportBase : public KVynPluginBase {
public:
    KVynPluginImportBase();
    ~KVynPluginImportBase() override;

    bool IsAlternativeVynRootNode(KVynNode* pNode) override;
    // False for a node of the kept list or an excluded root marker.
    virtual bool NeedVynRoot(KVynNode* pNode);
    // The host's world transform; the import driver supplies it.
    virtual void ComputeWorldTransform(KgeAMatrix& pMatrix) = 0;
    // The node's default translation, rotation and scaling become those of
    // the matrix, and its global matrix is brought up to date.
    virtual void CustomApplyWorldTransform(KVynNode* pNode, KgeAMatrix& pMatrix, bool pWorldIsIdentity);

    // A root marker of the excluded-roots list.
    bool IsExcludedVynRoot(KVynNode* pNode);
    // Sorts the root markers directly under the root (see the header note);
    // nothing for null. The kept list is emptied first, the excluded-roots
    // list is not.
    void Preprocess(KVynNode* pRoot);

    // Empties both lists: their nodes belong to a scene that is going.
    void ForgetRootMarkers();

    KArrayTemplate<KVynNode*> const& GetKeptList() const { return mKept; }
    KArrayTemplate<KVynNode*> const& GetExcludedRoots() const { return mExcludedRoots; }

    // The identity test of the sorting: the 3x3 part and the translation
    // row each within 0.0001 of the identity's.
    static bool IsIdentity(double const pMatrix[4][4]);

private:
    void Keep(KVynNode* pNode);
    void Exclude(KVynNode* pNode);

    KArrayTemplate<KVynNode*> mKept;
    KArrayTemplate<KVynNode*> mExcludedRoots;
    // Membership of the two lists, asked once per node of an import.
    std::unordered_set<KVynNode*> mKeptSet;
    std::unordered_set<KVynNode*> mExcludedSet;
};

}  // namespace vynsdk_400
