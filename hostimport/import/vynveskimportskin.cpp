// The import of skinning: additive links become host clusters with their
// members and weights, joint links one smooth skin cluster per geometry,
// with its geometry and bind matrices and its weights.
//
// Names reach the command language only through QuoteForCommand; link data
// from the file is checked before it addresses a control point; matrices
// are inverted only when their determinant allows it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "host/kvynpluginrenamingstrategy.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynveskdebug.h"
#include "host/vynveskhostinterface.h"
#include "host/vynveskmatrixops.h"
#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnodewalk.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnmatrixdata.h"
#include "vesk/mfnset.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"

namespace vynsdk_400 {

namespace {

// Walks the node tree children first, cleans each geometry's link data and then sorts the links of
// nodes new to the host by mode and driver. Additive links are turned into clusters on the spot;
// joint links go together to BuildSmoothBinding, which makes one skin by command, fills in its
// matrices and passes the weights on one influence at a time. The commands act on the host's
// selection, which is shared state: it is cleared and refilled around them, and their order
// matters. Failures do not end the import. They are logged and counted in members, which
// WarnDeformationLosses reports and resets, so it belongs after the walk.
char const kIgnoredText[] =
    "The following DAG nodes influence the skin in the source VYN file but because they are not of type Joint, they are ignored:";
char const kErrorsText[] = "The resulting skin operation may produce errors.";
char const kWait[] = "This may take a while. Please wait!";

VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }
bool ShowUI() { return Params().GetBoolParam(VynVeskUserParams::kImportShowUI); }

// The log is optional: with no log, or no line, nothing is written, so callers need no test of
// their own.
void Log(VynLogFile* pLog, char const* pLine) {
    if (pLog && pLine) *pLog += pLine;
}

// With the import's UI switched off the text is dropped here, which is why callers also write it
// to the log.
void ShowDialog(char const* pTitle, char const* pText) {
    if (!ShowUI()) return;
    VynVeskConfirmDialog::ShowMessage(pTitle, pText);
}

// Returns the command's status; many callers ignore it on purpose, for selection changes, and test
// it where a refusal loses data.
MStatus Run(KString const& pCommand) { return MGlobal::executeCommand(MString(pCommand.ToChars())); }

KString Quoted(MString const& pText) { return QuoteForCommand(pText.asChar()); }

// Row-major: element (i, j) is read from d[i * 4 + j], so the translation of a row-vector matrix,
// row 3, comes from d[12] to d[14].
void ToArray(KVynXMatrix const& pMatrix, double pOut[4][4]) {
    double const* d = pMatrix;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut[i][j] = d[i * 4 + j];
}

void ToArray(KVynMatrix const& pMatrix, double pOut[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut[i][j] = pMatrix.Get(i, j);
}

// The node's matrix in the first bind pose holding its initial name. The
// import's renaming leaves the poses naming their nodes without the class
// prefix, so that name is looked for when the initial name is not there.
bool PoseMatrixOf(KVynSdkManager& pManager, KVynNode* pNode, double pOut[4][4]) {
    // Both arrays are filled in step by GetBindPoseContaining: entry k names a pose and the node's
    // index inside that pose. Entry 0 of each is used, so they must be read with the same
    // subscript.
    KArrayTemplate<KVynPose*> lPoses;
    KArrayTemplate<int> lIndexes;
    if (!pNode) return false;
    // The second search runs only when the first finds nothing, so a pose that holds the full
    // initial name wins over one that holds the name without its prefix.
    if (!KVynPose::GetBindPoseContaining(pManager, pNode->GetInitialName(), lPoses, lIndexes) &&
        !KVynPose::GetBindPoseContaining(pManager, KVynPluginRenamingStrategy::NoPrefixName(pNode->GetInitialName()).ToChars(), lPoses, lIndexes))
        return false;
    if (lPoses.GetCount() == 0 || lIndexes.GetCount() == 0 || !lPoses[0]) return false;
    ToArray(lPoses[0]->GetMatrix(lIndexes[0]), pOut);
    // A matrix with an infinite or NaN element counts as no pose matrix. The callers then take
    // their other source, but pOut has been written by then, so it must not be read after a false
    // result.
    return VynVeskMatrixIsFinite(pOut);
}

bool SetMatrixPlug(MPlug& pPlug, double const pMatrix[4][4]) {
    double lFlat[16];
    VynVeskMatrixToFlat(pMatrix, lFlat);
    return VynVeskUtility::SetPlugMatrix(pPlug, lFlat, true);
}

int ControlPointCount(KVynGeometry* pGeometry) { return pGeometry ? pGeometry->GetControlPointsCount() : 0; }

// Deletes a skin cluster its binding could not complete.
void DeleteHalfBuilt(MObject& pSkin, VynLogFile* pLog) {
    // The command needs the node's name, and the name is copied first because the log line below
    // still uses it after the node is gone.
    MFnDependencyNode lNode(pSkin);
    KString lName(lNode.name().asChar());
    if (!Run(KString("delete ") + QuoteForCommand(lName.ToChars()))) MStatus(MStatus::kFailure).perror("Cannot delete the skin cluster.");
    Log(pLog, (KString("Skin cluster ") + lName + " removed: its binding could not be completed.").ToChars());
}

}  // namespace

// ---- Elements ------------------------------------------------------------------------------

void VynVeskImport::SortControlPointsOnSmoothSkin(KVynLink* pLink) {
    // Sorts index and weight as pairs, then writes both back into the link's own arrays, so a
    // weight stays with its point: indices 7, 2 with weights 0.1, 0.9 become 2, 7 with 0.9, 0.1.
    // The sort is stable, so entries that repeat an index keep their order. Fewer than two
    // entries, or a missing array, leave the link alone.
    if (!pLink) return;
    int const n = pLink->GetControlPointIndicesCount();
    int* lIndices = pLink->GetControlPointIndices();
    double* lWeights = pLink->GetControlPointWeights();
    if (n < 2 || !lIndices || !lWeights) return;
    std::vector<std::pair<int, double>> lPairs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) lPairs[static_cast<size_t>(i)] = std::make_pair(lIndices[i], lWeights[i]);
    std::stable_sort(lPairs.begin(), lPairs.end(), [](std::pair<int, double> const& a, std::pair<int, double> const& b) { return a.first < b.first; });
    for (int i = 0; i < n; ++i) {
        lIndices[i] = lPairs[static_cast<size_t>(i)].first;
        lWeights[i] = lPairs[static_cast<size_t>(i)].second;
    }
}

