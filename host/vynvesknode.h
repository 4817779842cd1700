// VynVeskNode: the scene node of the host side. Beside the toolkit node it
// remembers where it lives in the host scene (its DAG path and shape
// object) and a few values export and import pass between their stages.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/containers/kcharptrset.h"
#include "kernel/math/kgemath.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynnode.h"
#include "vesk/mdagpath.h"
#include "vesk/mobject.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

class VynVeskSdkManager;

class VynVeskNode : public KVynNode {
public:
    // Only the manager makes nodes (AllocateKVynNode).
    VynVeskNode(VynVeskSdkManager& pManager, char const* pName);
    ~VynVeskNode() override;

    // With a path: a copy is kept and returned. Null clears it.
    MDagPath* SetDagPath(MDagPath* pPath);
    // The kept path, null when none.
    MDagPath* GetDagPath();
    MObject* SetShapeObject(MObject* pShape);
    MObject* GetShapeObject();

    // Three doubles.
    void SetRelativePivot(double const* pPivot);
    double const* GetRelativePivot() const;

    void SetPivotState(EPivotSet pSet, EPivotState pState) { KVynNode::SetPivotState(pSet, pState); }
    void GetPivotState(EPivotSet pSet, EPivotState& pState) const { KVynNode::GetPivotState(pSet, pState); }

    // x, y and z are copied; the translation's fourth component stays 1.
    void SetGlobalTranslation(KgeTVector const& pT);
    void SetGlobalRotation(KgeRVector const& pR);
    void SetGlobalScaling(KgeSVector const& pS);
    KgeTVector const& GetGlobalTranslation() const { return mGlobalTranslation; }
    KgeRVector const& GetGlobalRotation() const { return mGlobalRotation; }
    KgeSVector const& GetGlobalScaling() const { return mGlobalScaling; }

    void SetShapeIndex(int pIndex) { mShapeIndex = pIndex; }
    int GetShapeIndex() const { return mShapeIndex; }

    // How far to walk the property list for user properties (0 when none
    // is one, so that owed wrappers stay unmade), and whether there are
    // any: asked by the creation, pivot, animation and merge steps alike,
    // counted once on the first ask (the import adds no properties to the
    // scene it reads).
    int UserPropertyScanCount() const { return UserPropertyCount() == 0 ? 0 : GetPropertyCount(); }
    bool HasUserProperties() const { return UserPropertyCount() > 0; }

    // Adds one user-property label with the name of the host attribute that
    // carries it; the node owns the copy. Labels compare with letter case.
    void AddUserPropertyName(char const* pLabel, char const* pAttributeName);
    // The attribute name kept for the label, null when none.
    KString const* GetUserPropertyName(char const* pLabel) const;

    // ---- Read and written directly by the driver stages
    // Host cluster made for this node when it is a skin link (import).
    MString mClusterName;
    // Import made a closed or periodic direction of this node's surface open.
    bool mUNonUniformKnot;
    bool mVNonUniformKnot;
    // The merge matcher paired the node with an existing host node.
    bool mMatched;
    // A text most nodes leave empty: held only once set, so that a node
    // without one carries a pointer, not a whole string.
    class OptionalText {
    public:
        OptionalText() = default;
        OptionalText(OptionalText const& p) { *this = p; }
        OptionalText& operator=(OptionalText const& p);
        OptionalText& operator=(KString const& p);
        OptionalText& operator=(char const* p);
        bool IsEmpty() const { return !mText || mText->IsEmpty(); }
        char const* ToChars() const { return mText ? mText->ToChars() : ""; }
        operator KString const&() const;

    private:
        std::unique_ptr<KString> mText;
    };
    // Host namespace of the node's name and whether it starts a run of it.
    OptionalText mNamespace;
    bool mNamespaceStart;
    // User-property label to an owned KString* holding the host attribute
    // name (case-sensitive; values are KString pointers). The set is made
    // with the first label: most nodes carry none.
    class UserPropertyNames {
    public:
        int GetCount() const { return mSet ? mSet->GetCount() : 0; }
        bool IsCaseSensitive() const { return !mSet || mSet->IsCaseSensitive(); }

    private:
        friend class VynVeskNode;
        std::unique_ptr<KCharPtrSet> mSet;
    };
    UserPropertyNames mUserPropertyNames;
    // The input and output meshes of the construction history differ.
    bool mMeshMismatch;
    // The host-node creation walk that last tried this node (0: none).
    uint32_t mTriedByWalk = 0;

private:
    VynVeskNode(VynVeskNode const&) = delete;
    VynVeskNode& operator=(VynVeskNode const&) = delete;

    bool mHasDagPath;
    MDagPath mDagPath;
    // What few nodes are given (a light's or camera's shape, a blend
    // target's pivot), made with the first.
    struct Rare {
        bool mHasShapeObject = false;
        MObject mShapeObject;
        double mRelativePivot[3] = {0.0, 0.0, 0.0};
    };
    Rare& MadeRare();
    std::unique_ptr<Rare> mRare;
    KgeTVector mGlobalTranslation;
    KgeRVector mGlobalRotation;
    KgeSVector mGlobalScaling;
    int32_t mShapeIndex;
    int UserPropertyCount() const {
        if (mUserCount < 0) mUserCount = GetPropertyCount(KVynUserProperty::kUser);
        return mUserCount;
    }
    mutable int32_t mUserCount = -1;
};

}  // namespace vynsdk_400
