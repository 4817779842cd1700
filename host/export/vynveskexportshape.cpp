// The export of blend shapes: each weight of a host blend shape on a base
// geometry becomes one toolkit shape holding its first target's points,
// with the weight's value and animation on the geometry's shape channel.
// The target nodes are listed for removal from the scene.
//
// Weights are read by their logical indices (they may be sparse), and the
// walk over the tree is iterative.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynshape.h"
#include "curves/kfcurve.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "kernel/io/vynlogfile.h"
#include "scene/kvyntakenode.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mitdependencygraph.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace exportshape_detail {

char const kWarningTitle[] = "VYN Export Warning";
char const kTakeName[] = "Take 001";
char const kIgnoring[] = "Ignoring this target.";
char const kDeleted[] = "(most likely the target object has been deleted without deleting the controlling slider).";
char const kNote[] =
    "NOTE: This dialog will not popup anymore for subsequent identical errors on the same baseObject.\\n(the other messages can be "
    "found in the log file)";

// A null log is accepted and the line is dropped, so callers can pass mLog without testing it.
void LogLine(VynLogFile* pLog, char const* pLine) {
    if (pLog) *pLog += pLine;
}

// One warning: its text and further lines in the log, then an empty line;
// the dialog only with the export's show-UI setting and once per flag.
void Warn(VynLogFile* pLog, KString const& pText, std::vector<char const*> const& pLines, bool& pShown) {
    // The log is written before the user-interface setting and the flag are looked at, so a
    // repeated warning still reaches the log after its dialog has been suppressed. With the
    // interface off, pShown stays as it was.
    LogLine(pLog, (KString(kWarningTitle) + ": " + pText).ToChars());
    for (char const* l : pLines) LogLine(pLog, l);
    LogLine(pLog, "");
    if (!VynVeskUserParams::Instance().GetBoolParam(VynVeskUserParams::kExportShowUI) || pShown) return;
    pShown = true;
    KString lMessage(pText);
    for (char const* l : pLines) {
        lMessage += "\\n";
        lMessage += l;
    }
    lMessage += "\\n\\n";
    lMessage += kNote;
    VynVeskConfirmDialog::ShowMessage(kWarningTitle, lMessage.ToChars());
}

// When no path to the object is found, the name stays empty and is passed on in that state; the
// caller still gets a string to build its message with.
KString ReadablePathOf(MObject const& pObject) {
    MDagPath lPath;
    KString lName;
    if (MDagPath::getAPathTo(pObject, lPath)) lName = lPath.fullPathName().asChar();
    return VynVeskUtility::MakeItReadable(lName);
}

// The first space-separated word of a name.
std::string FirstWord(char const* pName) {
    // A null name becomes an empty string. "smile left" gives "smile"; without a space, find
    // returns npos and substr keeps the whole name.
    std::string lName(pName ? pName : "");
    return lName.substr(0, lName.find(' '));
}

// Counts the direct array of layer 0. A missing layer or missing normals gives 0, which makes the
// copy loop in SetShapeOnModels do nothing.
int NormalCount(KVynLayerContainer const& pContainer) {
    KVynLayer* lLayer = pContainer.GetLayer(0);
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    return lNormals ? lNormals->directArray.GetCount() : 0;
}

}  // namespace exportshape_detail

// Walks the tree below pRoot with its own stack and hands each node that has a host path to
// SetShapeOnModels. The set is first rebuilt from mTargetShapes, because SetShapeOnModels relies
// on the two agreeing to list a target node once, even when several weights or bases use it.
void VynVeskExport::ExportShape(VynVeskNode* pRoot) {
    if (!pRoot) return;
    mTargetShapeSet.clear();
    for (int i = 0; i < mTargetShapes.GetCount(); ++i) mTargetShapeSet.insert(mTargetShapes[i]);
    // The node, then its children from the last to the first.
    std::vector<VynVeskNode*> lWork{pRoot};
    while (!lWork.empty()) {
        VynVeskNode* n = lWork.back();
        lWork.pop_back();
        if (!n) continue;
        if (MDagPath* lPath = n->GetDagPath()) SetShapeOnModels(lPath, n);
        for (int i = 0; i < n->GetChildCount(); ++i) lWork.push_back(static_cast<VynVeskNode*>(n->GetChild(i)));
    }
}

