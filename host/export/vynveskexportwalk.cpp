// The export's scene walk: one scene node per exported host transform with
// its attribute and visibility, then the hierarchy, then user properties.
#include <cctype>
#include <cstring>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlightproperties.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "host/export/kveskexportcamerainfo.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynveskdebug.h"
#include "host/vynveskhostrestore.h"
#include "host/vynvesknode.h"
#include "host/vynveskpelloryid.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "kernel/io/vynlogfile.h"
#include "scene/kvynscene.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfncamera.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnikjoint.h"
#include "vesk/mfnlight.h"
#include "vesk/mfnmesh.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

namespace {

// Host kinds the walk asks for that the host's headers do not name.
MFn::Type const kNullKind243 = MFn::kClusterHandle;
// AdjustTransform tests the same number to keep such nodes from being turned as cameras; the two
// must stay equal.
MFn::Type const kNullKind272 = static_cast<MFn::Type>(272);

MString FullPathOf(MDagPath const& pPath) { return pPath.fullPathName(); }

// The node's full path name, asked of the host once.
MString const& NameOnce(MFnDagNode& pNode, MString& pName) {
    // An empty string means not asked yet, so the caller must keep one string per node and not
    // share it between nodes.
    if (pName.length() == 0) pName = pNode.fullPathName();
    return pName;
}

char const kWarningTitle[] = "VYN Export Warning";
// Setting of the toolkit's table: the bind pose, which makes the export
// look through skin clusters for the geometry before deformation.
unsigned int const kExportBindPose = 14;

VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }

void Log(VynLogFile* pLog, char const* pLine) {
    // Without a log file the line is dropped; callers need not test for one.
    if (pLog) *pLog += pLine;
}

void Dialog(KString const& pText) {
    VynVeskConfirmDialog::ShowMessage(kWarningTitle, pText.ToChars());
}

}  // namespace

// Shapes get no node of their own. BuildGeometry works on transforms, and a transform's path also
// answers for the kind of shape right below it, which is why its later tests can ask a transform
// for kMesh or kLight.
bool VynVeskExport::IsExportable(MDagPath& pPath) { return pPath.hasFn(MFn::kTransform); }

// First pass of the walk: makes the nodes but does not link them, which BuildHierarchy does from
// the recorded paths. Only a failed iterator ends the pass with an error; a path or function set
// that fails is reported and skipped, so one bad object does not stop the export.
MStatus VynVeskExport::BuildGeometry(MItDag::TraversalType pTraversal, MFn::Type pFilter) {
    MStatus lStatus;
    MItDag lIt(pTraversal, pFilter, &lStatus);
    if (!lStatus) {
        lStatus.perror("MItDag constructor");
        return lStatus;
    }
    for (; !lIt.isDone(); lIt.next()) {
        MDagPath lPath;
        MStatus s = lIt.getPath(lPath);
        if (!s) {
            s.perror("MItDag::getPath");
            continue;
        }
        if (!Selected(lPath)) continue;
        MFnDagNode lDag(lPath, &s);
        if (!s) {
            s.perror("MFnDagNode constructor");
            continue;
        }
        if (!IsExportable(lPath)) continue;
        VynVeskNode* lNode = nullptr;
        bool lJoint = false;
        // The first matching kind wins, so the order of these tests is part of the result. A path
        // that answers to several kinds is exported as the earliest one.
        if (lPath.hasFn(MFn::kMesh)) {
            lNode = BuildMeshGeometry(lPath, lDag);
        } else if (lPath.hasFn(MFn::kNurbsSurface) || lPath.hasFn(MFn::kNurbsSurfaceGeom)) {
            lNode = ExportGeometryNurb(lPath, lDag);
        } else if (lPath.hasFn(MFn::kJoint)) {
            // Before the cluster handle: a joint that holds a handle shape
            // stays a joint.
            lNode = BuildJointGeometry(lPath, lDag);
            lJoint = true;
        } else if (lPath.hasFn(kNullKind243)) {
            lNode = BuildNullGeometry(lPath, lDag);
        } else if (lPath.hasFn(MFn::kBlendShape)) {
            // Targets are the blend-shape pass's.
        } else if (lPath.hasFn(MFn::kLight)) {
            lNode = BuildLightGeometry(lPath, lDag);
        } else if (lPath.hasFn(MFn::kCamera)) {
            // Cameras with a reserved name get no node. They do not fall through to a later branch
            // either, because the test sits inside this one.
            if (!VynVeskUtility::IsCameraNameReserved(lDag.name().asChar())) lNode = BuildCameraGeometry(lPath, lDag);
        } else if (lPath.hasFn(MFn::kLookAt)) {
            lNode = BuildLookAtGeometry(lPath, lDag);
        } else if (lPath.hasFn(kNullKind272)) {
            lNode = BuildNullGeometry(lPath, lDag);
        } else {
            // Plain transforms are told apart by their id: 0 and 1 become nulls, except the ground
            // plane's transform; 2 to 5 become skeleton nodes; other ids get no node.
            MObject lObject = lPath.node();
            int lId = VVGetPelloryID(lObject);
            if (lId == 0 || lId == 1) {
                if (std::strcmp(lDag.name().asChar(), "groundPlane_transform") != 0) lNode = BuildNullGeometry(lPath, lDag);
            } else if (lId >= 2 && lId <= 5) {
                lNode = mManager.CreateVynVeskNode(lDag.name().asChar(), &lPath);
                if (lNode) {
                    RecordPath(lPath, lNode);
                    WriteNodeJoint(lNode);
                }
            }
        }
        if (lNode) {
            VynVeskProgressMeter::Activate(lNode->GetName());
            // Only real joints get kInheritRrs. Transforms made into skeleton nodes by their id
            // leave lJoint false and take kInheritRSrs like the rest.
            lNode->SetTransformationInheritType(lJoint ? kInheritRrs : kInheritRSrs);
        }
    }
    return MStatus::kSuccess;
}

