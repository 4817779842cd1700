// Host nodes for the scene nodes no host node was paired with: transforms
// with locators, joints, meshes and NURBS surfaces, each named, placed in
// its namespace and under its parent's host node.
//
// Counts and indices come from the file: each is checked before it indexes
// anything; a bad polygon, normal or UV reference is left out and said in
// the log, and a surface whose grid, orders or knots do not hold together
// gets no surface shape.
#include "hostimport/import/vynveskimport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "attributes/kvynnull.h"
#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynskeleton.h"
#include "host/vynveskdebug.h"
#include "host/vynveskhostinterface.h"
#include "host/vynvesknode.h"
#include "host/vynveskpelloryid.h"
#include "host/vynveskprogressmeter.h"
#include "kernel/io/vynlogfile.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfnikjoint.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mglobal.h"
#include "vesk/mplug.h"

namespace vynsdk_400 {

namespace {

// The host's current namespace and the namespaces it holds, as far as one
// creation walk has learnt them, so that the namespace commands run only
// when a node's namespace differs from the one the host stands in.
struct NamespaceState {
    // While false, mCurrent says nothing; it turns true once the namespace has been set or asked
    // from the host.
    bool mCurrentKnown = false;
    std::string mCurrent;  // "" for the root
    // The host is asked for its list at most once per walk; namespaces added later are put into
    // mExisting by hand.
    bool mListKnown = false;
    std::unordered_set<std::string> mExisting;
};

// State of one creation pass. Each object takes a fresh id, so the marks left on nodes by earlier
// walks need no clearing.
struct CreationWalk {
    NamespaceState mNamespace;
    // Nodes whose creation was tried are marked with the walk's id: a node
    // that got no host node (a "RootNode", a camera group, a failed call)
    // is not tried again for each of its descendants.
    uint32_t mId = NextWalkId();
    // A mark from an older walk does not match, so a later import may try the node again.
    bool Tried(VynVeskNode const* pNode) const { return pNode->mTriedByWalk == mId; }
    // The chain of the node being created, kept between nodes so that a
    // walk over many nodes reuses one array.
    std::vector<VynVeskNode*> mChain;