// Removes the pairs that cannot be used: an index outside 0 to pControlPointCount - 1, or a weight
// that is infinite or NaN. With 8 points and indices 3, 9, -1 two pairs go and pDropped is 2.
// Returns true when nothing was dropped, which includes a null link and a link without entries.
// Later code divides and addresses by these indices, so this has to run first.
bool VynVeskImport::KeepUsableControlPoints(KVynLink* pLink, int pControlPointCount, int& pDropped) {
    pDropped = 0;
    if (!pLink) return true;
    int const n = pLink->GetControlPointIndicesCount();
    int* lIndices = pLink->GetControlPointIndices();
    double* lWeights = pLink->GetControlPointWeights();
    if (n == 0 || !lIndices || !lWeights) return true;
    for (int i = 0; i < n; ++i) {
        bool const lBad = lIndices[i] < 0 || lIndices[i] >= pControlPointCount || !std::isfinite(lWeights[i]);
        // Marked past every control point, then dropped in one pass.
        if (lBad) {
            // The removal below tests only whether an index is below the count. A negative index
            // would pass that test, and so would a good index with a NaN weight; INT_MAX makes
            // both fail it.
            lIndices[i] = INT_MAX;
            ++pDropped;
        }
    }
    if (pDropped > 0) pLink->KeepControlPointIndicesBelow(pControlPointCount);
    return pDropped == 0;
}

// Merges the link's indices into pElements, which must be sorted already, as this method leaves
// it; an empty list is a valid start. The link's indices are sorted in a copy, so the link keeps
// its order. [1, 3] merged with 3, 2 gives [1, 2, 3]: a point moved by several joints is listed
// once.
void VynVeskImport::FillClusterElements(KArrayTemplate<int>& pElements, KVynLink* pLink) {
    if (!pLink) return;
    int const n = pLink->GetControlPointIndicesCount();
    int const* lIndices = pLink->GetControlPointIndices();
    std::vector<int> lNew(lIndices, lIndices + n);
    if (!std::is_sorted(lNew.begin(), lNew.end())) std::sort(lNew.begin(), lNew.end());
    std::vector<int> lOld(pElements.GetArray(), pElements.GetArray() + pElements.GetCount());
    std::vector<int> lOut;
    lOut.reserve(lOld.size() + lNew.size());
    std::merge(lOld.begin(), lOld.end(), lNew.begin(), lNew.end(), std::back_inserter(lOut));
    lOut.erase(std::unique(lOut.begin(), lOut.end()), lOut.end());
    pElements.Clear();
    for (int v : lOut) pElements.Add(v);
}

// Turns a sorted list without duplicates, as FillClusterElements leaves it, into runs of
// consecutive numbers: 2, 3, 4, 7 gives the ranges 2-4 and 7-7. The ranges are allocated here and
// the caller must delete them.
void VynVeskImport::GroupElementsByRange(KArrayTemplate<int>& pElements, KArrayTemplate<ElementRange*>& pRanges) {
    int const n = pElements.GetCount();
    if (n == 0) return;
    int lFirst = pElements[0];
    // The loop takes one turn more than there are elements: at i == n there is no next element to
    // continue the run, so the last range is closed there. The test of i < n comes first to keep
    // that turn from reading past the end.
    for (int i = 1; i <= n; ++i) {
        if (i < n && pElements[i] == pElements[i - 1] + 1) continue;
        ElementRange* r = new ElementRange;
        r->mFirst = lFirst;
        r->mLast = pElements[i - 1];
        pRanges.Add(r);
        if (i < n) lFirst = pElements[i];
    }
}

// Scales the weights inside the links so that each point's weights sum to 1. Two links that give a
// point 0.2 and 0.6 have the sum 0.8 and end with 0.25 and 0.75. The sums are complete before a
// weight is changed; dividing during the first pass would mix old and new values.
void VynVeskImport::PreNormalize(KVynGeometry* pGeometry) {
    if (!pGeometry) return;
    int const lCount = ControlPointCount(pGeometry);
    if (lCount <= 0) return;
    // One pass over the links: per control point its weights' sum and count.
    std::vector<double> lSums(static_cast<size_t>(lCount), 0.0);
    std::vector<int> lEntries(static_cast<size_t>(lCount), 0);
    std::vector<KVynLink*> lLinks;
    for (int l = 0; l < pGeometry->GetLinkCount(); ++l) {
        KVynLink* lLink = pGeometry->GetLink(l);
        if (!lLink || !lLink->GetLink()) continue;
        // Additive links are left out of the sums, as their weights are those of clusters and are
        // no share of a skin.
        if (lLink->GetLinkMode() != KVynLink::kLinkNormalize && lLink->GetLinkMode() != KVynLink::kLinkTotal1) continue;
        lLinks.push_back(lLink);
        int const* lIndices = lLink->GetControlPointIndices();
        double const* lWeights = lLink->GetControlPointWeights();
        for (int k = 0; k < lLink->GetControlPointIndicesCount(); ++k) {
            int const i = lIndices[k];
            // The same test stands in the second pass. Both must skip the same entries, or a
            // weight would be divided by a sum it had no part in.
            if (i < 0 || i >= lCount || !std::isfinite(lWeights[k])) continue;
            lSums[static_cast<size_t>(i)] += lWeights[k];
            ++lEntries[static_cast<size_t>(i)];
        }
    }
    int const lStep = std::max(1, lCount / 100);
    for (int i = 0; i < lCount; i += lStep) {
        char lText[48];
        // The product is taken in 64 bits because i * 100 overflows an int from about 21.5 million
        // points on. The + 1 makes the display start at 1 %.
        snprintf(lText, sizeof lText, "Preparing...%d %%", static_cast<int>(static_cast<int64_t>(i) * 100 / lCount) + 1);
        VynVeskProgressMeter::Activate(lText);
    }
    for (KVynLink* lLink : lLinks) {
        int const* lIndices = lLink->GetControlPointIndices();
        double* lWeights = lLink->GetControlPointWeights();
        for (int k = 0; k < lLink->GetControlPointIndicesCount(); ++k) {
            int const i = lIndices[k];
            if (i < 0 || i >= lCount || !std::isfinite(lWeights[k])) continue;
            size_t const p = static_cast<size_t>(i);
            // A point with one entry is bound fully to it: 0.4 becomes 1. Weights of 0 or less,
            // and of 1 or more, stay as they are. The count is of entries, not of links, so a link
            // that lists a point twice counts as two.
            if (lEntries[p] == 1) {
                if (lWeights[k] > 0.0 && lWeights[k] < 1.0) lWeights[k] = 1.0;
            } else if (lEntries[p] > 1 && lSums[p] != 0.0) {
                // A sum of 0 cannot be normalised: the weights stay.
                lWeights[k] /= lSums[p];
            }
        }
    }
}

