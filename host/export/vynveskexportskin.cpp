// The export of skinning: host skin clusters become skin links with their
// weights and bind matrices, and one bind pose per skin cluster; the
// global-transform cache pass; the lookup of the toolkit node of a path.
//
// Nodes of paths are found through the export's path map, never by walking
// the tree; every walk over the tree is iterative.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynnurb.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskattributevector.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynveskdebug.h"
#include "host/vynveskhostinterface.h"
#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/math/kgemath.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mfnset.h"
#include "vesk/mglobal.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mselectionlist.h"

namespace vynsdk_400 {

namespace {

char const kWarningTitle[] = "VYN Export Warning";
char const kQuestionTitle[] = "VYN Export Question";
char const kNoBindPose[] = "Could not retrieve bind pose for object : ";
// Key of the boolean parameter that decides whether ExportSmoothBinding creates a pose. When it is
// off, the skin links and their matrices are still made, and just the pose entries are left out.
unsigned int const kExportBindPose = 14;
// Weights at or below this are not exported (compared as the host's floats).
double const kMinWeight = 0.001;

VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }

void Log(VynLogFile* pLog, char const* pLine) {
    if (pLog) *pLog += pLine;
}

// Copies row by row into a flat array, so element (i, j) lands at i * 4 + j. The translation row 3
// therefore sits at indices 12 to 14, which the pivot null pass of ExportSmoothBinding relies on
// when it reads the translation back. FromX is the exact reverse.
KVynXMatrix ToX(KVynMatrix const& pMatrix) {
    KVynXMatrix lOut;
    double* d = lOut;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d[i * 4 + j] = pMatrix.Get(i, j);
    return lOut;
}

KVynMatrix FromX(KVynXMatrix const& pMatrix) {
    KVynMatrix lOut;
    double const* d = pMatrix;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lOut.Set(i, j, d[i * 4 + j]);
    return lOut;
}

// Products below follow the world-matrix order: with row vectors, "a then b"
// (a acts first) is KmAA(out, b, a).

// The rotation inverse(SetTRS(0, r, 1)), then m.
KVynMatrix RemoveRotation(KVynVector4 const& pRotation, KVynMatrix const& pMatrix) {
    // The inverse is the last argument of KmAA, so it acts before the matrix. PoseOf puts its own
    // rotation in the same place, which lets it undo this step exactly when both get the same
    // rotation.
    KVynXMatrix lR;
    lR.SetTRS(KVynVector4(0, 0, 0, 1), pRotation, KVynVector4(1, 1, 1, 1));
    KVynXMatrix lInverse;
    KmAi(static_cast<KgeAMatrix&>(lInverse).m, static_cast<KgeAMatrix const&>(lR).m);
    KVynXMatrix lM = ToX(pMatrix), lOut;
    KmAA(static_cast<KgeAMatrix&>(lOut).m, static_cast<KgeAMatrix const&>(lM).m, static_cast<KgeAMatrix const&>(lInverse).m);
    return FromX(lOut);
}

// SetTRS(t, r, 1), then q.
KVynMatrix PoseOf(KVynVector4 const& pT, KVynVector4 const& pR, KVynMatrix const& pQ) {
    // Builds the pose entry of a pivot null. A "__Post_" null passes a zero translation and its
    // node's own entry as q; a "__Pre_" null passes the translation left to it and the entry of
    // its parent as q.
    KVynXMatrix lL;
    lL.SetTRS(pT, pR, KVynVector4(1, 1, 1, 1));
    KVynXMatrix lQ = ToX(pQ), lOut;
    KmAA(static_cast<KgeAMatrix&>(lOut).m, static_cast<KgeAMatrix const&>(lQ).m, static_cast<KgeAMatrix const&>(lL).m);
    return FromX(lOut);
}

// Tests for the text anywhere in the name, and a null node simply gives false, so callers can pass
// a missing child or parent. The pivot null pass compares whole names instead, because there the
// null must belong to one particular node.
bool NameHas(KVynNode* pNode, char const* pText) { return pNode && KString(pNode->GetName()).Find(pText) >= 0; }

// The node's pose matrix corrected by its "__Post_" first child, if any.
KVynMatrix WithoutPostRotation(KVynNode* pNode, KVynMatrix const& pMatrix) {
    // Just the first child is looked at, the same place where the pivot null pass looks for the
    // "__Post_" null. With M the bind matrix and R the null's rotation, the node's entry becomes
    // inverse(R) then M. The null's entry, R then that, later comes back to M.
    KVynNode* lChild = pNode->GetChildCount() > 0 ? pNode->GetChild(0) : nullptr;
    if (!NameHas(lChild, "__Post_")) return pMatrix;
    KVynVector4 lR;
    lChild->GetDefaultR(lR);
    return RemoveRotation(lR, pMatrix);
}

}  // namespace

// ---- Lookups -------------------------------------------------------------------------------

VynVeskNode* VynVeskExport::GetNodeWithThisChildren(VynVeskNode*, MDagPath* pPath) {
    // The first argument is ignored, since the path map is searched directly. The full path is the
    // key, so instances of one shape under different transforms stay apart. An invalid path gives
    // null.
    if (!pPath) return nullptr;
    MStatus s;
    MString lFull = pPath->fullPathName(&s);
    if (!s) return nullptr;
    // The path itself is tried before its parent, so a transform in the map gets its own node. For
    // a shape such as |arm|armShape that is not in the map, the retry with |arm| shortened to |arm
    // finds the transform.
    if (VynVeskNode* lNode = FindByPath(lFull.asChar())) return lNode;
    // A shape: the node of its transform.
    MDagPath lParent(*pPath);
    if (!lParent.pop()) return nullptr;
    lFull = lParent.fullPathName(&s);
    return s ? FindByPath(lFull.asChar()) : nullptr;
}