    static uint32_t NextWalkId() {
        // Shared by the walks of the whole process, and not synchronised between threads.
        static uint32_t sLast = 0;
        // 0 marks a node no walk tried.
        if (++sLast == 0) ++sLast;
        return sLast;
    }
};

MStatus Run(KString const& pCommand) { return MGlobal::executeCommand(MString(static_cast<char const*>(pCommand))); }

KString SetNamespaceCommand(char const* pName) { return KString("namespace -set ") + QuoteForCommand(pName); }

// Also resets the cached state, so the next EnterNamespace need not ask the host where it stands.
void SetRootNamespace(NamespaceState& pState) {
    Run(SetNamespaceCommand(":"));
    pState.mCurrent.clear();
    pState.mCurrentKnown = true;
}

// Makes pNamespace the host's current one, creating missing levels. If creating or setting fails,
// the cache still names the namespace the host was last known to be in, so the next node tries
// again.
void EnterNamespace(KString const& pNamespace, NamespaceState& pState) {
    std::string const lWanted(static_cast<char const*>(pNamespace));
    // The usual case for neighbouring nodes: no command is run.
    if (pState.mCurrentKnown && pState.mCurrent == lWanted) return;
    if (lWanted.empty()) {
        SetRootNamespace(pState);
        return;
    }
    // Loaded on the first node that wants a namespace other than the root; scenes without
    // namespaces skip the query.
    if (!pState.mListKnown) {
        MStringArray lNames;
        if (MGlobal::executeCommand("namespaceInfo -lon", lNames))
            for (unsigned i = 0; i < lNames.length(); ++i) pState.mExisting.insert(lNames[i].str());
        pState.mListKnown = true;
    }
    if (!pState.mExisting.count(lWanted)) {
        // Added from the root, each missing level by its full name, so the
        // namespace never lands inside the one the host happens to stand in.
        if (!pState.mCurrentKnown || !pState.mCurrent.empty()) SetRootNamespace(pState);
        // Walks the prefixes that end at a colon. "a:b:c" gives "a", then "a:b", and when no colon
        // is left the full name, which ends the loop. The search starts one past the last colon
        // found, so it moves forward each time.
        for (size_t lColon = 0; lColon != std::string::npos;) {
            lColon = lWanted.find(':', lColon + 1);
            std::string const lLevel = lWanted.substr(0, lColon);
            if (pState.mExisting.count(lLevel)) continue;
            // Deeper levels need this one, so the first failure ends the loop.
            if (!Run(KString("namespace -add ") + QuoteForCommand(lLevel.c_str()))) break;
            pState.mExisting.insert(lLevel);
        }
    }
    // Still unknown when the wanted namespace existed already and no command has been run yet.
    if (!pState.mCurrentKnown) {
        MString lCurrent;
        MGlobal::executeCommand("namespaceInfo -currentNamespace", lCurrent);
        // The host calls its root ":", the cache calls it the empty string.
        pState.mCurrent = lCurrent.str() == ":" ? std::string() : lCurrent.str();
        pState.mCurrentKnown = true;
    }
    if (pState.mCurrent == lWanted) return;
    // From inside another namespace the host could read the name as relative to it, so the switch
    // goes through the root.
    if (!pState.mCurrent.empty()) SetRootNamespace(pState);
    if (Run(SetNamespaceCommand(lWanted.c_str()))) pState.mCurrent = lWanted;
}

// Relies on the scene's nodes having been created as VynVeskNode; nothing checks the cast.
VynVeskNode* ParentOf(VynVeskNode* pNode) { return static_cast<VynVeskNode*>(pNode->GetParent()); }

// The parent's host node, or the null object (the world).
MObject ParentObject(VynVeskNode* pNode) {
    // A parent without a host node, such as one whose creation failed, also gives the null object,
    // and the child is then created under the world. That is why ancestors are tried first.
    VynVeskNode* lParent = ParentOf(pNode);
    MDagPath* lPath = lParent ? lParent->GetDagPath() : nullptr;
    return lPath ? lPath->node() : MObject::kNullObj;
}

// Names the new host node after the scene node and keeps its path there:
// the parent's path extended by the node, so a deep chain never has the
// host find each path from the world again.
void NameAndKeep(MFnDagNode& pFn, MObject const& pObject, VynVeskNode* pNode, KString const& pName) {
    KString const& lName = pName;
    MStatus lStatus;
    pFn.setName(MString(static_cast<char const*>(lName)), false, &lStatus);
    DebugCheckStatus(lStatus);
    VynVeskNode* lParent = ParentOf(pNode);
    MDagPath* lParentPath = lParent ? lParent->GetDagPath() : nullptr;
    MDagPath lPath;
    bool lFound = false;
    if (lParentPath) {
        lPath = *lParentPath;
        // Extending fails if the new object is not a child of the parent's host node; the search
        // from the object itself is then used.
        lFound = static_cast<bool>(lPath.push(pObject));
    }
    if (!lFound) lFound = static_cast<bool>(pFn.getPath(lPath));
    // If neither way gives a path, the node goes on counting as one without a host node, and its
    // children are created under the world.
    if (lFound) pNode->SetDagPath(&lPath);
}

// The namespace prefix is dropped because EnterNamespace has already made that namespace current,
// and the host adds it to the name.
void NameAndKeep(MFnDagNode& pFn, MObject const& pObject, VynVeskNode* pNode) {
    NameAndKeep(pFn, pObject, pNode, pNode->GetNameWithoutNameSpacePrefix());
}

// To the driver's log (when there is one) and the host's warning output.
void Tell(VynVeskImport& pImport, KString const& pText) {
    // GetLog may return null; the host's warning is shown either way.
    if (VynLogFile* lLog = pImport.GetLog()) *lLog += pText;
    MGlobal::displayWarning(MString(static_cast<char const*>(pText)));
}

KString NodeText(VynVeskNode* pNode) { return KString("\"") + pNode->GetNameWithoutNameSpacePrefix() + "\""; }

bool EndsWith(KString const& pText, char const* pEnd) {
    // The length is compared first, since the pointer arithmetic would otherwise start before the
    // text.
    size_t const lLen = pText.GetLen(), lEndLen = std::strlen(pEnd);
    return lLen >= lEndLen && std::strcmp(static_cast<char const*>(pText) + lLen - lEndLen, pEnd) == 0;
}

bool BeginsWith(KString const& pText, KString const& pStart) {
    // An empty pStart matches every text.
    return std::strncmp(static_cast<char const*>(pText), static_cast<char const*>(pStart), pStart.GetLen()) == 0;
}

// Accepts a null node and a node without attribute, both as eUnidentified, so callers can compare
// the result directly.
KVynNodeAttribute::EAttributeType TypeOf(KVynNode* pNode) {
    KVynNodeAttribute* lAttribute = pNode ? pNode->GetNodeAttribute() : nullptr;
    return lAttribute ? lAttribute->GetAttributeType() : KVynNodeAttribute::eUnidentified;
}

// Item k of a layer element, through its reference mode; false when k or
// the index it leads to lies outside the arrays.
template <class T>
bool Resolve(KVynLayerElementTemplate<T> const& pElement, int64_t pK, int& pItem) {
    // pItem is written on success alone. With indexArray {2, 0} and three direct items, k = 0
    // gives item 2 and k = 2 gives false; in direct mode k = 2 gives item 2.
    if (pK < 0) return false;
    int64_t lItem = pK;
    if (pElement.referenceMode != KVynLayerElement::kDirect) {
        if (pK >= pElement.indexArray.GetCount()) return false;
        lItem = pElement.indexArray[static_cast<int>(pK)];
    }
    // Checked in both modes: an index read from the file may be as wrong as k itself.
    if (lItem < 0 || lItem >= pElement.directArray.GetCount()) return false;
    pItem = static_cast<int>(lItem);
    return true;
}

bool ResolveNormal(KVynLayerElementNormal const& pNormals, int64_t pK, MVector& pNormal) {
    int lItem;
    if (!Resolve(pNormals, pK, lItem)) return false;
    KVynVector4 const& n = pNormals.directArray[lItem];
    // A NaN or infinite component is refused like a bad reference, so callers count both together.
    if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) return false;
    pNormal = MVector(n[0], n[1], n[2]);
    return true;
}

// One polygon as sent to the host: its scene index and where its control
// point indices start in the scene's polygon-vertex array.
struct SentPolygon {
    int32_t polygon;
    // first + v finds data stored per polygon vertex, while polygon finds data stored per polygon.
    int32_t first;
    int32_t size;
};

// Chooses the host node by attribute type. The caller must have tried the ancestors first, since
// the new node is placed under its parent's host node.
void CreateOne(VynVeskImport& pImport, VynVeskNode* pNode, CreationWalk& pWalk) {
    // Set before the early returns, so a node that ends up without a host node also counts as
    // tried.
    pNode->mTriedByWalk = pWalk.mId;
    // The host puts new nodes into its current namespace, so this has to come before any creation.
    EnterNamespace(pNode->mNamespace, pWalk.mNamespace);
    if (pImport.IsExcludedVynRoot(pNode)) return;
    KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
    if (!lAttribute) {
        // A node without attribute below a skeleton ends a joint chain and becomes a joint of
        // effector type; elsewhere it becomes a null.
        if (TypeOf(pNode->GetParent()) == KVynNodeAttribute::eSkeleton)
            pImport.CreateSkeletonGeometry(*pNode, KVynSkeleton::eEffector);
        else
            pImport.CreateNullGeometry(pNode);
        return;
    }
    switch (lAttribute->GetAttributeType()) {
        case KVynNodeAttribute::eSkeleton:
            // -1 asks for the type to be read from the node's own attribute.
            pImport.CreateSkeletonGeometry(*pNode, -1);
            break;
        case KVynNodeAttribute::eMesh:
            pImport.CreateMeshGeometry(pNode);
            break;
        case KVynNodeAttribute::eNurb:
            pImport.CreateNurbGeometry(pNode);
            break;
        case KVynNodeAttribute::ePatch: {
            KVynSdkManager& lManager = pImport.GetManager();
            if (KVynGeometryConverter* lConverter = lManager.CreateKVynGeometryConverter()) {
                // The conversion replaces the node's attribute, which matters because
                // CreateNurbGeometry returns at once for an attribute that is not a NURBS surface.
                if (lConverter->ConvertPatchToNurbInPlace(pNode))
                    pImport.CreateNurbGeometry(pNode);
                else
                    Tell(pImport, KString("Patch ") + NodeText(pNode) + " could not be converted to a NURBS surface: not created.");
                // Released after success and failure alike.
                lManager.DestroyKVynGeometryConverter(lConverter);
            }
            break;
        }
        case KVynNodeAttribute::eCamera:
            pImport.CreateCameraGeometry(pNode);
            break;
        case KVynNodeAttribute::eLight:
            pImport.CreateLightGeometry(pNode);
            break;
        default:
            // A camera group is built with its camera.
            if (!pImport.IsCameraGroup(pNode)) pImport.CreateNullGeometry(pNode);
            break;
    }
}

// The node after its ancestors that still lack a host node, top first,
// without recursion: a chain of any depth.
void CreateWithParents(VynVeskImport& pImport, VynVeskNode* pNode, CreationWalk& pWalk) {
    // The shared array is taken out of the walk while in use and given back at the end, which
    // keeps its capacity for the next node.
    std::vector<VynVeskNode*> lChain;
    lChain.swap(pWalk.mChain);
    lChain.clear();
    // The climb ends at the first ancestor that has a host node or was already tried in this walk,
    // so long chains are not climbed again for each descendant.
    for (VynVeskNode* n = pNode; n && !n->GetDagPath() && !pWalk.Tried(n); n = ParentOf(n)) lChain.push_back(n);
    // The chain was gathered from the bottom up and is created backwards. If A already exists in A
    // > B > C, the chain holds C, B, and B is created before C.
    for (size_t i = lChain.size(); i-- > 0;) CreateOne(pImport, lChain[i], pWalk);
    pWalk.mChain.swap(lChain);
}

}  // namespace