// Serves three cases of BuildGeometry: cluster handles, the kind numbered 272, and plain
// transforms with id 0 or 1.
VynVeskNode* VynVeskExport::BuildNullGeometry(MDagPath& pPath, MFnDagNode& pDagNode) {
    VynVeskNode* lNode = mManager.CreateVynVeskNode(pDagNode.name().asChar(), &pPath);
    if (!lNode) return nullptr;
    KVynNull* lNull = mManager.CreateKVynNull();
    // A transform that holds no shape is a null drawn as nothing: size 0,
    // which the import makes a transform without locator again.
    bool lShape = false;
    // Stops at the first shape found. With a shape present the null keeps the size it was created
    // with.
    for (unsigned i = 0; i < pDagNode.childCount() && !lShape; ++i) lShape = pDagNode.child(i).hasFn(MFn::kShape);
    if (lNull && !lShape) lNull->SetSize(0.0);
    lNode->SetNodeAttribute(lNull);
    lNode->SetVisibility(GetNodeVisibility(pDagNode));
    RecordPath(pPath, lNode);
    return lNode;
}

VynVeskNode* VynVeskExport::BuildJointGeometry(MDagPath& pPath, MFnDagNode& pDagNode) {
    MStatus s;
    // Attached before the node is made, so a failure returns without leaving an unused node in the
    // manager.
    MFnIkJoint lJoint(pPath, &s);
    if (!s) {
        s.perror("MFnIkJoint constructor");
        return nullptr;
    }
    VynVeskNode* lNode = mManager.CreateVynVeskNode(pDagNode.name().asChar(), &pPath);
    if (!lNode) return nullptr;
    WriteNodeJoint(lNode);
    lNode->SetVisibility(GetNodeVisibility(pDagNode));
    RecordPath(pPath, lNode);
    return lNode;
}

// Gives the node a skeleton attribute chosen by its id. It needs the node's path to read that id;
// a node without one counts as 0 and becomes a limb node.
void VynVeskExport::WriteNodeJoint(VynVeskNode* pNode) {
    if (!pNode) return;
    int lId = 0;
    if (MDagPath* lPath = pNode->GetDagPath()) {
        MObject lObject = lPath->node();
        lId = VVGetPelloryID(lObject);
    }
    KVynSkeleton* lSkeleton = mManager.CreateKVynSkeleton();
    if (!lSkeleton) return;
    // The root is the one type that gets no limb size. Id 5, which BuildGeometry also sends here,
    // has no case of its own and ends as a limb node, as do joints whose id is not 2, 3 or 4.
    switch (lId) {
    case 2: lSkeleton->SetSkeletonType(KVynSkeleton::eRoot); break;
    case 3:
        lSkeleton->SetSkeletonType(static_cast<KVynSkeleton::ESkeletonType>(3));
        lSkeleton->SetLimbNodeSize(mLimbNodeSize);
        break;
    case 4:
        lSkeleton->SetSkeletonType(KVynSkeleton::eLimb);
        lSkeleton->SetLimbNodeSize(mLimbNodeSize);
        break;
    default:
        lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
        lSkeleton->SetLimbNodeSize(mLimbNodeSize);
        break;
    }
    pNode->SetNodeAttribute(lSkeleton);
}