// Depth-first search from the given node for the first one whose partial path name, or that of a
// DAG child such as its shape, equals the name. In both cases the toolkit node is returned, not
// the child. Nodes without a DAG path cannot match, but their children are still searched.
VynVeskNode* VynVeskExport::GetNodeWithThisChildren(VynVeskNode* pNode, char const* pName) {
    if (!pNode || !pName) return nullptr;
    std::vector<VynVeskNode*> lWork{pNode};
    while (!lWork.empty()) {
        VynVeskNode* n = lWork.back();
        lWork.pop_back();
        if (MDagPath* p = n->GetDagPath()) {
            if (p->partialPathName() == pName) return n;
            for (unsigned c = 0; c < p->childCount(); ++c) {
                MDagPath lChild(*p);
                if (lChild.push(p->child(c)) && lChild.partialPathName() == pName) return n;
            }
        }
        // Pushed from last to first because the stack pops the newest entry, so the first child is
        // searched first and wins when several nodes would match.
        for (int i = n->GetChildCount() - 1; i >= 0; --i) lWork.push_back(static_cast<VynVeskNode*>(n->GetChild(i)));
    }
    return nullptr;
}

// ---- Global transforms ------------------------------------------------------------------------

void VynVeskExport::ExtractGlobalTransforms(VynVeskNode* pRoot) {
    // A child's global matrix is built from the values cached on its parent, so a parent must be
    // finished before its children. The stack ensures this by pushing children after their parent
    // is done; the order among siblings does not matter. If the root given here has a parent of
    // the host node type, that parent's cache must already be filled.
    if (!pRoot) return;
    std::vector<VynVeskNode*> lWork{pRoot};
    while (!lWork.empty()) {
        VynVeskNode* n = lWork.back();
        lWork.pop_back();
        MDagPath* lPath = n->GetDagPath();
        MStatus s;
        MFnTransform lTransform(lPath ? lPath->transform(&s) : MObject::kNullObj, &s);
        // A node without a DAG path or without a readable transform keeps whatever it had cached.
        // Its children are still visited and will read those values as their parent's.
        if (lPath && s) {
            MTransformationMatrix lT = lTransform.transformation(&s);
            double lL[4][4];
            if (s && ConvertMatrixVeskToVYN(lT, lL)) {
                double lGlobal[4][4];
                // The cast gives null for the top of the tree and for a parent of another node
                // type. The local matrix is then taken as the global one.
                VynVeskNode* lParent = dynamic_cast<VynVeskNode*>(n->GetParent());
                if (lParent) {
                    KgeRVector const& r = lParent->GetGlobalRotation();
                    KgeSVector const& sc = lParent->GetGlobalScaling();
                    KgeTVector const& t = lParent->GetGlobalTranslation();
                    KgeRow4 lP[4];
                    KmIJKtoR(lP, r[0], r[1], r[2], 0);
                    // Scaling the rows of the rotation means scale acts first, then rotation, then
                    // the translation put in row 3, as the row vector order needs. Scaling the
                    // columns would give a different matrix for a rotated parent with uneven
                    // scale.
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 4; ++j) lP[i][j] *= sc[i];
                    for (int j = 0; j < 3; ++j) lP[3][j] = t[j];
                    lP[3][3] = 1.0;
                    for (int i = 0; i < 4; ++i)
                        for (int j = 0; j < 4; ++j) {
                            double v = 0.0;
                            // Local first, then parent. With a parent scaled by 2 and moved to x =
                            // 10, and a child at local x = 1, the translation row gives 1 * 2 + 1
                            // * 10 = 12.
                            for (int k = 0; k < 4; ++k) v += lL[i][k] * lP[k][j];
                            lGlobal[i][j] = v;
                        }
                } else {
                    for (int i = 0; i < 4; ++i)
                        for (int j = 0; j < 4; ++j) lGlobal[i][j] = lL[i][j];
                }
                double lScale[3];
                for (int i = 0; i < 3; ++i)
                    lScale[i] = std::sqrt(lGlobal[i][0] * lGlobal[i][0] + lGlobal[i][1] * lGlobal[i][1] + lGlobal[i][2] * lGlobal[i][2]);
                // The row lengths above cannot be negative, so a mirrored transform shows up just
                // in the sign of the determinant of the upper 3x3 part.
                double lDet = lGlobal[0][0] * (lGlobal[1][1] * lGlobal[2][2] - lGlobal[1][2] * lGlobal[2][1]) -
                              lGlobal[0][1] * (lGlobal[1][0] * lGlobal[2][2] - lGlobal[1][2] * lGlobal[2][0]) +
                              lGlobal[0][2] * (lGlobal[1][0] * lGlobal[2][1] - lGlobal[1][1] * lGlobal[2][0]);
                // Putting the mirror on x leaves a pure rotation to convert to angles. For rows
                // (1,0,0), (0,-1,0), (0,0,1) the determinant is -1 and the scale becomes (-1,1,1).
                // Dividing gives (-1,0,0), (0,-1,0), (0,0,1), a half turn about z, and scale and
                // rotation together still give the original rows.
                if (lDet < 0) lScale[0] = -lScale[0];
                KgeRow4 lRows[4];
                // A row with zero scale is copied undivided to avoid a division by zero, and the
                // translation row is copied as it is.
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) lRows[i][j] = i < 3 && lScale[i] != 0.0 ? lGlobal[i][j] / lScale[i] : lGlobal[i][j];
                double lAngles[3] = {0, 0, 0};
                KmRtoVXYZ(lAngles, lRows);
                n->SetGlobalTranslation(KgeTVector{lGlobal[3][0], lGlobal[3][1], lGlobal[3][2], 1.0});
                n->SetGlobalRotation(KgeRVector{lAngles[0], lAngles[1], lAngles[2]});
                n->SetGlobalScaling(KgeSVector{lScale[0], lScale[1], lScale[2]});
            }
        }
        for (int i = 0; i < n->GetChildCount(); ++i) lWork.push_back(static_cast<VynVeskNode*>(n->GetChild(i)));
    }
}

// ---- Smooth binding --------------------------------------------------------------------------

