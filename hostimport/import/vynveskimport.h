// VynVeskImport: the import driver. It opens one native file through the
// toolkit's importer, reads one take of it into a toolkit scene of its own
// manager, prepares that scene for the host's transform model, pairs its
// nodes with host nodes that already exist, and creates or updates host
// objects from it. Messages go to "vynvesklog.txt" and, with the import's
// show-UI setting, to dialogs.
//
// One driver serves one open file: OpenProject once, then SetTakeName and
// Import once per import. The scene, its root, the log and the node table
// exist only inside one Import.
//
// Mode 2 (a new host scene) reads the file before it replaces the host
// scene, so an unreadable file leaves the scene as it was. When the host
// scene has unsaved changes, the driver asks through the confirm dialog
// with the show-UI setting on, and otherwise (batch) refuses unless the
// caller allowed discarding them (SetDiscardChanges).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "host/kvynpluginimportbase.h"
#include "host/vynvesksdkmanager.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/strings/kstring.h"
#include "kernel/strings/kstringlist.h"
#include "kernel/time/ktime.h"
#include "vesk/marglist.h"
#include "vesk/marrays.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfntransform.h"
#include "vesk/mobject.h"
#include "vesk/mstatus.h"
#include "vesk/mstring.h"
#include "vesk/mvector.h"

class KFCurve;
class KVynXMatrix;
class MFnSkinCluster;
class VynLogFile;

namespace vynsdk_400 {

class KVynImporter;
class KVynNode;
class KVynNurb;
class KVynObject;
class KVynScene;
class KVynGeometry;
class KVynMesh;
class KVynTexture;
class KVynUserProperty;
class VynVeskNode;
class KVynLink;
class KVynSdkManager;
struct FaceAttributes;

// A run of consecutive skin elements, first and last included.
struct ElementRange {
    int mFirst = 0;
    int mLast = 0;
};

// A bind-pose entry that names a host node: the node, its local host matrix
// before placement, and the entry's global bind-pose matrix.
struct TempPoseData {
    VynVeskNode* mNode = nullptr;
    KVynMatrix mLocalMatrix;
    KVynMatrix mBindPoseMatrix;
};

class VynVeskImport : public KVynPluginImportBase {
public:
    // Import modes of the settings.
    enum EImportMode : int32_t { kExclusiveMerge = 0, kMerge = 1, kCreate = 2 };

    VynVeskImport();
    ~VynVeskImport() override;

    // ---- Driver
    // Closes any open file, then opens this one as a native file whatever
    // its extension: status 7 (not found) when it cannot be opened, with
    // the cause in GetOpenFailureText, else success.
    MStatus OpenProject(MString const& pFileName);
    // Why the last OpenProject failed, naming the file: missing, a
    // directory, unreadable, empty, not a scene file, damaged or truncated.
    KString const& GetOpenFailureText() const { return mOpenFailure; }
    // The name a read of pFileName opens: with ".vyn" added unless it has
    // that extension or only the name given exists.
    static KString OpenedFileName(char const* pFileName);
    // True when the open file cannot be read whole (parsed once, on asking):
    // a take missing from it is then damage, not a wrong take index.
    bool IsOpenFileDamaged();
    MStatus CloseProject();
    void SetTakeName(char const* pName);
    char const* GetTakeName() const { return mTakeName; }
    // The whole import of the open file; failure when no file is open, the
    // file could not be read, (mode 2) the host scene could not be replaced,
    // or a host object could not be made.
    MStatus Import();
    // The argument after "-f" copied into pFileName (pSize bytes, ended).
    MStatus parseArgs(MArgList const& pArgs, char* pFileName, size_t pSize);
    // Mode 2 with unsaved host changes: true lets the import discard them
    // without asking (the command's -discardChanges).
    void SetDiscardChanges(bool pDiscard) { mDiscardChanges = pDiscard; }
    bool GetDiscardChanges() const { return mDiscardChanges; }
    void DisplayBlendShapeImportWarningDialog();
    // Why the last Import failed (also in the log); empty after a success.
    KString const& GetLastErrorText() const { return mLastError; }
    // A host object the import could not make: the import goes on but
    // reports failure at its end (the reason is in the log).
    void NoteCreationFailure(char const* pWhat);
    int GetCreationFailureCount() const { return mCreationFailures; }
    // Called with the scene just before a successful Import destroys it
    // (tests and tools look at what the passes made of it).
    void SetSceneInspector(std::function<void(KVynScene&)> pInspector) { mSceneInspector = std::move(pInspector); }
    // Called while the skeletons stand in their bind poses (where the skin
    // pass binds).
    void SetBindPoseInspector(std::function<void()> pInspector) { mBindPoseInspector = std::move(pInspector); }