// Creates host nodes in merge and create mode; in other modes it just puts the host back in the
// root namespace.
MStatus VynVeskImport::ImportGeometry() {
    EImportMode const lMode = GetImportMode();
    if (lMode == kMerge || lMode == kCreate) {
        CreationWalk lWalk;
        KCharPtrSet& lTable = GetNodeTable();
        int const lCount = lTable.GetCount();
        for (int i = 0; i < lCount; ++i) {
            // The table's order says nothing about the hierarchy, so a child may come before its
            // parent; CreateWithParents makes up for that.
            VynVeskNode* lNode = reinterpret_cast<VynVeskNode*>(lTable.GetFromIndex(i));
            if (!lNode) continue;
            VynVeskProgressMeter::Activate(*lNode);
            CreateWithParents(*this, lNode, lWalk);
        }
    }
    // The walk leaves the host in the namespace of the last node it created; later commands would
    // otherwise work inside it.
    Run(SetNamespaceCommand(":"));
    return MStatus::kSuccess;
}

// For a single node with its missing ancestors. It has a walk of its own, does not look at the
// import mode, and leaves the host in the namespace it entered last.
MStatus VynVeskImport::ImportGeometry(VynVeskNode* pNode) {
    if (!pNode) return MStatus::kSuccess;
    CreationWalk lWalk;
    CreateWithParents(*this, pNode, lWalk);
    return MStatus::kSuccess;
}

// Recognises the group by names and children. "cam_group" holding a camera "cam" and a node
// "cam_aim" counts 2 with an aim, so it is one; with "cam" and "cam_up" it also counts 2 but has
// no aim, so it is not. CreateOne relies on this to leave the group to its camera.
bool VynVeskImport::IsCameraGroup(VynVeskNode* pNode) {
    if (!pNode) return false;
    KString const lName = pNode->GetNameWithoutNameSpacePrefix();
    if (!EndsWith(lName, "_group")) return false;
    // 6 is the length of "_group", which the test above has shown to be present.
    KString const lBase(static_cast<char const*>(lName), lName.GetLen() - 6);
    int lCount = 0;
    bool lAim = false;
    int const lChildren = pNode->GetChildCount();
    for (int i = 0; i < lChildren; ++i) {
        KVynNode* lChild = pNode->GetChild(i);
        KString const lChildName = lChild->GetNameWithoutNameSpacePrefix();
        // The camera has to carry the group's base name, whereas the aim and up nodes are known by
        // their endings alone.
        if (TypeOf(lChild) == KVynNodeAttribute::eCamera && BeginsWith(lChildName, lBase)) {
            ++lCount;
        } else if (EndsWith(lChildName, "_aim")) {
            ++lCount;
            lAim = true;
        } else if (EndsWith(lChildName, "_up")) {
            ++lCount;
        }
    }
    return lCount >= 2 && lAim;
}