// The node is made and recorded before the kind of light is looked at, so every light keeps its
// place in the hierarchy, even one that gets no attribute.
VynVeskNode* VynVeskExport::BuildLightGeometry(MDagPath& pPath, MFnDagNode& pDagNode) {
    VynVeskNode* lNode = mManager.CreateVynVeskNode(pDagNode.name().asChar(), &pPath);
    if (!lNode) return nullptr;
    RecordPath(pPath, lNode);
    bool lTransformWithChild = pPath.apiType() == MFn::kTransform && pPath.childCount() > 0;
    MDagPath lShape(pPath);
    // The function sets below are attached to the first child, the shape, so that
    // GetNodeVisibility sees the shape's own plug as well as its transform's. For a path that does
    // not end on a plain transform with a child, the three known kinds leave the node's visibility
    // alone.
    if (lTransformWithChild) {
        MObject lChild = pPath.child(0);
        lShape.push(lChild);
    }
    // An ambient light stays a node without attribute. AddUserProperties skips such nodes, so its
    // custom attributes are not written.
    if (pPath.hasFn(MFn::kAmbientLight)) return lNode;
    KVynLight* lLight = mManager.CreateKVynLight();
    lNode->SetNodeAttribute(lLight);
    if (!lLight) return lNode;
    MStatus s;
    if (pPath.hasFn(MFn::kPointLight)) {
        lLight->SetLightType(KVynLightTypes::ePoint);
        if (lTransformWithChild) {
            MFnPointLight lFn(lShape, &s);
            if (s) lNode->SetVisibility(GetNodeVisibility(lFn));
        }
    } else if (pPath.hasFn(MFn::kSpotLight)) {
        lLight->SetLightType(KVynLightTypes::eSpot);
        lLight->SetGobo(mManager.CreateKVynGobo(pDagNode.name().asChar()));
        if (lTransformWithChild) {
            MFnSpotLight lFn(lShape, &s);
            if (s) lNode->SetVisibility(GetNodeVisibility(lFn));
        }
    } else if (pPath.hasFn(MFn::kDirectionalLight)) {
        lLight->SetLightType(KVynLightTypes::eDirectional);
        if (lTransformWithChild) {
            MFnDirectionalLight lFn(lShape, &s);
            if (s) lNode->SetVisibility(GetNodeVisibility(lFn));
        }
    } else {
        // A light of a kind the file has no word for: a hidden point light.
        lNode->SetVisibility(false);
        lLight->SetLightType(KVynLightTypes::ePoint);
    }
    return lNode;
}

// Cameras and look-at groups share one info record per group key. This method fills in the
// camera's half, whether or not BuildLookAtGeometry has already made the record.
VynVeskNode* VynVeskExport::BuildCameraGeometry(MDagPath& pPath, MFnDagNode& pDagNode) {
    MStatus s;
    MFnCamera lCamera(pPath, &s);
    if (!s) {
        s.perror("MFnCamera constructor");
        return nullptr;
    }
    KString lKey = CameraGroupKey(FullPathOf(pPath).asChar());
    KVeskExportCameraInfo* lInfo = FindCameraInfo(lKey.ToChars());
    if (!lInfo) {
        lInfo = new KVeskExportCameraInfo();
        // The map holds the address as a plain integer, so removing an entry does not delete the
        // record; whoever empties the map has to do that.
        mCameraInfoMap.Add(lKey.ToChars(), reinterpret_cast<uintptr_t>(lInfo));
    }
    lInfo->mCamera = lCamera.object();
    KVynCamera* lAttribute = mManager.CreateKVynCamera();
    VynVeskNode* lNode = mManager.CreateVynVeskNode(pDagNode.name().asChar(), &pPath);
    if (!lNode) return nullptr;
    if (lAttribute) {
        lAttribute->SetShowAxis(true);
        lAttribute->SetShowName(true);
    }
    RecordPath(pPath, lNode);
    // Set only once the node exists: a record may hold a camera object and still have no camera
    // node.
    lInfo->mCameraNode = lNode;
    lNode->SetNodeAttribute(lAttribute);
    lNode->SetVisibility(GetNodeVisibility(lCamera));
    return lNode;
}