    // ---- Node table (name to VynVeskNode, sorted by name)
    void FillPelloryNodeArray(KVynNode* pRoot);
    // The node and its whole subtree.
    void AddPelloryNodeArray(KVynNode* pNode);
    // The subtrees on the stack, its last entry's first.
    void AddPelloryNodeArray(std::vector<KVynNode*>&& pStack);
    // Every table entry holding the node, by pointer; the names may repeat.
    void RemoveFromNodeTable(KVynNode* pNode);

    // ---- World transform, root markers and pivots
    bool IsAlternativeVynRootNode(KVynNode* pNode) override;
    bool NeedVynRoot(KVynNode* pNode) override;
    void ComputeWorldTransform(KgeAMatrix& pMatrix) override;
    void CustomApplyWorldTransform(KVynNode* pNode, KgeAMatrix& pMatrix, bool pWorldIsIdentity) override;
    void PropagateWorldTransformToChildrenOf(KVynNode* pRoot);
    // The pass before Preprocess: names beginning with an alternative root
    // name get the root pattern in its place.
    void RenameAlternativeVynRoots(KVynNode* pRoot);
    // True when the name (without "Model::" and namespace) begins with one of
    // the alternative root names; changes nothing.
    static bool HasAlternativeRootName(KVynNode* pNode);
    void SetVeskPivotsRecursive(KVynNode* pNode);
    void EnablePivotUse(VynVeskNode* pNode);
    void DisablePivotUse(VynVeskNode* pNode);
    void RemoveRotationPivot(KVynNode* pNode);
    void RemoveRotationPivotOnNotPresentNode(VynVeskNode* pNode);
    void ValidatePreAndPostJoints(KVynNode* pNode);
    void MergeMeshOnNormalPerPolyVertex(KVynNode* pNode);
    // Always success.
    MStatus CheckBadScale(VynVeskNode& pRoot);
    // By name without namespace, repeated names removed.
    static void SortNodeArray(KArrayTemplate<KVynNode*>& pNodes);

    // ---- Host node and geometry creation (hostimport/import/vynveskimportgeometry.cpp)
    MStatus ImportGeometry();
    MStatus ImportGeometry(VynVeskNode* pNode);
    bool IsCameraGroup(VynVeskNode* pNode);
    // -1: the type of the node's skeleton attribute.
    void CreateSkeletonGeometry(VynVeskNode& pNode, int pSkeletonType);
    // The locator shape; a null object for "RootNode".
    MObject CreateNullGeometry(VynVeskNode* pNode);
    void CreateJointGeometry(VynVeskNode* pNode);
    void CreateMeshGeometry(VynVeskNode* pNode);
    // File U is the host's V. Forms are the host's codes (1 open, 3
    // periodic); the flags tell a closed or periodic direction made open.
    static void GetNURBData(KVynNurb& pNurb, KVynVector4 const* pControlPoints, MPointArray& pPoints,
                            MDoubleArray& pKnotsFirst, MDoubleArray& pKnotsSecond, int& pDegreeFirst,
                            int& pDegreeSecond, int& pFormFirst, int& pFormSecond, MStatus& pStatus, bool& pUFlag,
                            bool& pVFlag);
    void CreateNurbGeometry(VynVeskNode* pNode);

