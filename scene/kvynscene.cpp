/*
 * Holds the scene's poses, takes and take infos, and passes node and deformer queries to an owned
 * entity. Poses are listed but not owned: a list keeps their order, a set guards against
 * duplicates, and each listed pose knows its scenes, so that either side may go first. An index of
 * bind entries, built on demand, lets KVynPose check a new entry for conflicts. Take operations
 * collect the objects that carry takes and apply the change to each in turn. Clear empties the
 * scene but keeps the entity and its root node, while the destructor takes everything down.
 */
#include "scene/kvynscene.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "attributes/kvyndeformer.h"
#include "attributes/kvynentity.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "scene/kvyntakenodecontainer.h"

namespace vynsdk_400 {

namespace {

char const* const kSceneErrorTexts[] = {"Take error.", nullptr};

}  // namespace

// The entity is created here directly, the camera switcher through the manager; the destructor
// therefore deletes the first itself and hands the second back to DestroyKVynNode.
KVynScene::KVynScene(KVynSdkManager& pManager)
    : mManager(&pManager),
      mEntity(nullptr),
      mCameraSwitcher(nullptr),
      mCameraSwitcherAttribute(nullptr),
      mGlobalLightSettings(nullptr),
      mGlobalCameraSettings(nullptr),
      mGlobalTimeSettings(nullptr),
      mSceneInfo(nullptr),
      mError(kSceneErrorTexts, eErrorCount) {
    mEntity = new KVynEntity(pManager);
    mCameraSwitcher = pManager.CreateKVynNode("Camera Switcher");
    if (mCameraSwitcher) {
        mCameraSwitcher->SetVisibility(false);
        mCameraSwitcher->SetShadingMode(KVynNode::eWireFrame);
    }
    MakeParts();
}

KVynScene::~KVynScene() {
    // The entity clears the entity pointer of every node it lists as it
    // goes, so the nodes that outlive the scene never reach it.
    delete mEntity;
    // GetRootNode and ValidateNewName test this pointer, so from here on they answer null and
    // false if the teardown below asks them.
    mEntity = nullptr;
    // The switcher's attribute leaves the node before it is deleted, so the
    // node never keeps a dangling attribute.
    DeleteCameraSwitcherAttribute();
    if (mCameraSwitcher) mManager->DestroyKVynNode(mCameraSwitcher, false);
    mCameraSwitcher = nullptr;
    if (mSceneInfo) mManager->DestroyKVynSceneInfo(mSceneInfo);
    mSceneInfo = nullptr;
    DestroyCharacterObjects();
    ClearPoses();
    DeleteSettings();
    DeleteTakeInfos();
}

KVynNode* KVynScene::GetRootNode() const { return mEntity ? mEntity->GetRootNode() : nullptr; }

bool KVynScene::ValidateNewName(KVynObject& pObject, char const* pName) {
    return mEntity && mEntity->ValidateNewName(pObject, pName);
}

// ---- Entity-held lists -----------------------------------------------------------------

int KVynScene::GetGenericNodeCount() const { return mEntity->GetGenericNodeCount(); }
int KVynScene::GetDeformerCount(int pType) const { return mEntity->GetDeformerCount(pType); }
KVynDeformer* KVynScene::GetDeformer(int pIndex, int pType) const { return mEntity->GetDeformer(pIndex, pType); }
KVynDeformer* KVynScene::GetDeformer(char const* pName) const { return pName ? mEntity->GetDeformer(pName) : nullptr; }

// ---- Poses -----------------------------------------------------------------------------

KVynPose* KVynScene::GetPose(int pIndex) const { return mPoses.ValidateIndex(pIndex) ? mPoses[pIndex] : nullptr; }

bool KVynScene::AddPose(KVynPose* pPose) {
    // The set insertion doubles as the duplicate test: a pose already listed fails it before the
    // list or the pose's own record is touched.
    if (!pPose || !mPoseSet.insert(pPose).second) return false;
    mPoses.Add(pPose);
    pPose->SetListedBy(this, true);
    // A valid index takes the new pose's entries; a stale one is rebuilt
    // at the next check anyway.
    if (BindIndexCurrent() && pPose->IsBindPose()) {
        for (int i = 0; i < pPose->GetCount(); ++i) IndexFirstBindEntry(pPose, i);
    }
    return true;
}

// KVynPose::Add calls this on each scene of the manager, so a scene that does not list the pose
// must ignore it. A stale index is skipped too, because its rebuild reads the new entry anyway.
void KVynScene::NoteBindEntryAdded(KVynPose const* pPose, int pIndex) {
    if (pPose && pPose->IsBindPose() && IsPoseListed(pPose) && BindIndexCurrent()) IndexFirstBindEntry(pPose, pIndex);
}

// Two conditions for two kinds of change: the flag falls when this scene's list loses a pose, the
// generation moves when entries of a listed bind pose are removed or renamed. Both must hold
// before the index is read or extended.
bool KVynScene::BindIndexCurrent() const {
    return mBindIndexValid && mBindIndexGeneration == KVynPose::GetListedEntryGeneration();
}

namespace {
// Every element the same value: a matrix near a group's is not enough, since
// it may be near a matrix of the group that the group's own is not.
bool IdenticalBindMatrix(KVynMatrix const& pA, KVynMatrix const& pB) {
    // Written as a negated equality, so a NaN element counts as different even from itself and its
    // matrix gets a group of its own.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(pA.Get(i, j) == pB.Get(i, j))) return false;
    return true;
}
}  // namespace

void KVynScene::IndexFirstBindEntry(KVynPose const* pPose, int pIndex) const {
    char const* lName = pPose->GetNodeName(pIndex).ToChars();
    // A pose answers for a name by its first entry of it.
    if (pPose->Find(lName) != pIndex) return;
    // Poses with identical matrices for a name share a group. Example: A and B hold "Hip" with the
    // identity, C holds it moved by 5; the groups are identity {A, B} and moved {C}, so a check
    // compares two matrices instead of three.
    std::vector<BindGroup>& lGroups = mBindIndex[lName];
    KVynMatrix const& lMatrix = pPose->GetMatrix(pIndex);
    for (BindGroup& lGroup : lGroups) {
        if (IdenticalBindMatrix(lGroup.mMatrix, lMatrix)) {
            lGroup.mPoses.push_back(pPose);
            return;
        }
    }
    lGroups.push_back(BindGroup{lMatrix, {pPose}});
}

bool KVynScene::RemovePose(KVynPose* pPose) {
    if (!IsPoseListed(pPose)) return false;
    int const lIndex = mPoses.Find(pPose);
    return lIndex >= 0 && RemovePose(lIndex);
}

bool KVynScene::RemovePose(int pIndex) {
    if (!mPoses.ValidateIndex(pIndex)) return false;
    // The pose is told, and the set entry erased, while mPoses[pIndex] still points to it; after
    // RemoveAt that index holds another pose or none.
    mPoses[pIndex]->SetListedBy(this, false);
    mPoseSet.erase(mPoses[pIndex]);
    mPoses.RemoveAt(pIndex);
    mBindIndexValid = false;
    return true;
}

// Called by a pose from its destructor. The pose has already emptied its own record of scenes, so
// SetListedBy is not called here, and the pointer is only compared, not followed.
void KVynScene::DropPose(KVynPose const* pPose) {
    if (!IsPoseListed(pPose)) return;
    // Searched from the end: poses tend to go last first.
    for (int i = mPoses.GetCount(); i-- > 0;) {
        if (mPoses[i] == pPose) {
            mPoses.RemoveAt(i);
            break;
        }
    }
    mPoseSet.erase(pPose);
    mBindIndexValid = false;
}

void KVynScene::ClearPoses() {
    // The poses themselves live on. Each must forget this scene, or its destructor would later
    // call DropPose on a scene that may be gone.
    for (int i = 0; i < mPoses.GetCount(); ++i) mPoses[i]->SetListedBy(this, false);
    mPoses.Clear();
    mPoseSet.clear();
    mBindIndex.clear();
    mBindIndexValid = false;
}

bool KVynScene::HasConflictingBindEntry(char const* pNodeName, KVynMatrix const& pMatrix,
                                        KVynPose const* pExcept) const {
    if (!pNodeName) return false;
    // The rebuild waits until a check needs it, so a run of removals costs one rebuild at the next
    // check.
    if (!BindIndexCurrent()) {
        mBindIndex.clear();
        for (int p = 0; p < mPoses.GetCount(); ++p) {
            KVynPose const* lPose = mPoses[p];
            if (!lPose || !lPose->IsBindPose()) continue;
            for (int i = 0; i < lPose->GetCount(); ++i) IndexFirstBindEntry(lPose, i);
        }
        mBindIndexValid = true;
        // Recorded after the rebuild; the index counts as current until the counter moves past
        // this value.
        mBindIndexGeneration = KVynPose::GetListedEntryGeneration();
    }
    auto lIt = mBindIndex.find(pNodeName);
    if (lIt == mBindIndex.end()) return false;
    // Each pose's own matrix counts: a group whose (identical) matrices are
    // not equal to the new one conflicts unless only pExcept holds it; the
    // walk stops at the first other pose.
    for (BindGroup const& lGroup : lIt->second) {
        // With groups identity {A, B} and moved {C}, offering the identity on behalf of C passes:
        // the first group is equal and the second is held by C alone. Offering it on behalf of A
        // conflicts, because C is another pose with a different matrix.
        if (lGroup.mMatrix == pMatrix) continue;
        for (KVynPose const* lPose : lGroup.mPoses)
            if (lPose != pExcept) return true;
    }
    return false;
}

// ---- Takes -----------------------------------------------------------------------------

bool KVynScene::CreateTake(char const* pName) {
    // The loop goes on past a failure, so objects that could make the take keep it even when the
    // result is false; the error text is set once at the end.
    std::vector<KVynTakeNodeContainer*> lObjects;
    CollectTakeObjects(lObjects, false);
    bool lResult = true;
    for (KVynTakeNodeContainer* lObject : lObjects)
        if (!lObject->CreateTakeNode(pName)) lResult = false;
    if (!lResult) {
        KString lText("At least one node, texture or material already has a take called ");
        lText += pName ? pName : "";
        mError.SetLastError(eTakeError, lText.ToChars());
    }
    return lResult;
}

bool KVynScene::RemoveTake(char const* pName) {
    // As in CreateTake, a failing object does not stop the others: the take is removed wherever it
    // can be, and false means that at least one object refused.
    std::vector<KVynTakeNodeContainer*> lObjects;
    CollectTakeObjects(lObjects, false);
    bool lResult = true;
    for (KVynTakeNodeContainer* lObject : lObjects)
        if (!lObject->RemoveTakeNode(pName)) lResult = false;
    if (!lResult) {
        KString lText("Not all nodes, textures and materials have a take called ");
        lText += pName ? pName : "";
        mError.SetLastError(eTakeError, lText.ToChars());
    }
    return lResult;
}

bool KVynScene::RenameTake(char const* pOld, char const* pNew) {
    if (!pOld || !pNew || !*pNew) return false;
    std::vector<KVynTakeNodeContainer*> lObjects;
    CollectTakeObjects(lObjects, true);
    // All objects are checked before one is renamed, so a refusal changes nothing. Renaming "Walk"
    // to "Run" fails if one object already has "Run"; renaming to the same name skips the check,
    // as it would find itself.
    for (KVynTakeNodeContainer* lObject : lObjects)
        if (std::strcmp(pOld, pNew) != 0 && lObject->HasTakeNode(pNew)) return false;
    for (KVynTakeNodeContainer* lObject : lObjects)
        for (int t = 0; t < lObject->GetTakeNodeCount(); ++t) {
            KVynTakeNode* lTake = lObject->GetTakeNode(t);
            if (lTake && std::strcmp(lTake->GetName(), pOld) == 0) lTake->SetName(pNew);
        }
    // Take infos and the current take are matched by name, so they must follow the rename or
    // lookups by the new name would miss them.
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
        if (mTakeInfos[i] && mTakeInfos[i]->mName == pOld) mTakeInfos[i]->mName = pNew;
    if (mCurrentTakeName == pOld) mCurrentTakeName = pNew;
    return true;
}

bool KVynScene::SetCurrentTake(char const* pName) {
    // The name is stored before the objects are asked and stays stored on failure; false tells
    // only that not all of them switched. A null name is stored as the empty one.
    mCurrentTakeName = pName ? pName : "";
    std::vector<KVynTakeNodeContainer*> lObjects;
    CollectTakeObjects(lObjects, true);
    bool lResult = true;
    for (KVynTakeNodeContainer* lObject : lObjects)
        if (!lObject->SetCurrentTakeNode(pName)) lResult = false;
    if (!lResult) {
        KString lText("Not all nodes have a take node called ");
        lText += pName ? pName : "";
        mError.SetLastError(eTakeError, lText.ToChars());
    }
    return lResult;
}

void KVynScene::FillTakeNameArray(KArrayTemplate<KString*>& pArray) {
    // The array owns its strings: what it holds on entry is deleted, so it must contain only heap
    // strings or nulls. The new strings belong to the caller.
    for (int i = pArray.GetCount() - 1; i >= 0; --i) delete pArray[i];
    pArray.Clear();
    std::vector<KVynTakeNodeContainer*> lObjects;
    CollectTakeObjects(lObjects, true);
    std::unordered_set<std::string> lSeen;
    for (KVynTakeNodeContainer* lObject : lObjects) {
        for (int t = 0; t < lObject->GetTakeNodeCount(); ++t) {
            char const* lName = lObject->GetTakeNodeName(t);
            // Names keep the order of their first appearance. Objects with takes (Default, Walk)
            // and (Default, Run) give Default, Walk, Run.
            if (!lName || !lSeen.insert(std::string(lName)).second) continue;
            pArray.Add(new KString(lName));
        }
    }
}

bool KVynScene::FindTakeName(KString const& pName) {
    // The names FillTakeNameArray would list, asked of each object rather
    // than built: an object finds a take by name without a scan.
    std::vector<KVynTakeNodeContainer*> lObjects;
    CollectTakeObjects(lObjects, true);
    for (KVynTakeNodeContainer* lObject : lObjects)
        if (lObject->HasTakeNode(pName.ToChars())) return true;
    return false;
}

bool KVynScene::SetTakeInfo(KVynTakeInfo const& pInfo) {
    // An info is accepted only for a take that some object has. An existing info is overwritten in
    // place, so pointers from GetTakeInfo stay valid.
    if (!FindTakeName(pInfo.mName)) return false;
    if (KVynTakeInfo* lInfo = GetTakeInfo(pInfo.mName))
        *lInfo = pInfo;
    else
        mTakeInfos.Add(new KVynTakeInfo(pInfo));
    return true;
}

KVynTakeInfo* KVynScene::GetTakeInfo(KString const& pName) {
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
        if (mTakeInfos[i]->mName == pName) return mTakeInfos[i];
    return nullptr;
}

// Skips the checks of SetTakeInfo, so an info may come in before its take exists. If a name is
// appended twice, GetTakeInfo answers the first.
void KVynScene::AppendTakeInfo(KVynTakeInfo const& pInfo) { mTakeInfos.Add(new KVynTakeInfo(pInfo)); }

void KVynScene::DeleteTakeInfos() {
    for (int i = mTakeInfos.GetCount() - 1; i >= 0; --i) delete mTakeInfos[i];
    mTakeInfos.Clear();
}

// ---- Clear -----------------------------------------------------------------------------

void KVynScene::Clear() {
    mSourceFileName.Empty();
    if (KVynNode* lRoot = GetRootNode()) {
        // The child count shrinks by one each turn, whether the manager
        // knew the child or not.
        while (lRoot->GetChildCount() > 0) {
            KVynNode* lChild = lRoot->GetChild(lRoot->GetChildCount() - 1);
            lRoot->RemoveChild(lChild);
            mManager->DestroyKVynNode(lChild, true);
        }
        // Takes go from the last down to index 1, so a removal does not shift those still to be
        // visited, and the take at index 0 stays on the root.
        for (int i = lRoot->GetTakeNodeCount() - 1; i >= 1; --i) lRoot->RemoveTakeNode(i);
    }
    ResetCameraSwitcher();
    if (mSceneInfo) mManager->DestroyKVynSceneInfo(mSceneInfo);
    // Nulled at once, so that a later Clear or the destructor does not destroy the same info
    // again.
    mSceneInfo = nullptr;
    DestroyCharacterObjects();
    ClearPoses();
    DestroyGenericNodes();
    ResetSettings();
    mCurrentTakeName = "";
    DeleteTakeInfos();
}

// ---- Deformers a writer builds for the time of one write

void KVynScene::BuildKVynDeformerFromKVynLink(KArrayTemplate<KVynDeformer*>& pBuilt) {
    // New deformers are told apart by pointer and not by position, so the result does not depend
    // on where the build inserts them in the entity's list.
    std::unordered_set<KVynDeformer const*> lBefore;
    int const lCount = mEntity->GetDeformerCount(0);
    lBefore.reserve(static_cast<size_t>(lCount));
    for (int i = 0; i < lCount; ++i) lBefore.insert(mEntity->GetDeformer(i, 0));
    BuildKVynDeformerFromKVynLink();
    int const lAfter = mEntity->GetDeformerCount(0);
    // Room for the difference only: 3 deformers before and 5 after reserve 2 more places.
    // Deformers already in pBuilt are kept.
    if (lAfter > lCount) pBuilt.Reserve(pBuilt.GetCount() + lAfter - lCount);
    for (int i = 0; i < lAfter; ++i) {
        KVynDeformer* lDeformer = mEntity->GetDeformer(i, 0);
        if (lDeformer && !lBefore.count(lDeformer)) pBuilt.Add(lDeformer);
    }
}

void KVynScene::RemoveKVynDeformers(KArrayTemplate<KVynDeformer*>& pDeformers) {
    // Clusters before the skins they are connected to, as the whole-entity
    // removal does; a deformer listed twice goes once.
    std::unordered_set<KVynDeformer*> lDone;
    for (bool lClusters : {true, false}) {
        for (int i = 0; i < pDeformers.GetCount(); ++i) {
            KVynDeformer* lDeformer = pDeformers[i];
            // The lDone test must come before GetDeformerType: the second pass meets the clusters
            // destroyed in the first again, and a deformer listed twice also comes back, so only
            // the pointer may be looked at.
            if (!lDeformer || lDone.count(lDeformer)) continue;
            if ((lDeformer->GetDeformerType() == KVynDeformer::eCluster) != lClusters) continue;
            lDone.insert(lDeformer);
            // A reference held more than once still goes.
            for (int n = mEntity->GetDeformerUseCount(lDeformer); n > 0; --n) mEntity->RemoveDeformer(lDeformer);
            mManager->DestroyKVynDeformer(lDeformer);
        }
    }
    // The array's pointers refer to destroyed deformers by now, so it is emptied before the caller
    // gets it back.
    pDeformers.Clear();
}

}  // namespace vynsdk_400