void VynVeskExport::PromptForFallbackMatrix(MDagPath* pPath, bool& pRefuse, VynLogFile* pLog) {
    // pRefuse comes in holding the refusal, which callers set to true beforehand, and is cleared
    // only by an explicit "Yes". Without a user interface nobody is asked, so the refusal stands
    // and is logged.
    KString lReadable = VynVeskUtility::MakeReadablePath(pPath);
    KString lLine = KString(kWarningTitle) + ": " + kNoBindPose + lReadable;
    if (Params().GetBoolParam(VynVeskUserParams::kExportShowUI)) {
        // The doubled backslash leaves a backslash and an n in the text rather than a line break.
        // The conflict message in ExportSmoothBinding is built the same way, while the log lines
        // are written one by one without it.
        KString lQuestion = KString(kNoBindPose) + "\\n" + lReadable +
                            "\\n\\nUse the current transform instead?\\n\\n(If you answer No, no bind poses in the hierarchy containing the object will be exported)";
        VynVeskConfirmDialog lDialog;
        lDialog.Title(kQuestionTitle);
        lDialog.Message(lQuestion);
        lDialog.Button(0, "Yes");
        lDialog.Button(1, "No");
        // A dialog the host could not show is no answer: "No".
        if (lDialog.Pop() == 0) pRefuse = false;
        Log(pLog, lLine.ToChars());
        Log(pLog, pRefuse ? "User aborted the export of bind poses." : "Used the DAG node current transform.");
        Log(pLog, "");
        return;
    }
    Log(pLog, (lLine + "No bind poses in the hierarchy containing the object will be exported.").ToChars());
    Log(pLog, "");
}

// Runs the export once per skin cluster and settles the fate of its pose afterwards. The overload
// below fills the pose and raises mBindPoseConflict; this one then keeps or destroys the pose and
// reports the nodes that clashed.
void VynVeskExport::ExportSmoothBinding() {
    MStatus s;
    std::vector<MObject> lClusters;
    // The clusters are gathered before any is handled because the progress text shows the total as
    // well as the current number.
    for (MItDependencyNodes lIt(MFn::kSkinCluster, &s); s && !lIt.isDone(); lIt.next()) lClusters.push_back(lIt.thisNode());
    if (lClusters.empty()) return;
    // Cleared once for the whole run and not per cluster, so a conflict raised while one skin
    // cluster is exported is still set when the next one starts.
    mBindPoseConflict = false;
    int const lCount = static_cast<int>(lClusters.size());
    for (int c = 0; c < lCount; ++c) {
        KVynPose* lPose = nullptr;
        if (Params().GetBoolParam(kExportBindPose)) {
            MFnDependencyNode lNode(lClusters[static_cast<size_t>(c)]);
            lPose = mManager.CreateKVynPose(lNode.name().asChar(), true);
        }
        ExportSmoothBinding(lClusters[static_cast<size_t>(c)], c + 1, lCount, lPose);
        if (lPose) {
            // The pose goes to the scene if it holds entries and no conflict stands; in the other
            // cases the manager destroys it. Exactly one of the two happens, so a pose is neither
            // left behind nor used after it is destroyed.
            if (lPose->GetCount() > 0 && !mBindPoseConflict)
                mScene->AddPose(lPose);
            else
                mManager.DestroyKVynPose(lPose);
        }
        // This set holds nodes whose entry the pose rejected. A refused fallback matrix raises
        // just the flag and was already logged by the prompt, so it produces no message here.
        // Clearing the set afterwards keeps one cluster's nodes out of the next report.
        if (mBindPoseConflicts.GetCount() > 0) {
            Log(mLog, (KString(kWarningTitle) + ": ").ToChars());
            KString lText = "Unable to export bind poses because of conflicting data on these elements : \\n\\n";
            for (int i = 0; i < mBindPoseConflicts.GetCount(); ++i) {
                // The set stores node pointers as integers, so the cast must match the type that
                // was stored when the conflict was added.
                VynVeskNode* lNode = reinterpret_cast<VynVeskNode*>(mBindPoseConflicts.GetFromIndex(i));
                KString lPath = VynVeskUtility::MakeReadablePath(lNode ? lNode->GetDagPath() : nullptr);
                lText += "    ";
                lText += lPath;
                lText += "\\n";
                Log(mLog, lPath.ToChars());
            }
            Log(mLog, "");
            Message(kWarningTitle, lText);
            mBindPoseConflicts.Clear();
        }
    }
}