VynVeskNode* VynVeskExport::BuildLookAtGeometry(MDagPath& pPath, MFnDagNode& pDagNode) {
    KString lKey = CameraGroupKey(FullPathOf(pPath).asChar());
    // A group that already has a record gets no look-at node, so the result depends on which one
    // the walk meets first. Met first, the look-at makes the record and its node, and a camera
    // with the same key joins that record later.
    if (FindCameraInfo(lKey.ToChars())) return nullptr;
    KVeskExportCameraInfo* lInfo = new KVeskExportCameraInfo();
    lInfo->mLookAt = pDagNode.object();
    mCameraInfoMap.Add(lKey.ToChars(), reinterpret_cast<uintptr_t>(lInfo));
    VynVeskNode* lNode = mManager.CreateVynVeskNode(pDagNode.name().asChar(), &pPath);
    if (lNode) RecordPath(pPath, lNode);
    return lNode;
}

VynVeskNode* VynVeskExport::BuildClusterGeometry(MDagPath&, MFnDagNode&) { return nullptr; }

// The steps build on each other: switch off the blend shape, find the shape and its undeformed
// source, attach the mesh, and only then make the node. Each failure before that last step returns
// without a node.
VynVeskNode* VynVeskExport::BuildMeshGeometry(MDagPath& pPath, MFnDagNode& pDagNode) {
    // A blend shape below is switched off while the mesh is read; the
    // restore object gives the envelope back.
    MObject lChild = pPath.childCount() > 0 ? pPath.child(0) : MObject();
    MObject lBlend;
    if (!lChild.isNull() && mRestore &&
        VynVeskUtility::GetDependencyOfThisType(&lChild, MFn::kBlendShape, &lBlend, MItDependencyGraph::kUpstream, MFn::kInvalid)) {
        MFnDependencyNode lBlendFn(lBlend);
        // An envelope of 0 takes the blend shape's influence out of the mesh. It has to happen
        // before FindObject and WriteNodeMesh read geometry, or the targets' current weights would
        // be baked into the points.
        mRestore->SetNumber(lBlendFn.findPlug("envelope"), 0.0);
    }
    MObject lShape, lUndeformed, lPointSource;
    MStatus lStatus;
    // The child index 0 means that the first child is the one exported. mWrapWarningShown outlives
    // the call, which is what limits the wrap dialog to one showing.
    if (!FindObject(mLog, pPath, pDagNode, lStatus, 0, lShape, lUndeformed, lPointSource, mRestore, mWrapWarningShown) || !lStatus)
        return nullptr;
    // The shape through this transform's path: the instance the walk is on.
    MDagPath lShapePath(pPath);
    // A path that already ends on the shape must not be extended by it a second time.
    if (!(pPath.node() == lShape)) lShapePath.push(lShape);
    MStatus s;
    MFnMesh lMesh(lShapePath, &s);
    if (!s) {
        s.perror("MFnMesh constructor");
        return nullptr;
    }
    VynVeskNode* lNode = mManager.CreateVynVeskNode(pDagNode.name().asChar(), &pPath);
    if (!lNode) return nullptr;
    lNode->SetShapeIndex(0);
    lNode->SetVisibility(GetNodeVisibility(lMesh));
    RecordPath(pPath, lNode);
    WriteNodeMesh(lMesh, lNode, lUndeformed, lPointSource);
    return lNode;
}