    // ---- Passes of later work: each does nothing yet
    void CreateCameraGeometry(VynVeskNode* pNode);
    void CreateLightGeometry(VynVeskNode* pNode);
    void AddUserProperties(MFnTransform& pTransform, VynVeskNode* pNode);
    // One host attribute for the property, recorded in the node's name map;
    // false when no name was accepted.
    bool AddUserProperty(KVynUserProperty* pProperty, MFnTransform& pTransform, VynVeskNode* pNode);
    // Values and animation of the node's user properties from the current
    // take; the status of the last host call.
    MStatus ImportUserProperties(VynVeskNode& pNode);
    // The host attribute name of a user-property label: letters, digits
    // and "_" only, beginning with a letter ("prop" put before others).
    static KString UserPropertyAttributeName(KString const& pLabel);
    // The property curve onto the attribute (or child) of that name.
    void ConnectUserPropertyCurve(MFnTransform& pTransform, KString const& pAttributeName, KFCurve& pCurve);
    // False when the host refused the colours or their count does not fit
    // the mesh.
    bool SetVertexColors(KVynNode* pNode, MObject& pHostMesh);
    // The node and its subtree (children from the last to the first).
    void BuildMaterialInformation(KVynNode* pNode);
    void ImportAnimation(KVynNode* pNode);
    void BuildClusterInformation(KVynNode* pNode);
    // One warning line with what the deformation pass lost (count and kind).
    void WarnDeformationLosses();

    // ---- Skinning (hostimport/import/vynveskimportskin.cpp)
    // The smooth skin cluster of one geometry node bound to the joints of
    // the links; a skin cluster left half-built is deleted again.
    void BuildSmoothBinding(VynVeskNode* pNode, VynLogFile* pLog, KVynSdkManager* pManager, KArrayTemplate<KVynLink*>* pJointLinks);
    // The link's weights for one influence (without link: every point).
    void SetVeskSmoothBindingVeskParameter(VynVeskNode* pNode, KVynLink* pLink, int pInfluence, MFnSkinCluster& pSkin, bool pNormalize);
    // Each control point's weights over its normalize and total-one links
    // scaled to sum 1 (one link: a weight between 0 and 1 becomes 1); a
    // point whose weights sum to 0 is left (linear in the weights).
    static void PreNormalize(KVynGeometry* pGeometry);
    // Merges the link's indices into the ascending, unique set.
    static void FillClusterElements(KArrayTemplate<int>& pElements, KVynLink* pLink);
    // The runs of consecutive values of the sorted set, as new ranges.
    static void GroupElementsByRange(KArrayTemplate<int>& pElements, KArrayTemplate<ElementRange*>& pRanges);
    // Indices ascending, each weight with its index.
    static void SortControlPointsOnSmoothSkin(KVynLink* pLink);
    // Drops pairs whose index is not a control point or whose weight is not
    // finite; false (and the count in pDropped) when any was dropped.
    static bool KeepUsableControlPoints(KVynLink* pLink, int pControlPointCount, int& pDropped);
    // Whether the node is in the tree under the import's root (walked once a pass).
    bool InSceneTree(KVynNode* pNode);
    void ImportShapeAnimation(VynVeskNode& pNode);

    // ---- Transforms (hostimport/import/vynveskimporttransform.cpp)
    // Curves, static values, then (not for old files) pivots, limits and
    // rotation order of the node's host transform.
    void ImportTransformAnimation(VynVeskNode& pNode);
    void ImportTransformAnimation(MFnTransform& pTransform, VynVeskNode& pNode);
    void SetDefaultGeometry(VynVeskNode& pNode, MFnTransform& pTransform);
    // Each value its curve at the driver's current time (0 without curve).
    void SetTransformVector(double pValues[3], KFCurve* pCurves[3]) const;
    void ImportPivots(MFnTransform& pTransform, VynVeskNode& pNode);
    void ImportLimits(MFnTransform& pTransform, VynVeskNode& pNode);
    void ImportRotationOrder(MFnTransform& pTransform, VynVeskNode& pNode);
    MStatus ImportAnimationVisibility(VynVeskNode& pNode);