// ---- The pass ------------------------------------------------------------------------------

bool VynVeskImport::InSceneTree(KVynNode* pNode) {
    // The set is filled at the first question and then answers for the rest of the pass, which
    // saves a tree walk per link. Nodes added to the tree later are not seen until
    // WarnDeformationLosses empties the set. Without a root node the answer is false.
    if (mTreeNodes.empty() && mRootNode) {
        KVynNodeWalk(mRootNode, [this](KVynNode* pNode) {
            mTreeNodes.insert(pNode);
            return true;
        });
    }
    // The pointer is looked up and not followed, so a node that is not in the tree is never read
    // here.
    return mTreeNodes.count(pNode) != 0;
}

// Handles pNode and its whole subtree. For each geometry the link data is cleaned first; a node
// that is new to the host then gets its clusters and after them its skin. Problems are logged and
// counted, not returned.
void VynVeskImport::BuildClusterInformation(KVynNode* pNode) {
    if (!pNode) return;
    // Children first (last to first), then the node: an explicit post-order.
    std::vector<std::pair<KVynNode*, bool>> lWork;
    // Takes over the member's buffer to reuse its memory from call to call; it is handed back at
    // the end. The walk keeps its own stack, so a deep tree does not use up the call stack.
    lWork.swap(mPostOrderStack);
    lWork.clear();
    lWork.emplace_back(pNode, false);
    while (!lWork.empty()) {
        std::pair<KVynNode*, bool> lTop = lWork.back();
        lWork.pop_back();
        // The flag tells the two visits apart. On the first the node goes back on the stack marked
        // true, beneath its children, so it comes up again once they are done. A node A with
        // children B and C is handled as C, B, A.
        if (!lTop.second) {
            lWork.emplace_back(lTop.first, true);
            // Pushed first to last, so the last child is handled first.
            for (int i = 0; i < lTop.first->GetChildCount(); ++i)
                if (KVynNode* c = lTop.first->GetChild(i)) lWork.emplace_back(c, false);
            continue;
        }
        VynVeskNode* lNode = dynamic_cast<VynVeskNode*>(lTop.first);
        KVynGeometry* lGeometry = lTop.first->GetGeometry();
        // Every link of the scene keeps only pairs its geometry has, whether
        // or not the geometry or the link reaches the host.
        if (lGeometry) {
            int const lPoints = ControlPointCount(lGeometry);
            for (int l = 0; l < lGeometry->GetLinkCount(); ++l) {
                KVynLink* lLink = lGeometry->GetLink(l);
                if (lLink && lLink->GetLink() && !InSceneTree(lLink->GetLink())) {
                    // A driver the scene does not hold: the name stays, the node goes.
                    lLink->SetLinkName(lLink->GetLinkName().ToChars());
                    ++mUnlinkedDrivers;
                    Log(mLog, (KString("Link of ") + lLink->GetLinkName() + " on " + lTop.first->GetName() +
                               ": its node is not in the scene; the link is left out.").ToChars());
                }
                // Set anew for each link, so the log line names this link's count while
                // mDroppedLinkPoints collects the total.
                int lDropped = 0;
                if (KeepUsableControlPoints(lLink, lPoints, lDropped)) continue;
                mDroppedLinkPoints += lDropped;
                // A link whose node was taken away above has no node to name, so its stored link
                // name is used.
                KString const lDriver = lLink->GetLink() ? KString(lLink->GetLink()->GetName()) : lLink->GetLinkName();
                Log(mLog, (KString("Link of ") + lDriver + " on " + lTop.first->GetName() + ": " + KString(lDropped) +
                           " control point(s) outside the geometry or with a weight that is not a number dropped.").ToChars());
            }
        }
        // A node paired with an existing host node stops here and gets no new deformer; its link
        // data has been cleaned all the same. The tests are in this order because the later ones
        // follow the pointers checked by the earlier ones.
        if (!lNode || !lGeometry || lNode->mMatched || lGeometry->GetLinkCount() == 0) continue;
        MDagPath* lPath = lNode->GetDagPath();
        if (!lPath || !lPath->isValid()) continue;
        KString const lShortName = lNode->GetNameWithoutNameSpacePrefix();
        VynVeskProgressMeter::Activate(lShortName.ToChars());

        // Each remaining link goes to one list. The additive mode is tested before the driver's
        // type, so an additive link makes a cluster even when its driver is a joint. Other links
        // need a joint as driver, and those without one are only reported.
        KArrayTemplate<KVynLink*> lJoints, lClusters, lIgnored;
        for (int l = 0; l < lGeometry->GetLinkCount(); ++l) {
            KVynLink* lLink = lGeometry->GetLink(l);
            if (!lLink || !lLink->GetLink()) continue;
            KVynLink::ELinkMode const lMode = lLink->GetLinkMode();
            if (lMode == KVynLink::kLinkTotal1) continue;
            // A compensation link stands for the parent's share of a cluster
            // the file holds already; the export writes it again from that
            // cluster. Made into a cluster, it would deform twice.
            if (lMode == KVynLink::kLinkAdditive && lLink->GetUserData().CompareNoCase("CompensationCluster") == 0)
                continue;
            if (lMode == KVynLink::kLinkAdditive)
                lClusters.Add(lLink);
            else if (IsJoint(lLink->GetLink()))
                lJoints.Add(lLink);
            else
                lIgnored.Add(lLink);
        }
        VynVeskProgressMeter::Activate(kWait);

        // Two kinds of failure are kept apart in this loop: a cluster that cannot be found or made
        // is counted and the next one is tried, while lStop ends the work on this geometry, its
        // skin included.
        bool lStop = false;
        for (int j = 0; j < lClusters.GetCount() && !lStop; ++j) {
            KVynLink* lLink = lClusters[j];
            VynVeskNode* lLinkNode = static_cast<VynVeskNode*>(lLink->GetLink());
            Run("select -cl");
            MObject lCluster;
            KString lClusterName;
            MDagPath* lLinkPath = lLinkNode->GetDagPath();
            // The driver is a cluster handle already, either as imported or because an earlier
            // link made its cluster below. That cluster is used again, so one handle can deform
            // several geometries.
            if (lLinkPath && lLinkPath->hasFn(MFn::kClusterHandle) && lLinkNode->mClusterName.length() > 0) {
                KString lName(lLinkNode->mClusterName.asChar());
                // The name is looked up with "_" for each blank, since that is how a name with
                // blanks is spelled in the host.
                VynVeskUtility::Replace(lName, " ", "_");
                MSelectionList lList;
                if (!lList.add(MString(lName.ToChars())) || !lList.getDependNode(0, lCluster)) {
                    MStatus(MStatus::kFailure).perror("Cannot find cluster link.");
                    Log(mLog, (KString("The cluster of ") + lLinkNode->GetName() + " on " + lNode->GetName() + " is not in the host: its weights are lost.").ToChars());
                    ++mLostClusters;
                }
            } else {
                // Clears the selection so that the cluster command does not pick up objects that
                // happen to be selected. Its members are added through the set further down.
                Run("select -cl");
                KString lCommand = KString("cluster -n ") + QuoteForCommand(lLinkNode->GetNameWithoutNameSpacePrefix().ToChars());
                if (lLink->GetUserData().CompareNoCase("WeightedRelativeCluster") == 0) lCommand += " -rel ";
                // The driver serves as both names after -wn. Its path is preferred, being the
                // shortest one that is still unique; the plain name is the fallback for a driver
                // without a path.
                KString const lWeighted = lLinkPath ? Quoted(lLinkPath->partialPathName()) : QuoteForCommand(lLinkNode->GetNameWithoutNameSpacePrefix().ToChars());
                lCommand += KString(" -bf -bs 1.0  -wn ") + lWeighted + "  " + lWeighted;
                MStringArray lResult;
                // The command must return two names, the cluster in lResult[0] and its handle in
                // lResult[1]. Both are read below, so a result of another length counts as a
                // failure.
                if (!MGlobal::executeCommand(MString(lCommand.ToChars()), lResult) || lResult.length() != 2) {
                    MStatus(MStatus::kFailure).perror("Cannot create the cluster.");
                    Log(mLog, (KString("Cannot create the cluster of ") + lLinkNode->GetName() + ".").ToChars());
                    ++mLostClusters;
                    continue;
                }
                MSelectionList lList;
                if (!lList.add(lResult[0]) || !lList.getDependNode(0, lCluster)) {
                    MStatus(MStatus::kFailure).perror("Cannot create the cluster.");
                    ++mLostClusters;
                    continue;
                }
                MSelectionList lHandle;
                MDagPath lHandlePath;
                if (lHandle.add(lResult[1]) && lHandle.getDagPath(0, lHandlePath)) lLinkNode->SetDagPath(&lHandlePath);
                // Recorded for the next link with this driver: together with the handle path set
                // above it makes that link take the reuse branch.
                lLinkNode->mClusterName = lResult[0];
            }
            // Reached with a null object when the recorded cluster was not found. The loss has
            // been counted there, so nothing is added here.
            if (lCluster.isNull()) continue;
            MFnDependencyNode lClusterFn(lCluster);
            lClusterName = lClusterFn.name().asChar();
            // The deformer set the cluster's "message" feeds.
            MObject lSet;
            MPlug lMessage = lClusterFn.findPlug("message");
            MPlugArray lTargets;
            lMessage.connectedTo(lTargets, false, true);
            if (lTargets.length() > 0) lSet = lTargets[0].node();
            if (lSet.isNull() || !lSet.hasFn(MFn::kSet)) {
                // The rest of this geometry's deformation is not made.
                int const lLeft = lClusters.GetCount() - j;
                Log(mLog, (KString("The cluster ") + lClusterFn.name().asChar() + " has no deformer set: " + KString(lLeft) +
                           " cluster(s) and the skin of " + lNode->GetName() + " are not made.").ToChars());
                mLostClusters += lLeft;
                if (lJoints.GetCount() > 0) ++mLostSkins;
                lStop = true;
                break;
            }
            Run("select -cl");
            // bindPreMatrix: the inverse of TransformLink, refused when singular.
            KVynXMatrix lTL;
            lLink->GetTransformLinkMatrix(lTL);
            double lM[4][4], lInverse[4][4];
            ToArray(lTL, lM);
            MPlug lBindPre;
            // Without an inverse the plug is not touched, and the cluster still gets its members
            // and weights.
            if (!VynVeskMatrixInverse(lM, lInverse)) {
                Log(mLog, (KString("The link matrix of ") + lLinkNode->GetName() + " is singular: its cluster keeps its bind matrix.").ToChars());
            } else if (VynVeskUtility::GetPlug(lClusterFn, "bindPreMatrix", lBindPre)) {
                SetMatrixPlug(lBindPre, lInverse);
            }
            char lPass[48];
            snprintf(lPass, sizeof lPass, "Pass %d of %d", j + 1, lClusters.GetCount());
            VynVeskProgressMeter::Activate(lPass);
            KString const lGeometryName = Quoted(lPath->partialPathName());
            KString const lClusterArg = QuoteForCommand(lClusterName.ToChars());
            int const n = lLink->GetControlPointIndicesCount();
            int const* lIndices = lLink->GetControlPointIndices();
            double const* lWeights = lLink->GetControlPointWeights();
            KVynNodeAttribute::EAttributeType const lType = lGeometry->GetAttributeType();
            MFnSet lSetFn(lSet);
            if (lType == KVynNodeAttribute::eMesh) {
                MSelectionList lMembers;
                KString const lBase(lPath->partialPathName().asChar());
                // The points are made members of the deformer set before their weights are given,
                // as the cluster deforms the members of its set. The names go to the selection
                // list unquoted, since they do not pass through the command language.
                for (int k = 0; k < n; ++k) lMembers.add(MString((lBase + ".vtx[" + KString(lIndices[k]) + "]").ToChars()));
                DebugCheckStatus(lSetFn.addMembers(lMembers), "Cannot add deformed vertex in Cluster deformation list.");
                // One command covers a run of consecutive indices with matching weights: points 4,
                // 5, 6 at 0.5 go out as ".vtx[4:6]". The run needs neighbouring entries, so
                // unsorted indices still work and just give more commands.
                for (int k = 0; k < n;) {
                    int e = k;
                    while (e + 1 < n && lIndices[e + 1] == lIndices[e] + 1 && std::fabs(lWeights[e + 1] - lWeights[e]) <= 1e-5) ++e;
                    KString lComponent = QuoteForCommand((lBase + ".vtx[" + KString(lIndices[k]) + (e > k ? KString(":") + KString(lIndices[e]) : KString()) + "]").ToChars());
                    char lWeight[40];
                    snprintf(lWeight, sizeof lWeight, "%lf", lWeights[k]);
                    if (!Run(KString("percent -v ") + lWeight + " " + lClusterArg + "  " + lComponent)) {
                        // The host refused the geometry or the weights: the rest is lost.
                        Log(mLog, (KString("The host refused the weights of cluster ") + lClusterName + " on " + lNode->GetName() + ": " +
                                   KString(n - k) + " point weight(s) lost.").ToChars());
                        // Entries before k have been accepted and stay. With 100 entries and a
                        // refusal at k = 40, 60 are counted as lost; after this the loop ends, so
                        // no later run is tried.
                        mLostClusterWeights += n - k;
                        break;
                    }
                    k = e + 1;
                }
            } else if (lType == KVynNodeAttribute::eNurb || lType == KVynNodeAttribute::ePatch) {
                KVynGeometryConverter* lConverter = nullptr;
                KVynNurb* lNurb = nullptr;
                if (lType == KVynNodeAttribute::ePatch) {
                    // A patch is converted to a NURBS surface to learn its U count, which splits
                    // the indices below. The weights still come from the patch's own links.
                    lConverter = mManager.CreateKVynGeometryConverter();
                    lNurb = lConverter ? lConverter->ConvertPatchToNurb(static_cast<KVynPatch*>(lGeometry)) : nullptr;
                } else {
                    lNurb = static_cast<KVynNurb*>(lGeometry);
                }
                int const lU = lNurb ? lNurb->GetUCount() : 0;
                // Guards the division and the remainder below, and also covers a patch that could
                // not be converted.
                if (lU <= 0) {
                    Log(mLog, (KString("The surface of ") + lNode->GetName() + " has no CV in U: its cluster gets no weights.").ToChars());
                    mLostClusterWeights += n;
                } else {
                    KString const lBase(lPath->partialPathName().asChar());
                    for (int k = 0; k < n; ++k) {
                        // The index runs fastest along U, so the quotient is the row and the
                        // remainder the place in the row: with a U count of 4, index 6 becomes
                        // cv[1][2]. The file's U is therefore the second subscript of the host's
                        // name.
                        int const u = lIndices[k] / lU, v = lIndices[k] % lU;
                        KString const lCv = lBase + ".cv[" + KString(u) + "][" + KString(v) + "]";
                        MSelectionList lMember;
                        if (!lMember.add(MString(lCv.ToChars())) || !lSetFn.addMembers(lMember))
                            MStatus(MStatus::kFailure).perror("Cannot create the CV cluster weight.");
                        char lWeight[40];
                        snprintf(lWeight, sizeof lWeight, "%lf", lWeights[k]);
                        if (!Run(KString("percent -v ") + lWeight + "  " + lClusterArg + "  " + QuoteForCommand(lCv.ToChars()))) {
                            Log(mLog, (KString("The host refused the weight of cluster ") + lClusterName + " at " + lCv + ".").ToChars());
                            ++mLostClusterWeights;
                        }
                    }
                }
                // A converter exists only for a patch, so the surface destroyed here is the
                // temporary one. For a NURBS node lNurb is the scene's own geometry and must stay.
                if (lConverter) {
                    if (lNurb) mManager.DestroyKVynNodeAttribute(lNurb);
                    mManager.DestroyKVynGeometryConverter(lConverter);
                }
            }
        }
        if (lStop) continue;

        if (lJoints.GetCount() > 0) {
            // The node's clusters are finished at this point, so the skin is the last deformer
            // added to the geometry. The joint list keeps the order of the links, on which the
            // matrices and influences rely.
            BuildSmoothBinding(lNode, mLog, &mManager, &lJoints);
            if (lIgnored.GetCount() > 0) {
                Log(mLog, kIgnoredText);
                for (int i = 0; i < lIgnored.GetCount(); ++i) Log(mLog, lIgnored[i]->GetLink()->GetNameWithoutNameSpacePrefix().ToChars());
                Log(mLog, kErrorsText);
                // The line breaks are written as a backslash and an n, for the command language to
                // turn into breaks when it shows the dialog.
                KString lText = KString(kIgnoredText) + "\\n\\n";
                int const lCount = lIgnored.GetCount();
                // Three names go on a row: r is the index of the row's first name, and i < lCount
                // ends a row that is not full.
                for (int r = 0; r < lCount + 3; r += 3) {
                    lText += "        ";
                    for (int i = r; i < r + 3 && i < lCount; ++i) {
                        lText += lIgnored[i]->GetLink()->GetNameWithoutNameSpacePrefix();
                        if (i < lCount - 1) lText += ", ";
                    }
                    lText += "\\n";
                }
                lText += KString("\\n") + kErrorsText + "\\n";
                ShowDialog("VYN import error", lText.ToChars());
            }
        }
    }
    mPostOrderStack.swap(lWork);
}