// Returns true as soon as there is a shape to export. The undeformed geometry is an extra:
// pUndeformed starts as the shape itself and changes only if the whole skin cluster search
// succeeds, so most early returns below give true and mean "export the shape as it is". pStatus is
// set to success at the start and not changed after that.
bool FindObject(VynLogFile* pLog, MDagPath& pPath, MFnDagNode&, MStatus& pStatus, int pChildIndex, MObject& pShape, MObject& pUndeformed,
                MObject& pPointSource, VynVeskHostRestore* pRestore, bool& pShownOnce) {
    MFn::Type lType = pPath.apiType();
    unsigned lChildren = pPath.childCount();
    pStatus = MStatus::kSuccess;
    bool lFound = false;
    if (lType == MFn::kTransform && lChildren != 0) {
        // The index is the caller's: a child that is not there is no shape.
        if (pChildIndex >= 0 && static_cast<unsigned>(pChildIndex) < lChildren) {
            pShape = pPath.child(static_cast<unsigned>(pChildIndex));
            lFound = !pShape.isNull();
        }
    } else {
        MDagPath lUp(pPath);
        if (lUp.pop(1) && lUp.apiType() == MFn::kTransform && lUp.childCount() >= 2) {
            pShape = pPath.node();
            lFound = !pShape.isNull();
        }
    }
    pUndeformed = pShape;
    if (!lFound) return false;
    // Without the bind pose setting the deformed shape is what gets exported, and the deformers
    // need not be searched.
    if (!Params().GetBoolParam(kExportBindPose)) return true;

    // Read from the path that was passed in and used only at the end, for the shape's plug. A plug
    // that is missing or cannot be read counts as hidden.
    bool lVisible = false;
    MPlug lVisibility;
    if (VynVeskUtility::FindPlug(&pPath, lVisibility, "visibility")) {
        if (!lVisibility.getValue(lVisible)) lVisible = false;
    }
    // The searches start at the shape itself: the one being exported.
    MObject lStart = pShape;
    MObject lWrap;
    // A wrap ends the search before the skin cluster is looked at: an object with both keeps
    // pUndeformed equal to its shape. The log gets the warning for each such object, the dialog
    // appears once.
    if (VynVeskUtility::GetDependencyOfThisType(&lStart, MFn::kWrapDeformer, &lWrap, MItDependencyGraph::kUpstream, MFn::kInvalid)) {
        MDagPath lShapePath;
        KString lName;
        // If no path leads to the shape, the name stays empty and the warning is still written.
        if (MDagPath::getAPathTo(pShape, lShapePath)) lName = lShapePath.fullPathName().asChar();
        KString lMessage("A Wrap deformer has been detected on the following object: ");
        lMessage += VynVeskUtility::MakeItReadable(lName);
        Log(pLog, (KString(kWarningTitle) + ": " + lMessage).ToChars());
        Log(pLog, "");
        if (Params().GetBoolParam(VynVeskUserParams::kExportShowUI) && !pShownOnce) {
            pShownOnce = true;
            KString lText(lMessage);
            lText += "\\n\\nThe object will be exported without the deforming influences.\\n\\n";
            lText += "NOTE: This dialog will not popup anymore for subsequent identical errors\\n(the other messages can be found in the log file)";
            Dialog(lText);
        }
        return true;
    }
    MObject lSkin;
    // No skin cluster upstream means there is no bind pose to look for, and the shape stands for
    // itself.
    if (!VynVeskUtility::GetDependencyOfThisType(&lStart, MFn::kSkinCluster, &lSkin, MItDependencyGraph::kUpstream, MFn::kInvalid)) return true;
    MStatus s;
    MFnSkinCluster lSkinFn(lSkin, &s);
    if (!s) return true;

    MObject lFacet;
    // The smoothing may sit on either side of the skin cluster, so both directions are searched,
    // downstream first. The search starts at the cluster, not at the shape.
    if (VynVeskUtility::GetDependencyOfThisType(&lSkin, MFn::kSmoothFacet, &lFacet, MItDependencyGraph::kDownstream, MFn::kInvalid) ||
        VynVeskUtility::GetDependencyOfThisType(&lSkin, MFn::kSmoothFacet, &lFacet, MItDependencyGraph::kUpstream, MFn::kInvalid)) {
        char const* const kLines[] = {"The plugin has detected a polygonSmoothFacet operator and a skinCluster.",
                                      "This combination of operators is not supported by the plugin. The 'divisions' ",
                                      "attribute is reset to 0 while exporting."};
        Log(pLog, (KString(kWarningTitle) + ": " + kLines[0]).ToChars());
        Log(pLog, kLines[1]);
        Log(pLog, kLines[2]);
        Log(pLog, "");
        // Unlike the wrap warning, this dialog has no shown-once flag and comes up for each object
        // concerned.
        if (Params().GetBoolParam(VynVeskUserParams::kExportShowUI)) {
            KString lText;
            for (int i = 0; i < 3; ++i) {
                lText += kLines[i];
                lText += i < 2 ? "\\n" : "\\n\\n";
            }
            Dialog(lText);
        }
        // Through the plug, given back when the export ends.
        MFnDependencyNode lFacetFn(lFacet, &s);
        MPlug lDivisions = s ? lFacetFn.findPlug("divisions", &s) : MPlug();
        // Done before the cluster's input geometry is read below, so that smoothing upstream of it
        // no longer adds points. Without a restore object the plug is left alone, since nothing
        // could give the old value back.
        if (s && pRestore) pRestore->SetNumber(lDivisions, 0.0);
    }

    MPlug lInput = lSkinFn.findPlug("input", &s);
    if (!s) return true;
    // Only the first geometry of the cluster is followed. Each lookup needs the one before it, so
    // s carries a failure along, and the test below covers the whole chain.
    MPlug lFirst = lInput.elementByLogicalIndex(0, &s);
    MPlug lGeometryPlug = s ? lFirst.child(0, &s) : MPlug();
    MObject lPointSource;
    if (!s || !lGeometryPlug.getValue(lPointSource)) return true;
    MObjectArray lInputs;
    if (!lSkinFn.getInputGeometry(lInputs) || lInputs.length() == 0 || lInputs[0].isNull()) return true;
    // The two outputs are set together, after the last step that can fail. The caller gets either
    // both from the skin cluster, or the shape itself with no point source.
    pPointSource = lPointSource;
    pUndeformed = lInputs[0];

    MDagPath lShapePath;
    MPlug lShapeVisibility;
    if (pRestore && MDagPath::getAPathTo(pShape, lShapePath) && VynVeskUtility::FindPlug(&lShapePath, lShapeVisibility, "visibility"))
        pRestore->SetNumber(lShapeVisibility, lVisible ? 1.0 : 0.0);
    return true;
}