// For each output geometry this adds the geometry's pose entry, then one link per influence with
// weights and matrices, then the pose entries of influences and their ancestors, and last those of
// pivot nulls. pPose may be null, and a conflict stops further entries, but links are made either
// way.
void VynVeskExport::ExportSmoothBinding(MObject& pSkinCluster, int pNumber, int pCount, KVynPose* pPose) {
    MStatus s;
    MFnSkinCluster lSkin(pSkinCluster, &s);
    if (!s) return;
    MObjectArray lOutputs;
    if (!lSkin.getOutputGeometry(lOutputs)) return;
    for (int g = static_cast<int>(lOutputs.length()) - 1; g >= 0; --g) {
        MDagPath lGeometryPath;
        if (!MDagPath::getAPathTo(lOutputs[static_cast<unsigned>(g)], lGeometryPath)) continue;
        VynVeskNode* lNode = GetNodeWithThisChildren(static_cast<VynVeskNode*>(mRootNode), &lGeometryPath);
        if (!lNode || lNode->mMeshMismatch) continue;
        KVynGeometry* lGeometry = lNode->GetGeometry();
        if (!lGeometry) continue;

        // The geometry matrix: exactly 16 numbers, else no pose entry.
        KVynMatrix lGeomMatrix;
        bool lGeomKnown = false;
        MPlug lPlug = lSkin.findPlug("geomMatrix", &s);
        if (s) {
            MDoubleArray lValues;
            // The matrix is read with a host command that returns a flat list of numbers. Value
            // 13, for example, belongs to row 13 / 4 = 3 and column 13 % 4 = 1.
            MString lCommand((KString("getAttr ") + QuoteForCommand(lPlug.info().asChar())).ToChars());
            if (MGlobal::executeCommand(lCommand, lValues) && lValues.length() == 16) {
                lGeomKnown = true;
                for (unsigned i = 0; i < 16; ++i) {
                    if (!std::isfinite(lValues[i])) lGeomKnown = false;
                    lGeomMatrix.Set(static_cast<int>(i / 4), static_cast<int>(i % 4), lValues[i]);
                }
            }
            if (!lGeomKnown) {
                Log(mLog, (KString(kWarningTitle) + ": the geometry matrix of " + lSkin.name().asChar() +
                           " is not 16 finite numbers; its bind pose entry is skipped.").ToChars());
                // Some elements may already have been set when a bad value turned up, so the
                // matrix goes back to its default. It is still handed to the links below as their
                // transform matrix; just the pose entry is dropped.
                lGeomMatrix = KVynMatrix();
            }
        } else {
            DebugCheckStatus(s, "geomMatrix plug not found");
        }
        // A result of -1 means that the pose did not take the entry. The node is then remembered
        // for the report and, while the flag stands, no more entries are added.
        if (pPose && !mBindPoseConflict && lGeomKnown && pPose->Add(lNode->GetName(), lGeomMatrix, false) == -1) {
            mBindPoseConflict = true;
            mBindPoseConflicts.Add(lNode->GetName(), reinterpret_cast<uintptr_t>(lNode));
        }

        // Every point of the bound geometry, in the toolkit's order.
        MObject lComponent;
        int lElements = 0;
        // The surface must also have been exported as a NURBS attribute, since its control
        // vertices are matched to the exported control points by index. Otherwise no points are
        // counted and the geometry gets no links.
        if (lGeometryPath.hasFn(MFn::kNurbsSurface) && lGeometry->GetAttributeType() == KVynNodeAttribute::eNurb) {
            MFnNurbsSurface lSurface(lGeometryPath, &s);
            MFnDoubleIndexedComponent lFn;
            lComponent = lFn.create(MFn::kDoubleIndexedComponent);
            if (s) {
                // Marking the component as complete makes it cover all control vertices without
                // listing them, so the weights fetched later come as one value per point.
                lFn.setCompleteData(lSurface.numCVsInU(), lSurface.numCVsInV());
                lElements = lFn.elementCount();
            }
        } else if (lGeometryPath.hasFn(MFn::kMesh)) {
            MFnMesh lMesh(lGeometryPath, &s);
            MFnSingleIndexedComponent lFn;
            lComponent = lFn.create(MFn::kSingleIndexedComponent);
            if (s) {
                lFn.setCompleteData(lMesh.numVertices());
                lElements = lFn.elementCount();
            }
        }
        // The progress meter still moves on for geometry without points, as it does at the end of
        // the loop for geometry that was exported.
        if (lElements == 0) {
            VynVeskProgressMeter::Activate(lNode->GetName());
            continue;
        }

        // These two feed the pivot null pass at the end of this geometry. The set holds nodes
        // whose pose entry was accepted, and the list holds the links made here, so that a link
        // matrix can be replaced later. Neither owns what it points to.
        KSet lPosed(20);
        std::vector<KVynLink*> lLinks;
        MDagPathArray lInfluences;
        lSkin.influenceObjects(lInfluences, &s);
        unsigned const lInfluenceCount = lInfluences.length();
        for (unsigned i = 0; i < lInfluenceCount; ++i) {
            char lProgress[96];
            snprintf(lProgress, sizeof lProgress, "%d of %d. Processing %u of %u", pNumber, pCount, i + 1, lInfluenceCount);
            VynVeskProgressMeter::Activate(lProgress);
            // An influence that has no node in the exported tree gets no link, and its weights are
            // left out.
            VynVeskNode* lLinkNode = FindByPath(lInfluences[i].fullPathName().asChar());
            if (!lLinkNode) continue;
            unsigned lIndex = lSkin.indexForInfluenceObject(lInfluences[i], &s);
            if (!s) continue;
            MDoubleArray lWeights;
            if (!lSkin.getWeights(lGeometryPath, lComponent, lIndex, lWeights) || lWeights.length() == 0) continue;
            KVynLink* lLink = mManager.CreateKVynLink();
            if (!lLink) continue;
            lLinks.push_back(lLink);
            lLink->SetLinkMode(KVynLink::kLinkNormalize);
            lLink->SetLink(lLinkNode);
            // The link is attached before its weights are read through, so an influence whose
            // weights are all too small still leaves a link without points, with its matrices and
            // pose entry.
            lGeometry->AddLink(lLink);
            for (unsigned j = 0; j < lWeights.length(); ++j) {
                // The host keeps single-precision weights.
                float const w = static_cast<float>(lWeights[j]);
                // The position in the weight list is the control point index, because the
                // component names every point in order. A weight of 0.25 at position 7 adds point
                // 7, while 0.0005 is dropped. The remaining weights are not rescaled here.
                if (w > kMinWeight) lLink->AddControlPointIndex(static_cast<int>(j), w);
            }

            KVynMatrix lBind;
            if (!VynVeskUtility::GetBindPoseMatrix(lLinkNode, lBind)) {
                mBindPoseConflict = true;
                // An influence that serves several geometries or clusters comes here repeatedly,
                // but is asked about once. On later visits the flag is cleared without a question
                // and the current transform is used.
                if (mPromptedNodes.Get(reinterpret_cast<uintptr_t>(lLinkNode))) {
                    mBindPoseConflict = false;
                } else {
                    mPromptedNodes.Add(reinterpret_cast<uintptr_t>(lLinkNode), reinterpret_cast<uintptr_t>(lLinkNode));
                    PromptForFallbackMatrix(lLinkNode->GetDagPath(), mBindPoseConflict, mLog);
                }
                // With the fallback accepted, the node's current global matrix stands in for the
                // bind pose, both in the pose entry and in the link matrix.
                if (!mBindPoseConflict) lBind = lLinkNode->GetGlobalMatrix(KVynNode::kSourcePivotSet, false);
            }
            if (pPose && !mBindPoseConflict) {
                // The pose gets the matrix without the post rotation, while the link keeps the
                // full bind matrix for now. The "__Post_" pass below brings the link in line if
                // pivot nulls are exported.
                KVynMatrix lEntry = WithoutPostRotation(lLinkNode, lBind);
                if (pPose->Add(lLinkNode->GetName(), lEntry, false) == -1) {
                    mBindPoseConflict = true;
                    mBindPoseConflicts.Add(lLinkNode->GetName(), reinterpret_cast<uintptr_t>(lLinkNode));
                } else {
                    lPosed.Add(reinterpret_cast<uintptr_t>(lLinkNode), reinterpret_cast<uintptr_t>(lLinkNode));
                }
                // Ancestors up to a root node or the export's root.
                for (KVynNode* a = lLinkNode->GetParent(); a && a != mRootNode && !IsVynRootNode(a) && !mBindPoseConflict; a = a->GetParent()) {
                    VynVeskNode* lAncestor = static_cast<VynVeskNode*>(a);
                    // Pivot nulls are left out here because the last pass computes their entries.
                    // A prompted ancestor was dealt with when the question was asked, so it is
                    // passed over, but the walk goes on to its parent.
                    if (NameHas(a, "__Post_") || NameHas(a, "__Pre_") || mPromptedNodes.Get(reinterpret_cast<uintptr_t>(a))) continue;
                    KVynMatrix lMatrix;
                    if (!VynVeskUtility::GetBindPoseMatrix(lAncestor, lMatrix)) {
                        mBindPoseConflict = true;
                        mPromptedNodes.Add(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(a));
                        PromptForFallbackMatrix(lAncestor->GetDagPath(), mBindPoseConflict, mLog);
                        if (!mBindPoseConflict) lMatrix = a->GetGlobalMatrix(KVynNode::kSourcePivotSet, false);
                    }
                    // Reached with the flag set when the user refused the fallback for this
                    // ancestor; its matrix was never filled in and must not enter the pose.
                    if (mBindPoseConflict) break;
                    KVynMatrix lAncestorEntry = WithoutPostRotation(a, lMatrix);
                    if (pPose->Add(a->GetName(), lAncestorEntry, false) == -1) {
                        mBindPoseConflict = true;
                        mBindPoseConflicts.Add(a->GetName(), reinterpret_cast<uintptr_t>(a));
                    } else {
                        lPosed.Add(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(a));
                    }
                }
            }
            KVynXMatrix lBindX = ToX(lBind), lGeomX = ToX(lGeomMatrix);
            lLink->SetTransformLinkMatrix(lBindX);
            lLink->SetTransformMatrix(lGeomX);
        }

        // Pivot nulls get their own pose entries: the "__Post_" ones first,
        // since a "__Pre_" entry is placed under its parent's, which may be
        // another node's "__Post_" null (whatever order the set keeps).
        for (int lPass = 0; lPass < 2 && pPose && Params().GetBoolParam(KVynUserParams::kExportPivotToNull); ++lPass) {
            for (int k = 0; k < lPosed.GetCount(); ++k) {
                KVynNode* n = reinterpret_cast<KVynNode*>(lPosed.GetFromIndex(k));
                // Nodes are looked up again by name because the pose is indexed by entry, not by
                // node. Without an entry of its own, a node gives no base from which to place its
                // nulls.
                int const lOwn = n ? pPose->Find(n->GetName()) : -1;
                if (lOwn < 0) continue;
                KVynMatrix const lG = pPose->GetMatrix(lOwn);
                KString const lName(n->GetName());
                KVynNode* p = n->GetParent();
                // The whole name must match, so the parent of "arm" counts only when it is called
                // "arm__Pre_". A "__Pre_" null that belongs to another node is left alone.
                if (lPass == 1 && p && KString(p->GetName()) == lName + "__Pre_") {
                    KVynMatrix lQ;
                    KVynNode* pp = p->GetParent();
                    int const lParentEntry = pp ? pPose->Find(pp->GetName()) : -1;
                    // Q is the pose entry of the null's own parent. If that parent has none, the
                    // default matrix is used and the null is placed relative to it.
                    if (lParentEntry >= 0) lQ = pPose->GetMatrix(lParentEntry);
                    KVynXMatrix lQX = ToX(lQ), lQi, lL;
                    KmAi(static_cast<KgeAMatrix&>(lQi).m, static_cast<KgeAMatrix const&>(lQX).m);
                    KVynXMatrix lGX = ToX(lG);
                    // N's matrix relative to P's parent: G, then inverse(Q).
                    KmAA(static_cast<KgeAMatrix&>(lL).m, static_cast<KgeAMatrix const&>(lQi).m, static_cast<KgeAMatrix const&>(lGX).m);
                    KVynVector4 lR;
                    p->GetDefaultR(lR);
                    double const* l = lL;
                    double lT[3] = {l[12], l[13], l[14]};
                    // N's own pivot and offset moved it in that matrix: the
                    // null's translation is what is left, t + P·R - (P + O)·Rpre,
                    // with R the matrix's rotation and Rpre the null's.
                    KVynNode::EPivotState lState = KVynNode::kPivotReference;
                    n->GetPivotState(KVynNode::kSourcePivotSet, lState);
                    // Example with pivot (1,0,0), no offset, a matrix turned so that its first row
                    // is (0,1,0), and an unrotated null: the sum adds (0,1,0) - (1,0,0), so the
                    // translation moves by (-1,1,0). When both rotations agree and the offset is
                    // zero, the terms cancel and the translation stays.
                    if (lState == KVynNode::kPivotActive) {
                        KVynVector4 const lPivot = n->GetRotationPivot(KVynNode::kSourcePivotSet);
                        KVynVector4 const lOffset = n->GetRotationOffset(KVynNode::kSourcePivotSet);
                        KgeRow4 lPre[4];
                        KmXYZtoR(lPre, lR[0], lR[1], lR[2]);
                        double lRows[3][3];
                        for (int i = 0; i < 3; ++i) {
                            double const lLength = std::sqrt(l[i * 4] * l[i * 4] + l[i * 4 + 1] * l[i * 4 + 1] + l[i * 4 + 2] * l[i * 4 + 2]);
                            // Dividing by the row length takes the scale out, since the formula
                            // needs the bare rotation. A row of zero length becomes zeros instead
                            // of being divided.
                            for (int j = 0; j < 3; ++j) lRows[i][j] = lLength > 0.0 ? l[i * 4 + j] / lLength : 0.0;
                        }
                        for (int j = 0; j < 3; ++j)
                            for (int i = 0; i < 3; ++i) lT[j] += lPivot[i] * lRows[i][j] - (lPivot[i] + lOffset[i]) * lPre[i][j];
                    }
                    KVynMatrix lEntry = PoseOf(KVynVector4(lT[0], lT[1], lT[2], 1.0), lR, lQ);
                    pPose->Add(p->GetName(), lEntry, false);
                }
                KVynNode* c = n->GetChildCount() > 0 ? n->GetChild(0) : nullptr;
                if (lPass == 0 && c && KString(c->GetName()) == lName + "__Post_") {
                    KVynVector4 lR;
                    c->GetDefaultR(lR);
                    // G already had this null's rotation taken out by WithoutPostRotation, so
                    // applying the rotation before G gives the null the node's original bind
                    // matrix.
                    KVynMatrix lEntry = PoseOf(KVynVector4(0, 0, 0, 1), lR, lG);
                    pPose->Add(c->GetName(), lEntry, false);
                    for (size_t i = 0; i < lLinks.size(); ++i) {
                        if (!lLinks[i]->GetLink() || KString(lLinks[i]->GetLink()->GetName()) != lName) continue;
                        KVynXMatrix lGX = ToX(lG);
                        // The link to this node must agree with the node's pose entry, so its link
                        // matrix changes from the full bind matrix to G. An ancestor that is no
                        // influence matches no link and changes nothing.
                        lLinks[i]->SetTransformLinkMatrix(lGX);
                        // Erasing drops just the pointer from the list; the link stays on the
                        // geometry. The loop has to stop here because the index no longer refers
                        // to the same element.
                        lLinks.erase(lLinks.begin() + static_cast<std::ptrdiff_t>(i));
                        break;
                    }
                }
            }
        }
        VynVeskProgressMeter::Activate(lNode->GetName());
    }
}

