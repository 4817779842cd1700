// KVynTakeNode: the animation of one object in one take. A curve-node tree
// under a root named "Defaults" holds the channels; their leaves carry the
// curves. Channels are found by name; a failed look-up records
// "Curve not found".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "kernel/containers/kslotpool.h"
#include "kernel/base/kerror.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

class KDataType;
class KFCurve;
class KFCurveNode;

namespace vynsdk_400 {

class KVynGeometry;
class KVynUserProperty;

class KVynTakeNode {
public:
    enum EError { eCurveNotFound = 0, eErrorCount };

    // The channels with a getter of their own. Each names a fixed look-up
    // (node, child, component name or data type) in one table.
    enum EChannel : int32_t {
        eTranslationX, eTranslationY, eTranslationZ,
        eEulerRotationX, eEulerRotationY, eEulerRotationZ,
        eScaleX, eScaleY, eScaleZ,
        eVisibility,
        eColorR, eColorG, eColorB,
        eLightIntensity, eLightConeAngle, eLightFog,
        eCameraFieldOfView, eCameraFieldOfViewX, eCameraFieldOfViewY,
        eCameraOpticalCenterX, eCameraOpticalCenterY, eCameraRoll, eCameraTurnTable,
        eBackgroundColorR, eBackgroundColorG, eBackgroundColorB,
        eCameraIndex, eOcclusion, eIKReachTranslation, eIKReachRotation,
        eTextureTranslationX, eTextureTranslationY, eTextureTranslationZ,
        eTextureEulerRotationX, eTextureEulerRotationY, eTextureEulerRotationZ,
        eTextureScaleX, eTextureScaleY, eTextureScaleZ,
        eTextureAlpha,
        eMaterialEmissiveColorR, eMaterialEmissiveColorG, eMaterialEmissiveColorB,
        eMaterialAmbientColorR, eMaterialAmbientColorG, eMaterialAmbientColorB,
        eMaterialDiffuseColorR, eMaterialDiffuseColorG, eMaterialDiffuseColorB,
        eMaterialSpecularColorR, eMaterialSpecularColorG, eMaterialSpecularColorB,
        eMaterialOpacity, eMaterialReflectivity, eMaterialShininess,
        eChannelCount
    };

    // A root "Defaults" without channels. Null counts as the empty name.
    explicit KVynTakeNode(char const* pName);
    // The name and a deep copy of the other's tree, curves and keys included.
    KVynTakeNode(KVynTakeNode const& pOther);
    // A deep copy of the other's tree under a new name.
    KVynTakeNode(KVynTakeNode const& pOther, char const* pName);
    ~KVynTakeNode();
    KVynTakeNode& operator=(KVynTakeNode const&) = delete;

    // Every animated object holds one per take: they live in a shared slot
    // pool (see kernel/containers/kslotpool.h).
    KSLOTPOOL_CLASS_OPERATORS

    void SetName(char const* pName);
    char const* GetName() const { return mName.Get(); }
    // Moves on whenever a take node already made is renamed: the containers'
    // name look-ups are kept only while it stands still.
    static uint32_t GetRenameCount();
    KFCurveNode* GetKFCurveNode() const;

    // Widens the span to the keys of the tree; false (span untouched) when
    // the tree holds no key.
    bool GetAnimationInterval(KTime& pStart, KTime& pStop);

    KError& GetError();
    int GetLastErrorID() const { return mError ? mError->GetLastErrorID() : -1; }
    char const* GetLastErrorString() const { return mError ? mError->GetLastErrorString() : ""; }

    // ---- Channel look-up. Each non-null name narrows the search to the
    // first node of that name under the node reached so far: a direct child
    // when there is one, else the first in depth-first order. Null names are
    // skipped. The curve of the node reached, or null with "Curve not found".
    KFCurve* GetKFCurve(char const* pNode, char const* pChild, char const* pComponent);
    // The last step finds a node of that data type instead.
    KFCurve* GetKFCurve(char const* pNode, char const* pChild, KDataType* pType);
    // The channel's curve exists and has at least one key.
    bool IsChannelAnimated(char const* pNode, char const* pChild, char const* pComponent);
    bool IsChannelAnimated(char const* pNode, char const* pChild, KDataType* pType);