// Finds the blend shape upstream of the node's host shape, then adds one toolkit shape per usable
// weight to the node's geometry. A weight that cannot be used is skipped on its own and the loop
// goes on. ExportShape must have filled mTargetShapeSet before this runs.
void VynVeskExport::SetShapeOnModels(MDagPath* pPath, VynVeskNode* pNode) {
    namespace xs = exportshape_detail;
    if (!pPath || !pNode || pNode->GetShapeIndex() < 0 || pNode->mMeshMismatch) return;
    MStatus s;
    unsigned lChildren = pPath->childCount(&s);
    // The shape index picks a child of the host path, so it has to be below the child count: index
    // 0 on a path without children returns here.
    if (!s || static_cast<unsigned>(pNode->GetShapeIndex()) >= lChildren) return;
    MObject lShape = pPath->child(static_cast<unsigned>(pNode->GetShapeIndex()), &s);
    MObject lBlendObject;
    if (!s) return;
    if (!VynVeskUtility::GetDependencyOfThisType(&lShape, MFn::kBlendShape, &lBlendObject, MItDependencyGraph::kUpstream, MFn::kInvalid)) return;
    MFnBlendShapeDeformer lBlend(lBlendObject, &s);
    if (!s) return;
    MIntArray lIndices;
    MPlug lWeights = lBlend.findPlug("weight", &s);
    MObjectArray lBases;
    // The weight plug, the index list and the base list are all needed; if one cannot be read, the
    // node gets no shapes at all.
    if (!s || !lBlend.weightIndexList(lIndices) || !lBlend.getBaseObjects(lBases)) return;
    int const lWeightCount = static_cast<int>(lIndices.length());
    VynVeskNode* lRoot = static_cast<VynVeskNode*>(mRootNode);
    KString const lNodeName(pNode->GetNameWithoutNameSpacePrefix());

    for (int b = static_cast<int>(lBases.length()) - 1; b >= 0; --b) {
        MObject lBase = lBases[static_cast<unsigned>(b)];
        MDagPath lBasePath;
        if (!MDagPath::getAPathTo(lBase, lBasePath)) continue;
        // A blend shape can deform several bases, and this visit handles those whose path leads
        // back to pNode. A base belonging to another node is passed over here. Without this test
        // its targets would be added to the wrong geometry.
        if (GetNodeWithThisChildren(lRoot, &lBasePath) != pNode || !pNode->GetNodeAttribute()) continue;
        KVynGeometry* lGeometry = pNode->GetGeometry();
        if (!lGeometry) continue;
        // The flags live as long as one base, so a dialog can appear again for the next base. Both
        // cases of a missing target share lNoTargetShown and so show one dialog between them.
        bool lMultipleShown = false, lNoTargetShown = false, lInvalidShown = false;
        // First words of the geometry's shape names: a weight of a name
        // already there is not added again.
        std::unordered_set<std::string> lNames;
        // Shape index and value (percent) of each shape added.
        std::vector<std::pair<int, float>> lValues;
        for (int j = 0; j < lGeometry->GetShapeCount(); ++j) lNames.insert(xs::FirstWord(lGeometry->GetShapeName(j)));

        for (int i = 0; i < lWeightCount; ++i) {
            int const lIndex = lIndices[static_cast<unsigned>(i)];
            char lProgress[64];
            std::snprintf(lProgress, sizeof(lProgress), "processing %d of %d", i + 1, lWeightCount);
            VynVeskProgressMeter::Label(lProgress);
            // The loop counter i is a position in the list, lIndex the weight's logical index.
            // With indices 0, 2 and 5, the second pass (i = 1) reads element 2 while the progress
            // label says "processing 2 of 3".
            MPlug lElement = lWeights.elementByLogicalIndex(static_cast<unsigned>(lIndex), &s);
            if (!s) continue;
            // The node's host name (no "Model::" prefix) is what a weight
            // name can begin with.
            KString lShapeName(lElement.name().asChar());
            // A weight name that begins with the node's name gets an "s" at its end, so it cannot
            // equal the node's name: on a node "face", "face" becomes "faces" and "faceUp" becomes
            // "faceUps". An empty node name is excluded because a comparison over zero characters
            // would match every weight.
            if (!lNodeName.IsEmpty() && std::strncmp(lShapeName.ToChars(), lNodeName.ToChars(), lNodeName.GetLen()) == 0) lShapeName += "s";
            KString const lReadableName = VynVeskUtility::MakeItReadable(lShapeName);

            MObjectArray lTargets;
            lBlend.getTargets(lBase, lIndex, lTargets);
            if (lTargets.length() > 1) {
                xs::Warn(mLog,
                         KString("The BaseObject : ") + xs::ReadablePathOf(lBase) +
                             " has multiple targets affected by weight : " + lReadableName,
                         {"The plugin will only use the first target."}, lMultipleShown);
            }
            if (lTargets.length() == 0) {
                xs::Warn(mLog, KString("The TargetObject for weight slider : ") + lReadableName + " is not available in the scene.",
                         {xs::kDeleted, xs::kIgnoring}, lNoTargetShown);
                continue;
            }
            MObject lTarget = lTargets[0];
            MDagPath lTargetPath;
            VynVeskNode* lTargetNode = MDagPath::getAPathTo(lTarget, lTargetPath) ? GetNodeWithThisChildren(lRoot, &lTargetPath) : nullptr;
            if (!lTargetNode) {
                xs::Warn(mLog, KString("The TargetObject : ") + xs::ReadablePathOf(lTarget) + " is not available in the scene.",
                         {xs::kDeleted, xs::kIgnoring}, lNoTargetShown);
                continue;
            }
            // Listing comes before the name and vertex-count checks, so a target is listed even
            // when its weight is then skipped. The set's insert result keeps a node shared by
            // several weights from entering the array twice.
            if (mTargetShapeSet.insert(lTargetNode).second) mTargetShapes.Add(lTargetNode);
            if (lNames.count(lShapeName.ToChars())) continue;

            int const lCount = lGeometry->GetControlPointsCount();
            KVynGeometry* lTargetGeometry = lTargetNode->GetGeometry();
            // Points are copied index by index, so target and base must have the same count. A
            // base without control points is turned away with the same warning.
            if (lCount == 0 || !lTargetGeometry || lTargetGeometry->GetControlPointsCount() != lCount) {
                xs::Warn(mLog,
                         KString("The TargetObject : ") + xs::ReadablePathOf(lTarget) +
                             " number of vertices does not match the baseObject number of vertices.",
                         {xs::kIgnoring}, lInvalidShown);
                continue;
            }
            KVynShape* lNew = mManager.CreateKVynShape();
            if (!lNew) continue;
            // A negative index means the geometry did not take the shape. It is then still this
            // function's to destroy; after a successful add nothing here destroys it.
            int const lShapeIndex = lGeometry->AddShape(lNew, lShapeName.ToChars());
            if (lShapeIndex < 0) {
                xs::LogLine(mLog, (KString(xs::kWarningTitle) + ": the shape " + lReadableName + " could not be added to " + lNodeName +
                                   ": " + lGeometry->GetLastErrorString())
                                      .ToChars());
                xs::LogLine(mLog, "");
                mManager.DestroyKVynShape(lNew);
                continue;
            }
            lNames.insert(xs::FirstWord(lShapeName.ToChars()));

            // Points with the pivot difference; the fourth component stays.
            lNew->InitControlPoints(lCount);
            // The pointers are fetched after InitControlPoints, which prepares the new shape's
            // points for lCount entries.
            KVynVector4* lTo = lNew->GetControlPoints();
            KVynVector4 const* lFrom = lTargetGeometry->GetControlPoints();
            double const* lTargetPivot = lTargetNode->GetRelativePivot();
            double const* lBasePivot = pNode->GetRelativePivot();
            double lDiff[3];
            // Target points are relative to the target's own pivot, so the difference re-expresses
            // them against the base's pivot. With a target pivot x of 5 and a base pivot x of 2, a
            // point at x = 1 is stored as 1 + 3 = 4.
            for (int k = 0; k < 3; ++k) lDiff[k] = lTargetPivot[k] - lBasePivot[k];
            for (int p = 0; lTo && lFrom && p < lCount; ++p)
                for (int k = 0; k < 3; ++k) lTo[p][k] = lFrom[p][k] + lDiff[k];

            // Normals: as many as the target has, at most one per point.
            KVynVector4 const* lTargetNormals = lTargetGeometry->GetNormals();
            if (lGeometry->GetAttributeType() == KVynNodeAttribute::eMesh && lTargetNormals) {
                lNew->InitNormals(0);
                KVynVector4* lNormals = lNew->GetNormals();
                // The smaller of the two counts keeps the loop inside both arrays: 8 normals in
                // the new shape and 24 in the target copy 8. The pivot difference is not added,
                // since a shift leaves directions unchanged.
                int const lNormalCount = std::min(xs::NormalCount(*lNew), xs::NormalCount(*lTargetGeometry));
                for (int p = 0; lNormals && p < lNormalCount; ++p) lNormals[p] = lTargetNormals[p];
            }

            // The weight at the current time, in percent, in the default take.
            MFnAnimCurve lCurve(lElement, &s);
            // Whether a curve function set can be made from the weight plug decides between the
            // animated and the constant case. From here s is reused for reading the value, so
            // lAnimated has to be saved first.
            bool const lAnimated = static_cast<bool>(s);
            double lValue = 0.0;
            if (lAnimated) {
                lValue = lCurve.evaluate(MAnimControl::currentTime(), &s);
            } else {
                float lWeight = 0.0f;
                s = lElement.getValue(lWeight);
                lValue = lWeight;
            }
            // If the value could not be read, no channel is requested and the failure is logged
            // below. The shape itself stays on the geometry.
            KFCurve* lDefault = s ? lGeometry->GetShapeChannel(pNode->GetDefaultTakeNode(), lShapeIndex) : nullptr;
            if (lDefault) {
                // The channel holds percent: a host weight of 0.25 is stored as 25. The same
                // number goes into lValues for the node's other takes.
                lDefault->SetValue(static_cast<float>(lValue * 100.0));
                lValues.emplace_back(lShapeIndex, static_cast<float>(lValue * 100.0));
            } else {
                xs::LogLine(mLog, (KString(xs::kWarningTitle) + ": the weight of the shape " + lReadableName + " on " + lNodeName +
                                   " could not be read into its default take.")
                                      .ToChars());
                xs::LogLine(mLog, "");
            }
            if (!lAnimated || lCurve.numKeys() == 0) continue;
            // Keys are kept out of the default take, which holds the constant value set above. A
            // node still on its default take is switched to "Take 001" first, so the channel must
            // be fetched after this line.
            if (pNode->GetCurrentTakeNode() == pNode->GetDefaultTakeNode()) SetCurrentTakeOnNode(*pNode, xs::kTakeName);
            KFCurve* lChannel = lGeometry->GetShapeChannel(pNode->GetCurrentTakeNode(), lShapeIndex);
            if (!lChannel) {
                xs::LogLine(mLog, (KString(xs::kWarningTitle) + ": the animation of the shape " + lReadableName + " on " + lNodeName +
                                   " has no channel to go to; it is left out.")
                                      .ToChars());
                xs::LogLine(mLog, "");
                continue;
            }
            // The factor 100.0 matches the percent scale of the constant value, so keys and
            // default agree.
            SetFCurve(lCurve, *lChannel, false, 100.0);
        }
        // The node's other takes hold the value too where the weight has
        // no keys, as the transform's channels do: an import reads one take.
        KVynTakeNode* lDefaultTake = pNode->GetDefaultTakeNode();
        // This runs after the weight loop because that loop may switch the node to another take,
        // and because lValues is complete only then. The default take is skipped, as its values
        // are already set.
        for (int t = 0; !lValues.empty() && t < pNode->GetTakeNodeCount(); ++t) {
            KVynTakeNode* lTake = pNode->GetTakeNode(t);
            if (!lTake || lTake == lDefaultTake) continue;
            for (auto const& v : lValues) {
                KFCurve* c = lGeometry->GetShapeChannel(lTake, v.first);
                // A channel with keys is left alone, which protects the animation copied above. If
                // one weight of 40 percent is constant and another is keyed, the first gets 40 in
                // this take and the second keeps its keys.
                if (c && c->KeyGetCount() == 0) c->SetValue(v.second);
            }
        }
    }
}

}  // namespace vynsdk_400
