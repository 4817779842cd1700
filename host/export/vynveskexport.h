// VynVeskExport: one export of the host scene. It walks the host DAG into a
// toolkit scene of its own manager (nodes, attributes, hierarchy, user
// properties), resolves names, checks them, adds the animation of the take
// "Take 001", and hands the scene to the exporter, which writes one native
// binary file of the version-6 layout. Messages go to "vynvesklog.txt" and,
// with the export's show-UI setting, to dialogs.
//
// One driver serves one Export call. The host scene is left as found: what
// the export changes there (envelopes, divisions, visibility, selection,
// temporary nodes) is given back on every way out.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "host/kvynpluginbase.h"
#include "host/vynveskpathmap.h"
#include "host/vynvesksdkmanager.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/containers/kset.h"
#include "scene/kvynnode.h"
#include "vesk/marglist.h"
#include "vesk/mdagpath.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfntransform.h"
#include "vesk/mitdag.h"
#include "vesk/mselectionlist.h"
#include "vesk/mstatus.h"
#include "vesk/mstring.h"

class KFCurve;
class KFCurveNode;
class MFnAnimCurve;
class MFnMesh;
class VynLogFile;

namespace vynsdk_400 {

class KVynMesh;
class KLayerMapping;
class KVynGeometry;
class KVynNode;
class KVynScene;
class KVynPose;
class KVynTakeNode;
class VynVeskHostRestore;
class VynVeskNode;
struct KVeskExportCameraInfo;

class VynVeskExport : public KVynPluginBase {
public:
    VynVeskExport();
    ~VynVeskExport() override;

    // The whole export to the file; failure when the names clash, the
    // transform pass fails or the file could not be written whole.
    MStatus Export(char const* pFileName);
    MStatus WriteVynFile(char const* pFileName);
    // Why the last Export failed, with the file's name, when the driver
    // knows (a folder missing, a directory in the way, the writer's error);
    // empty otherwise.
    KString const& GetLastErrorText() const { return mLastError; }
    // The name the file is written under: the name given, with ".vyn"
    // added unless its extension is "vyn" or "tmp" (any case).
    static KString WrittenFileName(char const* pFileName);
    // Empty when a file of that name can be created: its folder exists and
    // may be written, and no directory holds the name; else the cause.
    static KString TargetProblem(char const* pWrittenName);
    // Failure when two nodes of the tree share a name (logged, and shown
    // with the show-UI setting).
    MStatus CheckDuplicateName(VynVeskNode* pRoot);
    // Makes the take current on the node, creating its take node first.
    void SetCurrentTakeOnNode(VynVeskNode& pNode, char const* pTakeName);
    // Takes the blend-shape target nodes out of the scene.
    void RemoveTargetShapeGeometry();
    // Reference pivot state on the node and its whole subtree.
    void DisablePivotUse(VynVeskNode* pNode);
    // The argument after "-f" copied into pFileName (pSize bytes, ended).
    MStatus parseArgs(MArgList const& pArgs, char* pFileName, size_t pSize);

    // ---- Scene walk
    MStatus BuildGeometry(MItDag::TraversalType pTraversal, MFn::Type pFilter);
    VynVeskNode* BuildNullGeometry(MDagPath& pPath, MFnDagNode& pDagNode);
    VynVeskNode* BuildJointGeometry(MDagPath& pPath, MFnDagNode& pDagNode);
    VynVeskNode* BuildMeshGeometry(MDagPath& pPath, MFnDagNode& pDagNode);
    VynVeskNode* BuildLightGeometry(MDagPath& pPath, MFnDagNode& pDagNode);
    VynVeskNode* BuildCameraGeometry(MDagPath& pPath, MFnDagNode& pDagNode);
    VynVeskNode* BuildLookAtGeometry(MDagPath& pPath, MFnDagNode& pDagNode);
    VynVeskNode* BuildClusterGeometry(MDagPath& pPath, MFnDagNode& pDagNode);
    VynVeskNode* ExportGeometryNurb(MDagPath& pPath, MFnDagNode& pDagNode);
    void WriteNodeJoint(VynVeskNode* pNode);
    MStatus BuildHierarchy(MItDag::TraversalType pTraversal, MFn::Type pFilter);
    void SetTheParent(MFnDagNode& pDagNode, VynVeskNode& pNode);
    void AddUserProperties(VynVeskNode* pNode);
    void AddUserProperties(MFnTransform& pTransform, VynVeskNode* pNode);
    static bool IsExportable(MDagPath& pPath);