// Second pass: needs the path map complete, so it runs after BuildGeometry. Paths without a node,
// such as reserved cameras and blend shapes, are passed over.
MStatus VynVeskExport::BuildHierarchy(MItDag::TraversalType pTraversal, MFn::Type pFilter) {
    MStatus lStatus;
    MItDag lIt(pTraversal, pFilter, &lStatus);
    if (!lStatus) {
        lStatus.perror("MItDag constructor");
        return lStatus;
    }
    for (; !lIt.isDone(); lIt.next()) {
        MDagPath lPath;
        if (!lIt.getPath(lPath) || !Selected(lPath)) continue;
        MStatus s;
        MFnDagNode lDag(lPath, &s);
        if (!s) continue;
        uint32_t const lId = mPathMap.IdOf(lPath);
        VynVeskNode* lNode = mPathMap.NodeOf(lId);
        if (!lNode) continue;
        // The node keeps the path it was made from unless something set
        // another since: then the node of this path is searched for.
        MDagPath const* lRecorded = mPathMap.RecordedPath(lId);
        MDagPath const* lOwn = lNode->GetDagPath();
        // The quick case compares the node's path with the one recorded for this id. Only when
        // they differ is the whole map searched, at a cost that grows with the number of nodes.
        if (!lOwn || !(lRecorded ? *lOwn == *lRecorded : *lOwn == lPath)) {
            lNode = nullptr;
            for (int i = 0; i < mPathMap.GetCount() && !lNode; ++i) {
                VynVeskNode* n = mPathMap.GetFromIndex(i);
                if (n && n->GetDagPath() && *n->GetDagPath() == lPath) lNode = n;
            }
            if (!lNode) continue;
        }
        SetNodeGeometryMaterial(lNode);
        SetTheParent(lDag, *lNode);
        VynVeskProgressMeter::Activate(lNode->GetName());
    }
    return MStatus::kSuccess;
}

// Starts from the root node and replaces it only if a usable parent is found. A parent that was
// not exported therefore sends the child to the root, not to the next ancestor that has a node. An
// object with no host parent at all is left where it is.
void VynVeskExport::SetTheParent(MFnDagNode& pDagNode, VynVeskNode& pNode) {
    if (pDagNode.parentCount() == 0) return;
    MStatus s;
    MObject const lParentObject = pDagNode.parent(0, &s);
    MFnDagNode lParent(lParentObject, &s);
    KVynNode* lNewParent = mRootNode;
    if (s) {
        // The parent is the first path of the first parent. When this path
        // runs through first parents only, that is this path less its last
        // node, found without spelling the path out.
        uint32_t lParentId = VynVeskPathMap::kNone;
        MDagPath lPath;
        if (pDagNode.getPath(lPath) && lPath.length() > 0) {
            MDagPath lUp(lPath);
            // For |a|b|c this gives |a|b, which is right only if b is the first parent. For an
            // instance under another parent the nodes differ, and the first parent's full path
            // name is used instead.
            if (lUp.pop(1) && lUp.node() == lParentObject) {
                uint32_t const lId = mPathMap.IdOf(lUp);
                if (mPathMap.IsFirstPath(lId)) lParentId = lId;
            }
        }
        MString lParentName;
        if (lParentId == VynVeskPathMap::kNone) {
            lParentName = lParent.fullPathName();
            lParentId = mPathMap.IdOf(lParentName.asChar());
        }
        VynVeskNode* lFound = mPathMap.NodeOf(lParentId);
        if (lFound) {
            MDagPath const* lRecorded = mPathMap.RecordedPath(lParentId);
            MDagPath const* lOwn = lFound->GetDagPath();
            // When only a selection is exported, a parent outside it does not count and the child
            // goes to the root.
            if (mSelectionList && (!lOwn || !mSelectionList->hasItem(*lOwn))) {
                lFound = nullptr;
            } else if (!lOwn || (!(lRecorded && *lOwn == *lRecorded) && !(lOwn->fullPathName() == NameOnce(lParent, lParentName)))) {
                VynVeskNode* lMatch = nullptr;
                for (int i = 0; i < mPathMap.GetCount() && !lMatch; ++i) {
                    VynVeskNode* n = mPathMap.GetFromIndex(i);
                    if (n && n->GetDagPath() && n->GetDagPath()->fullPathName() == lParentName) lMatch = n;
                }
                lFound = lMatch;
            }
            // A node must not become its own parent, which would close a loop that the tree walks
            // could not leave.
            if (lFound && lFound != &pNode) lNewParent = lFound;
        }
    }
    // A node that already hangs under this parent is not added again.
    if (pNode.GetParent() != lNewParent) lNewParent->AddChild(&pNode);
}