    // ---- Curves (hostimport/import/vynveskimportcurves.cpp). Key values are
    // divided by pValueDivisor, slopes also by pSlopeDivisor.
    MStatus SetVeskCurve(MFnTransform& pTransform, char const* pAttribute, KFCurve& pCurve, MFnAnimCurve::AnimCurveType pType,
                         double pValueDivisor, double pSlopeDivisor, MStatus* pStatus = nullptr);
    MStatus SetVeskCurve(MPlug& pPlug, KFCurve& pCurve, MFnAnimCurve::AnimCurveType pType, double pValueDivisor, double pSlopeDivisor);
    MStatus SetVeskCurve(MFnAnimCurve& pHostCurve, KFCurve& pCurve, double pValueDivisor, double pSlopeDivisor, MStatus* pStatus);
    // Takes the host's curve off the plug (the node goes when it drives
    // nothing else) and sets the plug to the take's static value.
    MStatus RemoveHostCurve(MPlug& pPlug, MFnAnimCurve& pHostCurve, KFCurve& pCurve, double pValueDivisor);
    bool IsDriven(MPlug& pPlug);
    static bool HasWeightedTangent(KFCurve& pCurve);
    int GetInfinityType(int pExtrapolation) const;
    // The three Euler curves (degrees, XYZ) sampled at the import rate into
    // "rotateX/Y/Z" in the host order given.
    MStatus SetRotationVeskCurve(MFnTransform& pTransform, KFCurve* pCurves[3], MTransformationMatrix::RotationOrder pOrder);

    // ---- Light and camera animation (hostimport/import/vynveskimportlightcamera.cpp)
    MStatus ImportAnimationLight(VynVeskNode& pNode);
    // Failure when the node's host path is no camera.
    MStatus ImportAnimationCamera(VynVeskNode& pNode);

    // ---- Materials and textures (hostimport/import/vynveskimportmaterial.cpp)
    // The shading group made for the node ("<name>SG" or the name the host
    // gave), the shader connected to it; empty when none was made.
    MString ConnectMaterialShader(MObject& pShaderList, char const* pNodeName, MObject& pShader);
    static MStatus FillSetWith(MString const& pSetName, char const* pMember, bool pForce);
    void ConnectTexture(MObject& pShader, KVynTexture* pTexture, KVynGeometry* pGeometry);
    void ConnectTexture(MPlug& pTarget, KVynTexture* pTexture, KVynGeometry* pGeometry);
    void ConnectLayeredTexture(FaceAttributes* pRecord);
    // The texture's file, a relative name taken from the imported file's
    // directory.
    KString ResolveTexturePath(KVynTexture& pTexture) const;
    void ClearShadingRecords();

    // ---- For the passes, callers and tests
    VynVeskSdkManager& GetManager() { return mManager; }
    KVynImporter* GetImporter() const { return mImporter; }
    KVynScene* GetScene() const { return mScene; }
    KVynNode* GetRootNode() const { return mRootNode; }
    KCharPtrSet& GetNodeTable() { return mNodeTable; }
    VynLogFile* GetLog() const { return mLog; }
    // Where the passes log when they run outside Import (not owned; Import
    // makes its own). Returns the previous one.
    VynLogFile* SetLog(VynLogFile* pLog);
    KVynXMatrix const* GetWorldMatrix() const { return mWorldMatrix; }
    KTime const& GetCurrentTime() const { return mCurrentTime; }
    bool IsOldFile() const { return mOldVersion; }
    int32_t GetLockedAttributeAnswer() const { return mLockedAttributeAnswer; }
    void SetLockedAttributeAnswer(int32_t pAnswer) { mLockedAttributeAnswer = pAnswer; }
    bool GetLimitsRefreshed() const { return mLimitsRefreshed; }
    void SetLimitsRefreshed(bool pRefreshed) { mLimitsRefreshed = pRefreshed; }
    KArrayTemplate<void*>& GetShadingRecords() { return mShadingRecords; }
    KArrayTemplate<KVynObject*>& GetFailedBlendShapeNodes() { return mFailedBlendShapes; }
    // The import mode of the settings, out-of-range values read as merge.
    static EImportMode GetImportMode();

private:
    VynVeskImport(VynVeskImport const&) = delete;
    VynVeskImport& operator=(VynVeskImport const&) = delete;