    // The node at a path of direct children ("Transform/T/X"), names
    // compared ignoring case; "T", "R" and "S" also match the local
    // transform data types. Null when any step is missing. No error is set.
    KFCurveNode* FindChannel(char const* pPath) const;

    KFCurve* GetChannel(EChannel pChannel);
    KFCurve* GetTranslationX() { return GetChannel(eTranslationX); }
    KFCurve* GetTranslationY() { return GetChannel(eTranslationY); }
    KFCurve* GetTranslationZ() { return GetChannel(eTranslationZ); }
    KFCurve* GetEulerRotationX() { return GetChannel(eEulerRotationX); }
    KFCurve* GetEulerRotationY() { return GetChannel(eEulerRotationY); }
    KFCurve* GetEulerRotationZ() { return GetChannel(eEulerRotationZ); }
    KFCurve* GetScaleX() { return GetChannel(eScaleX); }
    KFCurve* GetScaleY() { return GetChannel(eScaleY); }
    KFCurve* GetScaleZ() { return GetChannel(eScaleZ); }
    KFCurve* GetVisibility() { return GetChannel(eVisibility); }
    KFCurve* GetColorR() { return GetChannel(eColorR); }
    KFCurve* GetColorG() { return GetChannel(eColorG); }
    KFCurve* GetColorB() { return GetChannel(eColorB); }
    KFCurve* GetLightIntensity() { return GetChannel(eLightIntensity); }
    KFCurve* GetLightConeAngle() { return GetChannel(eLightConeAngle); }
    KFCurve* GetLightFog() { return GetChannel(eLightFog); }
    KFCurve* GetCameraFieldOfView() { return GetChannel(eCameraFieldOfView); }
    KFCurve* GetCameraFieldOfViewX() { return GetChannel(eCameraFieldOfViewX); }
    KFCurve* GetCameraFieldOfViewY() { return GetChannel(eCameraFieldOfViewY); }
    KFCurve* GetCameraOpticalCenterX() { return GetChannel(eCameraOpticalCenterX); }
    KFCurve* GetCameraOpticalCenterY() { return GetChannel(eCameraOpticalCenterY); }
    KFCurve* GetCameraRoll() { return GetChannel(eCameraRoll); }
    KFCurve* GetCameraTurnTable() { return GetChannel(eCameraTurnTable); }
    KFCurve* GetBackgroundColorR() { return GetChannel(eBackgroundColorR); }
    KFCurve* GetBackgroundColorG() { return GetChannel(eBackgroundColorG); }
    KFCurve* GetBackgroundColorB() { return GetChannel(eBackgroundColorB); }
    KFCurve* GetCameraIndex() { return GetChannel(eCameraIndex); }
    KFCurve* GetOcclusion() { return GetChannel(eOcclusion); }
    KFCurve* GetIKReachTranslation() { return GetChannel(eIKReachTranslation); }
    KFCurve* GetIKReachRotation() { return GetChannel(eIKReachRotation); }
    KFCurve* GetTextureTranslationX() { return GetChannel(eTextureTranslationX); }
    KFCurve* GetTextureTranslationY() { return GetChannel(eTextureTranslationY); }
    KFCurve* GetTextureTranslationZ() { return GetChannel(eTextureTranslationZ); }
    KFCurve* GetTextureEulerRotationX() { return GetChannel(eTextureEulerRotationX); }
    KFCurve* GetTextureEulerRotationY() { return GetChannel(eTextureEulerRotationY); }
    KFCurve* GetTextureEulerRotationZ() { return GetChannel(eTextureEulerRotationZ); }
    KFCurve* GetTextureScaleX() { return GetChannel(eTextureScaleX); }
    KFCurve* GetTextureScaleY() { return GetChannel(eTextureScaleY); }
    KFCurve* GetTextureScaleZ() { return GetChannel(eTextureScaleZ); }
    KFCurve* GetTextureAlpha() { return GetChannel(eTextureAlpha); }
    KFCurve* GetMaterialEmissiveColorR() { return GetChannel(eMaterialEmissiveColorR); }
    KFCurve* GetMaterialEmissiveColorG() { return GetChannel(eMaterialEmissiveColorG); }
    KFCurve* GetMaterialEmissiveColorB() { return GetChannel(eMaterialEmissiveColorB); }
    KFCurve* GetMaterialAmbientColorR() { return GetChannel(eMaterialAmbientColorR); }
    KFCurve* GetMaterialAmbientColorG() { return GetChannel(eMaterialAmbientColorG); }
    KFCurve* GetMaterialAmbientColorB() { return GetChannel(eMaterialAmbientColorB); }
    KFCurve* GetMaterialDiffuseColorR() { return GetChannel(eMaterialDiffuseColorR); }
    KFCurve* GetMaterialDiffuseColorG() { return GetChannel(eMaterialDiffuseColorG); }
    KFCurve* GetMaterialDiffuseColorB() { return GetChannel(eMaterialDiffuseColorB); }
    KFCurve* GetMaterialSpecularColorR() { return GetChannel(eMaterialSpecularColorR); }
    KFCurve* GetMaterialSpecularColorG() { return GetChannel(eMaterialSpecularColorG); }
    KFCurve* GetMaterialSpecularColorB() { return GetChannel(eMaterialSpecularColorB); }
    KFCurve* GetMaterialOpacity() { return GetChannel(eMaterialOpacity); }
    KFCurve* GetMaterialReflectivity() { return GetChannel(eMaterialReflectivity); }
    KFCurve* GetMaterialShininess() { return GetChannel(eMaterialShininess); }