// ---- Rigid binding ---------------------------------------------------------------------------

void VynVeskExport::ExportRigidBinding(VynVeskNode* pRoot) {
    // Clusters are found in two ways: through cluster handles among the DAG children, and through
    // connections from the node's world matrix. Both end in ExportRigidCluster with this node as
    // the one that drives the points.
    if (!pRoot) return;
    mLostClusterMembers = 0;
    std::vector<VynVeskNode*> lWork{pRoot};
    while (!lWork.empty()) {
        VynVeskNode* n = lWork.back();
        lWork.pop_back();
        VynVeskProgressMeter::Activate(n->GetName());
        if (MDagPath* lPath = n->GetDagPath()) {
            unsigned const lChildren = lPath->childCount();
            for (unsigned c = 0; c < lChildren; ++c)
                if (lPath->child(c).hasFn(MFn::kClusterHandle)) ExportRigidBinding(lPath, static_cast<int>(c), n);
            // Clusters whose weighted node is this node itself (no handle):
            // its world matrix feeds their "matrix".
            MStatus s;
            MFnDependencyNode lNodeFn(lPath->node(), &s);
            MPlug lWorld = s ? lNodeFn.findPlug("worldMatrix", &s) : MPlug();
            // The world matrix is an array with one element per instance, so the element of this
            // path's own instance is followed.
            if (s) lWorld = lWorld.elementByLogicalIndex(lPath->instanceNumber(), &s);
            MPlugArray lFed;
            if (s) lWorld.connectedTo(lFed, false, true);
            for (unsigned f = 0; f < lFed.length(); ++f) {
                MObject lCluster = lFed[f].node();
                if (!lCluster.hasFn(MFn::kCluster) && !lCluster.hasFn(MFn::kClusterFilter)) continue;
                // The node's world matrix can feed other attributes of a cluster too; just the
                // connection to "matrix" makes this node the weighted one.
                if (MFnAttribute(lFed[f].attribute()).name() != "matrix") continue;
                ExportRigidCluster(lCluster, lPath, n);
            }
        }
        // Children from the last to the first: the first is handled first.
        for (int i = 0; i < n->GetChildCount(); ++i) lWork.push_back(static_cast<VynVeskNode*>(n->GetChild(i)));
    }
    // ExportRigidCluster counts and logs lost members as it meets them. The user gets one warning
    // with the total here, after the whole tree is done.
    if (mLostClusterMembers > 0) {
        KString const lText = KString("VYN export: ") + KString(mLostClusterMembers) +
                              " cluster member(s) not exported: no output of their cluster reaches them (see vynvesklog.txt).";
        Log(mLog, lText.ToChars());
        MGlobal::displayWarning(MString(lText.ToChars()));
    }
}