// False when the node itself is hidden or, for a shape, when the transform right above it is.
// Higher ancestors are not asked: a visible node in a hidden group is still reported visible. A
// plug that cannot be read changes nothing, and the starting value is true.
bool VynVeskExport::GetNodeVisibility(MFnDagNode& pDagNode) {
    MDagPath lPath;
    if (!pDagNode.getPath(lPath)) return true;
    // Through the plugs: host names never pass through a command text.
    auto lVisible = [](MDagPath const& p, bool& pValue) {
        MStatus s;
        MFnDependencyNode lFn(p.node(), &s);
        if (!s) return false;
        MPlug lPlug = lFn.findPlug("visibility", &s);
        bool v = true;
        if (!s || !lPlug.getValue(v)) return false;
        pValue = v;
        return true;
    };
    bool lResult = true;
    lVisible(lPath, lResult);
    // A node already found hidden stays hidden; the parent's value must not overwrite that.
    if (lResult && lPath.apiType() != MFn::kTransform) {
        MDagPath lParent(lPath);
        if (lParent.pop(1) && lParent.apiType() == MFn::kTransform) lVisible(lParent, lResult);
    }
    return lResult;
}

// Each stack entry holds a node and the index of its next child. A root with children A and B,
// where A has a child A1, is handled as A1, A, B, root.
void VynVeskExport::AddUserProperties(VynVeskNode* pNode) {
    // Children first, iteratively: a post-order over the tree.
    std::vector<std::pair<VynVeskNode*, int>> lStack;
    if (pNode) lStack.push_back({pNode, 0});
    while (!lStack.empty()) {
        VynVeskNode* n = lStack.back().first;
        int& lNext = lStack.back().second;
        if (lNext < n->GetChildCount()) {
            // The index moves on before the push. lNext refers into the vector, and push_back may
            // move its elements, so it must not be used after the push.
            VynVeskNode* c = static_cast<VynVeskNode*>(n->GetChild(lNext++));
            lStack.push_back({c, 0});
            continue;
        }
        lStack.pop_back();
        MDagPath* lPath = n->GetDagPath();
        if (!lPath) continue;
        MStatus s;
        MFnTransform lTransform(lPath->transform(), &s);
        if (s) AddUserProperties(lTransform, n);
    }
}