    // Adds a message to the log and, with the show-UI setting, shows it.
    void Report(char const* pTitle, char const* pDialogText, KStringList const* pLogLines);
    void DestroyScene();
    void CloseLog();
    // Mode 2 after the file was read: false when the host scene must be
    // kept (unsaved changes not to be discarded, or the new scene failed).
    bool ReplaceHostScene();
    void SetTimeRange();
    void BindPoseMergeOldFile();
    void PlaceBindPoses(KArrayTemplate<KArrayTemplate<TempPoseData*>*>& pArrays);
    void RestoreBindPoses(KArrayTemplate<KArrayTemplate<TempPoseData*>*>& pArrays);
    void WarnMissingBindPose();
    // In an exclusive merge that paired no node: one warning naming the
    // mode and the file.
    void WarnWhenNothingPaired();
    void BuildNodeMaterials(VynVeskNode* pNode);
    void AssignPolygons(VynVeskNode& pNode, KVynMesh& pMesh, std::vector<MObject> const& pShaders,
                        std::vector<MString> const& pGroups, std::vector<FaceAttributes>& pRecords);
    // To the log and the host's warnings.
    void TellMaterial(KString const& pText);

    VynVeskSdkManager mManager;
    KVynImporter* mImporter;
    KVynNode* mRootNode;
    KVynScene* mScene;
    KCharPtrSet mNodeTable;
    KVynXMatrix* mWorldMatrix;
    VynLogFile* mLog;
    KString mTakeName;
    KTime mCurrentTime;
    bool mOldVersion;
    bool mPivotNullsFolded;  // a newer file's pivot nulls went back into their nodes
    bool mLimitsRefreshed;
    int32_t mLockedAttributeAnswer;
    bool mDiscardChanges;
    KString mLastError;
    KString mOpenFailure;
    int32_t mCreationFailures;
    // The stacks of the subtree walks the driver runs once per child of the
    // root, kept between walks: a flat scene of many nodes then allocates
    // none per node. A walk takes the kept stack and gives it back, so a
    // walk nested in another starts a stack of its own.
    std::vector<KVynNode*> mWalkStack;
    std::vector<std::pair<KVynNode*, bool>> mPostOrderStack;
    std::function<void(KVynScene&)> mSceneInspector;
    std::function<void()> mBindPoseInspector;
    bool mOwnsLog;
    KArrayTemplate<void*> mShadingRecords;
    bool mShaderListReported = false;
    KArrayTemplate<KVynObject*> mFailedBlendShapes;
    // What the host refused of the deformation pass, for its warning.
    int32_t mLostClusters = 0;
    int32_t mLostClusterWeights = 0;
    int32_t mLostSkins = 0;
    int32_t mLostSkinWeights = 0;
    int64_t mDroppedLinkPoints = 0;  // link pairs outside their geometry or with no number weight
    int64_t mUnlinkedDrivers = 0;     // link drivers outside the scene's tree, let go
    std::unordered_set<KVynNode*> mTreeNodes;  // the scene's tree, for the deformation pass
};

// ---- Over scene nodes (every walk iterative)
// The node, then its descendants in pre-order; returns the node.
VynVeskNode* ExtractVynNodes(VynVeskNode* pNode, KArrayTemplate<VynVeskNode*>& pNodes);
// The records rebuilt in the tree's pre-order (the last record of each node);
// records of nodes outside the tree dropped (and deleted).
void ReOrder(KArrayTemplate<TempPoseData*>& pRecords, VynVeskNode* pRoot);
bool IsJoint(KVynNode* pNode);
void ReplaceNullsUsedAsLinks(VynVeskNode* pNode, VynVeskSdkManager* pManager);
void CountNbVynLinks(VynVeskNode* pNode, int& pCount);
bool IsOldVersion(VynVeskNode* pNode, KVynImporter* pImporter);
bool IsOldVersion(VynVeskNode* pNode);

// Hooks of other import passes: nothing yet.

}  // namespace vynsdk_400