// Creates a joint, or a null for a root without limbs, and then stores an id for the skeleton type
// on the host node. A pSkeletonType of -1 takes the type from the attribute, or the default type
// if the node is no skeleton.
void VynVeskImport::CreateSkeletonGeometry(VynVeskNode& pNode, int pSkeletonType) {
    int lType = pSkeletonType;
    if (lType == -1) {
        KVynNodeAttribute* lAttribute = pNode.GetNodeAttribute();
        lType = lAttribute && lAttribute->GetAttributeType() == KVynNodeAttribute::eSkeleton
                    ? static_cast<KVynSkeleton*>(lAttribute)->GetSkeletonType()
                    : KVynSkeleton::GetSkeletonTypeDefaultValue();
    }
    // 0 means no id is stored, as for types the switch does not list.
    int lId = 0;
    switch (lType) {
        case KVynSkeleton::eRoot: {
            bool lLimbChild = false;
            int const lChildren = pNode.GetChildCount();
            // Looks at direct children only and stops at the first limb or limb node. A root above
            // such a child becomes a joint, so that the chain below it hangs from a joint.
            for (int i = 0; i < lChildren && !lLimbChild; ++i) {
                KVynNode* lChild = pNode.GetChild(i);
                if (TypeOf(lChild) != KVynNodeAttribute::eSkeleton) continue;
                int const lChildType = static_cast<KVynSkeleton*>(lChild->GetNodeAttribute())->GetSkeletonType();
                lLimbChild = lChildType == KVynSkeleton::eLimb || lChildType == KVynSkeleton::eLimbNode;
            }
            if (lLimbChild)
                CreateJointGeometry(&pNode);
            else
                CreateNullGeometry(&pNode);
            lId = 2;
            break;
        }
        case KVynSkeleton::eLimb:
            CreateJointGeometry(&pNode);
            lId = 4;
            break;
        case KVynSkeleton::eLimbNode:
            CreateJointGeometry(&pNode);
            lId = 5;
            break;
        case KVynSkeleton::eEffector:
            CreateJointGeometry(&pNode);
            lId = 3;
            break;
        default:
            CreateJointGeometry(&pNode);
            break;
    }
    // Creation reports no result here; a kept path is the sign that the host node exists.
    if (lId && pNode.GetDagPath()) {
        MObject lHostNode = pNode.GetDagPath()->node();
        VVSetPelloryID(lHostNode, lId);
    }
}

// Returns the locator shape, the bare transform for a null of size 0, or a null object when
// nothing was created. The path kept on the scene node is the transform's in both cases, so
// children are placed under the transform.
MObject VynVeskImport::CreateNullGeometry(VynVeskNode* pNode) {
    if (!pNode) return MObject();
    KString const lName = pNode->GetNameWithoutNameSpacePrefix();
    // The scene's root has no host node of its own: its children find no path on it and are
    // created under the world.
    if (lName == "RootNode") return MObject();
    MStatus lStatus;
    MFnTransform lTransform;
    MObject lObject = lTransform.create(ParentObject(pNode), &lStatus);
    if (!lStatus) lStatus.perror("Cannot create Null");
    // The object decides, not the status: a null object has nothing to name or to hang a shape on.
    if (lObject.isNull()) {
        NoteCreationFailure(KString("Cannot create Null ") + NodeText(pNode));
        return MObject();
    }
    NameAndKeep(lTransform, lObject, pNode, lName);
    AddUserProperties(lTransform, pNode);
    // A null drawn as nothing (size 0, as the export writes a transform
    // holding no shape) stays a bare transform.
    KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
    if (lAttribute && lAttribute->GetAttributeType() == KVynNodeAttribute::eNull &&
        static_cast<KVynNull const*>(lAttribute)->GetSize() == 0.0)
        return lObject;
    MFnDagNode lShape;
    MObject lLocator = lShape.create("locator", lObject, &lStatus);
    DebugCheckStatus(lStatus);
    return lLocator;
}

// Leaves the scene node without a path when the host refuses, which callers use as the sign of
// failure.
void VynVeskImport::CreateJointGeometry(VynVeskNode* pNode) {
    if (!pNode) return;
    MStatus lStatus;
    MFnIkJoint lJoint;
    MObject lObject = lJoint.create(ParentObject(pNode), &lStatus);
    if (!lStatus) lStatus.perror("Cannot create Ik joint");
    if (lObject.isNull()) {
        NoteCreationFailure(KString("Cannot create Ik joint ") + NodeText(pNode));
        return;
    }
    NameAndKeep(lJoint, lObject, pNode);
    AddUserProperties(lJoint, pNode);
}