// Turns a transform's numeric custom attributes into properties of the node, with the current
// value as default and the soft limits. Nodes without an attribute object get none;
// ExportUserProperties makes the same test when it adds the curves.
void VynVeskExport::AddUserProperties(MFnTransform& pTransform, VynVeskNode* pNode) {
    MStatus s;
    unsigned lCount = pTransform.attributeCount(&s);
    if (!s || !pNode || !pNode->GetNodeAttribute()) return;
    for (unsigned i = 0; i < lCount; ++i) {
        MObject lAttribute = pTransform.attribute(i, &s);
        // Only attributes added to this one node count, not those of its type or of a plug-in.
        if (!s || pTransform.attributeClass(lAttribute) != MFnDependencyNode::kLocalDynamicAttr) continue;
        if (IsMentalRayDynamicAttribute(lAttribute)) continue;
        MFn::Type lType = lAttribute.apiType();
        MFnNumericAttribute lNumeric(lAttribute, &s);
        if (!s) continue;
        if (lType == MFn::kNumericAttribute) {
            MObject lParent = lNumeric.parent();
            // The parts of a triple are skipped because the triple is exported as a whole: a
            // vector with children X, Y and Z gives one property, not four.
            if (!lParent.isNull() && (lParent.apiType() == MFn::kAttribute3Double || lParent.apiType() == MFn::kAttribute3Float)) continue;
        } else if (lType != MFn::kAttribute3Double && lType != MFn::kAttribute3Float) {
            continue;
        }
        bool lCompound = lType != MFn::kNumericAttribute;
        KVynUserProperty::EUserPropertyType lPropertyType;
        MFnNumericData::Type lUnit = lNumeric.unitType();
        if (lCompound) {
            lPropertyType = lNumeric.isUsedAsColor() ? KVynUserProperty::kColor : KVynUserProperty::kVector;
        } else {
            switch (lUnit) {
            case MFnNumericData::kBoolean: lPropertyType = KVynUserProperty::kBool; break;
            case MFnNumericData::kByte:
            case MFnNumericData::kChar:
            case MFnNumericData::kShort:
            case MFnNumericData::kInt: lPropertyType = KVynUserProperty::kInteger; break;
            case MFnNumericData::kFloat:
            case MFnNumericData::kDouble: lPropertyType = KVynUserProperty::kReal; break;
            // This continue belongs to the for loop: a unit without a matching property type
            // yields no property.
            default: continue;
            }
        }
        MString lName = lNumeric.shortName();
        MStatus lPlugStatus;
        MPlug lPlug = pTransform.findPlug(lName, &lPlugStatus);
        KVynUserProperty* lProperty =
            mManager.CreateKVynUserProperty(lName.asChar(), KVynUserProperty::GetPropertyTypeName(lPropertyType), lName.asChar());
        if (!lProperty) continue;
        // ExportUserProperties passes over properties without this flag, so their animation would
        // not be written.
        lProperty->ModifyFlag(KVynUserProperty::kUser, true);
        lProperty->ModifyFlag(KVynUserProperty::kAnimatable, true);
        pNode->AddProperty(lProperty);
        if (!lCompound) {
            double v = 0.0;
            // The attribute's own default stands in when the plug is missing or cannot be read.
            if (!lPlugStatus || !lPlug.getValue(v)) lNumeric.getDefault(v);
            if (lPropertyType == KVynUserProperty::kBool) lProperty->SetDefaultValue(v != 0.0);
            else if (lPropertyType == KVynUserProperty::kInteger) lProperty->SetDefaultValue(static_cast<int>(v));
            else lProperty->SetDefaultValue(v);
            double lLimit = 0.0;
            // A limit is set only if the host has one, so an open side stays open. Only soft
            // limits are carried over.
            if (lNumeric.hasSoftMin() && lNumeric.getSoftMin(lLimit)) lProperty->SetMinLimit(lLimit);
            if (lNumeric.hasSoftMax() && lNumeric.getSoftMax(lLimit)) lProperty->SetMaxLimit(lLimit);
        } else if (lUnit == MFnNumericData::k3Float || lUnit == MFnNumericData::k3Double) {
            double x = 0.0, y = 0.0, z = 0.0;
            bool lRead = lPlugStatus && lPlug.numChildren() >= 3 && lPlug.child(0).getValue(x) && lPlug.child(1).getValue(y) && lPlug.child(2).getValue(z);
            // One unreadable child replaces all three values by the defaults, so that read and
            // default values are never mixed in one triple.
            if (!lRead) lNumeric.getDefault(x, y, z);
            lProperty->SetDefaultValue(x, y, z);
        }
    }
}

// Goes by the name alone: "mi" followed by a capital. "miLabel" matches; "mix" and "mi" do not. An
// attribute that cannot be attached counts as no match, and the caller goes on with its own tests.
bool IsMentalRayDynamicAttribute(MObject& pAttribute) {
    MStatus s;
    MFnAttribute lFn(pAttribute, &s);
    if (!s) return false;
    MString lName = lFn.name();
    char const* n = lName.asChar();
    // The length test comes first so that n[2] is a real character. The cast is needed because
    // isupper is undefined for negative values, which a plain char may hold.
    return std::strlen(n) > 2 && n[0] == 'm' && n[1] == 'i' && std::isupper(static_cast<unsigned char>(n[2]));
}

}  // namespace vynsdk_400