    // The geometry's curve of shape pIndex in this take; null with "Curve
    // not found" when it has none (or for a null geometry).
    KFCurve* GetShapeChannel(KVynGeometry* pGeometry, int pIndex);

    // The curve of a property's channel: "Lcl Translation", "Lcl Rotation"
    // and "Lcl Scaling" are the transform's "T", "R" and "S"; any other
    // property has its channel directly under the root. Component i of a
    // channel with children is child i; a channel without children has only
    // component 0. No error is set.
    KFCurve* GetPropertyAnimation(KVynUserProperty* pProperty, unsigned int pComponent);

    // ---- Channels kept as their values. A take of a big file animates few
    // of its channels; the others hold only the value the take was made
    // with. Those of the transform ("T", "R", "S") and the visibility can
    // be kept as that value alone: the first time anything reaches the
    // tree they are made again as they were, in their places.
    enum EFoldedChannel : uint32_t {
        kFoldTranslation = 1u << 0,
        kFoldRotation = 1u << 1,
        kFoldScaling = 1u << 2,
        kFoldVisibility = 1u << 3,
        kFoldAll = kFoldTranslation | kFoldRotation | kFoldScaling | kFoldVisibility
    };
    // For a take whose channels AddChannels has just made and that is tied
    // to no property (not a default take): keeps those of pWhich that are
    // still as made (every curve without keys and in its own colour) as
    // their values. Those of pKeepCurves whose nodes are as made are kept
    // too, whatever their curves hold, as those very curves without their
    // nodes: a reader's pointers to them stay good for the keys it adds.
    // The ones kept so; none once the tree has been folded or was never
    // made.
    uint32_t FoldChannels(uint32_t pWhich, uint32_t pKeepCurves = 0);
    // The channels kept as values (0 once the tree is whole).
    uint32_t GetFoldedChannels() const;
    // The channels kept as their curves (0 once the tree is whole).
    uint32_t GetChannelsKeptAsCurves() const;
    // For a take without a tree: its transform and visibility channels made
    // straight into the form FoldChannels(kFoldAll, pKeepCurves) leaves them
    // in, from pValues (T, R, S by component, then the visibility); the
    // kept curves are made holding those values, in their own colours.
    void MakeFolded(float const pValues[10], uint32_t pKeepCurves);
    // The curve of a channel kept as its curve, the tree left folded; any
    // other channel as GetChannel.
    KFCurve* GetChannelKeepingFolded(EChannel pChannel);
    // Sets the value of slot pSlot (T, R, S by component, then the
    // visibility) of a channel kept as values; nothing otherwise.
    void SetFoldedValue(int pSlot, float pValue);
    // Those of pWhich kept as values become kept as their curves, made
    // holding those values in their own colours, the tree left folded: for
    // a reader that finds keys for a channel it expected to hold a value.
    void KeepChannelsAsCurves(uint32_t pWhich);
    // The reverse, for a reader done with the curves it keyed: channels
    // kept as curves that all hold no keys in their own colours (constant
    // frames reduced) are kept as their values again, the curves destroyed
    // (a pointer to one is no longer good). The channels turned so.
    uint32_t FoldBareKeptCurves();