    // ---- Transforms (source pivot set)
    // Every node of the tree with a host path: pivots, limits, rotation
    // order, default transform, and the animation of "Take 001".
    MStatus ExportTransform(VynVeskNode& pNode);
    void ExportPivots(VynVeskNode& pNode, KVynNode::EPivotSet pSet);
    void ExportLimits(VynVeskNode& pNode);
    void ExportRotationOrder(VynVeskNode& pNode);
    void ExportDefaultTransform(MFnTransform pTransform, KVynTakeNode& pTake);
    // Visible only when the node and, for a shape, its transform are.
    static bool GetNodeVisibility(MFnDagNode& pDagNode);
    bool ExportAnimatedVisibility(VynVeskNode& pNode, KFCurve& pCurve);
    MStatus ExportUserProperties(VynVeskNode& pNode, MFnTransform& pTransform);
    // The post-rotation turning a spot or directional light's or a
    // camera's aiming axis into the toolkit's.
    void AdjustTransform(VynVeskNode& pNode, MFnTransform& pTransform, KFCurveNode& pCurveNode);

    // ---- Animation curves
    // The host curve's keys into the toolkit curve, values times pScale.
    // Keys are copied with their tangents when the toolkit can hold them,
    // else the curve is sampled at the export rate (capped; past the cap
    // the keys are copied, logged).
    void SetFCurve(MFnAnimCurve& pHostCurve, KFCurve& pCurve, bool pResample, double pScale);
    // The transform's attribute, when animated, into the curve node's
    // channel and component.
    void SetFCurve(MFnTransform const& pTransform, char const* pAttribute, KFCurveNode& pCurveNode, char const* pChannel,
                   char const* pComponent, bool pResample, double pScale);
    // The transform's animated channels into the curve node's T, R, S.
    void ConvertVeskCurve(MFnTransform& pTransform, KFCurveNode& pCurveNode, bool pJoint);
    // "rotateX/Y/Z" sampled together at the export rate, each sample
    // turned from the host order pOrder into XYZ angles (degrees), into the
    // curve node's "X", "Y", "Z" curves.
    void SetRotationFCurve(MFnTransform const& pTransform, KFCurveNode& pCurveNode, MEulerRotation::RotationOrder pOrder);

    // ---- Lights and cameras: true when animated.
    bool ExportLights(MDagPath& pPath, VynVeskNode& pNode);
    void ExportLightAttributesDefaults(MDagPath& pPath, VynVeskNode& pNode);
    bool ExportLightAttributesCurves(VynVeskNode& pNode);
    bool ExportCamera(VynVeskNode& pNode);
    // Far plane bounded to 0.001-600000 (NaN keeps the camera's), near
    // plane below 0 as 0.01; aim and up nodes by their place in the group.
    void ExportCameraAttributesDefaults(VynVeskNode& pNode, KVeskExportCameraInfo* pInfo);
    void ExportCameraCurvesDefaults(VynVeskNode& pNode, KVeskExportCameraInfo* pInfo);
    // Focal-length keys become field-of-view keys, their tangents by the
    // chain rule.
    bool ExportCameraCurves(VynVeskNode& pNode, KVeskExportCameraInfo* pInfo);