void VynVeskExport::ExportRigidBinding(MDagPath* pParentPath, int pChildIndex, VynVeskNode* pLinkNode) {
    if (!pParentPath || !pLinkNode || pChildIndex < 0 || pLinkNode->mMeshMismatch) return;
    MStatus s;
    MObject lHandle = pParentPath->child(static_cast<unsigned>(pChildIndex), &s);
    if (!s) return;
    MObject lCluster;
    // The second search runs only if the first finds nothing, so the function gives up when
    // neither kind of cluster lies downstream of the handle.
    if (!VynVeskUtility::GetDependencyOfThisType(&lHandle, MFn::kCluster, &lCluster, MItDependencyGraph::kDownstream, MFn::kInvalid) &&
        !VynVeskUtility::GetDependencyOfThisType(&lHandle, MFn::kClusterFilter, &lCluster, MItDependencyGraph::kDownstream, MFn::kInvalid))
        return;
    ExportRigidCluster(lCluster, pParentPath, pLinkNode);
}

namespace {

// The first shape of the given kind that "outputGeometry[e]" reaches,
// following the deformer chain (a deformer's "input[k].inputGeometry" goes
// on from its "outputGeometry[k]"); null when none. Bounded by the steps a
// chain can take in a graph that loops.
MObject ShapeReached(MPlug pElement, MFn::Type pKind) {
    for (int lSteps = 0; lSteps < 4096; ++lSteps) {
        MPlugArray lFed;
        pElement.connectedTo(lFed, false, true);
        MPlug lNext;
        // The first deformer that leads on decides the route, and other branches are not followed.
        // For example, an output connected to "input[2].inputGeometry" of a deformer continues at
        // that deformer's "outputGeometry[2]".
        for (unsigned f = 0; f < lFed.length() && lNext.isNull(); ++f) {
            MObject lNode = lFed[f].node();
            if (lNode.hasFn(pKind)) return lNode;
            // The plug has to be a child so that its parent, the "input" element, can supply the
            // index k used on the output side.
            if (!lNode.hasFn(MFn::kGeometryFilter) || !lFed[f].isChild()) continue;
            MStatus s;
            unsigned const k = lFed[f].parent().logicalIndex(&s);
            MFnDependencyNode lFilter(lNode);
            MPlug lOut = s ? lFilter.findPlug("outputGeometry", &s) : MPlug();
            if (s) lNext = lOut.elementByLogicalIndex(k, &s);
            if (!s) lNext = MPlug();
        }
        if (lNext.isNull()) break;
        pElement = lNext;
    }
    return MObject();
}

}  // namespace