    // Turns the translation keys and default values by a rotation given as
    // Euler angles in degrees; the three curves are rebuilt with cubic auto
    // keys at the union of their key times. False, nothing changed, unless
    // all of "Transform"/"T"/"X", "Y" and "Z" exist.
    bool AddRotationToTranslation(KVynVector4 pRotation);

private:
    struct Folded;
    // Makes the folded channels again; nothing when none are.
    void Unfold() const;
    KFCurve* FailNotFound();
    // The node reached by the named steps; null when a step finds nothing.
    KFCurveNode* Walk(char const* pNode, char const* pChild) const;

    // Every object animated by a take holds a node of the same name: the
    // text is shared by all nodes of one name, counted.
    class SharedName {
    public:
        explicit SharedName(char const* pName);
        SharedName(SharedName const& pOther);
        ~SharedName();
        SharedName& operator=(SharedName const&) = delete;
        void Set(char const* pName);
        char const* Get() const;

    private:
        struct Entry;
        static Entry* Acquire(char const* pName);
        static void Release(Entry* pEntry);
        Entry* mEntry;  // null for the empty name
    };
    SharedName mName;
    // Made on the first error: most take nodes never see one.
    std::unique_ptr<KError> mError;
    mutable KFCurveNode* mRoot;  // null until first reached
    mutable std::unique_ptr<Folded> mFolded;
};

// ---- Look-up helpers shared with the take container.
namespace takenode {
// Name ignoring case, or the local transform data type of "T", "R", "S".
bool ChannelMatches(KFCurveNode* pNode, char const* pName);
// The first direct child that matches, else the first match in depth-first
// order below pFrom (pFrom itself excluded). Null when none.
KFCurveNode* FindDescendant(KFCurveNode* pFrom, char const* pName);
KFCurveNode* FindDescendant(KFCurveNode* pFrom, KDataType* pType);
// The first direct child that matches.
KFCurveNode* FindChild(KFCurveNode* pFrom, char const* pName);
// "T", "R" or "S" for the three local transform property names; the name
// itself otherwise.
KString GetEffectivePropertyName(KString const& pName);
// The channels every node's take starts with: the transform's "T", "R" or
// "S" (pWhich 0 to 2) with its components "X", "Y", "Z" holding pValues,
// the node "Transform" above them, and "Visibility".
KFCurveNode* MakeTransformNode();
KFCurveNode* MakeTransformChannel(int pWhich, float const pValues[3]);
KFCurveNode* MakeVisibilityChannel(float pValue, KFCurve* pKept = nullptr);
// With the curves given (null ones made from the values) in place of new.
KFCurveNode* MakeTransformChannel(int pWhich, float const pValues[3], KFCurve* const pKept[3]);
// While a container makes a take through AddChannels straight into its
// folded form: the take and the channels it keeps as their curves.
class FoldRequest {
public:
    FoldRequest(KVynTakeNode* pTake, uint32_t pKeepCurves);
    ~FoldRequest();
    FoldRequest(FoldRequest const&) = delete;
    FoldRequest& operator=(FoldRequest const&) = delete;
    // Whether pTake is being made so, and the channels to keep as curves.
    static bool IsFor(KVynTakeNode const* pTake, uint32_t& pKeepCurves);

private:
    KVynTakeNode* mPreviousTake;
    uint32_t mPreviousKeep;
};
// The channel of a property in a take's tree: the transform's "T", "R" or
// "S" for the local transform names, else the root's direct child of that
// name. Null when missing.
KFCurveNode* FindPropertyChannel(KFCurveNode* pRoot, char const* pPropertyName);
}  // namespace takenode

}  // namespace vynsdk_400