// Gives the user at most two warnings, one for link data dropped from the file and one for
// deformers or weights the import could not make. The counters are cleared on the way, so a second
// call without new losses stays silent.
void VynVeskImport::WarnDeformationLosses() {
    KString lKinds;
    auto lAdd = [&lKinds](int32_t pCount, char const* pKind) {
        // Kinds with a count of 0 are left out. The comma is written before an entry and only when
        // one precedes it, so lKinds stays empty when nothing was lost, which the test near the
        // end relies on.
        if (pCount <= 0) return;
        if (lKinds.GetLen() > 0) lKinds += ", ";
        lKinds += KString(pCount) + " " + pKind;
    };
    lAdd(mLostClusters, "cluster(s)");
    lAdd(mLostClusterWeights, "cluster point weight(s)");
    lAdd(mLostSkins, "skin(s)");
    lAdd(mLostSkinWeights, "skin influence weight list(s)");
    // Cleared before the early return below; otherwise the next import would start with this one's
    // counts.
    mLostClusters = mLostClusterWeights = mLostSkins = mLostSkinWeights = 0;
    // The tree is walked again by the next import.
    mTreeNodes.clear();
    if (mDroppedLinkPoints > 0 || mUnlinkedDrivers > 0) {
        KString lDropped;
        if (mDroppedLinkPoints > 0)
            lDropped = KString(std::to_string(mDroppedLinkPoints).c_str()) +
                       " link control point(s) outside their geometry or with a weight that is not a number";
        if (mUnlinkedDrivers > 0) {
            if (lDropped.GetLen() > 0) lDropped += ", ";
            lDropped += KString(std::to_string(mUnlinkedDrivers).c_str()) + " link(s) whose node is not in the scene";
        }
        KString const lText = KString("VYN import: dropped ") + lDropped + " (see vynvesklog.txt).";
        Log(mLog, lText.ToChars());
        MGlobal::displayWarning(MString(lText.ToChars()));
        mDroppedLinkPoints = mUnlinkedDrivers = 0;
    }
    if (lKinds.GetLen() == 0) return;
    KString const lText = KString("VYN import: deformation lost: ") + lKinds + " (the host refused them; see vynvesklog.txt).";
    Log(mLog, lText.ToChars());
    MGlobal::displayWarning(MString(lText.ToChars()));
}

