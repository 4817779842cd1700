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
#include "vesk/mfntransform.h"
#include "vesk/mobject.h"
#include "vesk/mstatus.h"
#include "vesk/mstring.h"
#include "vesk/mvector.h"

class KVynXMatrix;
class VynLogFile;

namespace vynsdk_400 {

class KVynImporter;
class KVynNode;
class KVynNurb;
class KVynObject;
class KVynScene;
class VynVeskNode;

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
    // Closes any open file, then opens this one: status 7 (not found) when
    // the importer cannot be initialised with it, else success.
    MStatus OpenProject(MString const& pFileName);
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

    // ---- Host node and geometry creation (hostimport/vynveskimportgeometry.cpp)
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
    void SetVertexColors(KVynNode* pNode, MObject& pHostMesh);
    void BuildMaterialInformation(KVynNode* pNode);
    void ImportAnimation(KVynNode* pNode);
    void BuildClusterInformation(KVynNode* pNode);
    void ImportShapeAnimation(VynVeskNode& pNode);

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
    bool mLimitsRefreshed;
    int32_t mLockedAttributeAnswer;
    bool mDiscardChanges;
    KString mLastError;
    int32_t mCreationFailures;
    std::function<void(KVynScene&)> mSceneInspector;
    std::function<void()> mBindPoseInspector;
    bool mOwnsLog;
    KArrayTemplate<void*> mShadingRecords;
    KArrayTemplate<KVynObject*> mFailedBlendShapes;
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
void VYNCharacterPreLoad(KVynScene* pScene);
void VYNCharacterPostLoad(KVynScene* pScene);

}  // namespace vynsdk_400