// Builds the transform, then the mesh from the polygons that pass the checks, and pairs the host's
// polygons with the scene's. Normals and UVs rely on that pairing, since both are stored by scene
// polygon and sent by host polygon.
void VynVeskImport::CreateMeshGeometry(VynVeskNode* pNode) {
    if (!pNode) return;
    KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
    if (!lAttribute || lAttribute->GetAttributeType() != KVynNodeAttribute::eMesh) return;
    KVynMesh& lMesh = *static_cast<KVynMesh*>(lAttribute);

    MStatus lStatus;
    MFnTransform lTransform;
    MObject lTransformObject = lTransform.create(ParentObject(pNode), &lStatus);
    if (!lStatus) lStatus.perror("Cannot create Mesh Node");
    if (lTransformObject.isNull()) {
        NoteCreationFailure(KString("Cannot create Mesh Node ") + NodeText(pNode));
        return;
    }
    // Done before the mesh is built, so the node and its children keep their place even if the
    // mesh itself fails.
    NameAndKeep(lTransform, lTransformObject, pNode);

    int const lPointCount = lMesh.GetControlPointsCount();
    int const lPolygonCount = lMesh.GetPolygonCount();
    int const lPositionCount = lMesh.GetPolygonVertexCount();
    int const* lVertices = lMesh.GetPolygonVertices();
    KVynVector4 const* lPoints = lMesh.GetControlPoints();

    // Control points are sent whole and in order, so a control point's index is also its vertex id
    // in the host; normals and UVs below depend on this.
    MPointArray lHostPoints(static_cast<unsigned>(lPointCount));
    for (int i = 0; i < lPointCount; ++i)
        lHostPoints[static_cast<unsigned>(i)] = MPoint(static_cast<float>(lPoints[i][0]), static_cast<float>(lPoints[i][1]),
                                                       static_cast<float>(lPoints[i][2]), 1.0);

    // Polygons whose vertices run past the polygon-vertex array or name a
    // control point outside 0..N-1 are left out.
    std::vector<SentPolygon> lSent;
    lSent.reserve(static_cast<size_t>(lPolygonCount));
    MIntArray lCounts, lConnects;
    int lBadPolygons = 0;
    for (int p = 0; p < lPolygonCount; ++p) {
        int const lSize = lMesh.GetPolygonSize(p);
        // Empty polygons are passed over without being counted as bad.
        if (lSize < 1) continue;
        int const lFirst = lMesh.GetPolygonVertexIndex(p);
        // Added in 64 bits, as the start and size come from the file and their sum may overflow an
        // int.
        bool lGood = lFirst >= 0 && static_cast<int64_t>(lFirst) + lSize <= lPositionCount;
        // lGood is tested first, so the array is not read when the range above was refused.
        for (int v = 0; lGood && v < lSize; ++v) lGood = lVertices[lFirst + v] >= 0 && lVertices[lFirst + v] < lPointCount;
        if (!lGood) {
            ++lBadPolygons;
            continue;
        }
        lSent.push_back({p, lFirst, lSize});
        // lCounts and lConnects grow together with lSent: entry i of each describes the same
        // polygon.
        lCounts.append(lSize);
        for (int v = 0; v < lSize; ++v) lConnects.append(lVertices[lFirst + v]);
    }
    if (lBadPolygons)
        Tell(*this, KString("Mesh ") + NodeText(pNode) + ": " + KString(lBadPolygons) +
                        " polygon(s) left out: their vertices lie outside the mesh's control points.");

    MFnMesh lHostMesh;
    MObject lMeshObject = lHostMesh.create(lPointCount, static_cast<int>(lCounts.length()), lHostPoints, lCounts, lConnects,
                                           lTransformObject, &lStatus);
    if (!lStatus) {
        lStatus.perror("Cannot create Mesh");
        NoteCreationFailure(KString("Cannot create Mesh ") + NodeText(pNode));
        return;
    }

    // Host polygon f stands for scene polygon lHostToScene[f]. A host that
    // dropped polygons (too few vertices) keeps the others in order: each
    // host polygon is paired with the next sent one of the same vertices.
    int const lHostCount = lHostMesh.numPolygons();
    // An entry stays null when no scene polygon could be paired; such a host polygon gets no
    // normals and no UVs.
    std::vector<SentPolygon const*> lHostToScene(static_cast<size_t>(lHostCount > 0 ? lHostCount : 0), nullptr);
    // Compared with the scene's full count, so the warning also comes up for polygons this method
    // left out itself.
    if (lHostCount != lPolygonCount) {
        KString lWarning = KString("Mesh definition warning: the number of polygons from the source object (") + KString(lPolygonCount) +
                           ") don't match in the destination mesh (" + KString(lHostCount) + ")\n" +
                           "possibly because of triangles defined with 2 vertices only.";
        Tell(*this, lWarning);
        // assignUVs wants the counts of the host's polygons, so the counts that were sent are
        // replaced by the host's own.
        lCounts.setLength(static_cast<unsigned>(lHostCount));
        for (int f = 0; f < lHostCount; ++f) lCounts[static_cast<unsigned>(f)] = lHostMesh.polygonVertexCount(f);
    }
    // With equal numbers nothing was dropped, and position alone pairs them.
    if (static_cast<size_t>(lHostCount) == lSent.size()) {
        for (int f = 0; f < lHostCount; ++f) lHostToScene[static_cast<size_t>(f)] = &lSent[static_cast<size_t>(f)];
    } else {
        size_t s = 0;
        MIntArray lHostVertices;
        for (int f = 0; f < lHostCount && s < lSent.size(); ++f) {
            lHostMesh.getPolygonVertices(f, lHostVertices);
            // s does not go back. If the sent polygons are A, B, C and the host dropped A, host
            // polygon 0 passes over A and pairs with B, and host polygon 1 goes on from C.
            for (; s < lSent.size(); ++s) {
                SentPolygon const& lCandidate = lSent[s];
                bool lSame = static_cast<int>(lHostVertices.length()) == lCandidate.size;
                for (int v = 0; lSame && v < lCandidate.size; ++v)
                    lSame = lHostVertices[static_cast<unsigned>(v)] == lVertices[lCandidate.first + v];
                // Leaves s on the match; the assignment below then moves it on, so a sent polygon
                // is used once.
                if (lSame) break;
            }
            if (s < lSent.size()) lHostToScene[static_cast<size_t>(f)] = &lSent[s++];
        }
    }

    // Normals.
    KVynLayer* lLayer0 = lMesh.GetLayer(0);
    // Normals are read from layer 0 alone.
    KVynLayerElementNormal* lNormals = lLayer0 ? lLayer0->GetNormals() : nullptr;
    if (lNormals && lNormals->directArray.GetCount() > 0) {
        MVectorArray lValues;
        MIntArray lFaces, lNormalVertices;
        int lBad = 0;
        MVector n;
        KVynLayerElement::EMappingMode const lMapping = lNormals->mappingMode;
        if (lMapping == KVynLayerElement::kByPolygonVertex || lMapping == KVynLayerElement::kByPolygon) {
            for (int f = 0; f < lHostCount; ++f) {
                SentPolygon const* lScene = lHostToScene[static_cast<size_t>(f)];
                if (!lScene) continue;
                for (int v = 0; v < lScene->size; ++v) {
                    // By polygon, each corner takes the item of its scene polygon. By polygon
                    // vertex, a polygon starting at 4 uses item 6 for its third corner.
                    int64_t const k = lMapping == KVynLayerElement::kByPolygon ? lScene->polygon : static_cast<int64_t>(lScene->first) + v;
                    if (!ResolveNormal(*lNormals, k, n)) {
                        // The corner is left out of all three arrays, which have to stay the same
                        // length.
                        ++lBad;
                        continue;
                    }
                    lValues.append(n);
                    lFaces.append(f);
                    lNormalVertices.append(lVertices[lScene->first + v]);
                }
            }
            // The host takes the normals in one call; with nothing collected the call is skipped
            // and its own normals stay.
            if (lValues.length()) DebugCheckStatus(lHostMesh.setFaceVertexNormals(lValues, lFaces, lNormalVertices, MSpace::kObject));
        } else if (lMapping == KVynLayerElement::kByVertice || lMapping == KVynLayerElement::kAllSame) {
            for (int i = 0; i < lPointCount; ++i) {
                // kAllSame reads item 0 for every control point.
                if (!ResolveNormal(*lNormals, lMapping == KVynLayerElement::kAllSame ? 0 : i, n)) {
                    ++lBad;
                    continue;
                }
                lValues.append(n);
                lNormalVertices.append(i);
            }
            if (lValues.length()) DebugCheckStatus(lHostMesh.setVertexNormals(lValues, lNormalVertices, MSpace::kObject));
        }
        if (lBad)
            Tell(*this, KString("Mesh ") + NodeText(pNode) + ": " + KString(lBad) +
                            " normal(s) left out: their references lie outside the normals or are not numbers.");
    }

    // Vertex colours.
    KVynLayerElementVertexColor* lColours = lLayer0 ? lLayer0->GetVertexColors() : nullptr;
    if (lColours && lColours->directArray.GetCount() > 0) SetVertexColors(pNode, lMeshObject);

    // UV sets, one per layer holding UVs.
    int const lUvLayers = lMesh.GetLayerCount(KVynLayerElement::kUVsElement);
    for (int j = 0; j < lUvLayers; ++j) {
        KVynLayer* lLayer = lMesh.GetLayer(j, KVynLayerElement::kUVsElement);
        KVynLayerElementUV* lUVs = lLayer ? lLayer->GetUVs() : nullptr;
        // A layer without UVs makes no set but still uses up its number: if the second of three is
        // empty, the sets are uvSet1 and uvSet3.
        if (!lUVs || lUVs->directArray.GetCount() == 0) continue;
        MString lSetName(static_cast<char const*>(KString("uvSet") + KString(j + 1)));
        if (j == 0) {
            // A new host mesh already has a set called "map1"; renaming it avoids leaving an empty
            // set beside the imported one.
            DebugCheckStatus(lHostMesh.renameUVSet("map1", lSetName));
        } else {
            MString const lMade = lHostMesh.createUVSet(lSetName, &lStatus);
            DebugCheckStatus(lStatus);
            // The host may settle on another name, and the calls below have to use the one it
            // chose.
            if (lStatus) lSetName = lMade;
        }
        int const lUvCount = lUVs->directArray.GetCount();
        MFloatArray lU(static_cast<unsigned>(lUvCount)), lV(static_cast<unsigned>(lUvCount));
        for (int i = 0; i < lUvCount; ++i) {
            // The UVs are copied in the order of the direct array, so a UV id in the host equals
            // an index into that array. Resolve's result can therefore be used as an id without
            // translation.
            lU[static_cast<unsigned>(i)] = static_cast<float>(lUVs->directArray[i][0]);
            lV[static_cast<unsigned>(i)] = static_cast<float>(lUVs->directArray[i][1]);
        }
        lStatus = lHostMesh.setUVs(lU, lV, &lSetName);
        if (!lStatus) {
            lStatus.perror("UVs set problems");
            Tell(*this, KString("Mesh ") + NodeText(pNode) + ": UVs set problems (" + lStatus.errorString().asChar() + ").");
        }

        MIntArray lIds;
        MIntArray lHostVertices;
        int lBad = 0;
        for (int f = 0; f < lHostCount; ++f) {
            lHostMesh.getPolygonVertices(f, lHostVertices);
            // From here lExpected decides how many ids are written, even when the host reports
            // another number of vertices.
            int const lExpected = lCounts[static_cast<unsigned>(f)];
            if (static_cast<int>(lHostVertices.length()) != lExpected) {
                MGlobal::displayError(MString(static_cast<char const*>(
                    KString("UVs define problem: expecting ") + KString(lExpected) + " vertices for polygon " + KString(f) +
                    " received " + KString(static_cast<int>(lHostVertices.length())))));
            }
            SentPolygon const* lScene = lHostToScene[static_cast<size_t>(f)];
            // assignUVs reads lIds as one run cut up by lCounts, so each corner needs an entry; a
            // missing one would shift the UVs of all later polygons.
            for (unsigned v = 0; v < static_cast<unsigned>(lExpected); ++v) {
                // Stays -1 for unpaired polygons and unknown mapping modes, which gives a corner
                // without UV that is not counted as bad.
                int64_t k = -1;
                if (lScene && v < lHostVertices.length()) {
                    switch (lUVs->mappingMode) {
                        case KVynLayerElement::kByPolygonVertex:
                            k = static_cast<int64_t>(lScene->first) + v;
                            break;
                        case KVynLayerElement::kByPolygon:
                            k = lScene->polygon;
                            break;
                        case KVynLayerElement::kByVertice:
                            // The host's vertex id is the control point index, because the points
                            // were sent unchanged.
                            k = lHostVertices[v];
                            break;
                        case KVynLayerElement::kAllSame:
                            k = 0;
                            break;
                        default:
                            break;
                    }
                }
                int lId = -1;
                // A reference outside the arrays leaves its corner without UV and is counted for
                // the log.
                if (k >= 0 && !Resolve(*lUVs, k, lId)) {
                    ++lBad;
                    lId = -1;
                }
                lIds.append(lId);
            }
        }
        if (lBad)
            Tell(*this, KString("Mesh ") + NodeText(pNode) + ", UV set " + lSetName.asChar() + ": " + KString(lBad) +
                            " polygon vertices left without UV: their references lie outside the UVs.");
        // Has to follow setUVs, because the ids refer to the UVs stored by that call.
        lStatus = lHostMesh.assignUVs(lCounts, lIds, &lSetName);
        if (!lStatus) {
            lStatus.perror("UV assign problems");
            Tell(*this, KString("Mesh ") + NodeText(pNode) + ": UV assign problems (" + lStatus.errorString().asChar() + ").");
        }
    }

    AddUserProperties(lTransform, pNode);
    // Comes last, so that the host refreshes the shape with its normals, colours and UVs in place.
    DebugCheckStatus(lHostMesh.updateSurface());
}