// ---- Smooth skin ---------------------------------------------------------------------------

void VynVeskImport::BuildSmoothBinding(VynVeskNode* pNode, VynLogFile* pLog, KVynSdkManager* pManager, KArrayTemplate<KVynLink*>* pJointLinks) {
    // Builds the skin in a fixed order: check the influences, prepare the weights, make the
    // cluster by command, find it again, set its matrices, then replace its weights. Up to the
    // command a failure leaves the host untouched. After the cluster has been found, a failure in
    // the matrices deletes it, so that no skin with half its bind data stays behind.
    if (!pNode || !pJointLinks || pJointLinks->GetCount() == 0 || !pManager) return;
    KVynGeometry* lGeometry = pNode->GetGeometry();
    MDagPath* lNodePath = pNode->GetDagPath();
    if (!lGeometry || !lNodePath) return;
    VynVeskProgressMeter::Activate(pNode->GetName());
    // Extended as a copy: the node's own path must go on pointing at the transform, whose children
    // are searched for the skin cluster below.
    MDagPath lShape(*lNodePath);
    DebugCheckStatus(lShape.extendToShape(), "extendToShape");
    VynVeskProgressMeter::Activate(kWait);
    bool const lNurbs = lGeometry->GetAttributeType() == KVynNodeAttribute::eNurb;
    int const lUCount = lNurbs ? static_cast<KVynNurb*>(lGeometry)->GetUCount() : 0;
    if (lNurbs && lUCount <= 0) {
        Log(pLog, (KString("The surface of ") + pNode->GetName() + " has no CV in U: it is not skinned.").ToChars());
        ++mLostSkins;
        return;
    }

    KString lJointList, lParentName;
    KArrayTemplate<int> lElements;
    int const lCount = pJointLinks->GetCount();
    for (int j = 0; j < lCount; ++j) {
        KVynLink* lLink = (*pJointLinks)[j];
        int const* lIndices = lLink->GetControlPointIndices();
        // Checking first saves the copy and sort for links that are in order already, which is the
        // cheap case.
        if (!std::is_sorted(lIndices, lIndices + lLink->GetControlPointIndicesCount())) SortControlPointsOnSmoothSkin(lLink);
        VynVeskNode* lLinkNode = static_cast<VynVeskNode*>(lLink->GetLink());
        double lPose[4][4];
        if (Params().GetBoolParam(KVynUserParams::kImportNullsToPivot) && PoseMatrixOf(*pManager, lLinkNode, lPose)) {
            KVynXMatrix lTL;
            double* d = lTL;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) d[r * 4 + c] = lPose[r][c];
            lLink->SetTransformLinkMatrix(lTL);
        }
        MDagPath* lLinkPath = lLinkNode->GetDagPath();
        // One influence without a host node gives up the whole skin. Leaving the joint out would
        // shift the numbering, as the list of links and the cluster's bind matrices are matched by
        // position.
        if (!lLinkPath || !lLinkPath->isValid()) {
            Log(pLog, (KString("The skin of ") + pNode->GetName() + " is not made: its influence " + lLinkNode->GetName() +
                       " is not in the host scene.").ToChars());
            ++mLostSkins;
            return;
        }
        lJointList += Quoted(lLinkPath->partialPathName());
        lJointList += " ";
        // Remembers that the geometry hangs below one of its own joints: it would then be moved by
        // the joint as a child and as a skin. The skin is made anyway, with a warning.
        if (lLinkNode == pNode->GetParent()) lParentName = lLinkPath->partialPathName().asChar();
        // Collects the union of the points of all joint links; points that no joint moves are not
        // put under the skin.
        FillClusterElements(lElements, lLink);
    }
    // Changes the weights in the links themselves, so it has to come before they are sent to the
    // host.
    if (Params().GetBoolParam(VynVeskUserParams::kImportForceWeightNormalize)) PreNormalize(lGeometry);
    if (lParentName.GetLen() > 0) {
        KString const lText = KString("The skin is parented to the deforming bone (") + lParentName + "). Inconsistent behaviour may occur.";
        Log(pLog, (KString("Warning: ") + lText).ToChars());
        ShowDialog("VYN import warning", lText.ToChars());
    }

    // The component argument, every name quoted.
    KString const lFull(lNodePath->fullPathName().asChar());
    KString lComponents;
    if (lNurbs) {
        for (int i = 0; i < lElements.GetCount(); ++i) {
            // The U count was checked at the top, so the division is defined. CVs are named one by
            // one, while mesh points are grouped into ranges to keep the command short.
            int const e = lElements[i];
            lComponents += " ";
            lComponents += QuoteForCommand((lFull + ".cv[" + KString(e / lUCount) + "][" + KString(e % lUCount) + "]").ToChars());
        }
    } else {
        KArrayTemplate<ElementRange*> lRanges;
        GroupElementsByRange(lElements, lRanges);
        for (int i = 0; i < lRanges.GetCount(); ++i) {
            ElementRange const* r = lRanges[i];
            KString lName = lFull + ".vtx[" + KString(r->mFirst);
            if (r->mLast != r->mFirst) lName += KString(":") + KString(r->mLast);
            lName += "]";
            lComponents += " ";
            lComponents += QuoteForCommand(lName.ToChars());
            delete r;
        }
    }
    // The joints are selected first and the points added after them, and the new skin cluster is
    // made from that selection. Since -tgl toggles, it must start from an empty selection; an
    // object still selected would be taken out instead of added.
    Run("select -cl");
    Run(KString("select -tgl ") + lJointList);
    Run(KString("select -tgl ") + lComponents);
    MStatus const lMade = Run("newSkinCluster \"-toSelectedBones -mi 5 -dr 4\"");
    Run("select -cl");
    if (!lMade) {
        Log(pLog, (KString("The host refused the skin of ") + pNode->GetName() + ".").ToChars());
        ++mLostSkins;
        return;
    }

    // The new skin cluster: upstream of one of the transform's shapes.
    MObject lSkinObject;
    // The command's result is not read, so the new cluster is searched for upstream of each child,
    // from the last to the first, up to the first hit.
    for (int c = static_cast<int>(lNodePath->childCount()) - 1; c >= 0; --c) {
        MObject lChild = lNodePath->child(static_cast<unsigned>(c));
        if (VynVeskUtility::GetDependencyOfThisType(&lChild, MFn::kSkinCluster, &lSkinObject, MItDependencyGraph::kUpstream, MFn::kInvalid)) break;
    }
    MStatus s;
    MFnSkinCluster lSkin(lSkinObject, &s);
    if (lSkinObject.isNull() || !s) {
        s.perror("Cannot find smooth binding node.");
        Log(pLog, (KString("The skin cluster of ") + pNode->GetName() + " is not found in the host: its weights are lost.").ToChars());
        ++mLostSkins;
        return;
    }
    MPlug lBindPre = lSkin.findPlug("bindPreMatrix", &s);
    // There must be one bind matrix per joint link, because matrix n is written for link n below.
    // Another count means that the host took the joints differently, and the matrices would land
    // on the wrong influences.
    if (!s || lBindPre.numElements() != static_cast<unsigned>(lCount)) {
        Log(pLog, (KString("The skin cluster of ") + pNode->GetName() + " does not hold one bind matrix per joint.").ToChars());
        DeleteHalfBuilt(lSkinObject, pLog);
        ++mLostSkins;
        return;
    }

    // G: the node's global matrix, or its bind-pose matrix.
    double lG[4][4], lGi[4][4];
    // The bind pose is preferred because it holds the place the geometry had when it was bound;
    // the current global matrix stands in when there is no usable pose.
    if (!PoseMatrixOf(*pManager, pNode, lG)) ToArray(pNode->GetGlobalMatrix(KVynNode::kDestinationPivotSet, false), lG);
    if (!VynVeskMatrixInverse(lG, lGi)) {
        Log(pLog, (KString("The geometry matrix of ") + pNode->GetName() + " is singular: its skin is not made.").ToChars());
        DeleteHalfBuilt(lSkinObject, pLog);
        ++mLostSkins;
        return;
    }
    MPlug lGeomPlug = lSkin.findPlug("geomMatrix", &s);
    if (s) SetMatrixPlug(lGeomPlug, lG);
    for (int n = 0; n < lCount; ++n) {
        KVynLink* lLink = (*pJointLinks)[n];
        VynVeskNode* lLinkNode = static_cast<VynVeskNode*>(lLink->GetLink());
        double lM[4][4];
        double lP[4][4];
        if (PoseMatrixOf(*pManager, lLinkNode, lP)) {
            // With a pose for the joint, its bind matrix is simply the inverse of the pose matrix;
            // the link's own matrices are not used.
            if (!VynVeskMatrixInverse(lP, lM)) {
                Log(pLog, (KString("The bind pose of ") + lLinkNode->GetName() + " is singular: the skin of " + pNode->GetName() + " is not made.").ToChars());
                DeleteHalfBuilt(lSkinObject, pLog);
                ++mLostSkins;
                return;
            }
        } else {
            KVynXMatrix lTX, lTLX;
            lLink->GetTransformMatrix(lTX);
            lLink->GetTransformLinkMatrix(lTLX);
            double lT[4][4], lTL[4][4], lTLi[4][4], lTmp[4][4];
            ToArray(lTX, lT);
            ToArray(lTLX, lTL);
            if (!VynVeskMatrixIsFinite(lT) || !VynVeskMatrixInverse(lTL, lTLi)) {
                Log(pLog, (KString("The link matrix of ") + lLinkNode->GetName() + " is singular: the skin of " + pNode->GetName() + " is not made.").ToChars());
                DeleteHalfBuilt(lSkinObject, pLog);
                ++mLostSkins;
                return;
            }
            // M is the inverse of G, times the link's Transform, times the inverse of
            // TransformLink. When Transform equals G the first two cancel, and M is just the
            // inverse of TransformLink; otherwise the product carries the difference between the
            // geometry matrix in use and the one the link was stored with.
            VynVeskMatrixProduct(lGi, lT, lTmp);
            VynVeskMatrixProduct(lTmp, lTLi, lM);
            double lMi[4][4];
            MPlug lBindPose;
            // The joint's bindPose is the inverse of the bind matrix. An M that has no inverse, or
            // a joint without that plug, skips this step and the skin goes on.
            if (VynVeskMatrixInverse(lM, lMi) && VynVeskUtility::FindPlug(*lLinkNode, lBindPose, "bindPose")) SetMatrixPlug(lBindPose, lMi);
        }
        MPlug lElement = lBindPre.elementByLogicalIndex(static_cast<unsigned>(n), &s);
        if (s) SetMatrixPlug(lElement, lM);
    }

    KString const lSkinName(lSkin.name().asChar());
    KString const lNormalize = QuoteForCommand((lSkinName + ".normalizeWeights").ToChars());
    // The new cluster comes with weights computed by the host. The threshold is far above a usual
    // weight, so pruning clears them. The file's lists name just the points a joint moves, so
    // elsewhere the computed weights would remain and mix with the file's. Normalising is off, as
    // sums of 0 are wanted here.
    Run(KString("skinPercent -prw 10000 -normalize off ") + QuoteForCommand(lSkinName.ToChars()) + " " + Quoted(lShape.partialPathName()));
    // Selects the points again for the skinPercent call after the loop, which names the cluster
    // but no points. The selection has to stay as it is until then.
    Run(KString("select -tgl ") + lComponents);
    // Must be off while the influences are written one after another: with it on, the host would
    // adjust the other influences after each call and change weights already set.
    Run(KString("setAttr ") + lNormalize + " 0");
    KString const lShortName = pNode->GetNameWithoutNameSpacePrefix();
    for (int n = 0; n < lCount; ++n) {
        KVynLink* lLink = (*pJointLinks)[n];
        VynVeskNode* lLinkNode = static_cast<VynVeskNode*>(lLink->GetLink());
        VynVeskProgressMeter::Activate((lShortName + " : Pass " + KString(n + 1) + " of " + KString(lCount)).ToChars());
        // Asks the host for the influence's index in place of assuming that it equals n. The path
        // was checked in the first loop.
        unsigned const lInfluence = lSkin.indexForInfluenceObject(*lLinkNode->GetDagPath(), &s);
        if (!s) {
            DebugCheckStatus(s, "indexForInfluenceObject");
            continue;
        }
        SetVeskSmoothBindingVeskParameter(pNode, lLink, static_cast<int>(lInfluence), lSkin, false);
    }
    // With the file's weights in place, normalising is switched on for one pass over the selected
    // points and then off again.
    Run(KString("setAttr ") + lNormalize + " 1");
    Run(KString("skinPercent -normalize true ") + QuoteForCommand(lSkinName.ToChars()));
    Run(KString("setAttr ") + lNormalize + " 0");
    Run("select -cl");
}