    // ---- Materials and textures (vynveskexportmaterial.cpp)
    // The first renderable-only set (shading group) of the path; null when none.
    static MObject FindShadingGroup(MDagPath* pPath);
    // The node feeding the group's "surfaceShader" (one connection exactly).
    static MObject FindShader(MObject& pShadingGroup);
    // The node feeding the node's plug of that name (one connection exactly).
    static MObject FindPlug(MObject& pNode, char const* pPlugName);
    // Index of the path's last child of that host type; -1 when none.
    static int GetLastChildOfThisType(MDagPath* pPath, unsigned int pApiType);
    // The shader's material in layer 0 of the geometry (created once per
    // name); a null shader gives the grey defaults.
    int DefineMaterial(char const* pName, MObject& pShader, KVynGeometry* pGeometry);
    // DefineMaterial for the mapping's shader, done once per mapping: the
    // index is kept in the mapping (mMaterialIndex) and answered again.
    // With a texture node in the mapping the material's diffuse is white.
    int DefineMappingMaterial(KLayerMapping& pMapping, KVynGeometry* pGeometry);
    // The texture network under the shader's "color" into the node's
    // geometry layers; true when the last texture handled was exported.
    bool DefineTextures(MObject& pShader, VynVeskNode* pNode, KLayerMapping& pMapping);
    // Input e of n goes to layer n - e - 1; true when any input gave a texture.
    bool SetLayeredTexture(VynVeskNode* pNode, MObject& pLayeredTexture, KLayerMapping& pMapping);
    bool SetTexture(VynVeskNode* pNode, MObject& pFileTexture, KLayerMapping& pMapping, int pConnectionIndex, int pLayer,
                    float pAlpha, int pAlphaSource);
    // The mapping's material index and per-layer texture indices into the
    // geometry's layer elements: one material index per call when the
    // material mode is ByPolygon, one in all for AllSame.
    void FillLayerData(KLayerMapping* pMapping, KVynGeometry* pGeometry, bool pTextured);

    // ---- Skinning (vynveskexportskin.cpp)
    // Caches each node's global translation, rotation and scaling.
    void ExtractGlobalTransforms(VynVeskNode* pRoot);
    // Host clusters under the subtree's paths into additive links.
    void ExportRigidBinding(VynVeskNode* pRoot);
    // The cluster handle child pChildIndex of the path; pLinkNode is the
    // path's node and drives the link.
    void ExportRigidBinding(MDagPath* pParentPath, int pChildIndex, VynVeskNode* pLinkNode);
    // One cluster into additive links on its members; pParentPath is the
    // path of its weighted node (a handle's transform or the node itself).
    void ExportRigidCluster(MObject& pCluster, MDagPath* pParentPath, VynVeskNode* pLinkNode);
    // Every host skin cluster into links and, with the bind-pose setting,
    // one bind pose each.
    void ExportSmoothBinding();
    void ExportSmoothBinding(MObject& pSkinCluster, int pClusterNumber, int pClusterCount, KVynPose* pPose);
    // Asks whether the current transform replaces a missing bind pose; the
    // caller sets pRefuse, an accepted question clears it.
    void PromptForFallbackMatrix(MDagPath* pPath, bool& pRefuse, VynLogFile* pLog);
    // The node of the path, or of its transform when it is a shape (path
    // map); the second form compares partial path names in the subtree.
    VynVeskNode* GetNodeWithThisChildren(VynVeskNode* pNode, MDagPath* pPath);
    VynVeskNode* GetNodeWithThisChildren(VynVeskNode* pNode, char const* pName);

    // ---- Blend shapes (vynveskexportshape.cpp)
    // SetShapeOnModels for every node of the subtree with a host path.
    void ExportShape(VynVeskNode* pRoot);
    // The weights of the blend shape upstream of the node's shape into
    // shapes of the node's geometry, one per weight (its first target),
    // with the weight's value and animation; the target nodes join the
    // target-shape list. Nothing for a node without shape or with
    // mismatched meshes.
    void SetShapeOnModels(MDagPath* pPath, VynVeskNode* pNode);

    // ---- Passes built elsewhere: each does nothing yet.
    void SetNodeGeometryMaterial(VynVeskNode* pNode);