// Matches each member of the cluster's deformer set to the cluster output that reaches it, reads
// the weights stored under that output's index, and adds one additive link per member. Members
// without a match are counted and skipped without stopping the rest.
void VynVeskExport::ExportRigidCluster(MObject& pCluster, MDagPath* pParentPath, VynVeskNode* pLinkNode) {
    if (!pParentPath || !pLinkNode || pLinkNode->mMeshMismatch) return;
    MStatus s;
    MObject lCluster = pCluster;
    MFnDependencyNode lClusterFn(lCluster, &s);
    if (!s) return;
    MPlug lOutputs = lClusterFn.findPlug("outputGeometry", &s);
    if (!s) {
        DebugCheckStatus(s, "Output geometry plug not found");
        return;
    }
    MPlug lInputs = lClusterFn.findPlug("input", &s);
    if (!s) {
        DebugCheckStatus(s, "Input not found");
        return;
    }
    MPlug lWeightList = lClusterFn.findPlug("wl", &s);
    if (!s) return;
    // The deformer set: the one destination of "message".
    MPlugArray lTargets;
    lClusterFn.findPlug("message").connectedTo(lTargets, false, true);
    // The members are taken from the set, so a cluster whose message goes to no set, or to more
    // than one destination, is not exported.
    if (lTargets.length() != 1 || !lTargets[0].node().hasFn(MFn::kSet)) return;
    MFnSet lSet(lTargets[0].node(), &s);
    MSelectionList lMembers;
    if (!s || !lSet.getMembers(lMembers, true)) return;
    bool lRelative = false;
    MPlug lRelativePlug = lClusterFn.findPlug("relative", &s);
    // A cluster whose "relative" value cannot be read is handled as not relative, which also gives
    // it a compensation link below.
    if (!s || !lRelativePlug.getValue(lRelative)) lRelative = false;

    // What each output element reaches through the deformer chain, walked
    // once: (logical index, mesh reached, surface reached).
    struct Reached {
        unsigned mIndex;
        MObject mMesh, mSurface;
    };
    std::vector<Reached> lReached;
    for (unsigned e = 0; e < lOutputs.numElements(); ++e) {
        MPlug lElement = lOutputs.elementByPhysicalIndex(e, &s);
        if (!s) continue;
        unsigned const lIndex = lElement.logicalIndex(&s);
        if (!s) {
            DebugCheckStatus(s, "Logical index not found");
            continue;
        }
        lReached.push_back(Reached{lIndex, ShapeReached(lElement, MFn::kMesh), ShapeReached(lElement, MFn::kNurbsSurface)});
    }

    for (unsigned m = 0; m < lMembers.length(); ++m) {
        MDagPath lMemberPath;
        MObject lComponent;
        if (!lMembers.getDagPath(m, lMemberPath, lComponent)) continue;
        // Without a component the whole shape is a member and its own type decides; otherwise the
        // component's type does. Members that are neither control vertices nor mesh vertices are
        // skipped.
        bool const lCvs = lComponent.isNull() ? lMemberPath.hasFn(MFn::kNurbsSurface) : lComponent.apiType() == MFn::kDoubleIndexedComponent;
        bool const lVertices = lComponent.isNull() ? lMemberPath.hasFn(MFn::kMesh) : lComponent.apiType() == MFn::kSingleIndexedComponent;
        if (!lCvs && !lVertices) continue;
        MObject lMemberNode = lMemberPath.node();
        // The cluster output that reaches this member, through any deformer
        // after the cluster: its logical index, with its group id.
        int lLogical = -1;
        for (size_t e = 0; e < lReached.size() && lLogical < 0; ++e) {
            if (!((lCvs ? lReached[e].mSurface : lReached[e].mMesh) == lMemberNode)) continue;
            unsigned const lIndex = lReached[e].mIndex;
            lLogical = static_cast<int>(lIndex);
            // The group id is checked for the debug output alone. A missing one is reported, but
            // the output already matched and its weights are still exported.
            MPlug lGroup = lInputs.elementByLogicalIndex(lIndex, &s);
            if (s) lGroup = lGroup.child(1, &s);
            int lGroupId = 0;
            if (!s || (!lGroup.isConnected() && (!lGroup.getValue(lGroupId) || lGroupId == 0)))
                DebugCheckStatus(s ? MStatus(MStatus::kNotFound) : s, "Group ID not found");
        }
        if (lLogical < 0) {
            ++mLostClusterMembers;
            Log(mLog, (KString(kWarningTitle) + ": " + lClusterFn.name().asChar() + ": no output reaches " +
                       lMemberPath.partialPathName().asChar() + "; its weights are not exported.").ToChars());
            continue;
        }
        MPlug lWeights = lWeightList.elementByLogicalIndex(static_cast<unsigned>(lLogical), &s);
        // The first child of the weight list element is the array of weights, indexed by point.
        if (s) lWeights = lWeights.child(0, &s);
        if (!s) {
            DebugCheckStatus(s, "Init logical index fail.");
            continue;
        }
        VynVeskNode* lGeometryNode = GetNodeWithThisChildren(static_cast<VynVeskNode*>(mRootNode), &lMemberPath);
        KVynGeometry* lGeometry = lGeometryNode ? lGeometryNode->GetGeometry() : nullptr;
        if (!lGeometry || !KVynNodeAttribute::IsGeometryType(lGeometry->GetAttributeType())) continue;
        int const lCount = lGeometry->GetControlPointsCount();
        // The points: the component's, or for a whole member those the
        // cluster holds a weight for.
        std::vector<std::pair<int, int>> lElements;  // (u, v) or (vertex, -1)
        if (lComponent.isNull()) {
            std::vector<int> lHeld;
            // The weight array can be sparse, so a whole member takes the indices present in it
            // instead of running over all points. Points without a stored weight get no place in
            // the link.
            lWeights.getExistingArrayAttributeIndices(lHeld, &s);
            MFnNurbsSurface lSurface;
            int lV = 0;
            if (lCvs && lSurface.setObject(lMemberNode)) lV = lSurface.numCVsInV();
            for (int h : lHeld) {
                if (h < 0) continue;
                // Turns the flat host index back into (u, v), with v running fastest. With 4
                // control vertices in v, index 7 gives (1, 3), and the lookup below restores 1 * 4
                // + 3 = 7.
                if (lCvs && lV > 0) lElements.emplace_back(h / lV, h % lV);
                else if (lVertices) lElements.emplace_back(h, -1);
            }
        } else if (lCvs) {
            MFnDoubleIndexedComponent lFn(lComponent);
            for (int i = 0; i < lFn.elementCount(); ++i) {
                int u = 0, v = 0;
                if (lFn.getElement(i, u, v)) lElements.emplace_back(u, v);
            }
        } else {
            MFnSingleIndexedComponent lFn(lComponent);
            for (int i = 0; i < lFn.elementCount(); ++i) lElements.emplace_back(lFn.element(i), -1);
        }
        int lUCount = 0, lVCount = 0;
        if (lGeometry->GetAttributeType() == KVynNodeAttribute::eNurb) {
            lUCount = static_cast<KVynNurb*>(lGeometry)->GetUCount();
            lVCount = static_cast<KVynNurb*>(lGeometry)->GetVCount();
        }
        MFnNurbsSurface lHostSurface;
        // The count comes from the host surface and not from the exported one, because the weight
        // array is indexed by the host's layout.
        int const lHostV = lCvs && lHostSurface.setObject(lMemberNode) ? lHostSurface.numCVsInV() : 0;
        std::vector<std::pair<int, double>> lRecorded;
        lRecorded.reserve(lElements.size());
        for (auto const& e : lElements) {
            int lIndex = -1, lPlugIndex = -1;
            // Two indices are needed: one for the exported control point and one for the host's
            // weight. With 4 exported points in U and 4 host control vertices in v, host (2, 3)
            // gives 3 + 2 * 4 = 11 and 2 * 4 + 3 = 11. They part as soon as those two counts
            // differ. Points beyond the exported counts are skipped.
            if (lCvs) {
                // Host (u, v): u along the toolkit's V, v along its U.
                if (e.second < 0 || e.second >= lUCount || e.first >= lVCount) continue;
                lIndex = e.second + e.first * lUCount;
                lPlugIndex = e.first * lHostV + e.second;
            } else {
                if (e.first < 0 || e.first >= lCount) continue;
                lIndex = lPlugIndex = e.first;
            }
            // A link never receives more entries than the geometry has control points.
            if (static_cast<int>(lRecorded.size()) >= lCount) break;
            double w = 0.0;
            lWeights.elementByLogicalIndex(static_cast<unsigned>(lPlugIndex)).getValue(w);
            // Zero weights are kept here, unlike in the smooth binding. The list is used twice,
            // and the compensation link needs the point whatever its weight in the cluster is.
            lRecorded.emplace_back(lIndex, w);
        }
        if (lRecorded.empty()) continue;
        KVynLink* lLink = mManager.CreateKVynLink();
        if (!lLink) continue;
        lLink->SetLinkMode(KVynLink::kLinkAdditive);
        lLink->SetLink(pLinkNode);
        for (auto const& r : lRecorded) lLink->AddControlPointIndex(r.first, r.second);
        lLink->SetUserData("Vesk_ClusterHint", lRelative ? "WeightedRelativeCluster" : "WeightedCluster");
        lGeometry->AddLink(lLink);
        // Rigid clusters use the current global transforms of both nodes as their matrices and do
        // not ask for a bind pose, so no prompt appears on this route.
        KVynXMatrix lLinkMatrix = ToX(pLinkNode->GetGlobalMatrix(KVynNode::kSourcePivotSet, false));
        KVynXMatrix lGeometryMatrix = ToX(lGeometryNode->GetGlobalMatrix(KVynNode::kSourcePivotSet, false));
        lLink->SetTransformLinkMatrix(lLinkMatrix);
        lLink->SetTransformMatrix(lGeometryMatrix);
        KVynNode* lAssociate = pLinkNode->GetParent();
        // The associate is the parent of the driving node. It is left out when the path has a
        // single level or when that parent is the export's root.
        if (pParentPath->length() >= 2 && lAssociate && lAssociate != mRootNode) {
            lLink->SetAssociateModel(lAssociate);
            KVynXMatrix lAssociateMatrix = ToX(lAssociate->GetGlobalMatrix(KVynNode::kSourcePivotSet, false));
            lLink->SetTransformAssociateModelMatrix(lAssociateMatrix);
            if (!lRelative) {
                KVynLink* lCompensation = mManager.CreateKVynLink();
                // The cluster's own link is already on the geometry at this point, so failing to
                // create the second one loses just the compensation.
                if (!lCompensation) continue;
                lCompensation->SetLinkMode(KVynLink::kLinkAdditive);
                lCompensation->SetLink(lAssociate);
                // Each recorded point gets full weight on the parent, regardless of its cluster
                // weight: a point with 0.25 in the cluster link has 0.25 there and 1.0 here. Both
                // links use the same geometry matrix.
                for (auto const& r : lRecorded) lCompensation->AddControlPointIndex(r.first, 1.0);
                lCompensation->SetTransformLinkMatrix(lAssociateMatrix);
                lCompensation->SetTransformMatrix(lGeometryMatrix);
                lCompensation->SetUserData("Vesk_ClusterHint", "CompensationCluster");
                lGeometry->AddLink(lCompensation);
            }
        }
    }
}

}  // namespace vynsdk_400