// Checks the surface and puts it in the host's form. The host's first direction is V and its
// second is U, so knots, degrees and forms are handed out crossed over. On a problem pStatus
// carries the reason, which the caller logs, the arrays stay empty, and the degrees and forms are
// not written.
void VynVeskImport::GetNURBData(KVynNurb& pNurb, KVynVector4 const* pControlPoints, MPointArray& pPoints, MDoubleArray& pKnotsFirst,
                                MDoubleArray& pKnotsSecond, int& pDegreeFirst, int& pDegreeSecond, int& pFormFirst, int& pFormSecond,
                                MStatus& pStatus, bool& pUFlag, bool& pVFlag) {
    pUFlag = false;
    pVFlag = false;
    pPoints.clear();
    pKnotsFirst.clear();
    pKnotsSecond.clear();
    pStatus = MStatus::kSuccess;

    // Held in 64 bits so that the product of the counts below cannot overflow.
    int64_t const lUCount = pNurb.GetUCount(), lVCount = pNurb.GetVCount();
    int64_t const lUOrder = pNurb.GetUOrder(), lVOrder = pNurb.GetVOrder();
    // Types 0 and 1 wrap around. The unsigned cast turns a negative type into a large number,
    // which counts as not wrapping.
    bool const lUWraps = static_cast<uint32_t>(pNurb.GetNurbUType()) < 2;
    bool const lVWraps = static_cast<uint32_t>(pNurb.GetNurbVType()) < 2;
    int64_t const lUKnots = pNurb.GetUKnotCount(), lVKnots = pNurb.GetVKnotCount();
    double const* lUKnotVector = pNurb.GetUKnotVector();
    double const* lVKnotVector = pNurb.GetVKnotVector();

    // What the file gave must hold together before it indexes anything.
    char const* lProblem = nullptr;
    // The order of the tests matters: the orders are bounded first, then compared with the counts,
    // and the knots are read only after both vectors are known to exist.
    if (lUOrder < 1 || lVOrder < 1 || lUOrder > KVynNurb::kMaxOrder || lVOrder > KVynNurb::kMaxOrder)
        lProblem = "an order is below 1 or too large";
    else if (lUCount < lUOrder || lVCount < lVOrder)
        lProblem = "a direction has fewer control points than its order";
    else if (!pControlPoints || pNurb.GetControlPointsCount() < lUCount * lVCount)
        lProblem = "the control points do not fill the grid";
    else if (!lUKnotVector || !lVKnotVector || lUKnots < 2 || lVKnots < 2)
        lProblem = "a knot vector is missing";
    if (!lProblem) {
        for (int pass = 0; pass < 2 && !lProblem; ++pass) {
            double const* k = pass ? lVKnotVector : lUKnotVector;
            int64_t const n = pass ? lVKnots : lUKnots;
            // Equal neighbours are allowed, as repeated knots are normal; a falling or non-finite
            // knot is refused. The first pass reads U, the second V.
            for (int64_t i = 0; i < n && !lProblem; ++i)
                if (!std::isfinite(k[i]) || (i && k[i] < k[i - 1])) lProblem = "a knot vector is short or out of order";
        }
    }
    if (lProblem) {
        pStatus = MStatus(MStatus::kInvalidParameter, lProblem);
        return;
    }

    // A wrapping direction needs its first order - 1 points again at the end: 8 points of order 4
    // become 11. For order 1 nothing is added.
    int64_t const lUWrap = lUWraps && lUOrder != 1 ? lUOrder - 1 : 0;
    int64_t const lVWrap = lVWraps && lVOrder != 1 ? lVOrder - 1 : 0;
    pPoints.setLength(static_cast<unsigned>((lVCount + lVWrap) * (lUCount + lUWrap)));
    unsigned lOut = 0;
    for (int64_t i = 0; i < lVCount + lVWrap; ++i) {
        // One subtraction is enough: the wrap is at most order - 1, and the count was checked to
        // be no smaller than the order.
        int64_t const lRow = i < lVCount ? i : i - lVCount;
        for (int64_t j = 0; j < lUCount + lUWrap; ++j) {
            int64_t const lColumn = j < lUCount ? j : j - lUCount;
            // The source grid runs along U first. U is also the inner loop here, so the host's
            // second direction varies fastest, in step with the crossed knots.
            KVynVector4 const& p = pControlPoints[lColumn + lRow * lUCount];
            pPoints[lOut++] = MPoint(p[0], p[1], p[2], 1.0);
        }
    }

    // Knots without the first and the last, rounded to six decimals.
    auto lTrim = [](double const* pKnots, int64_t pCount, MDoubleArray& pOut) {
        // Large enough for any finite double: "%f" writes at most 309 digits before the point, and
        // a sign, the point and six decimals besides.
        char lText[512];
        // The host expects points + degree - 1 knots, two fewer than the usual points + order.
        // Four points of order 4 come with 8 knots, and the 6 kept are 4 + 3 - 1.
        for (int64_t i = 1; i + 1 < pCount; ++i) {
            std::snprintf(lText, sizeof lText, "%f", pKnots[i]);
            pOut.append(std::strtod(lText, nullptr));
        }
    };
    MDoubleArray lU, lV;
    lTrim(lUKnotVector, lUKnots, lU);
    lTrim(lVKnotVector, lVKnots, lV);

    // A wrapping direction stays periodic while its knots are evenly spaced.
    auto lForm = [](bool pWraps, MDoubleArray const& pKnots, bool& pFlag) {
        if (!pWraps) return static_cast<int>(MFnNurbsSurface::kOpen);
        if (pKnots.length() >= 2) {
            double const lStep = pKnots[1] - pKnots[0];
            for (unsigned i = 2; i < pKnots.length(); ++i)
                if (std::fabs((pKnots[i] - pKnots[i - 1]) - lStep) > 1e-7) {
                    pFlag = true;
                    return static_cast<int>(MFnNurbsSurface::kOpen);
                }
        }
        return static_cast<int>(MFnNurbsSurface::kPeriodic);
    };
    int const lUForm = lForm(lUWraps, lU, pUFlag);
    int const lVForm = lForm(lVWraps, lV, pVFlag);

    // This is where U and V cross over: V goes out as the first direction, U as the second.
    pKnotsFirst = lV;
    pKnotsSecond = lU;
    pDegreeFirst = static_cast<int>(lVOrder - 1);
    pDegreeSecond = static_cast<int>(lUOrder - 1);
    pFormFirst = lVForm;
    pFormSecond = lUForm;
}