    // ---- Meshes
    // Meshes of the subtree whose normals are per polygon vertex get their
    // control points split so that each carries one normal.
    void SplitMeshOnNormalPerPolyVertex(VynVeskNode* pRoot);
    // The host mesh into a new toolkit mesh on the node: points, polygons,
    // normals, colours, UV sets and per-polygon materials. The undeformed
    // mesh gives the normals (and the points unless pPointSource is set);
    // when it does not match the final mesh, or the host answers out of
    // bounds, the node gets no mesh and its mismatch flag (logged).
    void WriteNodeMesh(MFnMesh& pFinalMesh, VynVeskNode* pNode, MObject& pUndeformed, MObject& pPointSource);
    // Face-vertex colours into the first colour layer; false only when no
    // polygon iterator can be built on the mesh.
    bool SetVertexColors(KVynMesh* pMesh, MFnMesh& pFinalMesh);

    // ---- For callers and tests
    VynVeskSdkManager& GetManager() { return mManager; }
    KVynScene* GetScene() const { return mScene; }
    KVynNode* GetRootNode() const { return mRootNode; }
    double GetLimbNodeSize() const { return mLimbNodeSize; }
    // The node recorded for a host full path name; null when none.
    VynVeskNode* FindByPath(char const* pFullPathName) const;
    // The record of a camera group key (full path between the first two
    // "|"); null when none.
    KVeskExportCameraInfo* FindCameraInfo(char const* pKey) const;

private:
    VynVeskExport(VynVeskExport const&) = delete;
    VynVeskExport& operator=(VynVeskExport const&) = delete;

    void MasterScalePass(double pScale);
    void ExportNodeTransform(VynVeskNode& pNode);
    void Message(char const* pTitle, KString const& pDialogText);
    void RecordPath(char const* pFullPathName, VynVeskNode* pNode);
    void RecordPath(MDagPath const& pPath, VynVeskNode* pNode);
    void ClearCameraInfos();
    bool Selected(MDagPath const& pPath) const;

    VynVeskSdkManager mManager;
    KString mLastError;
    KVynNode* mRootNode;
    KVynScene* mScene;
    VynVeskPathMap mPathMap;
    KCharPtrSet mCameraInfoMap;
    KCharPtrSet mBindPoseConflicts;
    bool mWrapWarningShown;
    bool mBindPoseConflict;
    KSet mPromptedNodes;
    // Cluster members no output of their cluster reaches (this export).
    int32_t mLostClusterMembers = 0;
    MSelectionList* mSelectionList;
    VynLogFile* mLog;
    KArrayTemplate<VynVeskNode*> mTargetShapes;
    // The nodes of mTargetShapes, for the once-only check.
    std::unordered_set<VynVeskNode*> mTargetShapeSet;
    double mLimbNodeSize;
    VynVeskHostRestore* mRestore;
};

// The host text between the first and second "|" of a full path name: a
// camera group's key.
KString CameraGroupKey(char const* pFullPathName);
void WarnForNamespacesInMaterialsAndTextures(VynLogFile* pLog, VynVeskSdkManager& pManager);
void WarnForNamespacesInFirstChildren(VynLogFile* pLog, VynVeskSdkManager& pManager, VynVeskNode* pRoot);
bool IsMentalRayDynamicAttribute(MObject& pAttribute);

// The shape of a geometry transform (child pChildIndex, or the path itself
// when it is a shape under a transform with siblings) and the geometry to
// read: with the bind-pose setting, a skin cluster's input geometry
// (undeformed) and its first input (point source). A wrap deformer is
// warned about once per pShownOnce; a smooth facet under a skin has its
// divisions set to 0, and the shape its transform's visibility, both
// through pRestore (nothing is changed without one). False when no shape.
bool FindObject(VynLogFile* pLog, MDagPath& pPath, MFnDagNode& pDagNode, MStatus& pStatus, int pChildIndex, MObject& pShape,
                MObject& pUndeformed, MObject& pPointSource, VynVeskHostRestore* pRestore, bool& pShownOnce);

// Hooks of other export passes: nothing yet.
void VynVeskRegisterImageConverters(VynVeskSdkManager& pManager);

}  // namespace vynsdk_400