// Writes the weights of one link to influence pInfluence of the skin. The component and lWeights
// are built side by side, one weight per element, so every added element needs its own append. The
// indices must have been cleaned by KeepUsableControlPoints.
void VynVeskImport::SetVeskSmoothBindingVeskParameter(VynVeskNode* pNode, KVynLink* pLink, int pInfluence, MFnSkinCluster& pSkin, bool pNormalize) {
    KVynGeometry* lGeometry = pNode ? pNode->GetGeometry() : nullptr;
    MDagPath* lPath = pNode ? pNode->GetDagPath() : nullptr;
    if (!lGeometry || !lPath) return;
    MObject lComponent;
    MDoubleArray lWeights;
    if (lGeometry->GetAttributeType() == KVynNodeAttribute::eNurb) {
        KVynNurb* lNurb = static_cast<KVynNurb*>(lGeometry);
        int const lU = lNurb->GetUCount(), lV = lNurb->GetVCount();
        // In a direction whose flag is set, the host's surface has order - 1 more CVs than the
        // file's, repeating the first ones at the end: an order of 4 gives 3 extra.
        int const lUExtra = pNode->mUNonUniformKnot ? static_cast<int>(lNurb->GetUOrder()) - 1 : 0;
        int const lVExtra = pNode->mVNonUniformKnot ? static_cast<int>(lNurb->GetVOrder()) - 1 : 0;
        if (lU <= 0) return;
        MFnDoubleIndexedComponent lFn;
        lComponent = lFn.create(MFn::kDoubleIndexedComponent);
        if (pLink) {
            int const* lIndices = pLink->GetControlPointIndices();
            double const* w = pLink->GetControlPointWeights();
            for (int k = 0; k < pLink->GetControlPointIndicesCount(); ++k) {
                int const u = lIndices[k] / lU, v = lIndices[k] % lU;
                double const lWeight = static_cast<float>(w[k]);
                // A CV among the first ones has a copy past the end, and the copy needs the same
                // weight or the surface would open at the seam. With 8 CVs in U and 3 extra, index
                // 9 is (1, 1) and is repeated at (1, 9).
                bool const lURepeat = v < lUExtra;
                lFn.addElement(u, v);
                lWeights.append(lWeight);
                if (lURepeat) {
                    lFn.addElement(u, lU + v);
                    lWeights.append(lWeight);
                }
                // The same for the other direction. A CV near the start of both has three copies,
                // the last at (u + lV, lU + v), so one file weight can become four elements.
                if (u < lVExtra) {
                    lFn.addElement(u + lV, v);
                    lWeights.append(lWeight);
                    if (lURepeat) {
                        lFn.addElement(u + lV, lU + v);
                        lWeights.append(lWeight);
                    }
                }
            }
        } else {
            lFn.setCompleteData(lV + lVExtra, lU + lUExtra);
        }
    } else {
        MFnSingleIndexedComponent lFn;
        lComponent = lFn.create(MFn::kSingleIndexedComponent);
        if (pLink) {
            int const* lIndices = pLink->GetControlPointIndices();
            double const* w = pLink->GetControlPointWeights();
            for (int k = 0; k < pLink->GetControlPointIndicesCount(); ++k) {
                lFn.addElement(lIndices[k]);
                lWeights.append(static_cast<float>(w[k]));
            }
        } else {
            lFn.setCompleteData(ControlPointCount(lGeometry));
        }
    }
    if (!pLink) return;  // no weights to give
    // The weights are set on the shape, so the path is extended in a copy and the node's path
    // stays at the transform.
    MDagPath lShape(*lPath);
    lShape.extendToShape();
    MStatus const lSet = pSkin.setWeights(lShape, lComponent, MIntArray(1, pInfluence), lWeights, pNormalize);
    DebugCheckStatus(lSet, "setWeights");
    if (!lSet) {
        Log(mLog, (KString("The host refused the weights of ") + (pLink->GetLink() ? pLink->GetLink()->GetName() : "an influence") + " on " +
                   pNode->GetName() + ".").ToChars());
        // Counts one list per refused influence, however many points it held; the other influences
        // are still written.
        ++mLostSkinWeights;
    }
}

}  // namespace vynsdk_400