// Also used for patches, once they have been converted. The transform is made before the surface
// data is checked, so a surface that is refused still leaves a named transform for its children.
void VynVeskImport::CreateNurbGeometry(VynVeskNode* pNode) {
    if (!pNode) return;
    KVynNodeAttribute* lAttribute = pNode->GetNodeAttribute();
    if (!lAttribute || lAttribute->GetAttributeType() != KVynNodeAttribute::eNurb) return;
    KVynNurb& lNurb = *static_cast<KVynNurb*>(lAttribute);

    MStatus lStatus;
    MFnTransform lTransform;
    MObject lTransformObject = lTransform.create(ParentObject(pNode), &lStatus);
    if (!lStatus) lStatus.perror("Cannot create Nurb");
    if (lTransformObject.isNull()) {
        NoteCreationFailure(KString("Cannot create Nurb ") + NodeText(pNode));
        return;
    }
    NameAndKeep(lTransform, lTransformObject, pNode);

    MPointArray lPoints;
    MDoubleArray lKnotsFirst, lKnotsSecond;
    int lDegreeFirst = 0, lDegreeSecond = 0, lFormFirst = 0, lFormSecond = 0;
    bool lUFlag = false, lVFlag = false;
    GetNURBData(lNurb, lNurb.GetControlPoints(), lPoints, lKnotsFirst, lKnotsSecond, lDegreeFirst, lDegreeSecond, lFormFirst, lFormSecond,
                lStatus, lUFlag, lVFlag);
    // Here the status tells of the file's data, not of a host call, so its text goes to the log as
    // the reason.
    if (!lStatus) {
        Tell(*this, KString("NURBS surface ") + NodeText(pNode) + " not created: " + lStatus.errorString().asChar() + ".");
        lStatus.perror("Cannot create Nurb");
        return;
    }
    // Kept on the node because the shape alone does not show that an open direction was a wrapping
    // one in the scene.
    pNode->mUNonUniformKnot = lUFlag;
    pNode->mVNonUniformKnot = lVFlag;

    MFnNurbsSurface lSurface;
    MObject lShape = lSurface.create(lPoints, lKnotsFirst, lKnotsSecond, static_cast<unsigned>(lDegreeFirst),
                                     static_cast<unsigned>(lDegreeSecond), static_cast<MFnNurbsSurface::Form>(lFormFirst),
                                     static_cast<MFnNurbsSurface::Form>(lFormSecond), true, lTransformObject, &lStatus);
    if (!lStatus) {
        lStatus.perror("Cannot create Nurb");
        NoteCreationFailure(KString("Cannot create Nurb ") + NodeText(pNode));
        return;
    }

    // The plug holds a 16-bit integer: the step is clamped to it.
    int64_t lPrecision = std::max<int64_t>(static_cast<int64_t>(lNurb.GetUStep()) - 1, static_cast<int64_t>(lNurb.GetVStep()) - 1);
    lPrecision = std::min<int64_t>(std::max<int64_t>(lPrecision, 0), INT16_MAX);
    MFnDependencyNode lShapeNode(lShape, &lStatus);
    MPlug lPlug = lShapeNode.findPlug("curvePrecision", &lStatus);
    // The value is set only if the plug was found; otherwise the lookup's failure is what gets
    // checked.
    if (lStatus) lStatus = lPlug.setValue(static_cast<short>(lPrecision));
    DebugCheckStatus(lStatus, "curvePrecision");

    AddUserProperties(lTransform, pNode);
}

}  // namespace vynsdk_400
